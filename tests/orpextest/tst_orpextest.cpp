#include <QtTest>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCloseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>

#include "FakeClock.h"
#include "KAxisTickerTime.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "MeterSim.h"
#include "ORPEX.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "TestLinkTimeouts.h"
#include "TestRecordFile.h"
#include "TestSupport.h"
#include "WidgetCountDownTimer.h"
#include "WidgetStartTest.h"
#include "WindowOnMeter.h"

using CountDown = std::tuple<int, int, int, int>;
Q_DECLARE_METATYPE(CountDown)

namespace {

// Every diagnostic of the run; status messages are logged as they are shown.
QStringList g_log;
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& strMsg)
{
    g_log << strMsg;
}

} // namespace

// The window's test control driven as the tool bar and the pages drive it,
// against the simulated meter, with a clock the test moves by hand.
class TestOrpexTest : public QObject
{
    Q_OBJECT

    WindowOnMeter mRig;
    std::shared_ptr<FakeClock> mClock;
    QStringList mQuestions;
    int miAnswer = -1;
    QString mstrChosenFile; // what the file choosers answer

    // The time format of every chart's time axis, once each.
    QStringList TimeFormats()
    {
        QStringList formats;
        for (KCurveChart* chart : mRig.window->Charts().Charts())
            formats << chart->keyTicker().dynamicCast<KAxisTickerTime>()->timeFormat();
        formats.removeDuplicates();
        return formats;
    }

    QSharedPointer<SampleData> Store() { return SampleData::GetInstance(); }

    void Start(int iType, EnumTestMode mode, CountDown countDown = CountDown{0, 0, 0, 0}, int iIntervalS = 1)
    {
        mRig.window->StartTest(iType, mode, iIntervalS, 1000, 100, countDown, false);
    }

    // The meter answers on its own thread: a tick's sample is there once
    // its reading has come, and the next tick asks only after that.
    void WaitForSamples(int n) { QTRY_COMPARE_WITH_TIMEOUT(Store()->Count(), n, 10000); }
    void Tick(int iMs, int samplesAfter)
    {
        mClock->Advance(iMs);
        mRig.window->TimerSample();
        WaitForSamples(samplesAfter);
    }

private slots:
    void initTestCase()
    {
        qputenv("ORPEX_WEB_PORT", "3820");
        UseShortLinkTimeouts();
    }

    void init()
    {
        QVERIFY2(mRig.StartMeter(), qPrintable(mRig.error));
        mClock = std::make_shared<FakeClock>();
        Store()->SetClock(mClock);
        g_log.clear();
        qInstallMessageHandler(CollectLog);
        mQuestions.clear();
        KModal::Handler handler;
        handler.question = [this](const QString&, const QString& strText, const QStringList&) {
            mQuestions << strText;
            return miAnswer;
        };
        mstrChosenFile.clear();
        handler.fileName = [this](const QString&, const QString&, const QString&, bool, bool) {
            return mstrChosenFile;
        };
        KModal::SetHandler(handler);
        mRig.OpenWindow();
        // The test ticks by hand on its own clock. The sample timer still
        // runs (a test runs while it does), but its own ticks ask nothing:
        // on a slow machine they would add samples between the hand's.
        QObject::disconnect(&mRig.window->Test().SampleTimer(), &QTimer::timeout, nullptr, nullptr);
        connect(Store().data(), &SampleData::SignalErr, this, [](QString) {});
        QVERIFY2(mRig.ConnectWithNewFile(), qPrintable(mRig.error));
    }

    void cleanup()
    {
        mRig.Close();
        qInstallMessageHandler(nullptr);
    }

    // What each start type does with what the store and the file hold.
    void startTypes_data()
    {
        QTest::addColumn<int>("startType");
        QTest::addColumn<bool>("newFile");
        QTest::addColumn<int>("storeAfter"); // samples after the start's first reading
        QTest::addColumn<int>("interrupts");
        QTest::newRow("0 new file and start") << 0 << true << 1 << 0;
        QTest::newRow("1 clear and start") << 1 << false << 1 << 0;
        QTest::newRow("2 start keeps samples") << 2 << false << 4 << 1;
        QTest::newRow("3 continue") << 3 << false << 4 << 1;
    }

