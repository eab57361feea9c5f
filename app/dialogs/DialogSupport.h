#pragma once
#include <QDoubleValidator>
#include <QIntValidator>
#include <QString>
#include <tuple>

class QDateTimeEdit;
class QDialog;
class QLineEdit;
class QWidget;

// Pieces the settings dialogs share: the dialog frame, numbers typed in the
// C locale, marking a field whose input cannot be used with the reason, and
// the count-down editor.
namespace DialogSupport {

// Count-down: (day, hour, minute, second).
using CountDown = std::tuple<int, int, int, int>;

// Removes the context-help, minimise and maximise buttons and fixes the
// dialog's size (through its layout when it has one).
void SetupDialogFrame(QDialog* pDialog);

// Gives the widget the named style when this platform has it; otherwise the
// widget keeps the application's style.
void ApplyStyleIfPresent(QWidget* pWidget, const QString& strStyle);

// The locale every typed number is read in: the C locale (point as decimal
// separator, no group separators), so that what a validator admits is what
// QString::toInt / toDouble read.
QLocale NumberLocale();

// The number fields take a comma as the decimal point as well, in every
// locale: "0,5" is half, never five. What the validators keep out are only
// characters that cannot belong to a number; a number outside the field's
// range, with too many decimals or with a sign where none fits stays as
// typed, and InputProblem tells why it cannot be used.

// Whole numbers in the C locale.
class CIntValidator : public QIntValidator
{
    Q_OBJECT
public:
    CIntValidator(int iBottom, int iTop, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Decimal numbers in the C locale (exponents allowed). Without a range the
// field takes any finite number.
class CDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    CDoubleValidator(double dbBottom, double dbTop, int iDecimals, QObject* parent);
    CDoubleValidator(int iDecimals, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Why the text of a number field (one with a validator above) cannot be
// used, in the language in force; empty when it can. In this order: not a
// number, more decimals than the field takes, outside the field's range.
QString InputProblem(const QLineEdit* pEdit);

// The line under a dialog's fields (above its buttons, the last row of its
// box layout) where the reason a field's input cannot be used shows. Its
// room, two lines at the dialog's width, is kept whether a reason shows or
// not: nothing in the dialog moves when a reason comes or goes.
void AddReasonLine(QDialog* pDialog);
// Marks a field whose input cannot be used: a red frame, the reason as its
// tool tip and on the dialog's reason line; gives it the focus. The mark and
// the reason go as soon as its text changes. Of two fields marked for one
// reason, one shows it on the line (bShowReason false for the other).
void MarkInvalid(QLineEdit* pEdit, const QString& strReason, bool bShowReason = true);
// The reason line keeps a reason only while its field shows: a field that
// hides with a test kind takes its reason along (its red frame stays), and
// brings it back when it shows again.
void FollowShownFields(QDialog* pDialog);
bool IsMarkedInvalid(const QLineEdit* pEdit);
// The reason shown for the field on the reason line; empty while none is.
QString ShownReason(const QLineEdit* pEdit);
// InputProblem, marked on the field; true when there is none.
bool CheckNumberField(QLineEdit* pEdit);

// The count-down editor: a date-time edit whose two-digit year shows the
// days. The range is 2000-01-01 00:00:00 to 2099-12-31 23:59:59 (days 0 to
// 99), without wrapping; values outside 0-99 days, 0-23 h, 0-59 min and
// 0-59 s are held to those bounds. A click selects the section clicked, so
// typing replaces it.
void SetupCountDownEdit(QDateTimeEdit* pEdit, const CountDown& countDown);
CountDown ReadCountDown(const QDateTimeEdit* pEdit);

} // namespace DialogSupport
