#include <QtTest>

#include <memory>

#include "FakeClock.h"
#include "KSql.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "TestControl.h"
#include "TestSupport.h"

using CountDown = std::tuple<int, int, int, int>;
using Reason = TestControl::StopReason;

Q_DECLARE_METATYPE(EnumTestMode)

// Test control on its own: no window, a meter that answers what the test
// says, a clock the test moves by hand, the store and a real record file.
class TestTestControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    std::shared_ptr<FakeClock> mClock;
    std::unique_ptr<TestControl> mTest;
    // The fake meter: a reading, or a failure; onRead runs inside the read.
    bool mbMeterAnswers = true;
    std::function<void()> mOnRead;
    int miReads = 0;
    // What the control told, in order: "clear", "sample", "started", "stopped",
    // "count-down <seconds>", "count-down off", and each message's text.
    QStringList mEvents;

    QSharedPointer<SampleData> Store() { return SampleData::GetInstance(); }
    KSql* File() { return KSql::GetInstance(); }

    void Start(int iType, EnumTestMode mode, int iIntervalS = 1, CountDown countDown = CountDown{0, 0, 0, 0})
    {
        mTest->Start(iType, mode, iIntervalS, 1000, 100.0, countDown, false);
    }

    // A first test of n samples, stopped; the events are forgotten.
    void StoppedTestOf(int n)
    {
        Start(0, TestModeNormal);
        for (int i = 1; i < n; ++i) {
            mClock->Advance(1000);
            mTest->TakeReading();
        }
        mTest->Stop(int(Reason::User));
        QCOMPARE(Store()->Count(), n);
        mEvents.clear();
    }

private slots:
    void init()
    {
        mFolder = std::make_unique<TestAppFolder>();
        mClock = std::make_shared<FakeClock>();
        Store()->SetClock(mClock);
        mbMeterAnswers = true;
        mOnRead = nullptr;
        miReads = 0;
        mEvents.clear();
        mTest = std::make_unique<TestControl>(
            Store(), File(), [this](std::vector<double>& values, QString& strErr) {
                ++miReads;
                if (mOnRead)
                    mOnRead();
                if (!mbMeterAnswers) {
                    strErr = QStringLiteral("no answer");
                    return false;
                }
                values = {230000, 500, 110, 0.96, 50};
                return true;
            });
        connect(mTest.get(), &TestControl::ClearRequested, this, [this] {
            mEvents << QStringLiteral("clear");
            Store()->Clear();
        });
        connect(mTest.get(), &TestControl::SampleAdded, this, [this] { mEvents << QStringLiteral("sample"); });
        connect(mTest.get(), &TestControl::Started, this, [this] { mEvents << QStringLiteral("started"); });
        connect(mTest.get(), &TestControl::Stopped, this, [this] { mEvents << QStringLiteral("stopped"); });
        connect(mTest.get(), &TestControl::CountDownShown, this, [this](bool bShown, qint64 llSeconds) {
            mEvents << (bShown ? QStringLiteral("count-down %1").arg(llSeconds) : QStringLiteral("count-down off"));
        });
        connect(mTest.get(), &TestControl::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mEvents << strMsg; });
        QVERIFY(StoreFile::NewFile());
    }

    void cleanup()
    {
        mTest->Stop(int(Reason::User));
        mTest.reset();
        File()->CloseFile();
        Store()->Clear();
        Store()->SetTestMode(TestModeNone);
        Store()->SetClock(std::make_shared<SampleClock>());
        mFolder.reset();
    }

    // What a start tells, in order, and which interval the timer takes.
    void start_data()
    {
        QTest::addColumn<int>("startType");
        QTest::addColumn<EnumTestMode>("mode");
        QTest::addColumn<int>("intervalS");
        QTest::addColumn<int>("timerMs");
        QTest::addColumn<QStringList>("events");
        const QString started = QStringLiteral("测试开始成功");
        QTest::newRow("new file, normal") << 0 << TestModeNormal << 5 << 5000
                                          << QStringList{"clear", "sample", "count-down off", "started", started};
        QTest::newRow("clear, current sum") << 1 << TestModeCurrentSum << 2 << 2000
                                            << QStringList{"clear", "sample", "count-down off", "started", started};
        QTest::newRow("start, interval 0") << 2 << TestModeNormal << 0 << 100
                                           << QStringList{"sample", "count-down off", "started", started};
        QTest::newRow("start, trigger") << 2 << TestModeTrigger << 7 << 500
                                        << QStringList{"sample", "count-down off", "started", started};
        // Continue keeps the interval the store has (1 s from the first test).
        QTest::newRow("continue") << 3 << TestModeNormal << 9 << 1000
                                  << QStringList{"sample", "count-down off", "started", started};
    }

    void start()
    {
        QFETCH(int, startType);
        QFETCH(EnumTestMode, mode);
        QFETCH(int, intervalS);
        QFETCH(int, timerMs);
        QFETCH(QStringList, events);
        StoppedTestOf(2);
        Start(startType, mode, intervalS);
        QVERIFY(mTest->IsRunning());
        QCOMPARE(mEvents, events);
        QCOMPARE(mTest->SampleTimer().interval(), timerMs);
        QCOMPARE(Store()->TestMode(), mode);
    }

    // A start that cannot be carried out changes nothing and reads nothing.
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
        QCOMPARE(miReads, 0);
        QCOMPARE(Store()->TestMode(), TestModeNone);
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
        QTest::newRow("armed, switched off") << true << false
                                             << QStringList{"count-down off", "定时器关闭成功"};
        QTest::newRow("off, switched off") << false << false << QStringList{"count-down off"};
        QTest::newRow("armed, trigger start")
            << true << true << QStringList{"sample", "count-down off", "started", "测试开始成功"};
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
        // What was armed last is offered again.
        QCOMPARE(mTest->CountDown(), (armedBefore ? CountDown{1, 0, 0, 0} : CountDown{0, 0, 0, 0}));
    }

    // Failed readings add nothing; a run of three is told once.
    void failedReadings()
    {
        Start(0, TestModeNormal);
        mbMeterAnswers = false;
        mEvents.clear();
        for (int i = 0; i < 4; ++i)
            mTest->TakeReading();
        QCOMPARE(mEvents, QStringList{QStringLiteral("连续3次采样失败：no answer")});
        QCOMPARE(Store()->Count(), 1);
        QVERIFY(mTest->IsRunning());
        // A good reading ends the run; the next run is told again.
        mbMeterAnswers = true;
        mTest->TakeReading();
        mbMeterAnswers = false;
        for (int i = 0; i < 3; ++i)
            mTest->TakeReading();
        QCOMPARE(mEvents.filter(QStringLiteral("连续3次采样失败")).size(), 2);
    }

    // A test stopped inside the exchange (the port was lost) takes no sample
    // from that exchange.
    void readingAfterStopIsDropped()
    {
        Start(0, TestModeNormal);
        mOnRead = [this] { mTest->Stop(int(Reason::PortLost)); };
        mEvents.clear();
        mTest->TakeReading();
        QCOMPARE(mEvents, (QStringList{"stopped", "串口已经断开，测试已经自动停止"}));
        QCOMPARE(Store()->Count(), 1);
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

    void clearAndShoot()
    {
        StoppedTestOf(3);
        mTest->ClearAndShoot();
        QCOMPARE(mEvents, (QStringList{"clear", "sample"}));
        QCOMPARE(Store()->TestMode(), TestModeOneShot);
        QCOMPARE(Store()->Count(), 1);
        QVERIFY(!mTest->IsRunning());
    }
};

QTEST_MAIN(TestTestControl)
#include "tst_testcontrol.moc"
