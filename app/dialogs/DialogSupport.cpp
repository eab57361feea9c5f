#include "DialogSupport.h"

#include "FieldRanges.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>

#include <cmath>
#include <limits>

namespace DialogSupport {

namespace {

constexpr int kBaseYear = 2000;

// A click into the count-down editor selects the section it lands in, so
// that the digits typed next replace that section (without it they would be
// inserted beside its digits and refused).
class ClickSelectsSection : public QObject
{
public:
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
    flags &= ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    pDialog->setWindowFlags(flags);
    if (QLayout* layout = pDialog->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        pDialog->setFixedSize(pDialog->width(), pDialog->height());
}

void ApplyStyleIfPresent(QWidget* pWidget, const QString& strStyle)
{
    if (!QStyleFactory::keys().contains(strStyle, Qt::CaseInsensitive))
        return;
    // A widget does not own its style: the widget does.
    if (QStyle* style = QStyleFactory::create(strStyle)) {
        style->setParent(pWidget);
        pWidget->setStyle(style);
    }
}

QLocale NumberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

namespace {

// A comma, and the user's own decimal point, are the decimal point.
void NormalizeDecimalPoint(QString& input)
{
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
    return bExponent && (c == QLatin1Char('e') || c == QLatin1Char('E'));
}

// What the base validator refuses stays typed (Intermediate) as long as it
// is made of number characters, so nothing the user typed silently goes.
QValidator::State KeepNumberText(const QString& input, QValidator::State state, bool bExponent)
{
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
    if (auto* intValidator = qobject_cast<const QIntValidator*>(pValidator))
        return FieldRanges::OutOfRange(FieldRanges::IntRange{intValidator->bottom(), intValidator->top()});
    auto* doubleValidator = qobject_cast<const QDoubleValidator*>(pValidator);
    return FieldRanges::OutOfRange(
        FieldRanges::DoubleRange{doubleValidator->bottom(), doubleValidator->top(), doubleValidator->decimals()});
}

const char* const kInvalidProperty = "inputInvalid";
const char* const kReasonSuffix = "_reason";

// The layout below root that holds the widget itself.
QLayout* LayoutHolding(QLayout* root, QWidget* pWidget)
{
    if (!root)
        return nullptr;
    if (root->indexOf(pWidget) >= 0)
        return root;
    for (int i = 0; i < root->count(); ++i) {
        if (QLayout* found = LayoutHolding(root->itemAt(i)->layout(), pWidget))
            return found;
    }
    return nullptr;
}

QLabel* FindReasonLabel(const QLineEdit* pEdit)
{
    QWidget* parent = pEdit->parentWidget();
    if (!parent)
        return nullptr;
    return parent->findChild<QLabel*>(pEdit->objectName() + QLatin1String(kReasonSuffix),
                                      Qt::FindDirectChildrenOnly);
}

// The label beside the field that shows why its input cannot be used: in a
// grid the cell right of the field (or a column of its own when a widget
// stands there), in a row right after the field.
QLabel* ReasonLabel(QLineEdit* pEdit)
{
    if (QLabel* label = FindReasonLabel(pEdit))
        return label;
    QWidget* parent = pEdit->parentWidget();
    auto* label = new QLabel(parent);
    label->setObjectName(pEdit->objectName() + QLatin1String(kReasonSuffix));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    QLayout* holder = LayoutHolding(parent->layout(), pEdit);
    if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(pEdit), &row, &column, &rowSpan, &columnSpan);
        int target = column + columnSpan;
        QLayoutItem* there = grid->itemAtPosition(row, target);
        if (there && there->widget())
            target = grid->columnCount();
        grid->addWidget(label, row, target);
    } else if (auto* box = qobject_cast<QBoxLayout*>(holder)) {
        box->insertWidget(box->indexOf(pEdit) + 1, label);
    } else {
        label->move(pEdit->geometry().right() + 6, pEdit->y());
    }
    return label;
}

} // namespace

CIntValidator::CIntValidator(int iBottom, int iTop, QObject* parent)
    : QIntValidator(iBottom, iTop, parent)
{
    setLocale(NumberLocale());
}

QValidator::State CIntValidator::validate(QString& input, int& pos) const
{
    NormalizeDecimalPoint(input);
    return KeepNumberText(input, QIntValidator::validate(input, pos), false);
}

CDoubleValidator::CDoubleValidator(double dbBottom, double dbTop, int iDecimals, QObject* parent)
    : QDoubleValidator(dbBottom, dbTop, iDecimals, parent)
{
    setLocale(NumberLocale());
}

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
    int pos = 0;
    if (!validator || validator->validate(text, pos) == QValidator::Acceptable)
        return QString();
    bool bNumber = false;
    const double value = NumberLocale().toDouble(text, &bNumber);
    if (!bNumber || !std::isfinite(value))
        return FieldRanges::NotANumber();
    const auto* doubleValidator = qobject_cast<const QDoubleValidator*>(validator);
    const int iDecimals = doubleValidator ? doubleValidator->decimals() : 0;
    if (DecimalsIn(text) > iDecimals)
        return FieldRanges::TooManyDecimals(iDecimals);
    return OutOfRange(validator);
}

