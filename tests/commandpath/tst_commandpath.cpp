/*
 * Tests a CommandPath whose facts come from a lambda reading the fixture's mFacts, so a test can
 * change mFacts at any moment and the path sees the change on its next query. Questions go through
 * a KModal handler installed before every test. The handler records title, text and buttons, can
 * run mWhileAsking to change facts while the question is open, and returns miAnswer. Refusal
 * messages are collected from the Message signal and compared with data rows. The cases cover
 * refusal reasons, asking to continue, one long work at a time, progress throttling and cancel,
 * and running LongWork objects one after another.
 */
#include <QtTest>

#include "CommandPath.h"
#include "KModal.h"
#include "LongWork.h"

using Action = bool ActionStates::*;
// Registering the member pointer type lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(CommandPath::Work)

// Long work the test ends by hand, counting what it is asked to do.
class HandWork : public LongWork
{
public:
    // Counts calls to Start so a test can check that Run started the work exactly once.
    int starts = 0;
    // Counts calls to Cancel so a test can check which of two works a CancelWork reached.
    int cancels = 0;
    // Start only counts; progress and the end are emitted later by the test through Say and End.
    void Start() override { ++starts; }
    void Cancel() override { ++cancels; }
    // The progress text is "at " followed by the percentage, so the test can tell progress events
    // apart.
    void Say(int iPercent) { emit Progress(iPercent, QStringLiteral("at %1").arg(iPercent)); }
    // Finished never reports a cancel, and carries an error text only on failure;
    // runOneWorkAfterAnother expects End(false) to arrive as "0 0 why".
    void End(bool bOk) { emit Finished(bOk, false, bOk ? QString() : QStringLiteral("why")); }
};

// The command path on its own: the facts come from the test, the questions
// are answered by a scripted KModal handler.
class TestCommandPath : public QObject
{
    Q_OBJECT

    CommandPath::Facts mFacts;
    QStringList mMessages; // red ones only: every refusal is red
    QStringList mQuestions;
    // The answer to the next question, and what happens while it is open.
    int miAnswer = 0;
    // Called by the handler after the question is recorded and before the answer is returned; when
    // null, nothing changes while asking.
    std::function<void()> mWhileAsking;

    // Sets only the port, run and file flags; every other field keeps the value a
    // default-constructed Facts has.
    CommandPath::Facts Make(bool bPort, bool bRun, bool bFile)
    {
        CommandPath::Facts f;
        f.bPort = bPort;
        f.bRun = bRun;
        f.bFile = bFile;
        return f;
    }

private slots:
    // Runs before each test function: a connected port, no test running, a file open, and answer 0
    // (the first button).
    void init()
    {
        mFacts = Make(true, false, true);
        mMessages.clear();
        mQuestions.clear();
        miAnswer = 0;
        mWhileAsking = nullptr;
        // The question text is joined with '|' and the buttons with ',', so one string comparison
        // checks title, text and button order together.
        KModal::Handler handler;
        handler.question = [this](const QString& strTitle, const QString& strText, const QStringList& buttons) {
            mQuestions << strTitle + QLatin1Char('|') + strText + QLatin1Char('|') + buttons.join(QLatin1Char(','));
            if (mWhileAsking)
                mWhileAsking();
            return miAnswer;
        };
        KModal::SetHandler(handler);
    }

    // Removes the handler after the last test, so no lambda capturing this test object stays
    // installed.
    void cleanupTestCase() { KModal::SetHandler({}); }

