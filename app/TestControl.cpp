#include "TestControl.h"

#include <QDebug>

#include <algorithm>
#include <limits>

#include "KSql.h"
#include "WindowText.h"
#include "StoreFile.h"
#include "StoreSettings.h"

namespace {
// Consecutive failed readings after which the user is told (the log gets
// every one).
constexpr int kReadFailuresShown = 3;

// A trigger test watches the current closely, whatever interval was asked.
constexpr int kTriggerIntervalMs = 500;

// The timer's interval when none was given: a test always samples.
constexpr int kShortestIntervalMs = 100;

// Length of a count-down in seconds, in 64 bits so no tuple can overflow it.
qint64 CountDownSeconds(const CountDownTuple& t)
{
    return qint64(std::get<3>(t))
        + 60 * (qint64(std::get<2>(t)) + 60 * (qint64(std::get<1>(t)) + 24 * qint64(std::get<0>(t))));
}
} // namespace

TestControl::TestControl(QSharedPointer<SampleData> store, KSql* file, MeterReading readMeter, QObject* parent)
    : QObject(parent)
    , mStore(std::move(store))
    , mFile(file)
    , mReadMeter(std::move(readMeter))
{
    mTimerSample.setTimerType(Qt::PreciseTimer);
    connect(&mTimerSample, &QTimer::timeout, this, &TestControl::TakeReading);
}

void TestControl::Start(int iStartType, EnumTestMode mode, int iIntervalS, int iTriggerDurationMs,
                        double dbTriggerCurrent, CountDownTuple countDown, bool bCalcEnergy)
{
    // The pages ask without looking at the state first: a running test is
    // never restarted underneath the user.
    if (IsRunning() || iStartType < int(StartType::NewFile) || iStartType > int(StartType::Continue))
        return;
    const auto startType = StartType(iStartType);
    // Samples that cannot be stored are not taken: the record file must be
    // open before a test starts (a new one is made by StartType::NewFile).
    if (startType != StartType::NewFile && !mFile->IsOpen()) {
        emit Message(WindowText::tr("没有打开的记录文件，无法开始测试"), MsgColorRed, 8000);
        return;
    }

    qint64 llIntervalMs = qint64(iIntervalS) * 1000;
    switch (startType) {
    case StartType::NewFile:
        if (!StoreFile::NewFile()) {
            emit Message(mFile->GetErr(), MsgColorRed, 8000);
            return;
        }
        emit ClearRequested();
        break;
    case StartType::ClearAndStart:
        emit ClearRequested();
        mFile->ClearData();
        break;
    case StartType::Start:
        break;
    case StartType::Continue:
        llIntervalMs = mStore->IntervalTimeMs();
        bCalcEnergy = mStore->IsCalcElectricEnergy();
        break;
    }
    // A timer's interval is an int; the start dialog gives at most a day.
    llIntervalMs = qBound<qint64>(0, llIntervalMs, std::numeric_limits<int>::max());

    mStore->SetTestMode(mode);
    mStore->SetIntervalTimeMs(int(llIntervalMs));
    mStore->SetCalcElectricEnergy(bCalcEnergy);
    if (mode == TestModeTrigger) {
        mStore->SetIntervalTimeMs(kTriggerIntervalMs);
        mStore->SetTriggerDurationTimeMs(iTriggerDurationMs);
        mStore->SetTriggerCurrent(dbTriggerCurrent);
    }
    mTimerSample.start(mStore->IntervalTimeMs() > 0 ? mStore->IntervalTimeMs() : kShortestIntervalMs);

    // "Start" on samples already there goes on after them, as "continue"
    // does: sample times keep rising from the first start and no energy is
    // integrated over the pause (restarting the times at 0 would leave the
    // samples out of order for the charts, the energy and the file).
    if (startType == StartType::Continue || (startType == StartType::Start && !mStore->IsEmpty()))
        mStore->AddInterrupt();
    else
        mStore->SetStartTime(mStore->Clock().Now());

    miReadFailures = 0;
    TakeReading(); // the first reading does not wait for the first tick

    if (mode == TestModeNormal || mode == TestModeCurrentSum) {
        SetCountDown(countDown);
    } else if (mode == TestModeTrigger) {
        // A trigger test ends with its trigger records, not with a time.
        mCountDownState = CountDownState::Off;
        emit CountDownShown(false, 0);
    }
    StoreFile::UpdateTestInfo();
    emit Started(mode);
    emit Message(WindowText::tr("测试开始成功"), MsgColorGreen, 8000);
    StoreSettings::GetInstance().SaveStartTestConfig();
}