    void startTypes()
    {
        QFETCH(int, startType);
        QFETCH(bool, newFile);
        QFETCH(int, storeAfter);
        QFETCH(int, interrupts);
        // A first test of three samples, stopped.
        Start(0, TestModeNormal);
        WaitForSamples(1);
        Tick(1000, 2);
        Tick(1000, 3);
        mRig.window->SlotStop(0);
        const QString strFirst = KSql::GetInstance()->GetFileName();
        QCOMPARE(Store()->Count(), 3);
        const double dbLastTime = Store()->RecordTime(2);

        mClock->Advance(60000); // a pause
        Start(startType, TestModeNormal);
        QVERIFY(mRig.window->IsOnTest());
        QCOMPARE(KSql::GetInstance()->GetFileName() != strFirst, newFile);
        WaitForSamples(storeAfter);
        QCOMPARE(Rows(KSql::GetInstance()->GetFileName(), QStringLiteral("data")), storeAfter);
        QCOMPARE(int(Store()->InterruptRecords().size()), interrupts);
        // Sample times never go backwards.
        if (storeAfter > 1)
            QVERIFY(Store()->RecordTime(storeAfter - 1) > dbLastTime);
    }

    void startRefusals()
    {
        // Start types outside 0..3 do nothing at all.
        Start(4, TestModeNormal);
        QVERIFY(!mRig.window->IsOnTest());
        Start(-1, TestModeNormal);
        QVERIFY(!mRig.window->IsOnTest());
        // No record file: no test whose samples could not be stored.
        KSql::GetInstance()->CloseFile();
        Start(1, TestModeNormal);
        QVERIFY(!mRig.window->IsOnTest());
        QCOMPARE(Store()->Count(), 0);
        // A running test is not restarted by a second start (a page's).
        Start(0, TestModeNormal);
        QVERIFY(mRig.window->IsOnTest());
        const QString strFile = KSql::GetInstance()->GetFileName();
        Start(0, TestModeTrigger);
        QCOMPARE(Store()->TestMode(), TestModeNormal);
        QCOMPARE(KSql::GetInstance()->GetFileName(), strFile);
        // Nor does a single shot run into it.
        mRig.window->OneShot();
        QCOMPARE(Store()->TestMode(), TestModeNormal);
    }

    // The desktop's count-down and start dialogs, answered as a user would
    // through the modal seam: what was set in them is what test control
    // runs with; a cancelled dialog changes nothing.
    void desktopDialogsReachTestControl_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("energy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<CountDown>("countDown"); // after the start
        // A trigger test ends with its records: the count-down set before stays.
        QTest::newRow("normal every 3 s with energy")
            << "radioButton_normal" << "3" << true << int(TestModeNormal) << 3000 << CountDown(0, 0, 5, 0);
        QTest::newRow("trigger without energy")
            << "radioButton_limit" << "3" << false << int(TestModeTrigger) << 500 << CountDown(1, 2, 3, 4);
    }

