// Test control and the sampling loop.
#include "ORPEX.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include "KAxisTickerTime.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetCountDownTimer.h"
#include "WidgetStartTest.h"

namespace {
void SetTimeFormat(KCurveChart* chart, const QString& format)
{
    if (auto time = chart->keyTicker().dynamicCast<KAxisTickerTime>())
        time->setTimeFormat(format);
    chart->update();
}
} // namespace

void ORPEX::TimerSample()
{
    mTest->TakeReading();
}

void ORPEX::NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower,
                      double dbPowerFactor, double dbFrequency)
{
    mTest->AddSample(iTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
}

void ORPEX::ShowNewSample()
{
    auto pusher = WebsocketProcess::Instance();
    pusher->SendNewestSampleData();
    pusher->SendMinMaxAverageData();
    pusher->SendExceedLimit();

    RefreshViewsAfterSample();
    UpdateStatusBarInfo();
}

void ORPEX::SlotActionStart()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能再次开始"), MsgColorRed, 8000);
        return;
    }
    RunStartDialog();
}

void ORPEX::StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond,
                      int TriggerDurationTimeMs, double TriggerCurrent,
                      std::tuple<int, int, int, int> timeCountdownTuple, bool bCalcElectricEnergy)
{
    mTest->Start(iSelectedTestType, testMode, IntervalSecond, TriggerDurationTimeMs, TriggerCurrent,
                 timeCountdownTuple, bCalcElectricEnergy);
}

void ORPEX::ShowStartedTest(EnumTestMode mode)
{
    UpdateIntervalLabel();
    if (mode == TestModeNormal || mode == TestModeCurrentSum) {
        for (KCurveChart* chart : qAsConst(mCharts))
            SetTimeFormat(chart, QStringLiteral("%d-%h:%m:%s"));
    } else if (mode == TestModeTrigger) {
        for (KCurveChart* chart : qAsConst(mCharts))
            SetTimeFormat(chart, QStringLiteral("%d-%h:%m:%s:%z"));
    }
    UpdateStatusBarInfo();
    UpdateToolBarState();

    // The main chart shows what the voltage preview shows.
    if (mCharts.size() > 1) {
        KCurveChart* main = mCharts[0];
        KCurveChart* preview = mCharts[1];
        const auto keyRange = preview->keyTicker()->range();
        const auto valueRange = preview->valueTicker()->range();
        main->setShowLegend(preview->graphId() == 6);
        main->setGraphId(preview->graphId());
        main->setTitle(preview->title());
        main->keyTicker()->setRange(keyRange);
        main->valueTicker()->setRange(valueRange);
        main->update();
    }
}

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
    if (mTest->OneShotClearsShownTest()) {
        const int answer = KModal::Question(this, tr("提示"), tr("单次测试将会清空当前显示的测试记录，是否继续？"),
                                            {tr("继续"), tr("取消")}, 0, -1);
        // A page may have started a test while the question was open.
        if (answer != 0 || IsOnTest())
            return;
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
    WidgetStartTest dialog(mTest->CountDown(), SampleData::GetInstance()->IsCalcElectricEnergy(), this);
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
    if (KModal::Exec(&dialog) == QDialog::Accepted)
        SetCountDown(dialog.GetTime());
}

void ORPEX::SetCountDown(std::tuple<int, int, int, int> countDown)
{
    mTest->SetCountDown(countDown);
}

void ORPEX::TimerCurrentTime()
{
    mStatusView->ShowClock(SampleData::GetInstance()->Clock().Now());
    mTest->TickCountDown();
}

void ORPEX::UpdateIntervalLabel()
{
    mStatusView->ShowInterval();
}

void ORPEX::SetQuantityShown(int q, bool bShow)
{
    // Row q of the current values, column q of the header and history
    // tables, column q - 1 of the statistics (it has no time column).
    ui.mtableWidgetCurrent->setRowHidden(q, !bShow);
    ui.mtableWidgetHeader->setColumnHidden(q, !bShow);
    ui.mtableWidgetMinMax->setColumnHidden(q - 1, !bShow);
    ui.mtableWidgetHistory->setColumnHidden(q, !bShow);
}

void ORPEX::RealignHeaderColumns()
{
    QHeaderView* header = ui.mtableWidgetHistory->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        SlotTableHorizontalHeaderSectionResized(i, 0, header->sectionSize(i));
}

void ORPEX::SlotTestModeChanged(EnumTestMode mode)
{
    WebsocketProcess::Instance()->SendModeChanged();
    ShowQuantitiesOfMode(mode);
}

void ORPEX::ShowQuantitiesOfMode(EnumTestMode mode)
{
    const bool bSum = mode == TestModeCurrentSum;
    ui.mChartPreview3->setVisible(!bSum);
    ui.mChartPreview4->setVisible(!bSum);
    for (int q : {TuplePower, TuplePowerFactor, TupleFrequency})
        SetQuantityShown(q, !bSum);
    SetQuantityShown(TupleCurrentSum, bSum);
    RealignHeaderColumns();
}

void ORPEX::SlotCalcElectricEnergyChanged(bool bCalc)
{
    ui.mChartPreview5->setVisible(bCalc);
    for (int q : {TupleEValidEnergy, TupleETheoryEnergy, TupleEInvalidEnergy})
        SetQuantityShown(q, bCalc);
    RealignHeaderColumns();
    if (!bCalc) {
        auto store = SampleData::GetInstance();
        for (int q : {TupleEValidEnergy, TupleETheoryEnergy, TupleEInvalidEnergy})
            store->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
    }
    WebsocketProcess::Instance()->SendCalcElectricEnergyChanged();
}

void ORPEX::SlotSerialPortStatusChanged(bool bOpen)
{
    if (!bOpen && IsOnTest())
        emit SignalStop(2);
    UpdateToolBarState();
    UpdateStatusBarInfo();
}
