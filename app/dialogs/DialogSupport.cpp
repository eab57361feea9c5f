/*
 * Provides shared dialog helpers: a fixed frame, an optional style, number validators, a shared
 * reason line with red-framed fields, and the count-down editor. The validators read numbers in
 * the C locale, take a comma or the user's decimal point as ".", and keep number-only text as
 * Intermediate so nothing typed is dropped. A field marked invalid gets a red frame and its reason
 * as a tooltip, and the reason also appears on one red label per window, found by object name. Any
 * edit clears the mark and the label, if the label was showing that field. Count-down days are
 * stored as years after kBaseYear.
 */
#include "DialogSupport.h"

#include "FieldRanges.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DialogSupport {

namespace {

// A day count d is shown as year 2000 + d; for example, 3 days gives 2003.
constexpr int kBaseYear = 2000;

// A click into the count-down editor selects the section it lands in, so
// that the digits typed next replace that section (without it they would be
// inserted beside its digits and refused).
class ClickSelectsSection : public QObject
{
public:
    // The filter is owned by the editor, so it goes with it.
    explicit ClickSelectsSection(QDateTimeEdit* pEdit)
        : QObject(pEdit)
        , mpEdit(pEdit)
    {
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // After the editor has placed the cursor, which names the section.
        if (event->type() == QEvent::MouseButtonRelease) {
            QDateTimeEdit* edit = mpEdit;
            // Queued, and the filter returns false, so the editor handles the release first.
            QMetaObject::invokeMethod(
                edit, [edit] { edit->setSelectedSection(edit->currentSection()); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDateTimeEdit* mpEdit;
};

} // namespace

void SetupDialogFrame(QDialog* pDialog)
{
    Qt::WindowFlags flags = pDialog->windowFlags();
    // Removes the help, minimize and maximize buttons. Then the layout fixes the size, or, without
    // a layout, the current size is kept.
    flags &= ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    pDialog->setWindowFlags(flags);
    if (QLayout* layout = pDialog->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        pDialog->setFixedSize(pDialog->width(), pDialog->height());
}

void ApplyStyleIfPresent(QWidget* pWidget, const QString& strStyle)
{
    // An unknown style name leaves the widget unchanged.
    if (!QStyleFactory::keys().contains(strStyle, Qt::CaseInsensitive))
        return;
    // A widget does not own its style: the widget does.
    if (QStyle* style = QStyleFactory::create(strStyle)) {
        // Parented to the widget so the style is deleted with it.
        style->setParent(pWidget);
        pWidget->setStyle(style);
    }
}

QLocale NumberLocale()
{
    QLocale locale = QLocale::c();
    // Group separators are neither written nor accepted; "." is always the decimal point.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

namespace {

// A comma, and the user's own decimal point, are the decimal point.
void NormalizeDecimalPoint(QString& input)
{
    // For example, "3,5" becomes "3.5"; the user's locale point is mapped the same way.
    input.replace(QLatin1Char(','), QLatin1Char('.'));
    const QChar userPoint = QLocale().decimalPoint();
    if (userPoint != QLatin1Char('.'))
        input.replace(userPoint, QLatin1Char('.'));
}

bool IsNumberCharacter(QChar c, bool bExponent)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+'))
        return true;
    // Exponent letters count only for the double validator.
    return bExponent && (c == QLatin1Char('e') || c == QLatin1Char('E'));
}

// What the base validator refuses stays typed (Intermediate) as long as it
// is made of number characters, so nothing the user typed silently goes.
QValidator::State KeepNumberText(const QString& input, QValidator::State state, bool bExponent)
{
    // Only Invalid is reconsidered. For example, "1.5" refused by the int validator stays as
    // Intermediate, while "a1" stays Invalid.
    if (state != QValidator::Invalid)
        return state;
    for (const QChar c : input) {
        if (!IsNumberCharacter(c, bExponent))
            return QValidator::Invalid;
    }
    return QValidator::Intermediate;
}

// Digits after the decimal point, before any exponent.
int DecimalsIn(const QString& text)
{
    // Counting stops at the first non-digit. For example, "12.345e2" gives 3, and text without a
    // point gives 0.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int n = 0;
    for (int i = point + 1; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        ++n;
    return n;
}

QString OutOfRange(const QValidator* pValidator)
{
    // The range message is built from the validator's own bounds, with decimals for a double
    // validator.
    if (auto* intValidator = qobject_cast<const QIntValidator*>(pValidator))
        return FieldRanges::OutOfRange(FieldRanges::IntRange{intValidator->bottom(), intValidator->top()});
    auto* doubleValidator = qobject_cast<const QDoubleValidator*>(pValidator);
    return FieldRanges::OutOfRange(
        FieldRanges::DoubleRange{doubleValidator->bottom(), doubleValidator->top(), doubleValidator->decimals()});
}

const char* const kInvalidProperty = "inputInvalid";
const char* const kReasonLine = "reasonLine";
// On the reason line: the field whose reason it shows.
const char* const kReasonOf = "reasonOf";
// Height of the reason line, in text lines.
constexpr int kReasonLines = 2;

QLabel* FindReasonLine(const QWidget* pWidget)
{
    const QWidget* window = pWidget->window();
    // The search covers the field's whole top-level window, so every field of a dialog shares one
    // line.
    return window->findChild<QLabel*>(QLatin1String(kReasonLine));
}

bool LineShowsReasonOf(const QLabel* line, const QLineEdit* pEdit)
{
    // True only when the line shows text and its owner property points at this very field.
    return line && !line->text().isEmpty() && line->property(kReasonOf).value<QObject*>() == pEdit;
}

} // namespace

CIntValidator::CIntValidator(int iBottom, int iTop, QObject* parent)
    : QIntValidator(iBottom, iTop, parent)
{
    // The C locale makes "." the point whatever the user's locale is.
    setLocale(NumberLocale());
}

QValidator::State CIntValidator::validate(QString& input, int& pos) const
{
    NormalizeDecimalPoint(input);
    // The input is normalized in place before the base check, so the field itself shows "."
    // instead of a comma.
    return KeepNumberText(input, QIntValidator::validate(input, pos), false);
}

CDoubleValidator::CDoubleValidator(double dbBottom, double dbTop, int iDecimals, QObject* parent)
    : QDoubleValidator(dbBottom, dbTop, iDecimals, parent)
{
    setLocale(NumberLocale());
}

// Unbounded range: only the number of decimals is limited.
CDoubleValidator::CDoubleValidator(int iDecimals, QObject* parent)
    : CDoubleValidator(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), iDecimals, parent)
{
}

QValidator::State CDoubleValidator::validate(QString& input, int& pos) const
{
    NormalizeDecimalPoint(input);
    return KeepNumberText(input, QDoubleValidator::validate(input, pos), true);
}

QString InputProblem(const QLineEdit* pEdit)
{
    const QValidator* validator = pEdit->validator();
    QString text = pEdit->text();
    // validate runs on a copy of the text, which it normalizes; the parse below then reads "1,5"
    // as 1.5.
    int pos = 0;
    if (!validator || validator->validate(text, pos) == QValidator::Acceptable)
        return QString();
    bool bNumber = false;
    // Infinity and NaN count as not a number. For a double field 0..10 with 2 decimals, "abc" is
    // not a number, "1.234" has too many decimals, and "12" is out of range.
    const double value = NumberLocale().toDouble(text, &bNumber);
    if (!bNumber || !std::isfinite(value))
        return FieldRanges::NotANumber();
    const auto* doubleValidator = qobject_cast<const QDoubleValidator*>(validator);
    // An int validator allows 0 decimals, so "1.5" in an int field reports too many decimals.
    const int iDecimals = doubleValidator ? doubleValidator->decimals() : 0;
    if (DecimalsIn(text) > iDecimals)
        return FieldRanges::TooManyDecimals(iDecimals);
    return OutOfRange(validator);
}

void AddReasonLine(QDialog* pDialog)
{
    auto* box = qobject_cast<QBoxLayout*>(pDialog->layout());
    // Needs a box layout, and adds at most one line per window.
    if (!box || FindReasonLine(pDialog))
        return;
    auto* line = new QLabel(pDialog);
    line->setObjectName(QLatin1String(kReasonLine));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    line->setPalette(palette);
    // The dialog's width is its fields' and buttons': the reason wraps
    // within it and never widens it; its lines are there from the start.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Fixed at two line spacings, so showing or clearing a reason never resizes the dialog.
    line->setFixedHeight(kReasonLines * line->fontMetrics().lineSpacing());
    // Above the buttons, which are the layout's last row.
    box->insertWidget(std::max(0, box->count() - 1), line);
}

void MarkInvalid(QLineEdit* pEdit, const QString& strReason, bool bShowReason)
{
    // The property guards the textChanged connection, so it is made once per field however often
    // the field is marked.
    if (!IsMarkedInvalid(pEdit)) {
        pEdit->setProperty(kInvalidProperty, true);
        // The red frame's style sheet replaces the style's frame, which
        // changes the field's height: the field keeps its own, so no row of
        // the dialog moves.
        pEdit->setMinimumHeight(std::max(pEdit->minimumHeight(), pEdit->sizeHint().height()));
        pEdit->setStyleSheet(QStringLiteral("QLineEdit{border: 1px solid red;}"));
        // Any edit clears the frame and the tooltip, and clears the line only if it shows this
        // field's reason.
        QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [pEdit]() {
            if (!IsMarkedInvalid(pEdit))
                return;
            pEdit->setProperty(kInvalidProperty, false);
            pEdit->setStyleSheet(QString());
            pEdit->setToolTip(QString());
            QLabel* line = FindReasonLine(pEdit);
            if (LineShowsReasonOf(line, pEdit)) {
                line->clear();
                line->setProperty(kReasonOf, QVariant());
            }
        }, Qt::UniqueConnection);
    }
    // The tooltip always holds the latest reason; FollowShownFields restores the line from it.
    pEdit->setToolTip(strReason);
    QLabel* line = FindReasonLine(pEdit);
    if (bShowReason && line) {
        line->setText(strReason);
        line->setProperty(kReasonOf, QVariant::fromValue<QObject*>(pEdit));
    }
    // Focus with the text selected, so typing replaces the rejected text.
    pEdit->setFocus();
    pEdit->selectAll();
}

void FollowShownFields(QDialog* pDialog)
{
    QLabel* line = FindReasonLine(pDialog);
    if (!line)
        return;
    const auto* field = qobject_cast<QWidget*>(line->property(kReasonOf).value<QObject*>());
    // A reason whose field is now hidden is cleared.
    if (field && !field->isVisibleTo(pDialog)) {
        line->clear();
        line->setProperty(kReasonOf, QVariant());
    }
    if (!line->text().isEmpty())
        return;
    // A marked field shown again brings its reason back: no red frame
    // stands without its reason.
    for (QLineEdit* edit : pDialog->findChildren<QLineEdit*>()) {
        if (IsMarkedInvalid(edit) && edit->isVisibleTo(pDialog)) {
            line->setText(edit->toolTip());
            line->setProperty(kReasonOf, QVariant::fromValue<QObject*>(edit));
            return;
        }
    }
}

bool IsMarkedInvalid(const QLineEdit* pEdit)
{
    return pEdit->property(kInvalidProperty).toBool();
}

QString ShownReason(const QLineEdit* pEdit)
{
    const QLabel* line = FindReasonLine(pEdit);
    return LineShowsReasonOf(line, pEdit) ? line->text() : QString();
}

bool CheckNumberField(QLineEdit* pEdit)
{
    // True when the field is acceptable or has no validator; otherwise it is marked with the
    // reason.
    const QString strProblem = InputProblem(pEdit);
    if (strProblem.isEmpty())
        return true;
    MarkInvalid(pEdit, strProblem);
    return false;
}

void SetupCountDownEdit(QDateTimeEdit* pEdit, const CountDown& countDown)
{
    // Without time zones there is no hour that does not exist.
    pEdit->setTimeSpec(Qt::UTC);
    using namespace FieldRanges;
    // The range runs from year 2000 + the minimum day at the minimum time to Dec 31 of 2000 + the
    // maximum day at the maximum time.
    pEdit->setDateTimeRange(
        QDateTime(QDate(kBaseYear + kCountDownDays.iMin, 1, 1),
                  QTime(kCountDownHours.iMin, kCountDownMinutes.iMin, kCountDownSeconds.iMin), Qt::UTC),
        QDateTime(QDate(kBaseYear + kCountDownDays.iMax, 12, 31),
                  QTime(kCountDownHours.iMax, kCountDownMinutes.iMax, kCountDownSeconds.iMax), Qt::UTC));
    pEdit->setWrapping(false);
    pEdit->setCalendarPopup(false);
    // Out-of-range parts are clamped. For example, (3, 1, 2, 5) gives 2003-01-01 01:02:05 UTC.
    const int iDay = kCountDownDays.Clamp(std::get<0>(countDown));
    const QTime time(kCountDownHours.Clamp(std::get<1>(countDown)), kCountDownMinutes.Clamp(std::get<2>(countDown)),
                     kCountDownSeconds.Clamp(std::get<3>(countDown)));
    pEdit->setDateTime(QDateTime(QDate(kBaseYear + iDay, 1, 1), time, Qt::UTC));
    pEdit->setCurrentSection(QDateTimeEdit::YearSection);
    // The filter goes on the editor's inner line edit, which receives the clicks.
    if (QLineEdit* text = pEdit->findChild<QLineEdit*>())
        text->installEventFilter(new ClickSelectsSection(pEdit));
}

CountDown ReadCountDown(const QDateTimeEdit* pEdit)
{
    const QDateTime value = pEdit->dateTime();
    // Only the year counts as days; for example, any date in 2003 gives 3, clamped to the day
    // range.
    const int iDay = FieldRanges::kCountDownDays.Clamp(value.date().year() - kBaseYear);
    const QTime time = value.time();
    return CountDown(iDay, time.hour(), time.minute(), time.second());
}

} // namespace DialogSupport
