#include "WidgetStartTest.h"
#include "ui_WidgetStartTest.h"

#include "DialogSupport.h"
#include "FieldRanges.h"
#include "StartChoices.h"

#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

int WholeSeconds(int iMs, const FieldRanges::IntRange& range)
{
    return range.Clamp(iMs / 1000);
}

// The interval the last start chose, in whole seconds: 0 (sample as often
// as a test samples) when it chose 0; a trigger test's 500 ms shows as 1 s,
// not as 0, so that it is not taken for that choice.
int ShownInterval(int iMs)
{
    return iMs <= 0 ? 0 : qMax(1, WholeSeconds(iMs, FieldRanges::kIntervalS));
}

QValidator* IntValidator(const FieldRanges::IntRange& range, QObject* parent)
{
    return new DialogSupport::CIntValidator(range.iMin, range.iMax, parent);
}

void KeepRoomWhenHidden(QWidget* pWidget, bool bKeep)
{
    QSizePolicy policy = pWidget->sizePolicy();
    policy.setRetainSizeWhenHidden(bKeep);
    pWidget->setSizePolicy(policy);
}

// The ways to start any kind of test over the stored one.
StartChoices AnyKind(EnumTestMode stored)
{
    StartChoices any;
    for (EnumTestMode kind : {TestModeNormal, TestModeTrigger, TestModeCurrentSum}) {
        const StartChoices c = StartChoices::For(stored, kind);
        any.bNewAndStart |= c.bNewAndStart;
        any.bClearAndStart |= c.bClearAndStart;
        any.bStart |= c.bStart;
        any.bContinue |= c.bContinue;
    }
    return any;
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

    DialogSupport::AddReasonLine(this);
    DialogSupport::SetupDialogFrame(this);
    ui->widget_interval->show();
    ui->widget_trigger->hide();

    ui->lineEdit_Interval->setValidator(IntValidator(FieldRanges::kIntervalS, this));
    ui->lineEdit_Interval->setText(QString::number(ShownInterval(store->IntervalTimeMs())));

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

    // The caller's flag, also for a test of the current sum, whose check box
    // is hidden: the flag a current-sum test keeps is the one in force.
    ui->checkBoxEnergy->setChecked(bCalcEnergy);

    ui->lineEditDurationTime->setValidator(IntValidator(FieldRanges::kTriggerDurationS, this));
    ui->lineEditDurationTime->setText(
        QString::number(WholeSeconds(store->TriggerDurationTimeMs(), FieldRanges::kTriggerDurationS)));

    // The current is shown with its precision; the field admits at least as
    // many decimals, so the value shown is always one that can start.
    const int iPrecision = FieldRanges::kPrecision.Clamp(store->Precision(TupleCurrent));
    const FieldRanges::DoubleRange current = FieldRanges::TriggerCurrent(
        store->ToDisplayUnit(FieldRanges::kTriggerCurrentMaxMa, TupleCurrent), store->Precision(TupleCurrent));
    ui->lineEditCurrent->setValidator(
        new DialogSupport::CDoubleValidator(current.dbMin, current.dbMax, current.iDecimals, this));
    ui->lineEditCurrent->setText(QString::number(store->TriggerCurrent(), 'f', iPrecision));
    ui->label_current->setText(tr("触发") + store->TupleTitle(TupleCurrent, true) + QStringLiteral("："));

    // Nothing moves when the test kind changes: both kinds' fields take the
    // same room, and the energy box keeps its row while a current-sum test
    // hides it.
    const QSize fields = ui->widget_interval->sizeHint().expandedTo(ui->widget_trigger->sizeHint());
    ui->widget_interval->setMinimumSize(fields);
    ui->widget_trigger->setMinimumSize(fields);
    KeepRoomWhenHidden(ui->checkBoxEnergy, true);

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
    // A button offered for another kind keeps its place while hidden, so
    // that the others stay where they are when the kind changes.
    const StartChoices offered = StartChoices::For(store->TestMode(), GetTestMode());
    const StartChoices any = AnyKind(store->TestMode());
    const std::pair<QPushButton*, bool StartChoices::*> buttons[] = {
        {ui->btnNewAndStart, &StartChoices::bNewAndStart},
        {ui->btnClearAndStart, &StartChoices::bClearAndStart},
        {ui->btnStart, &StartChoices::bStart},
        {ui->btnContinue, &StartChoices::bContinue}};
    for (const auto& button : buttons) {
        KeepRoomWhenHidden(button.first, any.*button.second);
        button.first->setVisible(offered.*button.second);
    }
    DialogSupport::FollowShownFields(this);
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