void TestControl::Stop(int iReason)
{
    // A stop for a test that is not running (a page's late stop) changes
    // nothing, not even the end time of the last test.
    if (!IsRunning())
        return;
    mTimerSample.stop();
    mStore->SetEndTime(mStore->Clock().Now());
    StoreFile::UpdateTestInfo();
    emit Stopped();
    switch (StopReason(iReason)) {
    case StopReason::User:
        emit Message(WindowText::tr("测试停止成功"), MsgColorGreen, 8000);
        break;
    case StopReason::CountDownEnded:
        emit Message(WindowText::tr("定时时间到！"), MsgColorGreen, 0);
        break;
    case StopReason::PortLost:
        emit Message(WindowText::tr("串口已经断开，测试已经自动停止"), MsgColorRed, 0);
        break;
    }
}

void TestControl::TakeReading()
{
    const bool bWasRunning = IsRunning();
    std::vector<double> values;
    QString strErr;
    if (!mReadMeter(values, strErr) || values.size() < 5) {
        qDebug() << WindowText::tr("采样失败1") << strErr;
        // A failed reading is tried again at the next tick; a meter that
        // keeps failing is shown once per run of failures, so the user is
        // not left guessing.
        if (++miReadFailures == kReadFailuresShown)
            emit Message(WindowText::tr("连续%1次采样失败：%2").arg(miReadFailures).arg(strErr), MsgColorRed, 8000);
        return;
    }
    miReadFailures = 0;
    // The port may have been lost inside the exchange, which stops the test:
    // a reading that finishes after the stop is not part of the test.
    if (bWasRunning && !IsRunning())
        return;
    AddSample(0.0, values[0], values[1], values[2], values[3], values[4]);
}

void TestControl::AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                            double dbFrequency)
{
    // The store writes the row (and commits it) before anyone is told.
    mStore->AddSample(dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
    emit SampleAdded();
}

bool TestControl::OneShotClearsShownTest() const
{
    const int mode = mStore->TestMode();
    return mode != TestModeNone && mode != TestModeOneShot && !mStore->IsEmpty();
}

void TestControl::OneShot()
{
    if (IsRunning())
        return;
    if (mStore->TestMode() != TestModeOneShot)
        mStore->SetTestMode(TestModeOneShot);
    TakeReading();
    StoreFile::UpdateTestInfo();
}

void TestControl::ClearAndShoot()
{
    if (IsRunning())
        return;
    emit ClearRequested();
    mFile->ClearData();
    OneShot();
}

void TestControl::SetCountDown(CountDownTuple countDown)
{
    const CountDownState previous = mCountDownState;
    const qint64 llTotal = CountDownSeconds(countDown);
    if (llTotal <= 0) {
        mCountDownState = CountDownState::Off;
        emit CountDownShown(false, 0);
        if (previous != CountDownState::Off)
            emit Message(WindowText::tr("定时器关闭成功"), MsgColorGreen, 8000);
        return;
    }
    mCountDown = countDown;
    // The count-down runs on the monotonic clock: changing the wall clock
    // neither shortens nor lengthens it.
    mllCountDownDeadlineMs = mStore->Clock().MonotonicMs() + llTotal * 1000;
    mCountDownState = CountDownState::Armed;
    emit CountDownShown(true, llTotal);
    emit Message(WindowText::tr("定时器设置成功"), MsgColorGreen, 8000);
}

qint64 TestControl::CountDownRemainingMs() const
{
    return std::max<qint64>(0, mllCountDownDeadlineMs - mStore->Clock().MonotonicMs());
}

void TestControl::TickCountDown()
{
    // An armed count-down runs only while a test runs; its end was fixed
    // when it was armed.
    if (mCountDownState != CountDownState::Armed || !IsRunning())
        return;
    const qint64 llRemainingMs = CountDownRemainingMs();
    // Whole seconds shown rounded up, so the label reads 0 only at the end.
    emit CountDownShown(true, (llRemainingMs + 999) / 1000);
    if (llRemainingMs == 0) {
        mCountDownState = CountDownState::RanOut;
        Stop(int(StopReason::CountDownEnded));
    }
}
