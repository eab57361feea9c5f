/*
 * Runs two measurements of the built program through its web socket and returns what each page
 * received. CountingPage tallies every received text by its msgType, both as a message count and
 * as UTF-8 bytes. Its Sync sends a command the program refuses and waits for the refusal, which
 * marks everything sent to that page before it as counted. RunRefusalFlood keeps a bounded number
 * of refused commands in flight on one page while a second page counts status pushes and the log
 * folder's growth is measured. RunGreetingFanOut writes a record file, starts the program on it,
 * and averages per greeting what each page receives.
 */
#include "PageAnswers.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

#include <map>

#include "KSql.h"
#include "PageFlood.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

// A page that counts what it receives, by type and in bytes.
class CountingPage : public QObject
{
public:
    bool Open(int iPort)
    {
        // The handler is connected before the socket opens, so nothing sent at the connection's
        // start is missed. A text that is not a JSON object yields an empty type and is counted
        // under the empty key.
        connect(&mSocket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            const QByteArray utf8 = text.toUtf8();
            const QString type = QJsonDocument::fromJson(utf8).object().value(QStringLiteral("msgType")).toString();
            ++mCount[type];
            mBytes[type] += utf8.size();
        });
        mSocket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(iPort)));
        // Waits up to 30 s for the connection; on false the callers give up with an error.
        return QTest::qWaitFor([this] { return mSocket.state() == QAbstractSocket::ConnectedState; }, 30000);
    }
    void Send(const QString& text) { mSocket.sendTextMessage(text); }
    qint64 Count(const QString& type) const
    {
        const auto it = mCount.find(type);
        // Zero for a type never received, so a count taken before any message can still be
        // compared.
        return it == mCount.end() ? 0 : it->second;
    }
    // All messages and their bytes, but those of the types named.
    qint64 CountBut(const QStringList& types) const
    {
        qint64 n = 0;
        // For example, counts {commandRefused: 3, hello: 2, "": 1} with types naming
        // commandRefused give 3.
        for (const auto& [type, count] : mCount)
            n += types.contains(type) ? 0 : count;
        return n;
    }
    qint64 BytesBut(const QStringList& types) const
    {
        qint64 n = 0;
        for (const auto& [type, bytes] : mBytes)
            n += types.contains(type) ? 0 : bytes;
        return n;
    }
    void Reset()
    {
        // Only the tallies are cleared; the socket stays open and later messages are counted
        // afresh.
        mCount.clear();
        mBytes.clear();
    }
    // Asks for what the program refuses at once and has its answer: what the
    // program sent the page before is in its hands.
    bool Sync()
    {
        // The count is taken before sending, so a refusal already counted cannot end the wait
        // early.
        const qint64 before = Count(QStringLiteral("commandRefused"));
        Send(QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":0}"));
        return QTest::qWaitFor([&] { return Count(QStringLiteral("commandRefused")) > before; }, 60000);
    }

private:
    QWebSocket mSocket;
    std::map<QString, qint64> mCount;
    std::map<QString, qint64> mBytes;
};

} // namespace

RefusalFloodResult RunRefusalFlood(int iSeconds, int iInFlight)
{
    RefusalFloodResult result;
    TestAppFolder folder;
    ProgramRun program(folder.Path());
    if (!program.Start({}, &result.error))
        return result;
    CountingPage flooding;
    CountingPage watching;
    if (!flooding.Open(program.WebPort()) || !watching.Open(program.WebPort())) {
        result.error = QStringLiteral("a page did not connect");
        return result;
    }
    // What the start has to say is said before the flood.
    QTest::qWait(2000);
    if (!watching.Sync()) {
        result.error = QStringLiteral("the watching page was not answered");
        return result;
    }
    const QString refused = QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":999999}");
    const QString logFolder = folder.FilePath(QStringLiteral("log"));
    // Taken before the flood, so the difference below covers the flood and the waits after it.
    const qint64 llLogBefore = FolderBytes(logFolder);
    watching.Reset();
    qint64 llSent = 0;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < iSeconds * 1000LL) {
        // Keeps iInFlight texts unanswered. For example, with iInFlight 200, 500 sent and 320
        // refusals counted, 180 are in flight, so 20 more are sent and llSent reaches 520.
        while (llSent - flooding.Count(QStringLiteral("commandRefused")) < iInFlight) {
            flooding.Send(refused);
            ++llSent;
        }
        // Runs socket events for up to 5 ms so that refusals are counted and the loop can send
        // again. The flood ends at the first check after iSeconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // dbSeconds and llRefusals are both taken here, before the wait below, so they describe the
    // same span. The status pushes and log growth also include that wait.
    result.dbSeconds = run.nsecsElapsed() / 1e9;
    result.llRefusals = flooding.Count(QStringLiteral("commandRefused"));
    // What the program wrote of the flood is on disk once the texts sent are
    // answered; the counts of the lines not written follow a second later.
    (void)QTest::qWaitFor([&] { return flooding.Count(QStringLiteral("commandRefused")) >= llSent; }, 60000);
    QTest::qWait(1500);
    if (!watching.Sync()) {
        result.error = QStringLiteral("the watching page was not answered after the flood");
        return result;
    }
    result.llStatusPushes = watching.Count(QStringLiteral("statusBarMsg"));
    result.llLogBytes = FolderBytes(logFolder) - llLogBefore;
    program.Stop();
    return result;
}

