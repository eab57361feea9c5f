#include "WidgetStartTest.h"
#include "ui_WidgetStartTest.h"

#include "DialogSupport.h"
#include "TriggerCurrentRange.h"

#include <QLineEdit>

namespace {

constexpr int kMaxSeconds = 3600;
constexpr int kCurrentDecimals = 2;

int WholeSeconds(int iMs, int iMinimum)
{
    return qBound(iMinimum, iMs / 1000, kMaxSeconds);
}

} // namespace

WidgetStartTest::WidgetStartTest(QSharedPointer<SampleData> store, std::tuple<int, int, int, int> countDown,
                                 bool bCalcEnergy, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetStartTest)
    , mTimeGiven(countDown)
    , mStore(store)
{
    ui->setupUi(this);

    DialogSupport::SetupDialogFrame(this);
    ui->widget_interval->show();
    ui->widget_trigger->hide();

    // The interval shown is one the validator accepts: a trigger test's
    // 500 ms shows as 1 s, not as 0.
    ui->lineEdit_Interval->setValidator(new DialogSupport::CIntValidator(1, kMaxSeconds, this));
    ui->lineEdit_Interval->setText(QString::number(WholeSeconds(store->IntervalTimeMs(), 1)));

    DialogSupport::SetupCountDownEdit(ui->coutdownTime, mTimeGiven);
    DialogSupport::ApplyStyleIfPresent(ui->coutdownTime, QStringLiteral("windowsvista"));

    connect(ui->radioButton_normal, &QRadioButton::toggled, this, &WidgetStartTest::SlotRadioToggled);
    connect(ui->radioButton_limit, &QRadioButton::toggled, this, &WidgetStartTest::SlotRadioToggled);
    connect(ui->radioButton_currentSum, &QRadioButton::toggled, this, &WidgetStartTest::SlotRadioToggled);

    switch (store->TestMode()) {
    case TestModeTrigger:
        ui->radioButton_limit->setChecked(true);
        break;
    case TestModeCurrentSum:
        ui->radioButton_currentSum->setChecked(true);
        break;
    default:
        ui->radioButton_normal->setChecked(true);
        break;
    }

    // A current-sum test integrates no energy: its (hidden) check box stays
    // off whatever the caller's flag.
    ui->checkBoxEnergy->setChecked(bCalcEnergy && !ui->radioButton_currentSum->isChecked());

    ui->lineEditDurationTime->setValidator(new DialogSupport::CIntValidator(0, kMaxSeconds, this));
    ui->lineEditDurationTime->setText(QString::number(WholeSeconds(store->TriggerDurationTimeMs(), 0)));

    // The current is shown with its precision; the validator admits at least
    // as many decimals, so the value shown is always one that can start.
    const int iPrecision = qBound(0, store->Precision(TupleCurrent), 6);
    ui->lineEditCurrent->setValidator(new DialogSupport::CDoubleValidator(
        0.0, store->ToDisplayUnit(TriggerCurrentRange::kMaxMa, TupleCurrent), qMax(kCurrentDecimals, iPrecision),
        this));
    ui->lineEditCurrent->setText(QString::number(store->TriggerCurrent(), 'f', iPrecision));
    ui->label_current->setText(tr("触发") + store->TupleTitle(TupleCurrent, true) + QStringLiteral("："));

    SlotRadioToggled(false);
}

WidgetStartTest::~WidgetStartTest()
{
    delete ui;
}

EnumTestMode WidgetStartTest::GetTestMode() const
{
    if (ui->radioButton_normal->isChecked())
        return TestModeNormal;
    if (ui->radioButton_limit->isChecked())
        return TestModeTrigger;
    if (ui->radioButton_currentSum->isChecked())
        return TestModeCurrentSum;
    return TestModeNormal;
}

int WidgetStartTest::GetInterval() const
{
    return ui->lineEdit_Interval->text().toInt();
}

int WidgetStartTest::GetTriggerDuration() const
{
    return ui->lineEditDurationTime->text().toInt() * 1000;
}

double WidgetStartTest::GetTriggerCurrent() const
{
    return ui->lineEditCurrent->text().toDouble();
}

bool WidgetStartTest::IsCalcEnergy() const
{
    return ui->checkBoxEnergy->isChecked();
}

void WidgetStartTest::SlotRadioToggled(bool /*checked*/)
{
    const QSharedPointer<SampleData>& store = mStore;
    QObject* from = sender();
    if (from == ui->radioButton_normal) {
        ui->widget_interval->show();
        ui->widget_trigger->hide();
        ui->checkBoxEnergy->setChecked(store->IsCalcElectricEnergy());
        ui->checkBoxEnergy->show();
    } else if (from == ui->radioButton_limit) {
        ui->widget_interval->hide();
        ui->widget_trigger->show();
        ui->checkBoxEnergy->setChecked(store->IsCalcElectricEnergy());
        ui->checkBoxEnergy->show();
    } else if (from == ui->radioButton_currentSum) {
        ui->widget_interval->show();
        ui->widget_trigger->hide();
        ui->checkBoxEnergy->setChecked(false);
        ui->checkBoxEnergy->hide();
    }

    // The start buttons follow the test the store holds: "continue" only for
    // that kind of test, plain "start" (keeping the data) only before any.
    const EnumTestMode mode = store->TestMode();
    bool bNew = false;
    bool bClear = false;
    bool bStart = false;
    bool bContinue = false;
    switch (mode) {
    case TestModeNormal:
        bNew = bClear = true;
        bContinue = ui->radioButton_normal->isChecked();
        break;
    case TestModeTrigger:
        bNew = bClear = true;
        bContinue = ui->radioButton_limit->isChecked();
        break;
    case TestModeCurrentSum:
        bNew = bClear = true;
        bContinue = ui->radioButton_currentSum->isChecked();
        break;
    case TestModeOneShot:
        bClear = true;
        break;
    case TestModeNone:
        bStart = true;
        break;
    }
    ui->btnNewAndStart->setVisible(bNew);
    ui->btnClearAndStart->setVisible(bClear);
    ui->btnStart->setVisible(bStart);
    ui->btnContinue->setVisible(bContinue);
}

void WidgetStartTest::on_btnNewAndStart_clicked() { Start(0); }
void WidgetStartTest::on_btnClearAndStart_clicked() { Start(1); }
void WidgetStartTest::on_btnStart_clicked() { Start(2); }
void WidgetStartTest::on_btnContinue_clicked() { Start(3); }

void WidgetStartTest::Start(int iStartType)
{
    if (!CollectInput())
        return;
    miStartType = iStartType;
    accept();
}

bool WidgetStartTest::CollectInput()
{
    // Only the fields of the chosen test count: a trigger test samples at its
    // own rate, the others use no trigger settings.
    if (GetTestMode() == TestModeTrigger) {
        if (!DialogSupport::CheckNumberField(ui->lineEditDurationTime)
            || !DialogSupport::CheckNumberField(ui->lineEditCurrent))
            return false;
    } else if (!DialogSupport::CheckNumberField(ui->lineEdit_Interval)) {
        return false;
    }
    mTimeResult = DialogSupport::ReadCountDown(ui->coutdownTime);
    return true;
}
