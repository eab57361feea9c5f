#include "TestControl.h"

#include <QDebug>

#include <algorithm>
#include <limits>

#include "KSql.h"
#include "StartChoices.h"
#include "WindowText.h"
#include "StoreFile.h"
#include "StoreSettings.h"

namespace {
// Consecutive failed readings after which the user is told (the log gets
// every one); or a failed reading that comes this many intervals after the
// last good one: a meter that does not answer at all is told within about
// three intervals and one time-out of the meter, however long each is.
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

TestControl::TestControl(QSharedPointer<SampleData> store, KSql* file, MeterReader* meter, StoreSettings& settings,
                         QObject* parent)
    : QObject(parent)
    , mStore(std::move(store))
    , mFile(file)
    , mMeter(meter)
    , mSettings(settings)
    , mQueue(*mStore, *mFile)
{
    mTimerSample.setTimerType(Qt::PreciseTimer);
    connect(&mTimerSample, &QTimer::timeout, this, &TestControl::TakeReading);
    connect(mMeter, &MeterReader::ReadingArrived, this, &TestControl::ReadingArrived);
    connect(&mQueue, &RecordQueue::SampleShown, this, [this] {
        emit SampleAdded();
        // A single shot moves the test's start or end time.
        if (mStore->TestMode() == TestModeOneShot)
            mQueue.UpdateTestInfo();
    });
    connect(&mQueue, &RecordQueue::WriteFailed, this, &TestControl::RecordFileFailed);
    connect(&mQueue, &RecordQueue::WaitingChanged, this, &TestControl::WaitingChanged);
    // A stop whose end time the file did not take has said so: now it has.
    connect(&mQueue, &RecordQueue::SettingsWritten, this, [this] {
        if (!mbEndUnwritten)
            return;
        mbEndUnwritten = false;
        emit Message(WindowText::tr("测试结束时间已写入记录文件"), MsgColorGreen, 8000);
    });
    // Readings that wait for a record file that was closed or replaced have
    // nowhere to go.
    connect(mFile, &KSql::SignalOpenStatusChanged, this, [this](bool bOpen) {
        const int waiting = mQueue.Waiting();
        if (bOpen)
            return;
        mbEndUnwritten = false;
        mQueue.Drop();
        if (waiting > 0)
            emit Message(WindowText::tr("记录文件已关闭，%1个等待写入的样本未能写入").arg(waiting), MsgColorRed, 8000);
    });
}

void TestControl::Start(int iStartType, EnumTestMode mode, int iIntervalS, int iTriggerDurationMs,
                        double dbTriggerCurrent, CountDownTuple countDown, bool bCalcEnergy)
{
    // The pages ask without looking at the state first: a running test is
    // never restarted underneath the user.
    if (IsRunning() || iStartType < int(StartType::NewFile) || iStartType > int(StartType::Continue))
        return;
    const auto startType = StartType(iStartType);
    // A start that keeps the records goes on with their kind of test only:
    // one record file never holds two kinds (whoever asked for the start).
    const EnumTestMode stored = mStore->TestMode();
    const bool bKeepsRecords = startType == StartType::Start || startType == StartType::Continue;
    if (bKeepsRecords && !mStore->IsEmpty() && stored != mode) {
        emit Refused(StartChoices::Refusal(stored, mode, iStartType));
        return;
    }
    // Samples that cannot be stored are not taken: the record file must be
    // open before a test starts (a new one is made by StartType::NewFile),
    // and take a write.
    if (startType != StartType::NewFile && !mFile->IsOpen()) {
        emit Refused(WindowText::tr("没有打开的记录文件，无法开始测试"));
        return;
    }
    if (!NothingWaiting() || (startType != StartType::NewFile && !FileWritable()))
        return;

    qint64 llIntervalMs = qint64(iIntervalS) * 1000;
    switch (startType) {
    case StartType::NewFile:
        if (!StoreFile::NewFile(*mStore, *mFile)) {
            emit Message(mFile->GetErr(), MsgColorRed, 8000);
            return;
        }
        emit ClearRequested();
        break;
    case StartType::ClearAndStart:
        // The file first: a file that cannot be cleared leaves the shown
        // test as it is.
        if (!FileCleared())
            return;
        emit ClearRequested();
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
    // A running test has no end yet: the end of the one before is not its.
    mStore->SetEndTime(QDateTime());
    mbEndUnwritten = false;
    if (mode == TestModeTrigger) {
        mStore->SetIntervalTimeMs(kTriggerIntervalMs);
        mStore->SetTriggerDurationTimeMs(iTriggerDurationMs);
        mStore->SetTriggerCurrent(dbTriggerCurrent);
    }
    mTimerSample.start(mStore->IntervalTimeMs() > 0 ? mStore->IntervalTimeMs() : kShortestIntervalMs);
    ++mllRun;
    mbReadingAsked = false;
    miShotsAsked = 0;
    miReadFailures = 0;
    mbFailuresShown = false;
    mllLastReadingMs = mStore->Clock().MonotonicMs();

    // "Start" on samples already there goes on after them, as "continue"
    // does: sample times keep rising from the first start and no energy is
    // integrated over the pause (restarting the times at 0 would leave the
    // samples out of order for the charts, the energy and the file).
    InterruptRecord pause;
    if ((startType == StartType::Continue || startType == StartType::Start) && mStore->ComputeInterrupt(pause)) {
        mQueue.AddInterrupt(pause);
        // A pause the file did not take has stopped the test already.
        if (!IsRunning())
            return;
    } else {
        mStore->SetStartTime(mStore->Clock().Now());
    }

    AskMeter(); // the first reading does not wait for the first tick

    if (mode == TestModeNormal || mode == TestModeCurrentSum) {
        SetCountDown(countDown);
    } else if (mode == TestModeTrigger) {
        // A trigger test ends with its trigger records, not with a time.
        mCountDownState = CountDownState::Off;
        emit CountDownShown(false, 0);
    }
    mQueue.UpdateTestInfo();
    emit Started(mode);
    emit Message(WindowText::tr("测试开始成功"), MsgColorGreen, 8000);
    mSettings.SaveStartTestConfig();
}

void TestControl::Stop(int iReason)
{
    // A stop for a test that is not running (a page's late stop) changes
    // nothing, not even the end time of the last test.
    if (!IsRunning())
        return;
    mTimerSample.stop();
    // A reading on its way is no longer part of the test.
    ++mllRun;
    mbReadingAsked = false;
    mStore->SetEndTime(mStore->Clock().Now());
    mQueue.UpdateTestInfo();
    emit Stopped();
    // An end the file did not take is owed: the stop says so, to stay until
    // the file has taken it (a lock, waited out, in blue).
    mbEndUnwritten = mQueue.SettingsWaiting();
    if (mbEndUnwritten && StopReason(iReason) != StopReason::WriteFailed) {
        const QString strStopped = StopReason(iReason) == StopReason::PortLost ? PortLostMessage()
                                   : StopReason(iReason) == StopReason::CountDownEnded
                                       ? WindowText::tr("定时时间到，测试已停止")
                                       : WindowText::tr("测试已停止");
        emit Message(WindowText::tr("%1，但结束时间未能写入记录文件：%2").arg(strStopped, mFile->GetErr()),
                     mQueue.Locked() ? MsgColorBlue : MsgColorRed, 0);
        return;
    }
    // A stop leaves the count-down as it is: its label keeps its last text
    // (no time left once it ran out) until the count-down is set again or
    // a trigger test starts.
    switch (StopReason(iReason)) {
    case StopReason::User:
        emit Message(WindowText::tr("测试停止成功"), MsgColorGreen, 8000);
        break;
    case StopReason::CountDownEnded:
        emit Message(WindowText::tr("定时时间到！"), MsgColorGreen, 0);
        break;
    case StopReason::PortLost:
        emit Message(PortLostMessage(), MsgColorRed, 0);
        break;
    case StopReason::WriteFailed:
        // Stays until the next message: the test has ended, and why.
        emit Message(WindowText::tr("记录文件写入失败，测试已停止：%1").arg(mstrStopReason), MsgColorRed, 0);
        break;
    }
}

QString TestControl::PortLostMessage()
{
    return WindowText::tr("串口已经断开，测试已经自动停止");
}

void TestControl::TakeReading()
{
    if (!IsRunning())
        return;
    // A slow meter is not asked again before it has answered: the answer,
    // when it comes, is the sample of this tick.
    if (mbReadingAsked) {
        qDebug().noquote() << "the meter has not answered the last request yet";
        return;
    }
    AskMeter();
}

void TestControl::AskMeter()
{
    if (IsRunning())
        mbReadingAsked = true;
    else
        ++miShotsAsked;
    mMeter->RequestReading(mllRun, mStore->ProtocolType());
}

void TestControl::ReadingArrived(quint64 llTicket, const MeterReading& reading)
{
    // A reading of a test that has stopped, or of single shots from before
    // a start or a clear, is no part of what runs now.
    if (llTicket != mllRun)
        return;
    if (IsRunning())
        mbReadingAsked = false;
    else if (miShotsAsked > 0)
        --miShotsAsked;
    else
        return;
    const qint64 llNowMs = mStore->Clock().MonotonicMs();
    if (!reading.bOk || reading.values.size() < 5) {
        qDebug() << WindowText::tr("采样失败1") << reading.strErr;
        // A failed reading is tried again at the next tick; a meter that
        // keeps failing, or has given nothing for three intervals, is shown
        // once per run of failures, so the user is not left guessing.
        ++miReadFailures;
        const qint64 llSilentMs = llNowMs - mllLastReadingMs;
        const bool bLong = IsRunning() && llSilentMs >= kReadFailuresShown * qint64(mTimerSample.interval());
        if (mbFailuresShown || (miReadFailures < kReadFailuresShown && !bLong))
            return;
        mbFailuresShown = true;
        emit Message(miReadFailures >= kReadFailuresShown
                         ? WindowText::tr("连续%1次采样失败：%2").arg(miReadFailures).arg(reading.strErr)
                         : WindowText::tr("已有%1秒没有采到数据：%2").arg(llSilentMs / 1000).arg(reading.strErr),
                     MsgColorRed, 8000);
        return;
    }
    miReadFailures = 0;
    mbFailuresShown = false;
    mllLastReadingMs = llNowMs;
    const std::vector<double>& v = reading.values;
    mQueue.AddReading(mStore->ReadingNow(v[0], v[1], v[2], v[3], v[4]));
}

void TestControl::AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                            double dbFrequency)
{
    SampleReading reading = mStore->ReadingNow(dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
    reading.dbTime = dbTime;
    mQueue.AddReading(reading);
}

QString TestControl::WaitingMessage(int iWaiting)
{
    return WindowText::tr("记录文件被其他程序占用，%1个样本等待写入").arg(iWaiting);
}

bool TestControl::FinishWriting(int iWithinMs)
{
    return mQueue.FlushWithin(iWithinMs);
}

void TestControl::RecordFileFailed(const QString& strReason)
{
    if (IsRunning()) {
        mstrStopReason = strReason;
        Stop(int(StopReason::WriteFailed));
        return;
    }
    emit Message(WindowText::tr("记录文件写入失败：%1").arg(strReason), MsgColorRed, 8000);
}

bool TestControl::NothingWaiting()
{
    mQueue.Flush();
    if (mQueue.Waiting() == 0)
        return true;
    // They belong to the test before; a new one would mix with them.
    emit Refused(WindowText::tr("记录文件被其他程序占用，还有%1个样本等待写入，请稍后再试").arg(mQueue.Waiting()));
    return false;
}

bool TestControl::FileWritable()
{
    // A record file of a newer version is only shown: no samples go into it.
    const QString strShownOnly = mFile->ReadOnlyReason();
    if (!strShownOnly.isEmpty()) {
        emit Refused(WindowText::tr("不能在此文件上测试：%1").arg(strShownOnly));
        return false;
    }
    // A file that is only locked for the moment takes the samples later.
    if (mFile->CheckWritable() != KSql::WriteOutcome::Failed)
        return true;
    emit Refused(WindowText::tr("记录文件无法写入：%1").arg(mFile->GetErr()));
    return false;
}

bool TestControl::FileCleared()
{
    if (mFile->ClearData())
        return true;
    emit Message(WindowText::tr("清空记录文件失败：%1").arg(mFile->GetErr()), MsgColorRed, 8000);
    return false;
}

bool TestControl::OneShotClearsShownTest() const
{
    const int mode = mStore->TestMode();
    return mode != TestModeNone && mode != TestModeOneShot && !mStore->IsEmpty();
}

void TestControl::OneShot()
{
    if (IsRunning() || !NothingWaiting() || !FileWritable())
        return;
    Shoot();
}

void TestControl::ClearAndShoot()
{
    if (IsRunning() || !NothingWaiting() || !FileWritable() || !FileCleared())
        return;
    // Shots asked for before the clear come to nothing.
    ++mllRun;
    miShotsAsked = 0;
    emit ClearRequested();
    Shoot();
}

void TestControl::Shoot()
{
    if (mStore->TestMode() != TestModeOneShot) {
        mStore->SetTestMode(TestModeOneShot);
        ++mllRun;
        miShotsAsked = 0;
        mQueue.UpdateTestInfo();
    }
    AskMeter();
}

void TestControl::SetCountDown(CountDownTuple countDown)
{
    const CountDownState previous = mCountDownState;
    const qint64 llTotal = CountDownSeconds(countDown);
    // The dialogs offer the count-down in force: none after it was switched
    // off, so that a later test does not stop by an old one unnoticed.
    mCountDown = llTotal > 0 ? countDown : CountDownTuple{0, 0, 0, 0};
    if (llTotal <= 0) {
        mCountDownState = CountDownState::Off;
        emit CountDownShown(false, 0);
        if (previous != CountDownState::Off)
            emit Message(WindowText::tr("定时器关闭成功"), MsgColorGreen, 8000);
        return;
    }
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
