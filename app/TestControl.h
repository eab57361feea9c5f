#pragma once
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <tuple>
#include <vector>

#include "SampleData.h"
#include "StatusBarMsgColor.h"

class KSql;

// A count-down: day, hour, minute, second. The dialogs and the pages give it
// in this form.
using CountDownTuple = std::tuple<int, int, int, int>;

// Test control: starts, takes and stops tests, runs the sample timer, takes
// single shots and keeps the count-down that ends a test after a set time. A
// test runs exactly while the sample timer is active.
//
// It shows nothing itself: every change goes out through the signals, in the
// order the changes happen, to the window and the pages. The meter is read
// through the function given at construction, so a test can put a meter of
// its own in its place; the clock is the store's (SampleData::Clock).
class TestControl : public QObject
{
    Q_OBJECT
public:
    // What happens to the record file and the shown samples before a start.
    // The dialogs and the pages give it as the number.
    enum class StartType { NewFile = 0, ClearAndStart = 1, Start = 2, Continue = 3 };
    // Why a test stopped, as the stop requests give it. Other numbers stop
    // too, without a message.
    enum class StopReason { User = 0, CountDownEnded = 1, PortLost = 2 };
    enum class CountDownState { Off, Armed, RanOut };

    // One reading of the meter: voltage (mV), current (mA), power (W), power
    // factor, frequency (Hz) in this order; false, with the reason, when the
    // meter gave none.
    using MeterReading = std::function<bool(std::vector<double>& values, QString& strErr)>;

    TestControl(QSharedPointer<SampleData> store, KSql* file, MeterReading readMeter, QObject* parent = nullptr);

    bool IsRunning() const { return mTimerSample.isActive(); }
    const QTimer& SampleTimer() const { return mTimerSample; }

    // Starts a test. iStartType is a StartType's number; any other number, or
    // a test already running, does nothing. The interval is in seconds, the
    // trigger current in the store's display unit.
    void Start(int iStartType, EnumTestMode mode, int iIntervalS, int iTriggerDurationMs, double dbTriggerCurrent,
               CountDownTuple countDown, bool bCalcEnergy);
    // Stops a running test for the reason (a StopReason's number); nothing
    // happens when no test runs.
    void Stop(int iReason);

    // One reading of the meter; a good one becomes a sample (AddSample).
    void TakeReading();
    // The store takes the sample and writes it to the record file; then the
    // views and pages are told (SampleAdded).
    void AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                   double dbFrequency);

    // A single shot would clear a shown test of another mode: the user is
    // asked first.
    bool OneShotClearsShownTest() const;
    // One reading in single-shot mode; nothing while a test runs.
    void OneShot();
    // The shown test and the record file's samples cleared, then one shot.
    void ClearAndShoot();

    // Arms the count-down (a length above 0) or switches it off.
    void SetCountDown(CountDownTuple countDown);
    // The last count-down armed; the dialogs offer it again.
    CountDownTuple CountDown() const { return mCountDown; }
    CountDownState CountDownNow() const { return mCountDownState; }
    // A tick of the clock: while a test runs, the armed count-down is shown
    // and, once it has run out, stops the test.
    void TickCountDown();

signals:
    void Message(QString strMessage, StatusBarMsgColor level, int iTimeoutMs);
    // The shown test is to be emptied, the store and every view (start types
    // 0 and 1, a single shot that clears).
    void ClearRequested();
    // The store took a new sample.
    void SampleAdded();
    // A test has started with its first reading; the store holds its settings.
    void Started(EnumTestMode mode);
    void Stopped();
    // The count-down's label: shown with the seconds left, or hidden.
    void CountDownShown(bool bShown, qint64 llSeconds);

private:
    qint64 CountDownRemainingMs() const;

    QSharedPointer<SampleData> mStore;
    KSql* mFile;
    MeterReading mReadMeter;
    QTimer mTimerSample;
    CountDownTuple mCountDown{0, 0, 0, 0};
    CountDownState mCountDownState = CountDownState::Off;
    qint64 mllCountDownDeadlineMs = 0; // on the store's monotonic clock
    int miReadFailures = 0;            // consecutive failed readings
};