    // Why a command is refused, in the order of the reasons; while a test
    // runs, each command's own reason, the same whichever side gives it.
    void refused_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("file");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("message"); // empty: allowed
        const QString none;
        using A = ActionStates;
        const QString stopFirst = QStringLiteral("请先停止测试");
        const QString startAgain = QStringLiteral("测试中不能再次开始");
        // With nothing connected or open and no test running, a new file is still allowed.
        QTest::newRow("new, idle") << false << false << false << &A::bNew << none;
        QTest::newRow("new, running") << true << true << true << &A::bNew << QStringLiteral("测试中不能新建文件");
        QTest::newRow("open, running") << true << true << true << &A::bOpen << QStringLiteral("测试中不能打开新文件");
        // Save as, remove rows and close share one reason; start and single shot share another.
        QTest::newRow("save as, running") << true << true << true << &A::bSaveAs << stopFirst;
        QTest::newRow("export, running") << true << true << true << &A::bExportExcel
                                         << QStringLiteral("测试中不能导出Excel");
        QTest::newRow("print, running") << true << true << true << &A::bPrint << QStringLiteral("测试中不能打印报告");
        QTest::newRow("search, running") << true << true << true << &A::bSearch << QStringLiteral("测试中不能搜索设备");
        QTest::newRow("start, running") << true << true << true << &A::bStartEnabled << startAgain;
        QTest::newRow("single shot, running") << true << true << true << &A::bOneShot << startAgain;
        QTest::newRow("remove rows, running") << true << true << true << &A::bRemoveRows << stopFirst;
        QTest::newRow("start, file only") << false << false << true << &A::bStartEnabled
                                          << QStringLiteral("没有连接设备");
        QTest::newRow("export, nothing") << false << false << false << &A::bExportExcel
                                         << QStringLiteral("没有连接设备，也没有打开记录文件");
        // Setting limits stays allowed while a test runs, even with no file open.
        QTest::newRow("limits, running") << true << true << false << &A::bSetLimit << none;
        QTest::newRow("close, running") << true << true << true << &A::bClose << stopFirst;
        // Closing is refused only while a test runs.
        QTest::newRow("close, idle") << true << false << true << &A::bClose << none;
    }

    void refused()
    {
        QFETCH(bool, port);
        QFETCH(bool, run);
        QFETCH(bool, file);
        QFETCH(Action, action);
        QFETCH(QString, message);
        mFacts = Make(port, run, file);
        // mFacts is set before the path is built, and the lambda reads it through this on every
        // query.
        CommandPath path([this] { return mFacts; }, nullptr);
        // Every refusal must be red and use an 8000 ms timeout; these checks run inside the signal
        // handler.
        connect(&path, &CommandPath::Message, this, [this](QString strMsg, StatusBarMsgColor level, int iTimeoutMs) {
            QCOMPARE(level, MsgColorRed);
            QCOMPARE(iTimeoutMs, 8000);
            mMessages << strMsg;
        });
        // Refused returns true exactly when a reason is expected, and then emits exactly that one
        // message.
        QCOMPARE(path.Refused(action), !message.isEmpty());
        QCOMPARE(mMessages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The question, and the check after it: what happened while it was open
    // counts, not what was true when it opened.
    void askToContinue_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("testStartedMeanwhile");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<QStringList>("messages");
        // Answer 0 is the first button (continue), 1 is cancel, and -1 means no button. Only
        // continue with unchanged facts carries the action out.
        QTest::newRow("continue") << 0 << false << true << QStringList{};
        QTest::newRow("cancel") << 1 << false << false << QStringList{};
        QTest::newRow("no button") << -1 << false << false << QStringList{};
        // Continue is pressed, but the test started while the question was open. The check after
        // the answer therefore refuses with the new-file message.
        QTest::newRow("continue, a page started a test")
            << 0 << true << false << QStringList{QStringLiteral("测试中不能新建文件")};
        // With cancel, no check follows the answer, so no message is emitted even though a test
        // started.
        QTest::newRow("cancel, a page started a test") << 1 << true << false << QStringList{};
    }

    void askToContinue()
    {
        QFETCH(int, answer);
        QFETCH(bool, testStartedMeanwhile);
        QFETCH(bool, carriedOut);
        QFETCH(QStringList, messages);
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mMessages << strMsg; });
        miAnswer = answer;
        if (testStartedMeanwhile)
            mWhileAsking = [this] { mFacts.bRun = true; };
        QCOMPARE(path.AskToContinue(&ActionStates::bNew, QStringLiteral("新建文件将会关闭当前文件，是否继续？")),
                 carriedOut);
        // The question is asked exactly once, with the title, the given text and two buttons in
        // the order continue, cancel.
        QCOMPARE(mQuestions, QStringList{QStringLiteral("提示|新建文件将会关闭当前文件，是否继续？|继续,取消")});
        QCOMPARE(mMessages, messages);
    }

    // While long work reads the store, what would change the store is
    // refused with the work's own reason; what leaves the store alone stays
    // allowed; a reason of the facts comes first.
    void work_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<CommandPath::Work>("work");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("message"); // empty: allowed
        const QString exporting = QStringLiteral("正在导出Excel中。。。");
        const QString printing = QStringLiteral("正在打印中。。。");
        const QString none;
        using W = CommandPath::Work;
        using A = ActionStates;
        // Export blocks new, open, search, start, single shot, remove rows, another export and
        // print, each with the export reason.
        QTest::newRow("export: new") << true << W::Export << &A::bNew << exporting;
        QTest::newRow("export: open") << true << W::Export << &A::bOpen << exporting;
        QTest::newRow("export: search") << true << W::Export << &A::bSearch << exporting;
        QTest::newRow("export: start") << true << W::Export << &A::bStartEnabled << exporting;
        QTest::newRow("export: single shot") << true << W::Export << &A::bOneShot << exporting;
        QTest::newRow("export: remove rows") << true << W::Export << &A::bRemoveRows << exporting;
        QTest::newRow("export: another export") << true << W::Export << &A::bExportExcel << exporting;
        QTest::newRow("export: print") << true << W::Export << &A::bPrint << exporting;
        QTest::newRow("report: start") << true << W::Report << &A::bStartEnabled << printing;
        QTest::newRow("report: another report") << true << W::Report << &A::bPrint << printing;
        QTest::newRow("report: export") << true << W::Report << &A::bExportExcel << printing;
        // These rows stay allowed during work: save as, count-down, limits, units and close.
        QTest::newRow("export: save as") << true << W::Export << &A::bSaveAs << none;
        QTest::newRow("export: count-down") << true << W::Export << &A::bTimer << none;
        QTest::newRow("report: limits") << true << W::Report << &A::bSetLimit << none;
        QTest::newRow("report: units") << true << W::Report << &A::bSetUnit << none;
        QTest::newRow("report: close") << true << W::Report << &A::bClose << none;
        const QString opening = QStringLiteral("正在打开记录文件中。。。");
        // Opening a file blocks another open, new, remove rows and report with the opening reason.
        QTest::newRow("open: another open") << true << W::Open << &A::bOpen << opening;
        QTest::newRow("open: new") << true << W::Open << &A::bNew << opening;
        QTest::newRow("open: remove rows") << true << W::Open << &A::bRemoveRows << opening;
        QTest::newRow("open: report") << true << W::Open << &A::bPrint << opening;
        // Without a port, the facts reason replaces the work's reason.
        QTest::newRow("export, no meter: start") << false << W::Export << &A::bStartEnabled
                                                 << QStringLiteral("没有连接设备");
    }

    void work()
    {
        QFETCH(bool, port);
        QFETCH(CommandPath::Work, work);
        QFETCH(Action, action);
        QFETCH(QString, message);
        // The port comes from the row, no test is running, and a file is open.
        mFacts = Make(port, false, true);
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mMessages << strMsg; });
        QSignalSpy facts(&path, &CommandPath::FactsChanged);
        QSignalSpy ended(&path, &CommandPath::WorkEnded);
        // Picks the action that begins each kind of work: Export needs bExportExcel, Report needs
        // bPrint, and any other kind needs bOpen.
        const Action begins = work == CommandPath::Work::Export   ? &ActionStates::bExportExcel
                              : work == CommandPath::Work::Report ? &ActionStates::bPrint
                                                                  : &ActionStates::bOpen;
        QVERIFY(path.BeginWork(work, begins));
        QCOMPARE(path.WorkNow(), work);
        QVERIFY(path.FactsOfNow().bBusy);
        // BeginWork records the work, sets bBusy in the current facts and emits FactsChanged once.
        QCOMPARE(facts.size(), 1);
        QCOMPARE(path.WhyRefused(action), message);
        // The States flag for the action is true exactly when WhyRefused gives no reason.
        QCOMPARE(path.States().*action, message.isEmpty());
        // The pages' route and the desktop's checks take the same way.
        QCOMPARE(path.Refused(action), !message.isEmpty());
        QCOMPARE(mMessages, message.isEmpty() ? QStringList() : QStringList{message});

        // A second EndWork has no effect. WorkEnded fires once, and FactsChanged totals two: one
        // on begin, one on end.
        path.EndWork();
        path.EndWork();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(facts.size(), 2);
        QVERIFY(!path.FactsOfNow().bBusy);
        // Only with a port connected must the reason vanish after the work ends; without one, the
        // facts reason remains.
        if (port)
            QCOMPARE(path.WhyRefused(action), QString());
    }

    // Long work begins only when its action is allowed, one at a time.
    void oneWorkAtATime()
    {
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mMessages << strMsg; });
        // The default facts from init allow a report to begin.
        QVERIFY(path.BeginWork(CommandPath::Work::Report, &ActionStates::bPrint));
        // A second work is refused while one runs, and the running work's reason is emitted as a
        // message.
        QVERIFY(!path.BeginWork(CommandPath::Work::Export, &ActionStates::bExportExcel));
        QCOMPARE(path.WorkNow(), CommandPath::Work::Report);
        QCOMPARE(mMessages, QStringList{QStringLiteral("正在打印中。。。")});
        path.EndWork();
        // After the report ends, a running test refuses the export through the facts, so no work
        // is recorded.
        mFacts.bRun = true;
        QVERIFY(!path.BeginWork(CommandPath::Work::Export, &ActionStates::bExportExcel));
        QCOMPARE(path.WorkNow(), CommandPath::Work::None);
    }

    // Progress goes on when its percentage moves, else now and then; Cancel
    // reaches only running work.
    void progressAndCancel()
    {
        CommandPath path([this] { return mFacts; }, nullptr);
        QSignalSpy progress(&path, &CommandPath::WorkProgress);
        QSignalSpy cancel(&path, &CommandPath::WorkCancelRequested);
        // With no work running, both progress and cancel are dropped without a signal.
        path.ShowWorkProgress(1, QStringLiteral("none runs"));
        path.CancelWork();
        QCOMPARE(progress.size(), 0);
        QCOMPARE(cancel.size(), 0);

        QVERIFY(path.BeginWork(CommandPath::Work::Export, &ActionStates::bExportExcel));
        // The first progress passes, "b" is dropped because its percentage repeats, and "c" passes
        // because the percentage moved.
        path.ShowWorkProgress(1, QStringLiteral("a"));
        path.ShowWorkProgress(1, QStringLiteral("b"));
        path.ShowWorkProgress(2, QStringLiteral("c"));
        // Waiting longer than ProgressIntervalMs lets "d" through although its percentage is
        // unchanged.
        QTest::qWait(CommandPath::ProgressIntervalMs + 50);
        path.ShowWorkProgress(2, QStringLiteral("d"));
        QStringList texts;
        // The second argument of WorkProgress is the text.
        for (const QList<QVariant>& args : progress)
            texts << args.at(1).toString();
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
        path.CancelWork();
        QCOMPARE(cancel.size(), 1);
        path.EndWork();
        // Once the work has ended, CancelWork no longer emits WorkCancelRequested.
        path.CancelWork();
        QCOMPARE(cancel.size(), 1);
    }

    // Run: the work starts once, its progress goes on while it runs, its
    // end ends the busy state and is told once; afterwards neither its words
    // nor a cancel meant for the next work reach it.
    void runOneWorkAfterAnother()
    {
        mFacts = Make(true, false, true);
        CommandPath path([this] { return mFacts; }, nullptr);
        QSignalSpy progress(&path, &CommandPath::WorkProgress);
        QSignalSpy ended(&path, &CommandPath::WorkEnded);
        HandWork first;
        HandWork second;
        QStringList outcomes;
        const auto done = [&outcomes](bool bOk, bool bCancelled, const QString& strErr) {
            outcomes << QStringLiteral("%1 %2 %3").arg(bOk).arg(bCancelled).arg(strErr);
        };
        // Run checks the action, begins the work and calls Start on it once.
        QVERIFY(path.Run(CommandPath::Work::Export, &ActionStates::bExportExcel, first, done));
        QCOMPARE(first.starts, 1);
        QCOMPARE(path.WorkNow(), CommandPath::Work::Export);
        first.Say(5);
        QCOMPARE(progress.size(), 1);
        // A failed end reaches done as (false, false, "why"), formatted "0 0 why". It also emits
        // WorkEnded and clears the current work.
        first.End(false);
        QCOMPARE(outcomes, QStringList{QStringLiteral("0 0 why")});
        QCOMPARE(ended.size(), 1);
        QCOMPARE(path.WorkNow(), CommandPath::Work::None);

        QVERIFY(path.Run(CommandPath::Work::Report, &ActionStates::bPrint, second, done));
        // Signals from the finished first work are ignored: progress, outcomes and the current
        // work stay as they were.
        first.Say(50);
        first.End(true);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(path.WorkNow(), CommandPath::Work::Report);
        // The cancel reaches only the work that is running now, not the earlier one.
        path.CancelWork();
        QCOMPARE(second.cancels, 1);
        QCOMPARE(first.cancels, 0);
        second.End(true);
        // Success with an empty error formats as "1 0 " with a trailing space.
        QCOMPARE(outcomes.last(), QStringLiteral("1 0 "));
        QCOMPARE(ended.size(), 2);
        // After the second work ends, a cancel is no longer forwarded to it.
        path.CancelWork();
        QCOMPARE(second.cancels, 1);
    }

    // A chooser or dialog that was not accepted is not checked: nothing to refuse.
    void notAcceptedIsNotChecked()
    {
        // No port, a test running and no file: opening would be refused.
        mFacts = Make(false, true, false);
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mMessages << strMsg; });
        // A chooser that was not accepted returns false and emits nothing; accepted but refused
        // returns false and emits one message.
        QVERIFY(!path.AcceptedAndAllowed(false, &ActionStates::bOpen));
        QCOMPARE(mMessages, QStringList{});
        QVERIFY(!path.AcceptedAndAllowed(true, &ActionStates::bOpen));
        QCOMPARE(mMessages.size(), 1);
    }
};

// QTEST_MAIN creates the application object, which the queued signals and the event loop in qWait
// need.
QTEST_MAIN(TestCommandPath)
#include "tst_commandpath.moc"