    void desktopDialogsReachTestControl()
    {
        QFETCH(QString, radio);
        QFETCH(QString, interval);
        QFETCH(bool, energy);
        QFETCH(int, mode);
        QFETCH(int, intervalMs);
        QFETCH(CountDown, countDown);
        // Days are the editor's years past its first one.
        const auto setCountDown = [](QDialog* dialog, int iDays, int iSeconds) {
            QDateTimeEdit* edit = dialog->findChild<QDateTimeEdit*>(QStringLiteral("coutdownTime"));
            QVERIFY(edit);
            const QDateTime first = edit->minimumDateTime();
            edit->setDateTime(first.addYears(iDays).addSecs(iSeconds));
        };
        bool bAccept = false;
        QStringList dialogs;
        KModal::Handler handler;
        handler.question = [](const QString&, const QString&, const QStringList&) { return -1; };
        handler.exec = [&](QDialog* dialog) {
            if (!bAccept) {
                dialog->reject();
            } else if (qobject_cast<WidgetCountDownTimer*>(dialog)) {
                dialogs << QStringLiteral("count-down");
                setCountDown(dialog, 1, 2 * 3600 + 3 * 60 + 4);
                dialog->findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
            } else if (qobject_cast<WidgetStartTest*>(dialog)) {
                dialogs << QStringLiteral("start");
                dialog->findChild<QRadioButton*>(radio)->click();
                QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Interval"));
                edit->setText(interval);
                dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxEnergy"))->setChecked(energy);
                setCountDown(dialog, 0, 5 * 60);
                // The first start button the dialog offers after what the
                // store holds.
                for (const char* name : {"btnStart", "btnNewAndStart"}) {
                    QPushButton* button = dialog->findChild<QPushButton*>(QLatin1String(name));
                    if (button->isVisibleTo(dialog)) {
                        button->click();
                        break;
                    }
                }
            }
            return dialog->result();
        };
        KModal::SetHandler(handler);
        const QString strFile = KSql::GetInstance()->GetFileName();

        mRig.window->SlotTestTimerCountDown();
        mRig.window->SlotActionStart();
        QCOMPARE(mRig.window->Test().CountDown(), CountDown(0, 0, 0, 0));
        QVERIFY(!mRig.window->IsOnTest());
        QCOMPARE(KSql::GetInstance()->GetFileName(), strFile);

        bAccept = true;
        mRig.window->SlotTestTimerCountDown();
        QCOMPARE(dialogs, QStringList{QStringLiteral("count-down")});
        QCOMPARE(mRig.window->Test().CountDown(), CountDown(1, 2, 3, 4));

        mRig.window->SlotActionStart();
        QCOMPARE(dialogs, QStringList({QStringLiteral("count-down"), QStringLiteral("start")}));
        QVERIFY(mRig.window->IsOnTest());
        QCOMPARE(int(Store()->TestMode()), mode);
        QCOMPARE(Store()->IntervalTimeMs(), intervalMs);
        QCOMPARE(Store()->IsCalcElectricEnergy(), energy);
        QCOMPARE(mRig.window->Test().CountDown(), countDown);
    }

    void triggerStartSamplesEvery500ms()
    {
        Start(0, TestModeTrigger, CountDown{0, 0, 0, 30}, 7);
        QCOMPARE(Store()->IntervalTimeMs(), 500);
        QVERIFY(mRig.window->IsOnTest());
    }

    void zeroIntervalSamplesEvery100ms()
    {
        Start(0, TestModeNormal, CountDown{0, 0, 0, 0}, 0);
        QVERIFY(mRig.window->IsOnTest());
        QCOMPARE(mRig.window->Test().SampleTimer().interval(), 100);
        QCOMPARE(mRig.window->Test().SampleTimer().timerType(), Qt::PreciseTimer);
    }

    // The count-down runs out on the monotonic clock, at the millisecond.
    void countDownStopsAtItsEnd()
    {
        Start(0, TestModeNormal, CountDown{0, 0, 0, 2});
        QVERIFY(mRig.window->IsOnTest());
        mClock->JumpWall(-3600 * 1000); // a clock change does not move it
        mClock->Advance(1999);
        mRig.window->TimerCurrentTime();
        QVERIFY(mRig.window->IsOnTest());
        mClock->Advance(1);
        mRig.window->TimerCurrentTime();
        QVERIFY(!mRig.window->IsOnTest());
    }

    void countDownOffWhileIdle()
    {
        mRig.window->SetCountDown(CountDown{0, 0, 0, 1});
        mClock->Advance(5000);
        mRig.window->TimerCurrentTime(); // not running: the count-down does not run
        Start(0, TestModeNormal, CountDown{0, 0, 1, 0});
        mClock->Advance(59000);
        mRig.window->TimerCurrentTime();
        QVERIFY(mRig.window->IsOnTest());
    }

