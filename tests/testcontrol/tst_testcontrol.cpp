#include <QtTest>

#include <deque>
#include <memory>

#include <csignal>
#include <sys/resource.h>

#include "FakeClock.h"
#include "KSql.h"
#include "MeterPort.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "TestControl.h"
#include "TestRecordFile.h"
#include "TestSupport.h"

using CountDown = std::tuple<int, int, int, int>;
using Reason = TestControl::StopReason;

Q_DECLARE_METATYPE(EnumTestMode)
Q_DECLARE_METATYPE(CountDown)

namespace {

// A meter that answers when the test says: every request waits until
// Answer or Fail, as a real meter's answer comes on its own thread.
class FakeMeter : public MeterReader
{
public:
    void RequestReading(quint64 llTicket, EnumProtocolType) override { mRequests.push_back(llTicket); }
    int Waiting() const { return int(mRequests.size()); }
    int Asked() const { return miAsked + int(mRequests.size()); }
    // Answers the oldest request with a reading of this current (mA).
    void Answer(double dbCurrentMa = 500)
    {
        MeterReading reading;
        reading.bOk = true;
        reading.values = {230000, dbCurrentMa, 110, 0.96, 50};
        Reply(reading);
    }
    void Fail(const QString& strErr)
    {
        MeterReading reading;
        reading.strErr = strErr;
        Reply(reading);
    }

private:
    void Reply(const MeterReading& reading)
    {
        QVERIFY(!mRequests.empty());
        const quint64 ticket = mRequests.front();
        mRequests.pop_front();
        ++miAsked;
        emit ReadingArrived(ticket, reading);
    }
    std::deque<quint64> mRequests;
    int miAsked = 0;
};

} // namespace

namespace {
// Files of this process cannot grow while it lasts (a write error, as on a
// full disk): the record file's journal cannot be written.
class NoFileGrowth
{
public:
    NoFileGrowth()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        const rlimit none{0, mOld.rlim_max};
        mbOn = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~NoFileGrowth() { Lift(); }
    bool IsOn() const { return mbOn; }
    void Lift()
    {
        if (mbOn)
            ::setrlimit(RLIMIT_FSIZE, &mOld);
        mbOn = false;
    }

private:
    rlimit mOld{};
    bool mbOn = false;
};

// The warnings logged while a WarningsCollected lasts.
QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& strMsg)
{
    if (type == QtWarningMsg)
        g_warnings << strMsg;
}
class WarningsCollected
{
public:
    WarningsCollected() { g_warnings.clear(); }
    ~WarningsCollected() { qInstallMessageHandler(mPrevious); }

private:
    QtMessageHandler mPrevious = qInstallMessageHandler(CollectWarnings);
};
} // namespace

// Test control on its own: no window, a meter that answers when the test
// says, a clock the test moves by hand, the store and a real record file.
class TestTestControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    std::shared_ptr<FakeClock> mClock;
    std::unique_ptr<FakeMeter> mMeter;
    std::unique_ptr<TestControl> mTest;
    // What the control told, in order: "clear", "sample", "started", "stopped",
    // "count-down <seconds>", "count-down off", and each message's text.
    QStringList mEvents;
    // Rows in the record file each time a sample was shown.
    QList<int> mRowsWhenShown;

    QSharedPointer<SampleData> Store() { return SampleData::GetInstance(); }
    KSql* File() { return KSql::GetInstance(); }
    QString FilePath() { return File()->GetFileName(); }

    // A trigger test fires above 100 mA and follows its record for a second.
    void Start(int iType, EnumTestMode mode, int iIntervalS = 1, CountDown countDown = CountDown{0, 0, 0, 0})
    {
        mTest->Start(iType, mode, iIntervalS, 1000, 100.0, countDown, false);
        Store()->SetTriggerCurrentMa(100.0);
    }

    // The next tick one second later, answered.
    void Tick(double dbCurrentMa = 500)
    {
        mClock->Advance(1000);
        mTest->TakeReading();
        mMeter->Answer(dbCurrentMa);
    }

    // A first test of n samples (of the mode, at the current), stopped; the
    // events are forgotten.
    void StoppedTestOf(int n, EnumTestMode mode = TestModeNormal, double dbCurrentMa = 500)
    {
        Start(0, mode);
        mMeter->Answer(dbCurrentMa);
        for (int i = 1; i < n; ++i)
            Tick(dbCurrentMa);
        mTest->Stop(int(Reason::User));
        QCOMPARE(Store()->Count(), n);
        mEvents.clear();
        mRowsWhenShown.clear();
    }

    QStringList Messages() const
    {
        QStringList out;
        for (const QString& e : mEvents) {
            if (!e.contains(QRegularExpression(QStringLiteral("^(clear|sample|started|stopped|count-down.*)$"))))
                out << e;
        }
        return out;
    }

    // Where a start's settings are kept, as the window keeps them.
    std::unique_ptr<StoreSettings> mSettings;