GreetingFanOutResult RunGreetingFanOut(int iRecords, int iRowsPerPage, int iGreetings)
{
    GreetingFanOutResult result;
    TestAppFolder folder;
    // The record file, made by the record-file store itself.
    KSql* sql = KSql::GetInstance();
    RecordTestInfo test;
    test.iIntervalMs = 1000;
    test.mode = TestModeNormal;
    if (!sql->NewFile(RecordDeviceInfo(), test, QDateTime::currentDateTime())) {
        result.error = QStringLiteral("cannot make the record file: ") + sql->GetErr();
        return result;
    }
    // All inserts run in one WriteTogether call, and the loop stops at the first failed insert.
    // The second value cycles from 230000 to 230099.
    sql->WriteTogether([sql, iRecords] {
        bool ok = true;
        for (int i = 0; ok && i < iRecords; ++i)
            ok = sql->InsertData(i, 230000 + i % 100, 1000, 230, 1, 50, 0, 0, 0);
        return ok;
    });
    // The name is read before CloseFile and then passed as the program's command-line argument, so
    // the program opens the file itself.
    const QString strFile = sql->GetFileName();
    sql->CloseFile();

    ProgramRun program(folder.Path());
    if (!program.Start({strFile}, &result.error))
        return result;
    CountingPage other;
    CountingPage greeting;
    if (!other.Open(program.WebPort()) || !greeting.Open(program.WebPort())) {
        result.error = QStringLiteral("a page did not connect");
        return result;
    }
    // Waits up to 30 s for this text to appear in the program's log.
    if (!program.WaitForLog(QStringLiteral("打开文件成功"), 30000)) {
        result.error = QStringLiteral("the record file was not opened");
        return result;
    }
    // The row setting is sent before the syncs and the Reset, so its answers are not counted as
    // the greetings'.
    greeting.Send(QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":%1}").arg(iRowsPerPage));
    QTest::qWait(1000);
    if (!other.Sync() || !greeting.Sync()) {
        result.error = QStringLiteral("a page was not answered");
        return result;
    }
    other.Reset();
    greeting.Reset();
    // One at a time: a greeting repeated while one waits counts once. Each
    // ends with the count of limit violations.
    const QString last = QStringLiteral("exceedLimit");
    for (int i = 0; i < iGreetings; ++i) {
        greeting.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        // Greeting i (counted from 0) is answered once i+1 exceedLimit messages have come. Each
        // greeting is waited for before the next, so no two overlap.
        if (!QTest::qWaitFor([&] { return greeting.Count(last) > i; }, 60000)) {
            result.error = QStringLiteral("greeting %1 was not answered").arg(i);
            return result;
        }
    }
    // This sync makes sure what the program sent the other page for the last greeting has been
    // counted.
    if (!other.Sync()) {
        result.error = QStringLiteral("the other page was not answered");
        return result;
    }
    // Not counted: the answers to the pages' syncs.
    const QStringList syncs{QStringLiteral("commandRefused"), QStringLiteral("statusBarMsg")};
    result.iGreetings = iGreetings;
    // Each figure is an average per greeting; for example, 250000 bytes over 100 greetings gives
    // 2500.
    result.dbOtherBytes = double(other.BytesBut(syncs)) / iGreetings;
    result.dbOtherMessages = double(other.CountBut(syncs)) / iGreetings;
    result.dbOwnBytes = double(greeting.BytesBut(syncs)) / iGreetings;
    program.Stop();
    return result;
}
