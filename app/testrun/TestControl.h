#pragma once
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <tuple>

#include "MeterPort.h"
#include "RecordQueue.h"
#include "SampleData.h"
#include "StatusBarMsgColor.h"

class KSql;
class StoreSettings;

// A count-down: day, hour, minute, second. The dialogs and the pages give it
// in this form.
using CountDownTuple = std::tuple<int, int, int, int>;

// Test control: starts, takes and stops tests, runs the sample timer, takes
// single shots and keeps the count-down that ends a test after a set time. A
// test runs exactly while the sample timer is active.
//
// It shows nothing itself: every change goes out through the signals, in the
// order the changes happen, to the window and the pages. The meter is read
// through the reader given at construction (the meter's thread in the
// program, a meter of a test's own in tests): each tick asks for a reading
// and goes on; the reading arrives later and becomes a sample only when the
// test (or single shot) it was asked for is still the one running. A sample
// is shown only once the record file holds it (RecordQueue); a record file
// that cannot be written stops the test and says why. The clock is the
// store's (SampleData::Clock).
class TestControl : public QObject
{
    Q_OBJECT
public:
    // What happens to the record file and the shown samples before a start.
    // The dialogs and the pages give it as the number.
    enum class StartType { NewFile = 0, ClearAndStart = 1, Start = 2, Continue = 3 };
    // Why a test stopped, as the stop requests give it. Other numbers stop
    // too, without a message.
    enum class StopReason { User = 0, CountDownEnded = 1, PortLost = 2, WriteFailed = 3 };
    enum class CountDownState { Off, Armed, RanOut };

    // settings: where a start's settings are kept for the next start.
    TestControl(QSharedPointer<SampleData> store, KSql* file, MeterReader* meter, StoreSettings& settings,
                QObject* parent = nullptr);

    bool IsRunning() const { return mTimerSample.isActive(); }
    const QTimer& SampleTimer() const { return mTimerSample; }
    // Readings waiting for the record file (another program holds it).
    int WaitingReadings() const { return mQueue.Waiting(); }
    // What the user is told while readings wait for the record file.
    static QString WaitingMessage(int iWaiting);
    // The program ends: what waits for a locked record file (readings, the
    // test's end time) is written, the lock waited out for at most iWithinMs;
    // what could not be written is logged, every reading of it. True when
    // nothing is left.
    bool FinishWriting(int iWithinMs);

    // Starts a test. iStartType is a StartType's number; any other number, or
    // a test already running, does nothing. A start that keeps the store's
    // records (Start, Continue) with a test of another kind is refused with
    // the reason (StartChoices). The interval is in seconds, the
    // trigger current in the store's display unit. A record file that cannot
    // be written (or cleared, for start type 1) refuses the start with its
    // reason, and nothing has changed.
    void Start(int iStartType, EnumTestMode mode, int iIntervalS, int iTriggerDurationMs, double dbTriggerCurrent,
               CountDownTuple countDown, bool bCalcEnergy);
    // Stops a running test for the reason (a StopReason's number); nothing
    // happens when no test runs. An end time the record file does not take
    // is no success: the stop says so until it is written (tried again
    // while the file stays open, and at the end of the program).
    void Stop(int iReason);
    // What a test stopped by a lost port says; it stands until the next
    // message, or until a meter is connected again.
    static QString PortLostMessage();

    // A tick: asks the meter for a reading, unless the last one asked for
    // has not come yet (a slow meter is not asked twice at once).
    void TakeReading();
    // A reading that is to become a sample now (of a running test or a
    // single shot); shown once it is in the record file (SampleAdded).
    void AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                   double dbFrequency);

    // A single shot would clear a shown test of another mode: the user is
    // asked first.
    bool OneShotClearsShownTest() const;
    // Asks for one reading in single-shot mode; nothing while a test runs.
    void OneShot();
    // The record file's samples and the shown test cleared, then one shot;
    // a record file that cannot be cleared refuses it with its reason.
    void ClearAndShoot();

    // Arms the count-down (a length above 0) or switches it off.
    void SetCountDown(CountDownTuple countDown);
    // The count-down last set, (0, 0, 0, 0) once switched off; the start and
    // count-down dialogs, of the desktop and of the pages, offer it again.
    CountDownTuple CountDown() const { return mCountDown; }
    CountDownState CountDownNow() const { return mCountDownState; }
    // A tick of the clock: while a test runs, the armed count-down is shown
    // and, once it has run out, stops the test.
    void TickCountDown();

signals:
    void Message(QString strMessage, StatusBarMsgColor level, int iTimeoutMs);
    // A start or shot refused before anything of it was done, and why; the
    // window passes it to the command path (CommandPath::Refuse), which says
    // it to whoever asked.
    void Refused(QString strWhy);
    // The shown test is to be emptied, the store and every view (start types
    // 0 and 1, a single shot that clears).
    void ClearRequested();
    // The store took a new sample, which the record file holds.
    void SampleAdded();
    // A test has started (its first reading is asked for); the store holds
    // its settings.
    void Started(EnumTestMode mode);
    void Stopped();
    // The count-down's label: shown with the seconds left, or hidden.
    void CountDownShown(bool bShown, qint64 llSeconds);
    // The number of readings waiting for a record file another program
    // holds locked has changed; 0: they were written (or dropped).
    void WaitingChanged(int iWaiting);

private:
    qint64 CountDownRemainingMs() const;
    void ReadingArrived(quint64 llTicket, const MeterReading& reading);
    void RecordFileFailed(const QString& strReason);
    // Nothing waits for the record file, or the refusal says why not.
    bool NothingWaiting();
    // The record file takes a write now, or the refusal says why not.
    bool FileWritable();
    // The record file's samples deleted, or a red message says why not.
    bool FileCleared();
    void AskMeter();
    // One reading asked for in single-shot mode.
    void Shoot();

    QSharedPointer<SampleData> mStore;
    KSql* mFile;
    MeterReader* mMeter;
    StoreSettings& mSettings;
    RecordQueue mQueue;
    QTimer mTimerSample;
    // The test or run of single shots the readings are asked for: a new
    // one with every start, stop and clear, so that a reading asked for
    // before comes to nothing.
    quint64 mllRun = 0;
    bool mbReadingAsked = false; // a reading of the running test is on its way
    int miShotsAsked = 0;        // readings of single shots on their way
    QString mstrStopReason;      // the reason of a record file that failed
    bool mbEndUnwritten = false; // the last stop's end time is not in the file yet, and was told
    CountDownTuple mCountDown{0, 0, 0, 0};
    CountDownState mCountDownState = CountDownState::Off;
    qint64 mllCountDownDeadlineMs = 0; // on the store's monotonic clock
    int miReadFailures = 0;            // consecutive failed readings
    bool mbFailuresShown = false;      // ... and the user was told
    qint64 mllLastReadingMs = 0;       // the last good reading (or the start), on the monotonic clock
};
