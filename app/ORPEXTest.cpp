// Test control and the sampling loop.
#include "ORPEX.h"


#include "KModal.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetCountDownTimer.h"
#include "WidgetStartTest.h"

// Each call hands the taking of one reading to mTest; the window does no sampling work of its own
// here.
void ORPEX::TimerSample()
{
    mTest->TakeReading();
}

// The time and the five measured quantities go to mTest unchanged and in this order.
void ORPEX::NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower,
                      double dbPowerFactor, double dbFrequency)
{
    mTest->AddSample(iTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
}

// The pages get the newest sample, the minimum/maximum/average figures and the limit excesses
// first; only then are the window's views and status bar refreshed.
void ORPEX::ShowNewSample()
{
    auto pusher = WebsocketProcess::Instance();
    pusher->SendNewestSampleData();
    pusher->SendMinMaxAverageData();
    pusher->SendExceedLimit();

    RefreshViewsAfterSample();
    UpdateStatusBarInfo();
}

// A second start during a running test is refused with a red status message shown for 8000 ms,
// before any dialog opens.
void ORPEX::SlotActionStart()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能再次开始"), MsgColorRed, 8000);
        return;
    }
    RunStartDialog();
}

// Both the desktop start dialog (RunStartDialog) and the page's start command (WebStartTest) end
// here, so both reach mTest->Start with the same argument order.
void ORPEX::StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond,
                      int TriggerDurationTimeMs, double TriggerCurrent,
                      std::tuple<int, int, int, int> timeCountdownTuple, bool bCalcElectricEnergy)
{
    mTest->Start(iSelectedTestType, testMode, IntervalSecond, TriggerDurationTimeMs, TriggerCurrent,
                 timeCountdownTuple, bCalcElectricEnergy);
}

// Brings the interval label, status bar, tool bar and charts into line with a test that has just
// started in the given mode.
void ORPEX::ShowStartedTest(EnumTestMode mode)
{
    UpdateIntervalLabel();
    UpdateStatusBarInfo();
    UpdateToolBarState();
    mCharts->ShowStartedTest(mode);
}

// The tool bar's stop uses type 0, the same type a page's stop command sends; a serial port that
// closes during a test stops with type 2 instead.
void ORPEX::SlotActionStop()
{
    SlotStop(0);
}

void ORPEX::SlotStop(int iType)
{
    mTest->Stop(iType);
}

void ORPEX::ShowStoppedTest()
{
    UpdateStatusBarInfo();
    UpdateToolBarState();
}

void ORPEX::SlotOneShot()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能再次开始"), MsgColorRed, 8000);
        return;
    }
    // Only the first button (index 0, "continue") goes on; any other answer leaves the shown
    // records as they are.
    if (mTest->OneShotClearsShownTest()) {
        const int answer = KModal::Question(this, tr("提示"), tr("单次测试将会清空当前显示的测试记录，是否继续？"),
                                            {tr("继续"), tr("取消")}, 0, -1);
        // A page may have started a test while the question was open.
        if (answer != 0 || IsOnTest())
            return;
        // After confirmation the clearing shot replaces the plain OneShot, which would not clear
        // the shown test.
        mTest->ClearAndShoot();
        return;
    }
    OneShot();
}

void ORPEX::OneShot()
{
    mTest->OneShot();
}

void ORPEX::SlotTestTimerCountDown()
{
    RunCountDownDialog();
}

void ORPEX::RunStartDialog()
{
    // The dialog opens with the current count-down and the stored energy-calculation choice as its
    // defaults.
    WidgetStartTest dialog(mTest->CountDown(), SampleData::GetInstance()->IsCalcElectricEnergy(), this);
    // A dialog closed without acceptance starts nothing.
    if (KModal::Exec(&dialog) != QDialog::Accepted)
        return;
    // A page may have started a test while the dialog was open.
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能再次开始"), MsgColorRed, 8000);
        return;
    }
    StartTest(dialog.GetStartType(), dialog.GetTestMode(), dialog.GetInterval(), dialog.GetTriggerDuration(),
              dialog.GetTriggerCurrent(), dialog.GetTime(), dialog.IsCalcEnergy());
}

void ORPEX::RunCountDownDialog()
{
    WidgetCountDownTimer dialog(mTest->CountDown(), this);
    // Only an accepted dialog changes the count-down; a cancelled one leaves mTest's count-down
    // untouched.
    if (KModal::Exec(&dialog) == QDialog::Accepted)
        SetCountDown(dialog.GetTime());
}

void ORPEX::SetCountDown(std::tuple<int, int, int, int> countDown)
{
    mTest->SetCountDown(countDown);
}

// On every tick the status clock shows the sample store's current time, and the count-down
// advances.
void ORPEX::TimerCurrentTime()
{
    mStatusView->ShowClock(SampleData::GetInstance()->Clock().Now());
    mTest->TickCountDown();
}

void ORPEX::UpdateIntervalLabel()
{
    mStatusView->ShowInterval();
}

// The pages hear of the mode change before the charts and tables switch to the quantities that
// mode shows.
void ORPEX::SlotTestModeChanged(EnumTestMode mode)
{
    WebsocketProcess::Instance()->SendModeChanged();
    mCharts->ShowQuantitiesOfMode(mode);
    mTables->ShowQuantitiesOfMode(mode);
}

void ORPEX::SlotCalcElectricEnergyChanged(bool bCalc)
{
    mCharts->ShowEnergy(bCalc);
    mTables->ShowEnergy(bCalc);
    // Without energy calculation the energies have no limits.
    if (!bCalc) {
        auto store = SampleData::GetInstance();
        // All three energy quantities get the empty limit {0, 0}, the same value WebSaveLimits
        // stores for them while energy calculation is off.
        for (int q : {TupleEValidEnergy, TupleETheoryEnergy, TupleEInvalidEnergy})
            store->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
    }
    WebsocketProcess::Instance()->SendCalcElectricEnergyChanged();
}

void ORPEX::SlotSerialPortStatusChanged(bool bOpen)
{
    // A test is stopped with type 2 only when the port closes during it; the tool bar and status
    // bar are refreshed in either case.
    if (!bOpen && IsOnTest())
        emit SignalStop(2);
    UpdateToolBarState();
    UpdateStatusBarInfo();
}
