// Test control and the sampling loop.
#include "ORPEX.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include "KAxisTickerTime.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "WebsocketProcess.h"
#include "WidgetCountDownTimer.h"
#include "WidgetStartTest.h"

namespace {
// Consecutive failed readings after which the user is told (the log gets
// every one).
constexpr int kReadFailuresShown = 3;

// Length of a count-down (day, hour, minute, second) in seconds, in 64 bits
// so no tuple can overflow it.
qint64 CountDownSeconds(const std::tuple<int, int, int, int>& t)
{
    return qint64(std::get<3>(t))
        + 60 * (qint64(std::get<2>(t)) + 60 * (qint64(std::get<1>(t)) + 24 * qint64(std::get<0>(t))));
}

void SetTimeFormat(KCurveChart* chart, const QString& format)
{
    if (auto time = chart->keyTicker().dynamicCast<KAxisTickerTime>())
        time->setTimeFormat(format);
    chart->update();
}
} // namespace

void ORPEX::TimerSample()
{
    auto store = SampleData::GetInstance();
    const bool bWasRunning = IsOnTest();
    std::vector<double> values;
    QString strErr;
    if (!store->GetElectircData(values, strErr) || values.size() < 5) {
        qDebug() << tr("采样失败1") << strErr;
        // The Part's rule is to log and try again; a meter that keeps failing
        // is shown once per run of failures, so the user is not left guessing.
        if (++miReadFailures == kReadFailuresShown)
            SlotStatusBarMessage(tr("连续%1次采样失败：%2").arg(miReadFailures).arg(strErr), MsgColorRed, 8000);
        return;
    }
    miReadFailures = 0;
    // The port may have been lost inside the exchange, which stops the test:
    // a reading that finishes after the stop is not part of the test.
    if (bWasRunning && !IsOnTest())
        return;
    NewSample(0.0, values[0], values[1], values[2], values[3], values[4]);
}

void ORPEX::NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower,
                      double dbPowerFactor, double dbFrequency)
{
    auto store = SampleData::GetInstance();
    // The store writes the row (and commits it) before the pages hear of it.
    store->AddSample(iTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);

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
    // The pages call this without looking at the state first: a running test
    // is never restarted underneath the user.
    if (IsOnTest() || iSelectedTestType < 0 || iSelectedTestType > 3)
        return;
    auto store = SampleData::GetInstance();
    KSql* sql = KSql::GetInstance();
    // Samples that cannot be stored are not taken: the record file must be
    // open before a test starts (a new one is made by start type 0).
    if (iSelectedTestType != 0 && !sql->IsOpen()) {
        SlotStatusBarMessage(tr("没有打开的记录文件，无法开始测试"), MsgColorRed, 8000);
        return;
    }

    qint64 llIntervalMs = qint64(IntervalSecond) * 1000;
    switch (iSelectedTestType) {
    case 0:
        if (!StoreFile::NewFile()) {
            SlotStatusBarMessage(sql->GetErr(), MsgColorRed, 8000);
            return;
        }
        SlotClear();
        break;
    case 1:
        SlotClear();
        sql->ClearData();
        break;
    case 2:
        break;
    case 3:
        llIntervalMs = store->IntervalTimeMs();
        bCalcElectricEnergy = store->IsCalcElectricEnergy();
        break;
    }
    // A QTimer interval is an int; the start dialog gives at most a day.
    llIntervalMs = qBound<qint64>(0, llIntervalMs, std::numeric_limits<int>::max());

    store->SetTestMode(testMode);
    store->SetIntervalTimeMs(int(llIntervalMs));
    store->SetCalcElectricEnergy(bCalcElectricEnergy);
    if (testMode == TestModeTrigger) {
        store->SetIntervalTimeMs(500);
        store->SetTriggerDurationTimeMs(TriggerDurationTimeMs);
        store->SetTriggerCurrent(TriggerCurrent);
    }

    mTimerSample.setTimerType(Qt::PreciseTimer);
    mTimerSample.start(store->IntervalTimeMs() > 0 ? store->IntervalTimeMs() : 100);

    // "Start" on samples already there goes on after them, as "continue"
    // does: sample times keep rising from the first start and no energy is
    // integrated over the pause (restarting the times at 0 would leave the
    // samples out of order for the charts, the energy and the file).
    if (iSelectedTestType == 3 || (iSelectedTestType == 2 && !store->IsEmpty()))
        store->AddInterrupt();
    else
        store->SetStartTime(store->Clock().Now());

    miReadFailures = 0;
    TimerSample();
    UpdateIntervalLabel();

    if (testMode == TestModeNormal || testMode == TestModeCurrentSum) {
        SetCountDown(timeCountdownTuple);
        for (KCurveChart* chart : qAsConst(mCharts))
            SetTimeFormat(chart, QStringLiteral("%d-%h:%m:%s"));
    } else if (testMode == TestModeTrigger) {
        mCountDownState = 0;
        ShowCountDownLabel(false);
        for (KCurveChart* chart : qAsConst(mCharts))
            SetTimeFormat(chart, QStringLiteral("%d-%h:%m:%s:%z"));
    }

    StoreFile::UpdateTestInfo();
    UpdateStatusBarInfo();
    UpdateToolBarState();
    SlotStatusBarMessage(tr("测试开始成功"), MsgColorGreen, 8000);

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
    StoreSettings::GetInstance().SaveStartTestConfig();
}