    void stopReasons_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("user") << 0 << QStringLiteral("测试停止成功");
        QTest::newRow("count-down") << 1 << QStringLiteral("定时时间到！");
        QTest::newRow("port lost") << 2 << QStringLiteral("串口已经断开，测试已经自动停止");
        QTest::newRow("unknown") << 7 << QString();
    }

    void stopReasons()
    {
        QFETCH(int, reason);
        QFETCH(QString, message);
        Start(0, TestModeNormal);
        g_log.clear();
        mRig.window->SlotStop(reason);
        QVERIFY(!mRig.window->IsOnTest());
        if (message.isEmpty())
            QVERIFY(g_log.filter(QStringLiteral("测试")).isEmpty());
        else
            QCOMPARE(g_log.filter(message).size(), 1);
        // A stop when nothing runs changes nothing.
        const QDateTime end = Store()->EndTime();
        mClock->Advance(5000);
        mRig.window->SlotStop(0);
        QCOMPARE(Store()->EndTime(), end);
    }

    // Unplugging the meter stops the test; every sample read before is kept.
    void unplugStopsTest()
    {
        Start(0, TestModeNormal);
        WaitForSamples(1);
        for (int i = 0; i < 4; ++i)
            Tick(1000, i + 2);
        mRig.sim->Unplug();
        mClock->Advance(1000);
        mRig.window->TimerSample();
        QTRY_VERIFY_WITH_TIMEOUT(!mRig.window->IsOnTest(), 10000);
        QCOMPARE(Store()->Count(), 5);
        QCOMPARE(Rows(KSql::GetInstance()->GetFileName(), QStringLiteral("data")), 5);
        // The red message stands until the meter is back, and no longer.
        QStatusBar* bar = mRig.window->statusBar();
        QCOMPARE(bar->currentMessage(), QStringLiteral("串口已经断开，测试已经自动停止"));
        QTest::qWait(100);
        QCOMPARE(bar->currentMessage(), QStringLiteral("串口已经断开，测试已经自动停止"));
        QVERIFY(mRig.sim->Start());
        QVERIFY2(mRig.Connect(), qPrintable(mRig.error));
        QCOMPARE(bar->currentMessage(), QString());
    }

    // Another message shown meanwhile is not taken away by a reconnect.
    void reconnectKeepsOtherMessages()
    {
        Store()->CloseSerialPort();
        mRig.window->SlotStatusBarMessage(QStringLiteral("other"), MsgColorRed, 0);
        QVERIFY2(mRig.Connect(), qPrintable(mRig.error));
        QCOMPARE(mRig.window->statusBar()->currentMessage(), QStringLiteral("other"));
    }

    // A current ramp from the meter runs a trigger test to a trigger record.
    void triggerTestMakesRecord()
    {
        mRig.sim->SetScript(MeterSim::Trigger(WindowOnMeter::kReading, 2, 3, 1));
        Store()->SetCurrentUnit(0); // the trigger current below is in mA
        mRig.window->StartTest(0, TestModeTrigger, 1, 600, 100, CountDown{0, 0, 0, 0}, false);
        WaitForSamples(1);
        for (int i = 0; i < 8; ++i)
            Tick(500, i + 2);
        QVERIFY(Store()->Count(false) >= 1);
        QVERIFY(Rows(KSql::GetInstance()->GetFileName(), QStringLiteral("dataPeak")) >= 1);
    }

    // The time labels follow the test mode of the record shown: a file
    // opened after a test of the other mode shows its own.
    void timeLabelsFollowTheOpenFile_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("laterMode");
        QTest::newRow("normal file after a trigger test") << int(TestModeNormal) << int(TestModeTrigger);
        QTest::newRow("trigger file after a normal test") << int(TestModeTrigger) << int(TestModeNormal);
    }
    void timeLabelsFollowTheOpenFile()
    {
        QFETCH(int, fileMode);
        QFETCH(int, laterMode);
        const auto formatOf = [](int mode) {
            return QStringList{mode == TestModeTrigger ? QStringLiteral("%d-%h:%m:%s:%z") : QStringLiteral("%d-%h:%m:%s")};
        };
        Start(0, EnumTestMode(fileMode));
        WaitForSamples(1);
        mRig.window->SlotStop(0);
        QCOMPARE(TimeFormats(), formatOf(fileMode));
        const QString strFile = KSql::GetInstance()->GetFileName();

        Start(0, EnumTestMode(laterMode)); // in a new record file
        WaitForSamples(1);
        mRig.window->SlotStop(0);
        QVERIFY(KSql::GetInstance()->GetFileName() != strFile);
        QCOMPARE(TimeFormats(), formatOf(laterMode));

        mstrChosenFile = strFile;
        mRig.window->SlotActionOpenFile();
        QTRY_COMPARE_WITH_TIMEOUT(KSql::GetInstance()->GetFileName(), strFile, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(int(Store()->TestMode()), fileMode, 10000);
        QCOMPARE(TimeFormats(), formatOf(fileMode));
    }

    void oneShotQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("samplesAfter");
        QTest::newRow("continue") << 0 << 1;
        QTest::newRow("cancel") << 1 << 3;
        // The keys keep the recorded test: "继续" must be chosen.
        QTest::newRow("Enter") << KModal::PressEnter << 3;
        QTest::newRow("Escape") << KModal::PressEscape << 3;
    }

    void oneShotQuestion()
    {
        QFETCH(int, answer);
        QFETCH(int, samplesAfter);
        Start(0, TestModeNormal);
        WaitForSamples(1);
        Tick(1000, 2);
        Tick(1000, 3);
        mRig.window->SlotStop(0);
        miAnswer = answer;
        mRig.window->SlotOneShot();
        QCOMPARE(mQuestions, QStringList{QStringLiteral("单次测试将会从记录文件中删除当前测试的3个样本，是否继续？")});
        WaitForSamples(samplesAfter);
        QCOMPARE(Store()->TestMode(), answer == 0 ? TestModeOneShot : TestModeNormal);
        QCOMPARE(Rows(KSql::GetInstance()->GetFileName(), QStringLiteral("data")), samplesAfter);
    }

    // Failed readings add nothing; the window goes on.
    void failedReadingAddsNothing()
    {
        Start(0, TestModeNormal);
        WaitForSamples(1);
        mRig.sim->StaySilent(100);
        g_log.clear();
        for (int i = 0; i < 3; ++i) {
            mRig.window->TimerSample();
            QTRY_COMPARE_WITH_TIMEOUT(g_log.filter(QStringLiteral("采样失败1")).size(), i + 1, 10000);
        }
        QCOMPARE(Store()->Count(), 1);
        QVERIFY(mRig.window->IsOnTest());
        QCOMPARE(g_log.filter(QStringLiteral("采样失败1")).size(), 3);
        // After a run of failures the user is told once, in the status bar.
        QCOMPARE(g_log.filter(QStringLiteral("连续3次采样失败")).size(), 1);
    }

    void closeRefusedWhileRunning()
    {
        Start(0, TestModeNormal);
        QCloseEvent event;
        QApplication::sendEvent(mRig.window.get(), &event);
        QVERIFY(!event.isAccepted());
        QVERIFY(KSql::GetInstance()->IsOpen());
    }

    // The question for a new file that holds samples: save, quit, cancel.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("save, dialog cancelled") << 0 << true;
        QTest::newRow("quit") << 1 << true;
        QTest::newRow("cancel") << 2 << false;
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        Start(0, TestModeNormal);
        WaitForSamples(1);
        mRig.window->SlotStop(0);
        const QString strFile = KSql::GetInstance()->GetFileName();
        miAnswer = answer;
        QCloseEvent event;
        QApplication::sendEvent(mRig.window.get(), &event);
        QCOMPARE(mQuestions.size(), 1);
        QCOMPARE(event.isAccepted(), closes);
        QCOMPARE(KSql::GetInstance()->IsOpen(), !closes);
        // Nothing is lost whatever the answer: the rows stay in the file.
        QCOMPARE(Rows(strFile, QStringLiteral("data")), 1);
    }
};

QTEST_MAIN(TestOrpexTest)
#include "tst_orpextest.moc"
