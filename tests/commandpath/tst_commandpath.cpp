#include <QtTest>

#include "CommandPath.h"
#include "KModal.h"

using Action = bool ActionStates::*;
Q_DECLARE_METATYPE(Action)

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
    std::function<void()> mWhileAsking;

    CommandPath::Facts Make(bool bPort, bool bRun, bool bFile)
    {
        CommandPath::Facts f;
        f.bPort = bPort;
        f.bRun = bRun;
        f.bFile = bFile;
        return f;
    }

private slots:
    void init()
    {
        mFacts = Make(true, false, true);
        mMessages.clear();
        mQuestions.clear();
        miAnswer = 0;
        mWhileAsking = nullptr;
        KModal::Handler handler;
        handler.question = [this](const QString& strTitle, const QString& strText, const QStringList& buttons) {
            mQuestions << strTitle + QLatin1Char('|') + strText + QLatin1Char('|') + buttons.join(QLatin1Char(','));
            if (mWhileAsking)
                mWhileAsking();
            return miAnswer;
        };
        KModal::SetHandler(handler);
    }

    void cleanupTestCase() { KModal::SetHandler({}); }

    // Why a command is refused, in the order of the reasons; the desktop's
    // own text only stands for a running test.
    void refused_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("file");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("whileRunning");
        QTest::addColumn<QString>("message"); // empty: allowed
        const QString none;
        const QString own = QStringLiteral("测试中不能新建文件");
        QTest::newRow("new, idle") << false << false << false << &ActionStates::bNew << own << none;
        QTest::newRow("new, running, desktop") << true << true << true << &ActionStates::bNew << own << own;
        QTest::newRow("new, running, page") << true << true << true << &ActionStates::bNew << none
                                            << QStringLiteral("测试中不能再次开始");
        QTest::newRow("start, file only") << false << false << true << &ActionStates::bStartEnabled << own
                                          << QStringLiteral("没有连接设备");
        QTest::newRow("export, nothing") << false << false << false << &ActionStates::bExportExcel << own
                                         << QStringLiteral("没有连接设备，也没有打开记录文件");
        QTest::newRow("limits, running") << true << true << false << &ActionStates::bSetLimit << own << none;
        QTest::newRow("close, running") << true << true << true << &ActionStates::bClose
                                        << QStringLiteral("请先停止测试") << QStringLiteral("请先停止测试");
        QTest::newRow("close, idle") << true << false << true << &ActionStates::bClose << own << none;
    }

    void refused()
    {
        QFETCH(bool, port);
        QFETCH(bool, run);
        QFETCH(bool, file);
        QFETCH(Action, action);
        QFETCH(QString, whileRunning);
        QFETCH(QString, message);
        mFacts = Make(port, run, file);
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this, [this](QString strMsg, StatusBarMsgColor level, int iTimeoutMs) {
            QCOMPARE(level, MsgColorRed);
            QCOMPARE(iTimeoutMs, 8000);
            mMessages << strMsg;
        });
        QCOMPARE(path.Refused(action, whileRunning), !message.isEmpty());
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
        QTest::newRow("continue") << 0 << false << true << QStringList{};
        QTest::newRow("cancel") << 1 << false << false << QStringList{};
        QTest::newRow("no button") << -1 << false << false << QStringList{};
        QTest::newRow("continue, a page started a test")
            << 0 << true << false << QStringList{QStringLiteral("测试中不能新建文件")};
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
        QCOMPARE(path.AskToContinue(&ActionStates::bNew, QStringLiteral("新建文件将会关闭当前文件，是否继续？"),
                                    QStringLiteral("测试中不能新建文件")),
                 carriedOut);
        QCOMPARE(mQuestions, QStringList{QStringLiteral("提示|新建文件将会关闭当前文件，是否继续？|继续,取消")});
        QCOMPARE(mMessages, messages);
    }

    // A chooser or dialog that was not accepted is not checked: nothing to refuse.
    void notAcceptedIsNotChecked()
    {
        mFacts = Make(false, true, false);
        CommandPath path([this] { return mFacts; }, nullptr);
        connect(&path, &CommandPath::Message, this,
                [this](QString strMsg, StatusBarMsgColor, int) { mMessages << strMsg; });
        QVERIFY(!path.AcceptedAndAllowed(false, &ActionStates::bOpen));
        QCOMPARE(mMessages, QStringList{});
        QVERIFY(!path.AcceptedAndAllowed(true, &ActionStates::bOpen));
        QCOMPARE(mMessages.size(), 1);
    }
};

QTEST_MAIN(TestCommandPath)
#include "tst_commandpath.moc"