void ORPEX::SlotActionStop()
{
    SlotStop(0);
}

void ORPEX::SlotStop(int iType)
{
    // A stop for a test that is not running (a page's late stop) changes
    // nothing, not even the end time of the last test.
    if (!IsOnTest())
        return;
    mTimerSample.stop();
    auto store = SampleData::GetInstance();
    store->SetEndTime(store->Clock().Now());
    StoreFile::UpdateTestInfo();
    UpdateStatusBarInfo();
    UpdateToolBarState();
    switch (iType) {
    case 0:
        SlotStatusBarMessage(tr("测试停止成功"), MsgColorGreen, 8000);
        break;
    case 1:
        SlotStatusBarMessage(tr("定时时间到！"), MsgColorGreen, 0);
        break;
    case 2:
        SlotStatusBarMessage(tr("串口已经断开，测试已经自动停止"), MsgColorRed, 0);
        break;
    default:
        break;
    }
}

void ORPEX::SlotOneShot()
{
    if (IsOnTest()) {
        SlotStatusBarMessage(tr("测试中不能再次开始"), MsgColorRed, 8000);
        return;
    }
    auto store = SampleData::GetInstance();
    const int mode = store->TestMode();
    if (mode != TestModeNone && mode != TestModeOneShot && !store->IsEmpty()) {
        const int answer = KModal::Question(this, tr("提示"), tr("单次测试将会清空当前显示的测试记录，是否继续？"),
                                            {tr("继续"), tr("取消")}, 0, -1);
        // A page may have started a test while the question was open.
        if (answer != 0 || IsOnTest())
            return;
        SlotClear();
        KSql::GetInstance()->ClearData();
    }
    OneShot();
}

void ORPEX::OneShot()
{
    if (IsOnTest())
        return;
    auto store = SampleData::GetInstance();
    if (store->TestMode() != TestModeOneShot)
        store->SetTestMode(TestModeOneShot);
    TimerSample();
    StoreFile::UpdateTestInfo();
}

void ORPEX::SlotTestTimerCountDown()
{
    RunCountDownDialog();
}

void ORPEX::RunStartDialog()
{
    WidgetStartTest dialog(mCountDown, SampleData::GetInstance()->IsCalcElectricEnergy(), this);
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
    WidgetCountDownTimer dialog(mCountDown, this);
    if (KModal::Exec(&dialog) == QDialog::Accepted)
        SetCountDown(dialog.GetTime());
}

void ORPEX::SetCountDown(std::tuple<int, int, int, int> countDown)
{
    const int iPrevious = mCountDownState;
    const qint64 llTotal = CountDownSeconds(countDown);
    if (llTotal <= 0) {
        ShowCountDownLabel(false);
        mCountDownState = 0;
        if (iPrevious != 0)
            SlotStatusBarMessage(tr("定时器关闭成功"), MsgColorGreen, 8000);
        return;
    }
    auto store = SampleData::GetInstance();
    mCountDown = countDown;
    mCountDownEndTime = store->Clock().Now().addSecs(llTotal);
    // The count-down runs on the monotonic clock: changing the wall clock
    // neither shortens nor lengthens it.
    mllCountDownDeadlineMs = store->Clock().MonotonicMs() + llTotal * 1000;
    mCountDownState = 1;
    if (mLabelCountDown)
        mLabelCountDown->setText(SampleData::TimeToString(double(llTotal), false));
    ShowCountDownLabel(true);
    SlotStatusBarMessage(tr("定时器设置成功"), MsgColorGreen, 8000);
}

qint64 ORPEX::CountDownRemainingMs() const
{
    return std::max<qint64>(0, mllCountDownDeadlineMs - SampleData::GetInstance()->Clock().MonotonicMs());
}

void ORPEX::TimerCurrentTime()
{
    const QString strNow = SampleData::GetInstance()->Clock().Now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    if (mLabelCurrentTime) {
        mLabelCurrentTime->setText(strNow);
        mLabelCurrentTime->setToolTip(tr("当前时间：") + strNow);
    }
    if (mCountDownState != 1 || !IsOnTest())
        return;
    const qint64 llRemainingMs = CountDownRemainingMs();
    // Whole seconds shown rounded up, so the label reads 0 only at the end.
    if (mLabelCountDown)
        mLabelCountDown->setText(SampleData::TimeToString(double((llRemainingMs + 999) / 1000), false));
    ShowCountDownLabel(true);
    if (llRemainingMs == 0) {
        mCountDownState = 2;
        emit SignalStop(1);
    }
}

void ORPEX::ShowCountDownLabel(bool bShow)
{
    if (mLabelCountDown)
        mLabelCountDown->setVisible(bShow);
    if (mSeparatorCountDown)
        mSeparatorCountDown->setVisible(bShow);
}

void ORPEX::UpdateIntervalLabel()
{
    auto store = SampleData::GetInstance();
    const QString strSeconds = QString::number(store->IntervalTimeMs() / 1000.0, 'g', 6);
    const bool bShow = store->TestMode() == TestModeNormal || store->TestMode() == TestModeTrigger;
    if (mLabelInterval) {
        mLabelInterval->setText(tr("采样：%1s").arg(strSeconds));
        mLabelInterval->setToolTip(tr("采样间隔时间：%1s").arg(strSeconds));
        mLabelInterval->setVisible(bShow);
    }
    if (mSeparatorInterval)
        mSeparatorInterval->setVisible(bShow);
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
