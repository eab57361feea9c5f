#include "DialogSupport.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>

namespace DialogSupport {

namespace {

const char* const kInvalidProperty = "inputInvalid";
constexpr int kBaseYear = 2000;
constexpr int kMaxDays = 99;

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

CIntValidator::CIntValidator(int iBottom, int iTop, QObject* parent)
    : QIntValidator(iBottom, iTop, parent)
{
    setLocale(NumberLocale());
}

CDoubleValidator::CDoubleValidator(double dbBottom, double dbTop, int iDecimals, QObject* parent)
    : QDoubleValidator(dbBottom, dbTop, iDecimals, parent)
{
    setLocale(NumberLocale());
}

QValidator::State CDoubleValidator::validate(QString& input, int& pos) const
{
    const QChar userPoint = QLocale().decimalPoint();
    if (userPoint != QLatin1Char('.'))
        input.replace(userPoint, QLatin1Char('.'));
    // Without decimals there is no decimal point either.
    if (decimals() == 0 && input.contains(QLatin1Char('.')))
        return Invalid;
    return QDoubleValidator::validate(input, pos);
}

void MarkInvalid(QLineEdit* pEdit, const QString& strReason)
{
    if (!IsMarkedInvalid(pEdit)) {
        pEdit->setProperty(kInvalidProperty, true);
        pEdit->setStyleSheet(QStringLiteral("QLineEdit{border: 1px solid red;}"));
        pEdit->setToolTip(strReason);
        QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [pEdit]() {
            if (!IsMarkedInvalid(pEdit))
                return;
            pEdit->setProperty(kInvalidProperty, false);
            pEdit->setStyleSheet(QString());
            pEdit->setToolTip(QString());
        });
    }
    pEdit->setToolTip(strReason);
    pEdit->setFocus();
    pEdit->selectAll();
}

bool IsMarkedInvalid(const QLineEdit* pEdit)
{
    return pEdit->property(kInvalidProperty).toBool();
}

void SetupCountDownEdit(QDateTimeEdit* pEdit, const CountDown& countDown)
{
    // Without time zones there is no hour that does not exist.
    pEdit->setTimeSpec(Qt::UTC);
    pEdit->setDateTimeRange(QDateTime(QDate(kBaseYear, 1, 1), QTime(0, 0, 0), Qt::UTC),
                            QDateTime(QDate(kBaseYear + kMaxDays, 12, 31), QTime(23, 59, 59), Qt::UTC));
    pEdit->setWrapping(false);
    pEdit->setCalendarPopup(false);
    const int iDay = qBound(0, std::get<0>(countDown), kMaxDays);
    const QTime time(qBound(0, std::get<1>(countDown), 23), qBound(0, std::get<2>(countDown), 59),
                     qBound(0, std::get<3>(countDown), 59));
    pEdit->setDateTime(QDateTime(QDate(kBaseYear + iDay, 1, 1), time, Qt::UTC));
    pEdit->setCurrentSection(QDateTimeEdit::YearSection);
}

CountDown ReadCountDown(const QDateTimeEdit* pEdit)
{
    const QDateTime value = pEdit->dateTime();
    const int iDay = qBound(0, value.date().year() - kBaseYear, kMaxDays);
    const QTime time = value.time();
    return CountDown(iDay, time.hour(), time.minute(), time.second());
}

} // namespace DialogSupport