void MarkInvalid(QLineEdit* pEdit, const QString& strReason, bool bReasonBeside)
{
    if (!IsMarkedInvalid(pEdit)) {
        pEdit->setProperty(kInvalidProperty, true);
        pEdit->setStyleSheet(QStringLiteral("QLineEdit{border: 1px solid red;}"));
        QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [pEdit]() {
            if (!IsMarkedInvalid(pEdit))
                return;
            pEdit->setProperty(kInvalidProperty, false);
            pEdit->setStyleSheet(QString());
            pEdit->setToolTip(QString());
            if (QLabel* label = FindReasonLabel(pEdit)) {
                label->clear();
                label->hide();
            }
        }, Qt::UniqueConnection);
    }
    pEdit->setToolTip(strReason);
    if (bReasonBeside) {
        QLabel* label = ReasonLabel(pEdit);
        label->setText(strReason);
        label->show();
    }
    pEdit->setFocus();
    pEdit->selectAll();
}

bool IsMarkedInvalid(const QLineEdit* pEdit)
{
    return pEdit->property(kInvalidProperty).toBool();
}

QString ShownReason(const QLineEdit* pEdit)
{
    const QLabel* label = FindReasonLabel(pEdit);
    return label && !label->isHidden() ? label->text() : QString();
}

bool CheckNumberField(QLineEdit* pEdit)
{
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
    pEdit->setDateTimeRange(
        QDateTime(QDate(kBaseYear + kCountDownDays.iMin, 1, 1),
                  QTime(kCountDownHours.iMin, kCountDownMinutes.iMin, kCountDownSeconds.iMin), Qt::UTC),
        QDateTime(QDate(kBaseYear + kCountDownDays.iMax, 12, 31),
                  QTime(kCountDownHours.iMax, kCountDownMinutes.iMax, kCountDownSeconds.iMax), Qt::UTC));
    pEdit->setWrapping(false);
    pEdit->setCalendarPopup(false);
    const int iDay = kCountDownDays.Clamp(std::get<0>(countDown));
    const QTime time(kCountDownHours.Clamp(std::get<1>(countDown)), kCountDownMinutes.Clamp(std::get<2>(countDown)),
                     kCountDownSeconds.Clamp(std::get<3>(countDown)));
    pEdit->setDateTime(QDateTime(QDate(kBaseYear + iDay, 1, 1), time, Qt::UTC));
    pEdit->setCurrentSection(QDateTimeEdit::YearSection);
    if (QLineEdit* text = pEdit->findChild<QLineEdit*>())
        text->installEventFilter(new ClickSelectsSection(pEdit));
}

CountDown ReadCountDown(const QDateTimeEdit* pEdit)
{
    const QDateTime value = pEdit->dateTime();
    const int iDay = FieldRanges::kCountDownDays.Clamp(value.date().year() - kBaseYear);
    const QTime time = value.time();
    return CountDown(iDay, time.hour(), time.minute(), time.second());
}

} // namespace DialogSupport