private slots:
    void init()
    {
        mFolder = std::make_unique<TestAppFolder>();
        mClock = std::make_shared<FakeClock>();
        Store()->SetClock(mClock);
        mEvents.clear();
        mRowsWhenShown.clear();
        mMeter = std::make_unique<FakeMeter>();
        mSettings = std::make_unique<StoreSettings>(*Store());
        mTest = std::make_unique<TestControl>(Store(), File(), mMeter.get(), *mSettings);
        connect(mTest.get(), &TestControl::ClearRequested, this, [this] {
            mEvents << QStringLiteral("clear");
            Store()->Clear();
        });
        connect(mTest.get(), &TestControl::SampleAdded, this, [this] {
            mEvents << QStringLiteral("sample");
            mRowsWhenShown << Rows(FilePath(), QStringLiteral("data"));
        });
        connect(mTest.get(), &TestControl::Started, this, [this] { mEvents << QStringLiteral("started"); });
        connect(mTest.get(), &TestControl::Stopped, this, [this] { mEvents << QStringLiteral("stopped"); });
        connect(mTest.get(), &TestControl::CountDownShown, this, [this](bool bShown, qint64 llSeconds) {
            mEvents << (bShown ? QStringLiteral("count-down %1").arg(llSeconds) : QStringLiteral("count-down off"));
        });
        connect(mTest.get(), &TestControl::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mEvents << strMsg; });
        connect(mTest.get(), &TestControl::Refused, this, [this](QString strWhy) { mEvents << strWhy; });
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
    }

    void cleanup()
    {
        mTest->Stop(int(Reason::User));
        mTest.reset();
        mMeter.reset();
        File()->CloseFile();
        Store()->Clear();
        Store()->SetTestMode(TestModeNone);
        Store()->SetClock(std::make_shared<SampleClock>());
        mFolder.reset();
    }

    // What a start tells, in order, and which interval the timer takes; the
    // first reading is asked for at once and shown when it comes.
    void start_data()
    {
        QTest::addColumn<EnumTestMode>("stored");
        QTest::addColumn<int>("startType");
        QTest::addColumn<EnumTestMode>("mode");
        QTest::addColumn<int>("intervalS");
        QTest::addColumn<int>("timerMs");
        QTest::addColumn<QStringList>("events");
        const QString started = QStringLiteral("测试开始成功");
        const EnumTestMode normal = TestModeNormal;
        QTest::newRow("new file, normal") << normal << 0 << TestModeNormal << 5 << 5000
                                          << QStringList{"clear", "count-down off", "started", started, "sample"};
        QTest::newRow("clear, current sum") << normal << 1 << TestModeCurrentSum << 2 << 2000
                                            << QStringList{"clear", "count-down off", "started", started, "sample"};
        QTest::newRow("start, interval 0") << normal << 2 << TestModeNormal << 0 << 100
                                           << QStringList{"count-down off", "started", started, "sample"};
        QTest::newRow("start, trigger") << TestModeTrigger << 2 << TestModeTrigger << 7 << 500
                                        << QStringList{"count-down off", "started", started, "sample"};
        // Continue keeps the interval the store has (1 s from the first test).
        QTest::newRow("continue") << normal << 3 << TestModeNormal << 9 << 1000
                                  << QStringList{"count-down off", "started", started, "sample"};
    }

    void start()
    {
        QFETCH(EnumTestMode, stored);
        QFETCH(int, startType);
        QFETCH(EnumTestMode, mode);
        QFETCH(int, intervalS);
        QFETCH(int, timerMs);
        QFETCH(QStringList, events);
        StoppedTestOf(2, stored);
        Start(startType, mode, intervalS);
        QVERIFY(mTest->IsRunning());
        QCOMPARE(mMeter->Waiting(), 1);
        mMeter->Answer();
        QCOMPARE(mEvents, events);
        QCOMPARE(mTest->SampleTimer().interval(), timerMs);
        QCOMPARE(Store()->TestMode(), mode);
    }

    // A start that cannot be carried out changes nothing and asks nothing.
    void startRefused_data()
    {
        QTest::addColumn<int>("startType");
        QTest::addColumn<bool>("fileOpen");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("start type 4") << 4 << true << QStringList{};
        QTest::newRow("start type -1") << -1 << true << QStringList{};
        QTest::newRow("no record file")
            << 2 << false << QStringList{QStringLiteral("没有打开的记录文件，无法开始测试")};
    }

    void startRefused()
    {
        QFETCH(int, startType);
        QFETCH(bool, fileOpen);
        QFETCH(QStringList, events);
        if (!fileOpen)
            File()->CloseFile();
        Start(startType, TestModeNormal);
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(mEvents, events);
        QCOMPARE(mMeter->Asked(), 0);
        QCOMPARE(Store()->TestMode(), TestModeNone);
    }

    // A record file that does not take a write refuses every start that
    // would write into it, and the single shot, with the reason; the shown
    // test and the file stay as they were.
    void unwritableFileRefuses_data()
    {
        QTest::addColumn<int>("startType"); // -1: a single shot, -2: clear and shoot
        QTest::newRow("clear and start") << 1;
        QTest::newRow("start") << 2;
        QTest::newRow("continue") << 3;
        QTest::newRow("single shot") << -1;
        QTest::newRow("clear and shoot") << -2;
    }

    void unwritableFileRefuses()
    {
        QFETCH(int, startType);
        StoppedTestOf(2);
        // Deleted under the program: SQLite no longer writes to it.
        QVERIFY(QFile::remove(FilePath()));
        if (startType == -1)
            mTest->OneShot();
        else if (startType == -2)
            mTest->ClearAndShoot();
        else
            Start(startType, TestModeNormal);
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(mEvents.size(), 1);
        QVERIFY2(mEvents[0].startsWith(QStringLiteral("记录文件无法写入：")), qPrintable(mEvents[0]));
        QVERIFY(mEvents[0].size() > QStringLiteral("记录文件无法写入：").size());
        QCOMPARE(mMeter->Waiting(), 0);
        QCOMPARE(Store()->Count(), 2);
        QCOMPARE(Store()->TestMode(), TestModeNormal);
    }

    // "Clear and start" and the clearing single shot on a file that another
    // program reads: refused, nothing cleared, neither the store nor the file.
    void clearOfLockedFileRefused_data()
    {
        QTest::addColumn<bool>("shot");
        QTest::newRow("clear and start") << false;
        QTest::newRow("clear and shoot") << true;
    }

    void clearOfLockedFileRefused()
    {
        QFETCH(bool, shot);
        StoppedTestOf(3);
        RecordFileReader reader(FilePath());
        QVERIFY(reader.IsHolding());
        if (shot)
            mTest->ClearAndShoot();
        else
            Start(1, TestModeNormal);
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(mEvents.size(), 1);
        QVERIFY2(mEvents[0].startsWith(QStringLiteral("清空记录文件失败：")), qPrintable(mEvents[0]));
        QCOMPARE(mMeter->Waiting(), 0);
        QCOMPARE(Store()->Count(), 3);
        reader.Release();
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 3);
    }

    // A start that keeps the records ("start", "continue") goes on with their
    // kind of test only: one of another kind is refused with the reason, and
    // the store and the record file keep their test. Without records any
    // kind may start.
    void startKeepsOneKindOfTest_data()
    {
        QTest::addColumn<EnumTestMode>("stored");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("startType");
        QTest::addColumn<EnumTestMode>("mode");
        QTest::addColumn<QString>("refusal"); // empty: started
        const QString normal = QStringLiteral("记录文件中是常规测试，“%1”不能用于%2");
        QTest::newRow("trigger after normal, start")
            << TestModeNormal << 3 << 2 << TestModeTrigger << normal.arg(QStringLiteral("开始"), QStringLiteral("触发测试"));
        QTest::newRow("trigger after normal, continue")
            << TestModeNormal << 3 << 3 << TestModeTrigger << normal.arg(QStringLiteral("继续"), QStringLiteral("触发测试"));
        QTest::newRow("current sum after normal")
            << TestModeNormal << 3 << 3 << TestModeCurrentSum << normal.arg(QStringLiteral("继续"), QStringLiteral("电流和测试"));
        QTest::newRow("normal after trigger")
            << TestModeTrigger << 3 << 2 << TestModeNormal
            << QStringLiteral("记录文件中是触发测试，“开始”不能用于常规测试");
        QTest::newRow("normal after single shots")
            << TestModeOneShot << 2 << 3 << TestModeNormal
            << QStringLiteral("记录文件中是单次测试，“继续”不能用于常规测试");
        QTest::newRow("normal after normal") << TestModeNormal << 3 << 3 << TestModeNormal << QString();
        QTest::newRow("trigger on an emptied file") << TestModeNormal << 0 << 2 << TestModeTrigger << QString();
    }

    void startKeepsOneKindOfTest()
    {
        QFETCH(EnumTestMode, stored);
        QFETCH(int, samples);
        QFETCH(int, startType);
        QFETCH(EnumTestMode, mode);
        QFETCH(QString, refusal);
        if (stored == TestModeOneShot) {
            for (int i = 0; i < samples; ++i) {
                mTest->OneShot();
                mMeter->Answer();
            }
        } else {
            StoppedTestOf(samples > 0 ? samples : 1, stored);
            if (samples == 0)
                Start(1, stored); // cleared: the mode stays, no records
            mTest->Stop(int(Reason::User));
        }
        QCOMPARE(Store()->TestMode(), stored);
        QCOMPARE(Store()->Count(), samples);
        mEvents.clear();
        const int iRowsBefore = Rows(FilePath(), QStringLiteral("data"));
        Start(startType, mode);
        QCOMPARE(mTest->IsRunning(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(Messages(), QStringList{refusal});
            QCOMPARE(mMeter->Waiting(), 0);
            QCOMPARE(Store()->TestMode(), stored);
            QCOMPARE(Store()->Count(), samples);
            QCOMPARE(Rows(FilePath(), QStringLiteral("data")), iRowsBefore);
            QCOMPARE(Column(FilePath(), QStringLiteral("select testMode from [testInfo]")),
                     QStringList{QString::number(int(stored))});
        } else {
            QCOMPARE(Store()->TestMode(), mode);
        }
    }

    // A second start (a page's) leaves the running test as it is.
    void startWhileRunning()
    {
        Start(0, TestModeNormal);
        const QString strFile = File()->GetFileName();
        mEvents.clear();
        Start(0, TestModeTrigger);
        mTest->OneShot();
        QCOMPARE(mEvents, QStringList{});
        QCOMPARE(Store()->TestMode(), TestModeNormal);
        QCOMPARE(File()->GetFileName(), strFile);
        QCOMPARE(mMeter->Waiting(), 1);
    }

    void stopReasons_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("user") << int(Reason::User) << QStringList{"stopped", "测试停止成功"};
        QTest::newRow("count-down") << int(Reason::CountDownEnded) << QStringList{"stopped", "定时时间到！"};
        QTest::newRow("port lost") << int(Reason::PortLost)
                                   << QStringList{"stopped", "串口已经断开，测试已经自动停止"};
        QTest::newRow("unknown") << 7 << QStringList{"stopped"};
    }

    void stopReasons()
    {
        QFETCH(int, reason);
        QFETCH(QStringList, events);
        Start(0, TestModeNormal);
        mEvents.clear();
        mClock->Advance(3000);
        mTest->Stop(reason);
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(mEvents, events);
        QCOMPARE(Store()->EndTime(), mClock->Now());
        // A stop when nothing runs changes nothing, not even the end time.
        mEvents.clear();
        mClock->Advance(5000);
        mTest->Stop(int(Reason::User));
        QCOMPARE(mEvents, QStringList{});
        QCOMPARE(Store()->EndTime(), mClock->Now().addMSecs(-5000));
    }

    // A stop, whatever its reason, leaves the count-down and its label as
    // they are: only setting it again or a trigger start takes the label.
    void countDownLabelStaysAfterAStop_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("user") << int(Reason::User);
        QTest::newRow("port lost") << int(Reason::PortLost);
        QTest::newRow("write failed") << int(Reason::WriteFailed);
        QTest::newRow("unknown") << 7;
    }
    void countDownLabelStaysAfterAStop()
    {
        QFETCH(int, reason);
        Start(0, TestModeNormal, 1, CountDown{0, 1, 0, 0});
        mClock->Advance(1000);
        mTest->TickCountDown();
        QCOMPARE(mEvents.filter(QStringLiteral("count-down")).last(), QStringLiteral("count-down 3599"));
        mEvents.clear();
        mTest->Stop(reason);
        QCOMPARE(mEvents.filter(QStringLiteral("count-down")), QStringList{});
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Armed);
    }

    // The count-down from arming to its end, on the monotonic clock.
    void countDownRunsOut()
    {
        mTest->SetCountDown(CountDown{0, 0, 1, 5});
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Armed);
        QCOMPARE(mEvents, (QStringList{"count-down 65", "定时器设置成功"}));
        mClock->Advance(10000);
        mTest->TickCountDown(); // idle: the count-down does not run
        QCOMPARE(mEvents.size(), 2);

        Start(2, TestModeNormal, 1, CountDown{0, 0, 0, 2}); // the start re-arms it from now
        mEvents.clear();
        mClock->JumpWall(-3600 * 1000); // a clock change does not move it
        mClock->Advance(1001);
        mTest->TickCountDown();
        QCOMPARE(mEvents, QStringList{"count-down 1"});
        mClock->Advance(998);
        mTest->TickCountDown();
        QVERIFY(mTest->IsRunning());
        mClock->Advance(1);
        mTest->TickCountDown();
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::RanOut);
        // The label keeps showing that no time is left.
        QCOMPARE(mEvents, (QStringList{"count-down 1", "count-down 1", "count-down 0", "stopped", "定时时间到！"}));
        QCOMPARE(mTest->CountDown(), (CountDown{0, 0, 0, 2}));
    }

    // Switching off tells the user only when a count-down was on; a trigger
    // start switches it off without a word.
    void countDownOff_data()
    {
        QTest::addColumn<bool>("armedBefore");
        QTest::addColumn<bool>("byTriggerStart");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<CountDown>("offered");
        const CountDown none{0, 0, 0, 0};
        const CountDown armed{1, 0, 0, 0};
        QTest::newRow("armed, switched off") << true << false << QStringList{"count-down off", "定时器关闭成功"}
                                             << none;
        QTest::newRow("off, switched off") << false << false << QStringList{"count-down off"} << none;
        // The count-down stays set for the next normal test.
        QTest::newRow("armed, trigger start")
            << true << true << QStringList{"count-down off", "started", "测试开始成功"} << armed;
    }

    void countDownOff()
    {
        QFETCH(bool, armedBefore);
        QFETCH(bool, byTriggerStart);
        QFETCH(QStringList, events);
        if (armedBefore)
            mTest->SetCountDown(CountDown{1, 0, 0, 0});
        mEvents.clear();
        if (byTriggerStart)
            Start(2, TestModeTrigger);
        else
            mTest->SetCountDown(CountDown{0, 0, 0, 0});
        QCOMPARE(mEvents, events);
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Off);
        // The count-down in force is offered again: none once switched off.
        QTEST(mTest->CountDown(), "offered");
    }

    // Failed readings add nothing; a run of three is told once.
    void failedReadings()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        mEvents.clear();
        for (int i = 0; i < 4; ++i) {
            mTest->TakeReading();
            mMeter->Fail(QStringLiteral("no answer"));
        }
        QCOMPARE(mEvents, QStringList{QStringLiteral("连续3次采样失败：no answer")});
        QCOMPARE(Store()->Count(), 1);
        QVERIFY(mTest->IsRunning());
        // A good reading ends the run; the next run is told again.
        Tick();
        for (int i = 0; i < 3; ++i) {
            mTest->TakeReading();
            mMeter->Fail(QStringLiteral("no answer"));
        }
        QCOMPARE(mEvents.filter(QStringLiteral("连续3次采样失败")).size(), 2);
    }

    // A meter that falls silent is told once, within three intervals and one
    // of its time-outs after its last reading, however the two compare: at
    // the first failed reading that comes three intervals after it, or at
    // the third failed reading in a row, whichever is first.
    void silentMeterTold_data()
    {
        QTest::addColumn<int>("intervalS");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("toldAt"); // the failed reading that tells it
        QTest::addColumn<QString>("message");
        QTest::newRow("1 s, time-out 5 s") << 1 << 5000 << 1 << "已有6秒没有采到数据：no answer";
        QTest::newRow("3 s, time-out 5 s") << 3 << 5000 << 2 << "已有14秒没有采到数据：no answer";
        QTest::newRow("10 s, time-out 5 s") << 10 << 5000 << 3 << "连续3次采样失败：no answer";
        QTest::newRow("1 s, time-out 300 ms") << 1 << 300 << 3 << "连续3次采样失败：no answer";
        QTest::newRow("10 s, time-out 300 ms") << 10 << 300 << 3 << "连续3次采样失败：no answer";
    }

    void silentMeterTold()
    {
        QFETCH(int, intervalS);
        QFETCH(int, timeoutMs);
        QFETCH(int, toldAt);
        QFETCH(QString, message);
        Start(0, TestModeNormal, intervalS);
        mMeter->Answer(); // the last reading
        mEvents.clear();
        const qint64 intervalMs = intervalS * 1000;
        qint64 now = 0; // since the last reading
        int failed = 0;
        while (Messages().isEmpty() && failed < 5) {
            // The next tick asks; the meter's time-out later the reading fails.
            const qint64 tick = (now / intervalMs + 1) * intervalMs;
            mClock->Advance(tick - now);
            mTest->TakeReading();
            mClock->Advance(timeoutMs);
            now = tick + timeoutMs;
            mMeter->Fail(QStringLiteral("no answer"));
            ++failed;
        }
        QCOMPARE(Messages(), QStringList{message});
        QCOMPARE(failed, toldAt);
        QVERIFY2(now <= 3 * intervalMs + timeoutMs, qPrintable(QString::number(now)));
        // Told once while the failures go on.
        for (int i = 0; i < 3; ++i) {
            mClock->Advance(intervalMs);
            mTest->TakeReading();
            mMeter->Fail(QStringLiteral("no answer"));
        }
        QCOMPARE(Messages().size(), 1);
    }

    // Three intervals of silence, to the millisecond, are told.
    void silentMeterToldAtThreeIntervals()
    {
        Start(0, TestModeNormal, 2);
        mMeter->Answer(); // the last reading
        mEvents.clear();
        mTest->TakeReading();
        mClock->Advance(6000 - 1);
        mMeter->Fail(QStringLiteral("no answer"));
        QVERIFY(Messages().isEmpty());
        mTest->TakeReading();
        mClock->Advance(1);
        mMeter->Fail(QStringLiteral("no answer"));
        QCOMPARE(Messages(), QStringList{QStringLiteral("已有6秒没有采到数据：no answer")});
    }

    // A slow meter is asked once: ticks while it has not answered ask
    // nothing more, and its answer is the tick's sample.
    void slowMeterAskedOnce()
    {
        Start(0, TestModeNormal);
        for (int i = 0; i < 5; ++i)
            mTest->TakeReading();
        QCOMPARE(mMeter->Waiting(), 1);
        mMeter->Answer();
        QCOMPARE(Store()->Count(), 1);
        mTest->TakeReading();
        QCOMPARE(mMeter->Waiting(), 1);
    }

    // A reading asked for by a test that has stopped since (the port was
    // lost, the user stopped it), or by single shots before a start, comes
    // to nothing; the next test takes only its own.
    void staleReadingsDropped_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("stopped test") << "stop";
        QTest::newRow("stopped and started again") << "stop, start";
        QTest::newRow("single shot, then a start") << "shot, start";
    }

    void staleReadingsDropped()
    {
        QFETCH(QString, before);
        if (before.startsWith(QLatin1String("shot"))) {
            mTest->OneShot();
        } else {
            Start(0, TestModeNormal);
            mTest->Stop(int(Reason::PortLost));
        }
        if (before.endsWith(QLatin1String("start")))
            Start(2, TestModeNormal);
        mEvents.clear();
        mMeter->Answer(111); // the stale one
        QCOMPARE(Store()->Count(), 0);
        QVERIFY(!mEvents.contains(QStringLiteral("sample")));
        if (mMeter->Waiting() > 0) {
            mMeter->Answer(222);
            QCOMPARE(Store()->Count(), 1);
            QCOMPARE(Store()->Record(0).values[TupleCurrent], 222.0);
        }
    }

    // Every sample is in the record file when it is shown: the row is
    // committed first, in every mode, trigger records included.
    void storedThenShown_data()
    {
        QTest::addColumn<EnumTestMode>("mode");
        QTest::newRow("normal") << TestModeNormal;
        QTest::newRow("trigger") << TestModeTrigger;
        QTest::newRow("current sum") << TestModeCurrentSum;
    }

    void storedThenShown()
    {
        QFETCH(EnumTestMode, mode);
        Start(0, mode);
        mMeter->Answer(50);
        for (double mA : {150.0, 160.0, 0.0, 170.0})
            Tick(mA);
        QCOMPARE(mRowsWhenShown, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(Store()->Count(false), mode == TestModeTrigger ? 2 : 0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("dataPeak")), Store()->Count(false));
    }

    // Another program reads the record file for a while: the readings wait,
    // nothing is shown and nothing is lost; once the lock is gone they are
    // committed and shown in order, with the times they were taken at, and
    // the test went on all the while. A continued test's pause waits too.
    void lockedFileWaitsInOrder_data()
    {
        QTest::addColumn<EnumTestMode>("mode");
        QTest::addColumn<int>("startType");
        QTest::newRow("normal") << TestModeNormal << 2;
        QTest::newRow("trigger") << TestModeTrigger << 2;
        QTest::newRow("continued") << TestModeNormal << 3;
    }

    void lockedFileWaitsInOrder()
    {
        QFETCH(EnumTestMode, mode);
        QFETCH(int, startType);
        // The first test of the same kind, below a trigger test's current.
        StoppedTestOf(1, mode, 50);
        mClock->Advance(5000);
        Start(startType, mode);
        mMeter->Answer(50);
        QCOMPARE(Store()->Count(), 2);

        RecordFileReader reader(FilePath());
        QVERIFY(reader.IsHolding());
        QList<double> times;
        for (double mA : {150.0, 160.0, 0.0, 170.0}) {
            Tick(mA);
            times << Store()->SecondsSinceStart();
        }
        QVERIFY(mTest->IsRunning());
        QCOMPARE(mTest->WaitingReadings(), 4);
        QCOMPARE(Store()->Count(), 2);
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 2);
        QVERIFY(!mEvents.contains(QStringLiteral("stopped")));

        mClock->Advance(10000); // the lock is gone much later
        reader.Release();
        QTRY_COMPARE_WITH_TIMEOUT(mTest->WaitingReadings(), 0, 10000);
        QCOMPARE(Store()->Count(), 6);
        QCOMPARE(mRowsWhenShown.mid(1), (QList<int>{3, 4, 5, 6}));
        const QStringList fileTimes = Column(FilePath(), QStringLiteral("select time from [data] order by rowid"));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(Store()->RecordTime(2 + i), times[i]);
            QCOMPARE(fileTimes[2 + i].toDouble(), times[i]);
            QCOMPARE(Store()->Record(2 + i).values[TupleCurrent], QList<double>({150, 160, 0, 170})[i]);
        }
        QCOMPARE(Store()->Count(false), mode == TestModeTrigger ? 2 : 0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("dataPeak")), Store()->Count(false));
        QCOMPARE(int(Store()->InterruptRecords().size()), startType == 3 || startType == 2 ? 1 : 0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("interrupt")), int(Store()->InterruptRecords().size()));
        QVERIFY(mTest->IsRunning());
    }

    // The number of readings waiting for a locked file is told when it
    // changes, not again with every retry (each telling is a red message
    // with a beep).
    void waitingToldWhenItChanges()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        QSignalSpy spy(mTest.get(), &TestControl::WaitingChanged);
        const auto told = [&spy] {
            QList<int> numbers;
            for (const QList<QVariant>& args : spy)
                numbers << args.at(0).toInt();
            return numbers;
        };
        {
            RecordFileReader reader(FilePath());
            QVERIFY(reader.IsHolding());
            Tick();
            Tick();
            QTest::qWait(10 * RecordQueue::kRetryMs); // retries, each of them locked out
            QCOMPARE(told(), (QList<int>{1, 2}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(mTest->WaitingReadings(), 0, 10000);
        QCOMPARE(told(), (QList<int>{1, 2, 0}));
    }

    // Settings the file refuses (their table gone) are no lock: the test
    // goes on, no reading is left waiting for them, and the end time that
    // never got in is not reported written at the end.
    void refusedSettingsLeaveNothingWaiting()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        bool bDropped = false;
        QVERIFY(OnFile(FilePath(), [&bDropped](QSqlDatabase& db) {
            bDropped = Run(db, QStringLiteral("drop table testInfo"));
        }));
        QVERIFY(bDropped);
        Tick();
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 2);
        mTest->Stop(int(Reason::User));
        QCOMPARE(mTest->WaitingReadings(), 0);
        QVERIFY(!mTest->FinishWriting(3000));
        QVERIFY(!Messages().join(QLatin1Char(' ')).contains(QStringLiteral("占用")));
    }

    // Readings that wait for a locked file and then cannot be written (the
    // file deleted meanwhile) are not reported written at the end.
    void finishWritingFailureIsNoSuccess()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        {
            RecordFileReader reader(FilePath());
            QVERIFY(reader.IsHolding());
            Tick();
            mTest->Stop(int(Reason::User));
            QVERIFY(mTest->WaitingReadings() > 0);
        }
        QVERIFY(QFile::remove(FilePath()));
        QVERIFY(!mTest->FinishWriting(3000));
        QCOMPARE(mTest->WaitingReadings(), 0);
    }

    // A start with readings of the test before still waiting for a locked
    // file is refused, then carried out once they are written.
    void startWaitsForLastTestsReadings()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        RecordFileReader reader(FilePath());
        Tick();
        mTest->Stop(int(Reason::User));
        QCOMPARE(mTest->WaitingReadings(), 1);
        mEvents.clear();
        Start(2, TestModeNormal);
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(Messages(), QStringList{QStringLiteral("记录文件被其他程序占用，还有1个样本等待写入，请稍后再试")});
        reader.Release();
        QTRY_COMPARE_WITH_TIMEOUT(Store()->Count(), 2, 10000);
        Start(2, TestModeNormal);
        QVERIFY(mTest->IsRunning());
    }

    // Readings that wait for a record file that is then closed (another
    // file opened) have nowhere to go: the user is told how many.
    void waitingReadingsOfAClosedFile()
    {
        Start(0, TestModeNormal);
        mMeter->Answer();
        {
            RecordFileReader reader(FilePath());
            Tick();
            Tick();
            mTest->Stop(int(Reason::User));
        }
        mEvents.clear();
        File()->CloseFile();
        QCOMPARE(mTest->WaitingReadings(), 0);
        QCOMPARE(Messages(), QStringList{QStringLiteral("记录文件已关闭，2个等待写入的样本未能写入")});
        QCOMPARE(Store()->Count(), 1);
    }

    // Readings that wait for a locked record file and then have nowhere to
    // go (the file replaced on the disk meanwhile, or another file opened)
    // are logged reading by reading, each with its time and values.
    void readingsNotWrittenLoggedEach_data()
    {
        QTest::addColumn<bool>("replaced"); // else closed
        QTest::newRow("file replaced during the lock") << true;
        QTest::newRow("another file opened during the lock") << false;
    }

    void readingsNotWrittenLoggedEach()
    {
        QFETCH(bool, replaced);
        Start(0, TestModeNormal);
        mMeter->Answer();
        const QString path = FilePath();
        const WarningsCollected collected;
        {
            RecordFileReader reader(path);
            QVERIFY(reader.IsHolding());
            Tick(321);
            Tick(654);
            QCOMPARE(mTest->WaitingReadings(), 2);
            if (replaced) {
                const QString other = path + QStringLiteral(".other");
                QVERIFY(QFile::copy(path, other));
                QVERIFY(QFile::remove(path) && QFile::rename(other, path));
            }
        }
        if (replaced)
            QTRY_VERIFY_WITH_TIMEOUT(!mTest->IsRunning(), 10000);
        else
            File()->CloseFile();
        QCOMPARE(mTest->WaitingReadings(), 0);
        const QStringList lines =
            g_warnings.filter(QRegularExpression(QStringLiteral("^not written \\d+: reading of ")));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(QStringLiteral(" 321 mA")) && lines[1].contains(QStringLiteral(" 654 mA")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A write that fails for good (the file deleted or replaced under the
    // program) stops the test with the reason, shows nothing of what was not
    // stored, and every failure is reported; the message stays.
    void writeFailureStops_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced") << true;
    }

    void writeFailureStops()
    {
        QFETCH(bool, replaced);
        Start(0, TestModeNormal);
        mMeter->Answer();
        Tick();
        const QString path = FilePath();
        QVERIFY(QFile::remove(path));
        if (replaced) {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(4096, 'x'));
        }
        QSignalSpy failures(File(), &KSql::SignalWriteFailed);
        QList<int> timeouts;
        connect(mTest.get(), &TestControl::Message, this,
                [&timeouts](QString, StatusBarMsgColor level, int iTimeoutMs) {
                    timeouts << (level == MsgColorRed ? iTimeoutMs : -1);
                });
        mEvents.clear();
        Tick();
        QVERIFY(!mTest->IsRunning());
        QCOMPARE(Store()->Count(), 2);
        QCOMPARE(mEvents.size(), 2);
        QCOMPARE(mEvents[0], QStringLiteral("stopped"));
        QVERIFY2(mEvents[1].startsWith(QStringLiteral("记录文件写入失败，测试已停止：")), qPrintable(mEvents[1]));
        QVERIFY(mEvents[1].size() > QStringLiteral("记录文件写入失败，测试已停止：").size());
        QCOMPARE(timeouts, QList<int>{0});
        QVERIFY(failures.count() >= 1);
        // A late reading of the stopped test adds nothing either.
        mTest->OneShot();
        QCOMPARE(Store()->Count(), 2);
        // Each failed write is reported, not only the first of the file.
        const int before = failures.count();
        QVERIFY(!File()->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(!File()->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QCOMPARE(failures.count(), before + 2);
    }

    // Whether a single shot clears what is shown, and so asks first.
    void oneShotClears_data()
    {
        QTest::addColumn<EnumTestMode>("mode");
        QTest::addColumn<bool>("samples");
        QTest::addColumn<bool>("clears");
        QTest::newRow("none") << TestModeNone << true << false;
        QTest::newRow("single shots") << TestModeOneShot << true << false;
        QTest::newRow("normal, empty") << TestModeNormal << false << false;
        QTest::newRow("normal") << TestModeNormal << true << true;
        QTest::newRow("trigger") << TestModeTrigger << true << true;
        QTest::newRow("current sum") << TestModeCurrentSum << true << true;
    }

    void oneShotClears()
    {
        QFETCH(EnumTestMode, mode);
        QFETCH(bool, samples);
        QFETCH(bool, clears);
        if (samples)
            Store()->AddSampleFromFile(0, 230000, 500, 110, 0.96, 50, 0, 0, 0);
        Store()->SetTestMode(mode);
        QCOMPARE(mTest->OneShotClearsShownTest(), clears);
    }

    // A pause recorded while another program reads the record file waits
    // with the readings: once the lock is gone it is stored exactly once, in
    // the store and in the file, however often it was tried meanwhile.
    void pauseOfALockedFileStoredOnce()
    {
        StoppedTestOf(2);
        mClock->Advance(60000);
        RecordFileReader reader(FilePath());
        QVERIFY(reader.IsHolding());
        Start(3, TestModeNormal);
        QVERIFY(mTest->IsRunning());
        mMeter->Answer();
        QCOMPARE(mTest->WaitingReadings(), 2); // the pause and the reading
        QTest::qWait(3 * RecordQueue::kRetryMs + 50); // tried again meanwhile
        Tick();
        QCOMPARE(int(Store()->InterruptRecords().size()), 0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("interrupt")), 0);

        reader.Release();
        QTRY_COMPARE_WITH_TIMEOUT(mTest->WaitingReadings(), 0, 10000);
        QTest::qWait(3 * RecordQueue::kRetryMs);
        Tick();
        QCOMPARE(int(Store()->InterruptRecords().size()), 1);
        const InterruptRecord pause = Store()->InterruptRecords()[0];
        QCOMPARE(pause.iIndex, 1);
        QCOMPARE(pause.dbGap, pause.dbEnd - pause.dbStart);
        QVERIFY(pause.dbGap >= 60);
        QCOMPARE(Column(FilePath(), QStringLiteral("select interruptIndex || '/' || interruptStart || '/' || "
                                                   "interruptEnd from [interrupt]")),
                 QStringList{QStringLiteral("%1/%2/%3")
                                 .arg(pause.iIndex)
                                 .arg(pause.dbStart, 0, 'f', 1)
                                 .arg(pause.dbEnd, 0, 'f', 1)});
        QCOMPARE(Store()->Count(), 5);
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 5);
    }

    // A start or single shot while another program merely holds the record
    // file (reads it, or writes it for a moment) is taken: its readings wait
    // and are written and shown once the other program lets go.
    void takenWhileAnotherProgramHoldsTheFile_data()
    {
        QTest::addColumn<int>("startType"); // -1: a single shot
        QTest::addColumn<bool>("writing");  // else reading
        for (const bool bWriting : {false, true}) {
            const char* holds = bWriting ? "writes" : "reads";
            QTest::addRow("start, another program %s", holds) << 2 << bWriting;
            QTest::addRow("continue, another program %s", holds) << 3 << bWriting;
            QTest::addRow("single shot, another program %s", holds) << -1 << bWriting;
        }
    }

    void takenWhileAnotherProgramHoldsTheFile()
    {
        QFETCH(int, startType);
        QFETCH(bool, writing);
        StoppedTestOf(2);
        RecordFileReader other(FilePath(), writing);
        QVERIFY(other.IsHolding());
        if (startType < 0)
            mTest->OneShot();
        else
            Start(startType, TestModeNormal);
        QCOMPARE(mTest->IsRunning(), startType >= 0);
        QCOMPARE(mMeter->Waiting(), 1);
        mMeter->Answer(321);
        QVERIFY(mTest->WaitingReadings() >= 1);
        QCOMPARE(Store()->Count(), 2);
        QCOMPARE(Messages().filter(QStringLiteral("记录文件")), QStringList());

        other.Release();
        QTRY_COMPARE_WITH_TIMEOUT(mTest->WaitingReadings(), 0, 10000);
        QCOMPARE(Store()->Count(), 3);
        QCOMPARE(Store()->Record(2).values[TupleCurrent], 321.0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 3);
        QCOMPARE(mEvents.filter(QStringLiteral("sample")).size(), 1);
    }

    // The count-down's days, hours, minutes and seconds make its length, up
    // to the longest the dialogs offer; the test stops exactly then.
    void countDownLength_data()
    {
        QTest::addColumn<CountDown>("countDown");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("a second") << CountDown{0, 0, 0, 1} << qint64(1);
        QTest::newRow("a minute") << CountDown{0, 0, 1, 0} << qint64(60);
        QTest::newRow("an hour") << CountDown{0, 1, 0, 0} << qint64(3600);
        QTest::newRow("a day") << CountDown{1, 0, 0, 0} << qint64(86400);
        QTest::newRow("of each") << CountDown{1, 2, 3, 4} << qint64(93784);
        QTest::newRow("the longest the dialogs offer") << CountDown{99, 23, 59, 59} << qint64(8639999);
    }

    void countDownLength()
    {
        QFETCH(CountDown, countDown);
        QFETCH(qint64, seconds);
        Start(2, TestModeNormal, 1, countDown);
        QVERIFY(mEvents.contains(QStringLiteral("count-down %1").arg(seconds)));
        mClock->Advance(seconds * 1000 - 1);
        mTest->TickCountDown();
        QVERIFY(mTest->IsRunning());
        QCOMPARE(mEvents.last(), QStringLiteral("count-down 1"));
        mClock->Advance(1);
        mTest->TickCountDown();
        QVERIFY(!mTest->IsRunning());
        QVERIFY(mEvents.contains(QStringLiteral("定时时间到！")));
    }

    // Continue goes on with the continued test's energy flag, in the store
    // and in the record file, whatever the start dialog's box says.
    void continueKeepsTheEnergyFlag_data()
    {
        QTest::addColumn<bool>("energy"); // the continued test's
        QTest::newRow("on, the box off") << true;
        QTest::newRow("off, the box on") << false;
    }

    void continueKeepsTheEnergyFlag()
    {
        QFETCH(bool, energy);
        mTest->Start(0, TestModeNormal, 1, 0, 0, CountDown{0, 0, 0, 0}, energy);
        mMeter->Answer();
        mTest->Stop(int(Reason::User));
        mTest->Start(3, TestModeNormal, 1, 0, 0, CountDown{0, 0, 0, 0}, !energy);
        QVERIFY(mTest->IsRunning());
        mMeter->Answer();
        QCOMPARE(Store()->IsCalcElectricEnergy(), energy);
        QCOMPARE(Column(FilePath(), QStringLiteral("select calcElectricEnergy from [testInfo]")),
                 QStringList{QString::number(energy ? 1 : 0)});
    }

    // A stop writes the test's end time into the record file, also when
    // another program reads the file just then (once it lets go).
    void stopWritesTheEndTime_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("file free") << false;
        QTest::newRow("another program reads the file") << true;
    }

    void stopWritesTheEndTime()
    {
        QFETCH(bool, locked);
        Start(0, TestModeNormal);
        mMeter->Answer();
        mClock->Advance(3500);
        const auto endTime = [this] {
            const QStringList cells = Column(FilePath(), QStringLiteral("select endTime from [testInfo]"));
            return cells.isEmpty() ? QDateTime() : QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        };
        QCOMPARE(endTime(), QDateTime());
        std::unique_ptr<RecordFileReader> reader;
        if (locked)
            reader = std::make_unique<RecordFileReader>(FilePath());
        mTest->Stop(int(Reason::User));
        if (locked) {
            QTest::qWait(2 * RecordQueue::kRetryMs);
            QCOMPARE(endTime(), QDateTime());
            reader.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(endTime(), mClock->Now(), 10000);
        QCOMPARE(Store()->EndTime(), mClock->Now());
    }

    // A stop whose end time the file does not take (a write error) says so
    // in red to stay, never that it succeeded; the end is written once the
    // file takes it, and that is said too. One that never gets in is logged
    // as a warning when the program ends.
    void stopWhoseEndIsNotWritten_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<bool>("healed"); // the file takes writes again before the end
        QTest::newRow("user, file heals") << int(Reason::User) << "测试已停止" << true;
        QTest::newRow("count-down, file heals") << int(Reason::CountDownEnded) << "定时时间到，测试已停止" << true;
        QTest::newRow("port lost, file heals") << int(Reason::PortLost) << TestControl::PortLostMessage() << true;
        QTest::newRow("user, program ends first") << int(Reason::User) << "测试已停止" << false;
    }

    void stopWhoseEndIsNotWritten()
    {
        QFETCH(int, reason);
        QFETCH(QString, stopped);
        QFETCH(bool, healed);
        Start(0, TestModeNormal);
        mMeter->Answer();
        mClock->Advance(3500);
        const auto endTime = [this] {
            const QStringList cells = Column(FilePath(), QStringLiteral("select endTime from [testInfo]"));
            return cells.isEmpty() ? QDateTime() : QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        };
        // Each message's level and time-out.
        QStringList levels;
        connect(mTest.get(), &TestControl::Message, this, [&levels](QString, StatusBarMsgColor level, int iTimeoutMs) {
            levels << QStringLiteral("%1/%2").arg(int(level)).arg(iTimeoutMs);
        });
        mEvents.clear();
        NoFileGrowth noGrowth;
        QVERIFY(noGrowth.IsOn());
        mTest->Stop(reason);
        QVERIFY(!mTest->IsRunning());
        const QString said = QStringLiteral("%1，但结束时间未能写入记录文件：").arg(stopped);
        QCOMPARE(Messages().size(), 1);
        QVERIFY2(Messages()[0].startsWith(said) && Messages()[0].size() > said.size(), qPrintable(Messages()[0]));
        QCOMPARE(levels, QStringList{QStringLiteral("%1/0").arg(int(MsgColorRed))});

        if (!healed) {
            bool bFinished = true;
            {
                const WarningsCollected collected;
                bFinished = mTest->FinishWriting(3000);
            }
            noGrowth.Lift();
            QVERIFY(!bFinished);
            QVERIFY2(g_warnings.filter(QStringLiteral("not written: the test settings, start ")).size() == 1,
                     qPrintable(g_warnings.join(QLatin1Char('\n'))));
            QCOMPARE(endTime(), QDateTime());
            return;
        }
        // Tried again with the next write, or on its own while the file
        // stays open.
        QTest::qWait(2 * RecordQueue::kSettingsRetryMs);
        QCOMPARE(endTime(), QDateTime());
        noGrowth.Lift();
        QTRY_COMPARE_WITH_TIMEOUT(endTime(), mClock->Now(), 4 * RecordQueue::kSettingsRetryMaxMs);
        QCOMPARE(Messages().size(), 2);
        QCOMPARE(Messages()[1], QStringLiteral("测试结束时间已写入记录文件"));
        QCOMPARE(levels.last(), QStringLiteral("%1/8000").arg(int(MsgColorGreen)));
        QVERIFY(mTest->FinishWriting(3000));
    }

    void clearAndShoot()
    {
        StoppedTestOf(3);
        mTest->ClearAndShoot();
        QCOMPARE(mEvents, (QStringList{"clear"}));
        mMeter->Answer();
        QCOMPARE(mEvents, (QStringList{"clear", "sample"}));
        QCOMPARE(Store()->TestMode(), TestModeOneShot);
        QCOMPARE(Store()->Count(), 1);
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 1);
        QVERIFY(!mTest->IsRunning());
        // Two shots asked at once are two samples, each its own time.
        mTest->OneShot();
        mClock->Advance(2000);
        mTest->OneShot();
        mMeter->Answer();
        mClock->Advance(1500);
        mMeter->Answer();
        QCOMPARE(Store()->Count(), 3);
        QCOMPARE(Store()->RecordTime(2) - Store()->RecordTime(1), 1.5);
        // A shot asked before a clear comes to nothing: the sample after it
        // is the answer to the shot asked with the clear.
        mTest->OneShot();
        mTest->ClearAndShoot();
        mMeter->Answer(111);
        mMeter->Answer(222);
        QCOMPARE(Store()->Count(), 1);
        QCOMPARE(Store()->Record(0).values[TupleCurrent], 222.0);
        QCOMPARE(Rows(FilePath(), QStringLiteral("data")), 1);
    }
};

QTEST_MAIN(TestTestControl)
#include "tst_testcontrol.moc"
