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
// C locale, marking a field whose input cannot be used, and the count-down
// editor.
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

// Whole numbers in the C locale.
class CIntValidator : public QIntValidator
{
    Q_OBJECT
public:
    CIntValidator(int iBottom, int iTop, QObject* parent);
};

// Decimal numbers in the C locale. A user whose own locale writes a decimal
// comma may type the comma: it is taken as the decimal point.
class CDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    CDoubleValidator(double dbBottom, double dbTop, int iDecimals, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Marks a field whose input cannot be used (red frame, the reason as its tool
// tip) and gives it the focus; the mark goes as soon as its text changes.
void MarkInvalid(QLineEdit* pEdit, const QString& strReason);
bool IsMarkedInvalid(const QLineEdit* pEdit);

// The count-down editor: a date-time edit whose two-digit year shows the
// days. The range is 2000-01-01 00:00:00 to 2099-12-31 23:59:59 (days 0 to
// 99), without wrapping; values outside 0-99 days, 0-23 h, 0-59 min and
// 0-59 s are held to those bounds.
void SetupCountDownEdit(QDateTimeEdit* pEdit, const CountDown& countDown);
CountDown ReadCountDown(const QDateTimeEdit* pEdit);

} // namespace DialogSupport
