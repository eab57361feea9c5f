// Opening a record file into the sample store, and the store's settings in
// the record file.
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "../sampledata/FakeClock.h"
#include "KAppFolder.h"
#include "MeterSim.h"
#include "KSql.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "StoreFileOpen.h"
#include "StoreMeter.h"
#include "TestLinkTimeouts.h"
#include "TestRecordFile.h"
#include "TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>

namespace {
// Holds whatever handler was installed before DropDebug, so messages other than debug ones still
// reach it. initTestCase fills it before any message can arrive, and DropDebug calls it without a
// null check.
QtMessageHandler gPrevHandler = nullptr;
// Keeps the test output readable by dropping QtDebugMsg messages only; warnings, critical and
// fatal messages pass on to the earlier handler unchanged.
void DropDebug(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg)
        gPrevHandler(type, context, msg);
}

// What a failed open must leave as it was.
struct StoreState {
    // Sample count, taken with Count(true); peaks below is Count(false), the trigger records.
    int samples = 0;
    int peaks = 0;
    // The values of the last sample only, so a change to the newest row is seen; it stays empty
    // when the store has no samples.
    std::vector<double> lastSample;
    EnumTestMode mode = TestModeNone;
    int interval = 0;
    double triggerCurrent = 0;
    int triggerDuration = 0;
    QDateTime start;
    QDateTime end;
    // One (first, second) pair per tuple index from 1 up to TupleCount - 1. Index 0 is not read.
    std::vector<std::pair<double, double>> limits;
    bool energy = false;
    // Voltage, current and power units, in that order.
    std::array<int, 3> units{};
    QString port;
    QString device;
    // The protocol, kept as an int so that plain == works.
    int protocol = 0;
    int violations = 0;

    // Reads every getter of the store once. Two snapshots taken before and after an open can then
    // be compared field by field.
    static StoreState Of(const SampleData& s)
    {
        StoreState st;
        st.samples = s.Count(true);
        st.peaks = s.Count(false);
        // Record is asked for index samples - 1 only when there is at least one sample. An empty
        // store therefore never asks for index -1.
        if (st.samples > 0) {
            const SampleTuple r = s.Record(st.samples - 1);
            st.lastSample.assign(r.values.begin(), r.values.end());
        }
        st.mode = s.TestMode();
        st.interval = s.IntervalTimeMs();
        st.triggerCurrent = s.TriggerCurrentMa();
        st.triggerDuration = s.TriggerDurationTimeMs();
        st.start = s.StartTime();
        st.end = s.EndTime();
        for (int q = 1; q < TupleCount; ++q)
            st.limits.push_back(s.Limit(SampleTupleIndex(q)));
        st.energy = s.IsCalcElectricEnergy();
        st.units = {s.VoltageUnit(), s.CurrentUnit(), s.PowerUnit()};
        st.port = s.PortName();
        st.device = s.DeviceName();
        st.protocol = int(s.ProtocolType());
        st.violations = s.ExceedRecordCount();
        return st;
    }
    // Every field takes part. Doubles and times are compared exactly, so a limit, trigger current
    // or time that moved at all makes the states differ.
    bool operator==(const StoreState& o) const
    {
        return samples == o.samples && peaks == o.peaks && lastSample == o.lastSample && mode == o.mode
               && interval == o.interval && triggerCurrent == o.triggerCurrent
               && triggerDuration == o.triggerDuration && start == o.start && end == o.end && limits == o.limits
               && energy == o.energy && units == o.units && port == o.port && device == o.device
               && protocol == o.protocol && violations == o.violations;
    }
};

// Ends the test program when a call does not come back in time: a hang must
// fail the test rather than stall the suite.
class Watchdog
{
public:
    // The waiting thread starts during construction. mThread is declared after the mutex,
    // condition variable and flag, so those exist before the thread first locks and reads them.
    Watchdog(int seconds, const char* what)
        : mThread([this, seconds, what] {
            std::unique_lock<std::mutex> lock(mMutex);
            // The predicate covers spurious wakeups and a notify that lands before the wait
            // begins. A false result means the full time ran out with mbDone still unset.
            if (!mWake.wait_for(lock, std::chrono::seconds(seconds), [this] { return mbDone; })) {
                std::fprintf(stderr, "FAIL: %s did not return within %d s\n", what, seconds);
                // std::_Exit ends the process at once, without destructors or atexit handlers.
                // Nothing therefore waits on the call that hung.
                std::_Exit(1);
            }
        })
    {
    }
    // Runs when the guarded call returned in time. It lets the thread finish without printing
    // anything.
    ~Watchdog()
    {
        {
            // The flag is set under the same mutex the waiter uses. The waiter then cannot check
            // the predicate, miss the change, and sleep through the notify.
            std::lock_guard<std::mutex> lock(mMutex);
            mbDone = true;
        }
        mWake.notify_all();
        // Joining keeps the thread from outliving the mutex and condition variable it uses.
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mbDone = false;
    std::thread mThread;
};

// Changes made to a record file before it is opened again.
using Damage = std::function<void(QSqlDatabase&)>;
} // namespace

// Registers the function type with Qt's meta-type system. QTest::addColumn<Damage> and
// QFETCH(Damage, ...) need this to carry a lambda in a data row.
Q_DECLARE_METATYPE(Damage)

class TestStoreFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    // Shared with the store through SetClock. Every Advance call here moves the time the store
    // stamps on its samples and settings.
    std::shared_ptr<FakeClock> mClock;
    // The instance returned by KSql::GetInstance. The test uses it throughout and never deletes
    // it.
    KSql* mSql = nullptr;
    // The store that every StoreFile call reads into or writes from. init clears it before each
    // test.
    QSharedPointer<SampleData> mStore;
    std::unique_ptr<StoreMeter> mMeter;
    // The serial ports a reopened file's device is looked for on.
    std::function<QStringList()> mPorts = &QtKSerialPort::AvailablePorts;

    // Opens a new record file for the store's current settings. It returns false on failure, and
    // callers turn that into an empty path or a failed QVERIFY.
    bool NewFile() { return StoreFile::NewFile(*mStore, *mSql); }
    // Passes mPorts as the list of serial ports. reconnect swaps in its own list through that
    // member.
    bool OpenFile(const QString& path) { return StoreFile::OpenFile(*mStore, *mSql, path, mPorts); }

    // A new record file, closed again; returns its path.
    QString MakeRecordFile()
    {
        // An empty QString signals failure. Every caller checks isEmpty or lets the later OpenFile
        // fail.
        if (!NewFile())
            return QString();
        const QString path = mSql->GetFileName();
        // The file is closed so that OnFile can alter it directly and a later OpenFile can open it
        // as another file.
        mSql->CloseFile();
        mClock->Advance(1000);
        return path;
    }

    // A record file of another test, closed: another device and settings,
    // 3000 samples and 300 trigger records.
    QString MakeFilledFile()
    {
        const QString path = MakeRecordFile();
        // One transaction of edits made on the closed file. The stored settings all differ from
        // the running state that failedOpenKeepsState builds, so a half-applied open would show up
        // in StoreState.
        const bool ok = OnFile(path, [](QSqlDatabase& db) {
            // testMode 3 comes back as TestModeTrigger, as oddValuesFromElsewhere checks.
            Run(db, "update [testInfo] set testMode=3, intervalTimeMs=777, triggerCurrentMa=55, "
                    "TriggerDurationTimeMs=20, currentUpper=900, currentLower=1, calcElectricEnergy=1, "
                    "startTime='2020-01-01T00:00:00'");
            Run(db, "update [deviceInfo] set commName='ttyS99', baudRate=9600, deviceName='Meter B', protocol=4");
            // All 3300 inserts go into one commit, so the file gets its rows in a single write.
            db.transaction();
            QSqlQuery q(db);
            // Nine columns per sample. Column c of row i holds 230000.5 + i + c; for example, row
            // 2, column 1 holds 230003.5.
            q.prepare("insert into [data] values(?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < 3000; ++i) {
                for (int c = 0; c < 9; ++c)
                    q.bindValue(c, 230000.5 + i + c);
                q.exec();
            }
            // Ten columns: the first is the ID, bound to i (0 to 299), and the rest hold 1000.5 +
            // i + c.
            q.prepare("insert into [dataPeak] values(?,?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < 300; ++i) {
                q.bindValue(0, i);
                for (int c = 1; c < 10; ++c)
                    q.bindValue(c, 1000.5 + i + c);
                q.exec();
            }
            db.commit();
        });
        // Results of the single exec calls are not checked here. The row count of 3000 in [data]
        // stands in for them, and any shortfall gives an empty path.
        return ok && Rows(path, QStringLiteral("data")) == 3000 ? path : QString();
    }

    // A record file of n samples and 3 trigger records, written as a test
    // writes them; closed, returns its path.
    QString MakeLargeFile(int n)
    {
        // Unlike MakeFilledFile, this writes through the record file's own InsertData and
        // InsertDataPeak. The rows then look the way a running test writes them.
        if (!NewFile())
            return QString();
        const QString path = mSql->GetFileName();
        // The lambda stops at the first failed insert and returns false. Only the
        // WriteOutcome::Written outcome counts as success.
        const bool ok = mSql->WriteTogether([this, n] {
            for (int i = 0; i < n; ++i) {
                // Time is i * 0.5 s, and current is 500 + i % 7. For i = 199999, 199999 % 7 = 2
                // gives 502, the value openOnAThreadOfItsOwn checks for its last sample.
                if (!mSql->InsertData(i * 0.5, 230000 + i % 1000, 500 + i % 7, 110, 0.96, 50, i, i, 0))
                    return false;
            }
            for (int i = 0; i < 3; ++i) {
                // IDs 0, 1 and 2, each with a different current of 900 + i.
                if (!mSql->InsertDataPeak(i, i, 230000, 900 + i, 110, 0.96, 50, 0, 0, 0))
                    return false;
            }
            return true;
        }) == KSql::WriteOutcome::Written;
        // The file is closed whether or not the writes succeeded, so no test inherits it as the
        // open record file.
        mSql->CloseFile();
        mClock->Advance(1000);
        return ok ? path : QString();
    }

    // The running state a failed or cancelled open must leave: three samples
    // in the store and in a new record file, limits set; returns its path.
    QString ShowThreeSamples()
    {
        // These settings differ from the ones init sets, so a failed or cancelled open that reset
        // them would change the StoreState snapshot.
        mStore->SetIntervalTimeMs(1500);
        mStore->SetLimit(TupleCurrent, {100.0, 500.0});
        mStore->SetStartTime(mClock->Now());
        // The new file is opened after the settings, so the running state includes both the
        // store's settings and an open record file.
        if (!NewFile())
            return QString();
        for (int i = 0; i < 3; ++i) {
            mClock->Advance(1000);
            // Each sample also becomes a row of the open file. The tests then count 3 rows, plus
            // whatever they insert, in the returned file.
            mStore->AddSample(0, 230000, 600, 3, 1, 50);
        }
        return mSql->GetFileName();
    }

    // Random bytes over a page in the middle of a table's leaf pages.
    static bool SpoilPage(const QString& path, const QString& table)
    {
        // The SQLite dbstat virtual table lists the leaf pages that hold the table's rows.
        const QStringList pages =
            Column(path, QStringLiteral("select pageno from dbstat where name='%1' and pagetype='leaf'").arg(table));
        const QStringList size = Column(path, QStringLiteral("PRAGMA page_size"));
        // At least three leaf pages are needed so that the middle one is neither the first nor the
        // last. The damage then sits past the rows read first.
        if (pages.size() < 3 || size.isEmpty())
            return false;
        const qint64 pageSize = size[0].toLongLong();
        QFile f(path);
        // SQLite numbers pages from 1, so page p starts at byte (p - 1) * pageSize. With 4096-byte
        // pages, page 10 starts at byte 36864.
        if (!f.open(QIODevice::ReadWrite) || !f.seek((pages[pages.size() / 2].toLongLong() - 1) * pageSize))
            return false;
        // A fixed seed writes the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(15);
        QByteArray bytes(int(pageSize), '\0');
        for (char& c : bytes)
            c = char(random.bounded(256));
        // Succeeds only if the whole page was overwritten.
        return f.write(bytes) == pageSize;
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole run; the previous handler is kept for DropDebug.
        gPrevHandler = qInstallMessageHandler(DropDebug);
        mFolder = std::make_unique<TestAppFolder>(false);
        mClock = std::make_shared<FakeClock>();
        mSql = KSql::GetInstance();
        mStore = SampleData::GetInstance();
        // The store takes its time from the fake clock and writes into the KSql instance from here
        // on.
        mStore->SetClock(mClock);
        mStore->SetRecordFile(mSql);
        mMeter = std::make_unique<StoreMeter>(mStore);
        UseShortLinkTimeouts(200);
    }

    // Runs before each test function. It brings the store back to a common state whatever the
    // previous test left: no open file, no samples, normal mode, no energy, and all limits set to
    // {0, 0}.
    void init()
    {
        // reconnect replaces mPorts. Resetting it here keeps a failed reconnect row from leaking
        // its port list into the next test.
        mPorts = &QtKSerialPort::AvailablePorts;
        mSql->CloseFile();
        mStore->Clear();
        mStore->SetTestMode(TestModeNormal);
        mStore->SetCalcElectricEnergy(false);
        for (int q = 1; q < TupleCount; ++q)
            mStore->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
    }

    // Saves a trigger test with every setting changed, then resets the store to other values and
    // opens the file. Each later comparison can pass only if the value came back from the file.
    void roundTrip()
    {
        mStore->SetTestMode(TestModeTrigger);
        mStore->SetCalcElectricEnergy(true);
        mStore->SetIntervalTimeMs(500);
        mStore->SetTriggerCurrentMa(2.5);
        mStore->SetTriggerDurationTimeMs(1000);
        // Every stored limit, each pair distinct, so that no two columns can
        // be mixed up unseen.
        const std::pair<double, double> limits[] = {{0.0, 0.0},        {229000.0, 230400.0}, {100.0, 500.0},
                                                    {10.0, 90.0},      {0.95, 1.0},          {49.5, 50.5},
                                                    {0.0, 2e-5},       {1e-6, 3e-5},         {0.0, 1e-6}};
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            mStore->SetLimit(SampleTupleIndex(q), limits[q]);
        mStore->SetStartTime(mClock->Now());
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        // Thirteen samples, 500 ms apart. After the 600 mA sample the clock jumps by 60 s and an
        // interrupt is recorded, which gives the single [interrupt] row checked below.
        const double currents[] = {0, 300, 320, 600, 0, 0, 50, 60, 450, 0, 470, 480, 490};
        for (double mA : currents) {
            mClock->Advance(500);
            // Voltage, power and frequency all follow the current. For 300 mA the sample is
            // 230300, 300, 60, 0.99, 50.3, so a column swap would be seen.
            mStore->AddSample(0, 230000 + mA, mA, mA / 5, 0.99, 50.0 + mA / 1000);
            if (mA == 600) {
                mClock->Advance(60000);
                mStore->AddInterrupt();
            }
        }
        mStore->SetEndTime(mClock->Now());
        // Writes the end time and the other test information to the file before it is closed.
        QVERIFY(StoreFile::UpdateTestInfo(*mStore, *mSql));
        QCOMPARE(Rows(path, QStringLiteral("interrupt")), 1);

        // Everything the store holds now must come back from the file.
        const int samples = mStore->Count(true);
        const int peaks = mStore->Count(false);
        // The test expects exactly three trigger records from this sequence of currents.
        QCOMPARE(peaks, 3);
        std::vector<SampleTuple> before;
        // Samples first, then trigger records. The check after the open indexes in the same way.
        for (int i = 0; i < samples; ++i)
            before.push_back(mStore->Record(i, true));
        for (int i = 0; i < peaks; ++i)
            before.push_back(mStore->Record(i, false));
        const int violations = mStore->ExceedRecordCount();
        // At least one limit is broken by these samples, so the check after the open compares a
        // real count and not zero with zero.
        QVERIFY(violations > 0);
        const double effective = mStore->EffectiveTestTime();
        const QDateTime start = mStore->StartTime();
        const QDateTime end = mStore->EndTime();

        // From here on the store holds values unlike the file's, including no mode, a 5000 ms
        // interval and unset times.
        mSql->CloseFile();
        mStore->Clear();
        mStore->SetTestMode(TestModeNone);
        mStore->SetCalcElectricEnergy(false);
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q)
            mStore->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        mStore->SetTriggerCurrentMa(0.0);
        mStore->SetTriggerDurationTimeMs(0);
        mStore->SetIntervalTimeMs(5000);
        mStore->SetStartTime(QDateTime());
        mStore->SetEndTime(QDateTime());
        // A fresh file is open while the saved one is opened, so OpenFile has to close it first.
        QVERIFY(NewFile()); // open while the other one is opened
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QSignalSpy opened(mSql, &KSql::SignalOpenFile);
        QVERIFY2(OpenFile(path), qPrintable(mSql->GetErr()));
        // Two status changes: false when the new file closes, then true when the saved one opens.
        QCOMPARE(status.count(), 2);
        QCOMPARE(status[0][0].toBool(), false);
        QCOMPARE(status[1][0].toBool(), true);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toString(), path);

        QCOMPARE(mStore->TestMode(), TestModeTrigger);
        QVERIFY(mStore->IsCalcElectricEnergy());
        QCOMPARE(mStore->IntervalTimeMs(), 500);
        QCOMPARE(mStore->TriggerCurrentMa(), 2.5);
        QCOMPARE(mStore->TriggerDurationTimeMs(), 1000);
        QCOMPARE(mStore->StartTime(), start);
        QCOMPARE(mStore->EndTime(), end);
        for (int q = TupleVoltage; q <= TupleEInvalidEnergy; ++q) {
            std::pair<double, double> limit;
            QVERIFY(mStore->Limit(SampleTupleIndex(q), limit));
            QCOMPARE(limit, limits[q]);
        }
        QCOMPARE(mStore->Count(true), samples);
        QCOMPARE(mStore->Count(false), peaks);
        // Each record is compared by its full vector of values, in the order saved in before.
        for (int i = 0; i < samples + peaks; ++i) {
            const SampleTuple r = i < samples ? mStore->Record(i, true) : mStore->Record(i - samples, false);
            QVERIFY2(r.values == before[i].values, qPrintable(QString::number(i)));
        }
        QCOMPARE(mStore->ExceedRecordCount(), violations);
        // Effective test time is compared exactly. It must be derived from the same samples and
        // interrupt as before.
        QCOMPARE(mStore->EffectiveTestTime(), effective);
        // A reopened file does not count as new, unlike one made by NewFile.
        QVERIFY(!mSql->IsNewFile());
    }

    // startTime is stored as SQL text with or without milliseconds, as NULL, or as the number 0.
    // The last two must give an invalid QDateTime.
    void timeColumns_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("with ms") << "'2025-06-01T10:20:30.250'" << QDateTime(QDate(2025, 6, 1), QTime(10, 20, 30, 250));
        QTest::newRow("without ms") << "'2025-06-01T10:20:30'" << QDateTime(QDate(2025, 6, 1), QTime(10, 20, 30));
        QTest::newRow("unset") << "NULL" << QDateTime();
        QTest::newRow("mode 0 default") << "0" << QDateTime();
    }

    void timeColumns()
    {
        QFETCH(QString, cell);
        QFETCH(QDateTime, time);
        const QString path = MakeRecordFile();
        OnFile(path, [&](QSqlDatabase& db) {
            // testMode is also set to 0, and the test expects that to read back as TestModeNormal.
            Run(db, QStringLiteral("update [testInfo] set startTime=%1, testMode=0").arg(cell));
        });
        QVERIFY(OpenFile(path));
        QCOMPARE(mStore->StartTime(), time);
        QCOMPARE(mStore->TestMode(), TestModeNormal);
    }

    // kind picks the port list and the simulated meter's behaviour. report is a part of the text
    // expected in SignalReconnectFailed, and empty means no such signal. baud is the rate written
    // into [deviceInfo].
    void reconnect_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("baud"); // as stored
        QTest::newRow("listed port answers") << "answers" << QString() << 9600;
        // The port is listed but the meter never answers, so reconnecting is tried and fails.
        QTest::newRow("listed port silent") << "silent" << QString::fromUtf8("重新连接设备Meter失败：") << 9600;
        QTest::newRow("port not listed") << "unlisted" << QString::fromUtf8("不存在，未重新连接设备Meter") << 9600;
        // The meter connected now is not the file's: it must not go on being
        // read with the file's scaling.
        QTest::newRow("port not listed, other meter connected")
            << "unlisted connected" << QString::fromUtf8("不存在，未重新连接设备Meter") << 9600;
        // An empty stored port: no reconnect and no failure report.
        QTest::newRow("no port stored") << "none" << QString() << 9600;
        // No baud rate stored: no device to reconnect, whether or not its
        // port is listed; a meter connected now is given up all the same,
        // since the file's device settings apply.
        QTest::newRow("baud 0, listed port answers") << "answers" << QString() << 0;
        QTest::newRow("baud 0, port not listed") << "unlisted" << QString() << 0;
        QTest::newRow("baud 0, other meter connected") << "answers connected" << QString() << 0;
    }

    // Writes the simulated meter's port and the given baud rate into a record file, then opens it.
    // It checks whether the device was reconnected, which report came, and that the file's device
    // name and protocol apply.
    void reconnect()
    {
        QFETCH(QString, kind);
        QFETCH(QString, report);
        QFETCH(int, baud);
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw({22000, 500, 10000, 1000, 500});
        if (kind == QLatin1String("silent"))
            sim.SetDefaultBehaviour([] { MeterSim::Behaviour b; b.silent = true; return b; }());
        // The prefix also matches "unlisted connected".
        const bool bUnlisted = kind.startsWith(QLatin1String("unlisted"));
        // For "none" the stored port is empty. The port list then holds only an empty string.
        const QString port = kind == QLatin1String("none") ? QString() : sim.SlavePath();
        // An unlisted kind offers only ttyS9, so the stored port is not among the available ones.
        mPorts = ([&] {
            return bUnlisted ? QStringList{QStringLiteral("ttyS9")} : QStringList{port};
        });
        // For the connected kinds, the store is first connected to the same simulated meter as
        // "Other" with ProtocolType1. Opening the file must drop this connection.
        if (kind.endsWith(QLatin1String(" connected"))) {
            int iBaud = 9600;
            QString strErr;
            QVERIFY2(mStore->ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("Other"), strErr),
                     qPrintable(strErr));
        }
        const QString path = MakeRecordFile();
        OnFile(path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // Protocol 3 is stored, and the test expects it to come back as ProtocolType3.
            q.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=?, deviceName='Meter', protocol=3"));
            q.addBindValue(port);
            q.addBindValue(baud);
            q.exec();
        });
        QSignalSpy failed(mStore.data(), &SampleData::SignalReconnectFailed);
        // The open succeeds in every row; a device that fails is only reported.
        QVERIFY(OpenFile(path)); // opens whether or not the device answers
        QCOMPARE(failed.count(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty())
            QVERIFY2(failed[0][0].toString().contains(report), qPrintable(failed[0][0].toString()));
        // A connection remains only when the listed port answers and a baud rate above 0 was
        // stored. In "answers connected" the earlier connection is given up and no new one is
        // made.
        const bool bConnected = kind == QLatin1String("answers") && baud > 0;
        QCOMPARE(mStore->PortName(), bConnected ? port : QString());
        QCOMPARE(QtKSerialPort::GetInstance()->isOpen(), bConnected);
        // The meter receives requests if it was reconnected, if a silent meter was tried with a
        // stored baud rate, or if the store was connected to it before the open.
        QCOMPARE(sim.Requests() > 0, bConnected || (kind == QLatin1String("silent") && baud > 0)
                                         || kind.endsWith(QLatin1String(" connected")));
        // The stored device's catalogue entry and scaling apply either way.
        QCOMPARE(mStore->DeviceName(), QStringLiteral("Meter"));
        QCOMPARE(mStore->ProtocolType(), ProtocolType3);
        // Closes the port and restores the real port list for the tests that follow.
        mStore->CloseSerialPort();
        mPorts = &QtKSerialPort::AvailablePorts;
    }

    // kind picks how the bad file is made. damage changes a filled file before the open. error is
    // a part of the message that must appear.
    void failedOpenKeepsState_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("error");
        const Damage none = [](QSqlDatabase&) {};
        // No file is created at the path at all.
        QTest::newRow("missing file") << "missing" << none << QString::fromUtf8("文件不存在");
        QTest::newRow("not a database") << "text" << none << QString::fromUtf8("不是记录文件，或记录文件已损坏");
        QTest::newRow("folder") << "folder" << none << QString::fromUtf8("不是普通文件：");
        QTest::newRow("pipe") << "fifo" << none << QString::fromUtf8("不是普通文件：");
        QTest::newRow("device") << "device" << none << QString::fromUtf8("不是普通文件：/dev/null");
        // SQLite would wait for ever on a journal that is a pipe.
        QTest::newRow("journal is a pipe") << "fifo-journal" << none
                                           << QString::fromUtf8("-journal不是普通文件，不能打开");
        QTest::newRow("write-ahead log is a pipe") << "fifo-wal" << none
                                                   << QString::fromUtf8("-wal不是普通文件，不能打开");
        QTest::newRow("older version") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [version] set intVersion=10004, strVersion='1.0.4'"); })
            << QString::fromUtf8("不支持版本[1.0.4]的文件格式");
        // Only the number is changed; the message quotes the number 10004.
        QTest::newRow("version text and number disagree") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [version] set intVersion=10004"); })
            << QString::fromUtf8("不支持版本[10004]的文件格式");
        QTest::newRow("version not a number") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [version] set intVersion='1.0.5'"); })
            << QString::fromUtf8("记录文件的版本号[1.0.5]不是数字");
        // A NULL version number shows as empty brackets.
        QTest::newRow("no version number") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [version] set intVersion=NULL"); })
            << QString::fromUtf8("记录文件的版本号[]不是数字");
        QTest::newRow("trigger") << "file"
            << Damage([](QSqlDatabase& db) {
                   Run(db, "create trigger t after insert on [data] begin delete from [testInfo]; end");
               })
            << QString::fromUtf8("记录文件含有触发器或视图，不能打开");
        QTest::newRow("view") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "create view v as select * from [data]"); })
            << QString::fromUtf8("记录文件含有触发器或视图，不能打开");
        QTest::newRow("missing table") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "drop table [dataPeak]"); })
            << QString::fromUtf8("记录文件缺少表[dataPeak]");
        QTest::newRow("missing column") << "file"
            << Damage([](QSqlDatabase& db) {
                   Run(db, "drop table [data]");
                   Run(db, "create table [data]([time] REAL, [voltage] REAL)");
               })
            << QString::fromUtf8("记录文件的表[data]缺少列[current]");
        // 7 is not a stored mode that the store knows.
        QTest::newRow("unknown test mode") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "update [testInfo] set testMode=7"); })
            << QString::fromUtf8("不支持的测试模式[7]");
        QTest::newRow("no device row") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "delete from [deviceInfo]"); })
            << QString::fromUtf8("设备信息为空");
        QTest::newRow("no test row") << "file"
            << Damage([](QSqlDatabase& db) { Run(db, "delete from [testInfo]"); })
            << QString::fromUtf8("测试信息为空");
        // A file whose first rows and tables are sound, damaged further in.
        QTest::newRow("damaged samples page") << "spoil data" << none << QString::fromUtf8("记录文件已损坏");
        QTest::newRow("damaged trigger records page") << "spoil dataPeak" << none
                                                      << QString::fromUtf8("记录文件已损坏");
        // The cut and grow rows resize the file after its damage. "page" means 4096 bytes.
        QTest::newRow("cut by 1 byte") << "cut 1" << none << QString::fromUtf8("记录文件已损坏");
        QTest::newRow("cut by 10 bytes") << "cut 10" << none << QString::fromUtf8("记录文件已损坏");
        QTest::newRow("cut by 4000 bytes") << "cut 4000" << none << QString::fromUtf8("记录文件已损坏");
        QTest::newRow("cut by a page") << "cut page" << none << QString::fromUtf8("记录文件已损坏");
        QTest::newRow("grown by a page") << "grow page" << none << QString::fromUtf8("记录文件已损坏");
    }

    // A file that cannot be opened leaves everything as it was: the open
    // file, the store and its settings, the meter connection, and no signal.
    void failedOpenKeepsState()
    {
        // Every row builds its bad file first, then the running state. The open is then tried on
        // this thread and on a thread of its own.
        QFETCH(QString, kind);
        QFETCH(Damage, damage);
        QFETCH(QString, error);

        // Any file left by an earlier row is removed before the new one is made.
        QString bad = mFolder->FilePath(QStringLiteral("bad.ed"));
        QFile::remove(bad);
        if (kind == QLatin1String("text")) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x', so the file exists but does not start like an SQLite database.
            f.write(QByteArray(4096, 'x'));
        } else if (kind == QLatin1String("folder")) {
            bad = mFolder->FilePath(QStringLiteral("folder.ed"));
            // mkpath makes a directory at the path, so the path exists but is not a file.
            QVERIFY(QDir().mkpath(bad));
        } else if (kind == QLatin1String("fifo")) {
            bad = mFolder->FilePath(QStringLiteral("fifo.ed"));
            QFile::remove(bad);
            // mkfifo makes a named pipe; a result of 0 means it was created.
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            bad = QStringLiteral("/dev/null");
        } else if (kind != QLatin1String("missing")) {
            bad = MakeFilledFile();
            QVERIFY(!bad.isEmpty());
            QVERIFY(OnFile(bad, damage));
            if (kind.startsWith(QLatin1String("fifo-"))) {
                // mid(4) of "fifo-journal" is "-journal". The pipe therefore takes the name of the
                // file's journal or write-ahead log.
                const QString side = bad + kind.mid(4);
                QCOMPARE(::mkfifo(QFile::encodeName(side).constData(), 0600), 0);
            } else if (kind.startsWith(QLatin1String("spoil "))) {
                // mid(6) leaves the table name, "data" or "dataPeak".
                QVERIFY(SpoilPage(bad, kind.mid(6)));
            } else if (kind.startsWith(QLatin1String("cut ")) || kind == QLatin1String("grow page")) {
                QFile f(bad);
                const qint64 page = 4096;
                const QString by = kind.mid(kind.indexOf(' ') + 1);
                // "cut 10" gives 10 bytes, while "cut page" and "grow page" give 4096. For
                // example, "cut 4000" leaves the last page 4000 bytes short.
                const qint64 bytes = by == QLatin1String("page") ? page : by.toLongLong();
                QVERIFY(f.resize(f.size() + (kind.startsWith(QLatin1String("grow")) ? bytes : -bytes)));
            }
        }

        // The running state: a meter connected, settings of a test, three
        // samples in the store and in a new record file.
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw({22000, 500, 10000, 1000, 500});
        int iBaud = 9600;
        QString strErr;
        // The meter connection is made before the new file. It must still be open after each
        // failed open.
        QVERIFY2(mStore->ConnectDevice(sim.SlavePath(), ProtocolType2, iBaud, QStringLiteral("Meter A"), strErr),
                 qPrintable(strErr));
        mStore->SetIntervalTimeMs(1500);
        mStore->SetTriggerCurrentMa(7.0);
        mStore->SetTriggerDurationTimeMs(300);
        mStore->SetLimit(TupleCurrent, {100.0, 500.0});
        mStore->SetStartTime(mClock->Now());
        mStore->SetEndTime(QDateTime());
        QVERIFY(NewFile());
        const QString good = mSql->GetFileName();
        for (int i = 0; i < 3; ++i) {
            mClock->Advance(1000);
            mStore->AddSample(0, 1, 2, 3, 4, 5);
        }
        // Taken after the three samples, so the snapshot includes the rows, the last values and
        // the settings.
        const StoreState before = StoreState::Of(*mStore);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QSignalSpy opened(mSql, &KSql::SignalOpenFile);
        // Any change to the serial port's status during a failed open would be counted here.
        QSignalSpy port(mStore.data(), &SampleData::SignalSerialPortStatusChanged);

        // At once on this thread, then as the window opens: read on a thread
        // of its own, taken over only when it passed.
        for (const bool bThread : {false, true}) {
            QString strErr;
            if (!bThread) {
                // Twenty seconds for the open. If it blocks, for example on a pipe, the process
                // ends with a FAIL line. The watchdog stops when this block ends.
                Watchdog watchdog(20, "StoreFile::OpenFile");
                QVERIFY(!OpenFile(bad));
                strErr = mSql->GetErr();
            } else {
                // Reads the file away from this thread. Finished carries false on failure.
                StoreFileOpen open(bad, *mStore, *mSql, mPorts);
                QSignalSpy finished(&open, &StoreFileOpen::Finished);
                open.Start();
                QVERIFY(finished.wait(20000));
                QCOMPARE(finished[0][0].toBool(), false);
                QVERIFY(!open.Cancelled());
                // After a failed read, TakeOver returns false and does not call the function, so
                // the store is never emptied.
                QVERIFY(!open.TakeOver([] { QFAIL("the store was to be emptied"); }));
                strErr = open.Error();
            }
            QVERIFY2(strErr.contains(error), qPrintable(strErr));
            QVERIFY(mSql->IsOpen());
            QCOMPARE(mSql->GetFileName(), good);
            QVERIFY(mSql->IsNewFile());
            QCOMPARE(status.count(), 0);
            QCOMPARE(opened.count(), 0);
            QCOMPARE(port.count(), 0);
            QVERIFY(StoreState::Of(*mStore) == before);
            QVERIFY(QtKSerialPort::GetInstance()->isOpen());
            // The open neither deletes an existing bad file nor creates a missing one.
            QCOMPARE(QFileInfo::exists(bad), kind != QLatin1String("missing"));
        }
        // The 3 samples plus this row give the 4 rows counted next.
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9)); // still writing to the good file
        QCOMPARE(Rows(good, QStringLiteral("data")), 4);
        mStore->CloseSerialPort();
        // The current limit is reset here as well as in init.
        mStore->SetLimit(TupleCurrent, {0.0, 0.0});
    }

    // A file read on a thread of its own, while the record file open before
    // goes on being written on this one: the program's store and file stay
    // as they were until the store takes the file over, after the shown test
    // was emptied; the progress counts the samples up to all of them.
    void openOnAThreadOfItsOwn()
    {
        // A large file, so the read takes long enough for the inserts below to happen while it
        // runs.
        const int n = 200000;
        const QString path = MakeLargeFile(n);
        QVERIFY(!path.isEmpty());
        // The running state goes into a different, still open, file.
        const QString previous = ShowThreeSamples();
        QVERIFY(!previous.isEmpty());
        const StoreState before = StoreState::Of(*mStore);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);

        StoreFileOpen open(path, *mStore, *mSql, mPorts);
        QSignalSpy finished(&open, &StoreFileOpen::Finished);
        QList<std::pair<qint64, qint64>> progress;
        // Every progress report is kept so the test can check its order and its last value.
        connect(&open, &StoreFileOpen::RowsRead, this,
                [&progress](qint64 iRows, qint64 iTotal) { progress.append({iRows, iTotal}); });
        QList<std::pair<int, QString>> words;
        connect(&open, &LongWork::Progress, this,
                [&words](int iPercent, const QString& strText) { words.append({iPercent, strText}); });
        open.Start();
        // Twenty rows written to the previous file while the read goes on. They must all land
        // there: 3 + 20 rows.
        for (int i = 0; i < 20; ++i)
            QVERIFY(mSql->InsertData(1000 + i, 1, 2, 3, 4, 5, 6, 7, 8));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(Rows(previous, QStringLiteral("data")), 3 + 20);
        // Until TakeOver, the store and the open file are the ones from before.
        QVERIFY(StoreState::Of(*mStore) == before);
        QCOMPARE(mSql->GetFileName(), previous);
        QCOMPARE(status.count(), 0);
        QVERIFY(!progress.isEmpty());
        // The last report is all n rows out of n.
        QCOMPARE(progress.last(), (std::pair<qint64, qint64>(n, n)));
        // All rows read: the whole, in plain words.
        QCOMPARE(words.last(), (std::pair<int, QString>(100, QStringLiteral("正在打开记录文件……"))));
        // The count of rows read never goes back.
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first >= progress[i - 1].first);

        bool bEmptied = false;
        // The function runs after the new file has become the record file and before the store is
        // filled. At that moment the count still shows the earlier three samples.
        QVERIFY2(open.TakeOver([&] {
            // The file is the record file now; the store still shows the test before.
            QCOMPARE(mSql->GetFileName(), path);
            QCOMPARE(mStore->Count(), 3);
            bEmptied = true;
        }),
                 qPrintable(open.Error()));
        QVERIFY(bEmptied);
        QCOMPARE(mStore->Count(true), n);
        QCOMPARE(mStore->Count(false), 3);
        // Index n - 1 = 199999 holds current 500 + 199999 % 7 = 502.
        QCOMPARE(mStore->Record(n - 1).values[TupleCurrent], 500.0 + (n - 1) % 7);
        // The charts' summary came with the samples: a chart of the whole
        // test keeps what the same samples, taken one by one, make it keep.
        SampleData plain;
        plain.SetTestMode(mStore->TestMode());
        for (int i = 0; i < n; ++i) {
            const SampleTuple r = mStore->Record(i);
            plain.AddSampleFromFile(r.values[0], r.values[1], r.values[2], r.values[3], r.values[4], r.values[5],
                                    r.values[6], r.values[7], r.values[8]);
        }
        // From time 0 to the last sample's time, (n - 1) * 0.5 = 99999.5 s; factor is 800 /
        // 99999.5.
        const std::pair<double, double> range{0.0, (n - 1) * 0.5};
        KKeyColumns columns;
        columns.factor = 800 / range.second;
        QVector<QPointF> taken, expected;
        QVERIFY(mStore->GetLineDataColumns(0, TupleCurrent, range, columns, &taken, nullptr));
        QVERIFY(plain.GetLineDataColumns(0, TupleCurrent, range, columns, &expected, nullptr));
        // Fewer than n / 10 = 20000 points come back, so the line data is reduced and not a copy
        // of every sample.
        QVERIFY(taken.size() < n / 10);
        QCOMPARE(taken, expected);
        // Two status changes at the switch, as when a file is opened over another.
        QCOMPARE(status.count(), 2);
        // Taken over once only.
        QVERIFY(!open.TakeOver());
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        // Writes now go to the opened file: its n rows plus this one.
        QCOMPARE(Rows(path, QStringLiteral("data")), n + 1);
    }

    // A Cancel, before the reading began or at any progress up to the end,
    // leaves the program as it was.
    void cancelledOpenKeepsState_data()
    {
        // The number of rows read at which the progress handler cancels, or -1 to cancel right
        // after Start.
        QTest::addColumn<qint64>("cancelAt"); // samples read; -1: at once
        QTest::newRow("at once") << qint64(-1);
        QTest::newRow("while reading") << qint64(1);
        // Equal to all rows of the file, so the cancel comes with the last progress report.
        QTest::newRow("at the end") << qint64(100000);
    }
    void cancelledOpenKeepsState()
    {
        QFETCH(qint64, cancelAt);
        const QString path = MakeLargeFile(100000);
        QVERIFY(!path.isEmpty());
        const QString previous = ShowThreeSamples();
        const StoreState before = StoreState::Of(*mStore);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);

        StoreFileOpen open(path, *mStore, *mSql, mPorts);
        QSignalSpy finished(&open, &StoreFileOpen::Finished);
        // Cancels when a report reaches cancelAt. With -1 the condition is never true, and the
        // direct Cancel below acts instead.
        connect(&open, &StoreFileOpen::RowsRead, &open, [&open, cancelAt](qint64 iRows, qint64) {
            if (cancelAt >= 0 && iRows >= cancelAt)
                open.Cancel();
        });
        open.Start();
        if (cancelAt < 0)
            open.Cancel();
        QVERIFY(finished.wait(60000));
        // A cancelled read finishes with false, and TakeOver then refuses.
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(open.Cancelled());
        QVERIFY(!open.TakeOver());
        QCOMPARE(mSql->GetFileName(), previous);
        QCOMPARE(status.count(), 0);
        QVERIFY(StoreState::Of(*mStore) == before);
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        // Writes still go to the previous file: its 3 samples plus this row.
        QCOMPARE(Rows(previous, QStringLiteral("data")), 4);
    }

    // A file from elsewhere with values no meter gives: it opens, and what it
    // holds comes into the store as it is, without undefined behaviour.
    void oddValuesFromElsewhere()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            // 9e999 overflows to infinity in SQLite. A 'abc' or NULL limit, a negative duration or
            // baud rate and a text start time are all values no meter writes.
            Run(db, "update [testInfo] set intervalTimeMs=3e9, TriggerDurationTimeMs=-5, triggerCurrentMa=9e999, "
                    "voltageUpper=9e999, voltageLower=-9e999, currentUpper='abc', currentLower=NULL, "
                    "calcElectricEnergy=7, startTime='garbage', endTime=12345, testMode=3");
            // A second test row with mode 1. The mode stays trigger, which comes from the first
            // row's 3.
            Run(db, "insert into testInfo(testMode) values(1)"); // only the first row counts
            Run(db, "update [deviceInfo] set commName='ttyX', baudRate=-9600, deviceName='X', protocol=99");
            // In column order: time, voltage, current, power, powerFactor, frequency, and three
            // energies. Power is NULL and the power factor is text.
            Run(db, "insert into [data] values(0, 9e999, -9e999, NULL, 'text', 1e308, 0, 0, 0)");
            Run(db, "insert into [data] values(1e308, 1, 2, 3, 4, 5, 6, 7, 8)");
            Run(db, "insert into [dataPeak] values(7, 1, 2, 3, 4, 5, 6, 7, 8, 9)");
            Run(db, "insert into [interrupt] values(1, 2, 1e308, 99999999999)");
        }));
        QVERIFY2(OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->TestMode(), TestModeTrigger);
        QVERIFY(mStore->IsCalcElectricEnergy());
        // 'garbage' does not parse, so the start time is invalid.
        QVERIFY(!mStore->StartTime().isValid());
        QCOMPARE(mStore->Count(true), 2);
        QCOMPARE(mStore->Count(false), 1);
        QVERIFY(qIsInf(mStore->Record(0).values[TupleVoltage]));
        // The NULL power and the text power factor both come in as 0.0.
        QCOMPARE(mStore->Record(0).values[TuplePower], 0.0);
        QCOMPARE(mStore->Record(0).values[TuplePowerFactor], 0.0);
        // A negative baud rate and an unlisted port leave no meter connected.
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        std::pair<double, double> limit;
        QVERIFY(mStore->Limit(TupleVoltage, limit));
        // The first value of the pair is the stored voltageLower, -9e999, so it is negative
        // infinity.
        QVERIFY(qIsInf(limit.first) && qIsInf(limit.second) && limit.first < 0);
        // With 'abc' and NULL as the current limits, Limit reports that no current limit is set.
        QVERIFY(!mStore->Limit(TupleCurrent, limit));
        // The result is not used; only the call on this effective time is exercised.
        SampleData::TimeToString(mStore->EffectiveTestTime(), true);
    }

    // A file from elsewhere whose trigger table keeps rows in insertion order
    // (no rowid key): the store still gets its trigger records in ID order.
    void triggerRecordsInIdOrder()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            Run(db, "update [testInfo] set testMode=3");
            // ID is declared INTEGER NOT NULL UNIQUE, not as the primary key. It is therefore not
            // the rowid, and a plain scan returns rows in insertion order.
            Run(db, "drop table [dataPeak]");
            Run(db, "create table [dataPeak]([ID] INTEGER NOT NULL UNIQUE, [time] REAL, [voltage] REAL, "
                    "[current] REAL, [power] REAL, [powerFactor] REAL, [frequency] REAL, [EValidEnergy] REAL, "
                    "[ETheoryEnergy] REAL, [EInvalidEnergy] REAL)");
            // ID 5 (500 mA) is inserted before ID 1 (100 mA).
            Run(db, "insert into [dataPeak] values(5, 9, 1, 500, 1, 1, 1, 0, 0, 0)");
            Run(db, "insert into [dataPeak] values(1, 2, 1, 100, 1, 1, 1, 0, 0, 0)");
        }));
        QVERIFY2(OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->Count(false), 2);
        // The lowest ID comes first even though it was inserted second.
        QCOMPARE(mStore->Record(0, false).values[TupleCurrent], 100.0);
        QCOMPARE(mStore->Record(1, false).values[TupleCurrent], 500.0);
    }

    // A trigger record whose row was never written (a failed write) leaves a
    // gap in the file's IDs; a test continued on the reopened file must add
    // its trigger records beside the stored ones, never over one of them.
    void continuedTriggerTestKeepsStoredRecords()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            // Trigger mode with a 100 mA threshold and a duration of 0.
            Run(db, "update [testInfo] set testMode=3, triggerCurrentMa=100, TriggerDurationTimeMs=0");
            // IDs 0 and 2: ID 1 is the gap.
            Run(db, "insert into [dataPeak] values(0, 1, 1, 150, 1, 1, 1, 0, 0, 0)");
            Run(db, "insert into [dataPeak] values(2, 3, 3, 170, 3, 3, 3, 0, 0, 0)");
        }));
        QVERIFY2(OpenFile(path), qPrintable(mSql->GetErr()));
        QCOMPARE(mStore->Count(false), 2);
        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        mStore->SetStartTime(mClock->Now());
        // Two runs above 100 mA, split by 0 mA. The test expects them to add two trigger records,
        // for 4 in all.
        for (double mA : {200.0, 0.0, 210.0}) {
            mClock->Advance(500);
            mStore->AddSample(0, 230000, mA, 1, 1, 50);
        }
        QCOMPARE(mStore->Count(false), 4);
        // No failed write, so no new record collided with a stored ID.
        QCOMPARE(failed.count(), 0);
        // current || '' gives the REAL value as text, for example "150.0". In ID order, the two
        // new records follow both stored ones.
        QCOMPARE(Column(path, QStringLiteral("select current || '' from [dataPeak] order by ID")),
                 (QStringList{"150.0", "170.0", "200.0", "210.0"}));
        mSql->CloseFile();
        mStore->Clear();
        // The reopened file still holds all four, with the last new one at index 3.
        QVERIFY(OpenFile(path));
        QCOMPARE(mStore->Count(false), 4);
        QCOMPARE(mStore->Record(3, false).values[TupleCurrent], 210.0);
    }
};

// A main without a GUI application. The signal waits in these tests run in its event loop.
QTEST_GUILESS_MAIN(TestStoreFile)
#include "tst_storefile.moc"
