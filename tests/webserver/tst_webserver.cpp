/*
 * Exercises the uWS::uHttpWebSocket server and its Qt wrapper QtuHttpWebSocket end to end over
 * loopback. The tests cover static files, download names, host and origin checks, WebSocket
 * handshakes, close codes, flood limits, port probing and address selection. initTestCase builds a
 * web folder in a temporary directory with ordinary, hidden, linked and FIFO entries that many
 * rows rely on. Each test then starts its own server on a port block from PortBlock, except the
 * httpGet rows, which share mHttp until cleanupTestCase. StdoutCapture, LogCapture and
 * CountingServer observe printed lines, log lines and messages waiting for the GUI thread. Tests
 * that change the shared instance's limits or refusal text put them back.
 */
#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "KNetLayer.h"
#include "PageLogLimit.h"
#include "QtuHttpWebSocket.h"
#include "RawPage.h"
#include "TestSupport.h"
#include "WebFuzz.h"

// Registers the adapter list with the meta-type system so it can serve as a QTest data column in
// addressSelection_data.
Q_DECLARE_METATYPE(std::vector<KNetLayer::Adapter>)

// Every test function owns a block of 100 loopback ports; nothing here uses the
// program's own 3000..3049, so tests and a running program never collide.
static int PortBlock(int block)
{
    // Block 4 gives 23400, and block 38, the highest used, gives 26800. portProbe may hold up to
    // 50 ports of its block, which 100 leaves room for.
    return 23000 + 100 * block;
}

namespace {

// One parsed answer from RawRequest. Every field stays empty when no complete head arrived, so a
// status compare then fails instead of reading garbage.
struct HttpAnswer
{
    QByteArray statusLine;
    QMap<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
    QByteArray extra;                       // bytes after the first answer
};

// Sends one raw request and reads one answer (head and Content-Length body;
// only the head for a HEAD request).
HttpAnswer RawRequest(int port, const QByteArray& request, int settleMs = 0)
{
    // A HEAD answer states a Content-Length without sending a body, so its body length is taken as
    // 0.
    const bool headOnly = request.startsWith("HEAD ");
    HttpAnswer a;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    // Up to 20 s to connect; on failure the empty answer is returned.
    if (!s.waitForConnected(20000))
        return a;
    s.write(request);
    QByteArray data;
    QElapsedTimer t;
    t.start();
    int headEnd = -1;
    qint64 length = -1;
    // Loops until the head and the promised body are in, the peer closes, or 20 s pass. The head
    // is parsed only once, the first time the blank line shows up.
    while (t.elapsed() < 20000) {
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = data.left(headEnd).split('\n');
            a.statusLine = lines.value(0).trimmed();
            for (int i = 1; i < lines.size(); ++i) {
                // A line without a colon gives -1, and then left and mid both return the whole
                // line, so it becomes its own name and value. A repeated header name keeps its
                // last value, because QMap::insert replaces.
                const int colon = lines[i].indexOf(':');
                a.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // Without a Content-Length the length stays -1, so the loop runs until the peer closes
            // or the time runs out.
            length = headOnly ? 0 : a.headers.value("content-length", "-1").toLongLong();
        }
        if (headEnd >= 0 && length >= 0 && data.size() >= headEnd + 4 + length)
            break;
        // Waits up to 100 ms for data; a timeout ends the loop only once the socket is no longer
        // connected.
        if (!s.waitForReadyRead(100) && s.state() != QAbstractSocket::ConnectedState)
            break;
        data += s.readAll();
    }
    if (headEnd < 0)
        return a;
    // With length -1, mid takes everything after the head.
    a.body = data.mid(headEnd + 4, static_cast<int>(length));
    // One more wait of up to settleMs, so any bytes the server sends past the declared body land
    // in extra, where the tests expect none.
    if (settleMs > 0) {
        s.waitForReadyRead(settleMs);
        data += s.readAll();
    }
    a.extra = data.mid(headEnd + 4 + static_cast<int>(length));
    return a;
}

HttpAnswer Get(int port, const QByteArray& url)
{
    // The Host line has no port; the hostChecked rows show that an address without a port is
    // accepted.
    return RawRequest(port, "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Captures what the process writes to standard output while alive.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Flushes first, so text already buffered by stdio goes to the real standard output and
        // not into the capture.
        std::fflush(stdout);
        mFile = std::tmpfile();
        mSaved = dup(1);
        // Redirecting descriptor 1 itself catches both stdio and direct writes from any thread.
        // Until Take runs, the process's standard output goes to the temporary file.
        dup2(fileno(mFile), 1);
    }
    // Take can run only once, since it closes both the saved descriptor and the temporary file,
    // which the C library removes on close.
    QByteArray Take()
    {
        // Flushed before restoring, so anything buffered since construction still goes into the
        // capture.
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
        std::rewind(mFile);
        QByteArray out;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, mFile)) > 0)
            out.append(buf, static_cast<int>(n));
        std::fclose(mFile);
        return out;
    }

private:
    FILE* mFile;
    int mSaved;
};

// Collects what the process logs (from any thread) while alive.
class LogCapture
{
public:
    // The lines live in function-local statics shared by every instance, so constructing a capture
    // discards what an earlier one gathered.
    LogCapture()
    {
        {
            QMutexLocker lock(&Mutex());
            Held().clear();
        }
        // The previous handler is kept and reinstalled by the destructor. While the capture lives,
        // messages go only into the list.
        mPrevious = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() { qInstallMessageHandler(mPrevious); }
    // Returns a copy taken under the lock, so callers can filter it while other threads keep
    // logging.
    QStringList Lines() const
    {
        QMutexLocker lock(&Mutex());
        return Held();
    }

private:
    // A function-local static, initialised on first use; C++ makes that first initialisation
    // thread-safe.
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Held()
    {
        static QStringList lines;
        return lines;
    }
    // Runs on whichever thread logs, hence the lock. The message type and context are ignored;
    // only the text is kept.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& strMsg)
    {
        QMutexLocker lock(&Mutex());
        Held() << strMsg;
    }
    QtMessageHandler mPrevious = nullptr;
};

// A WebSocket client that keeps every text it receives.
struct Client
{
    // The connections below capture this, so a Client must stay where it was constructed; tests
    // that hold several keep them behind unique_ptr.
    std::unique_ptr<QWebSocket> ws = std::make_unique<QWebSocket>();
    QStringList texts;
    // Only the sizes of binary messages are kept, enough to check an echo of a large message.
    QList<int> binarySizes;
    bool closed = false;

    explicit Client(int port, const QByteArray& origin = QByteArray())
    {
        // These slots run only while this thread processes events, for example inside QTRY macros
        // and qWait; until then, texts stays as it was.
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [this](const QString& t) { texts << t; });
        QObject::connect(ws.get(), &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) { binarySizes << b.size(); });
        QObject::connect(ws.get(), &QWebSocket::disconnected, [this] { closed = true; });
        // Always path / on loopback. An Origin header goes only when one is given, so the default
        // request carries none, which crossOriginRefused shows is accepted.
        QNetworkRequest req(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
        if (!origin.isEmpty())
            req.setRawHeader("Origin", origin);
        // open returns at once; callers poll Open() with QTRY macros, whose event processing
        // carries the handshake through.
        ws->open(req);
    }
    bool Open() const { return ws->state() == QAbstractSocket::ConnectedState; }
};

// The process's Qt server started with these limits, counting the texts that
// reach this thread, the GUI thread. While this thread runs no events, it
// takes none of them, so what waits for it comes to rest. The default limits
// are back when it goes.
struct CountingServer
{
    // The process-wide instance, shared with every other test that uses QtuHttpWebSocket.
    QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
    int got = 0;
    bool started = false;
    QMetaObject::Connection counting;

    CountingServer(const uWS::uHttpWebSocket::Limits& limits, int port, const std::string& root)
    {
        // Limits are set before Start, so the started server runs with them.
        server->SetLimits(limits);
        started = server->Start("127.0.0.1", port, root, "websocket.html");
        // Connected after Start; callers check started before relying on the count.
        counting = QObject::connect(server, &QtuHttpWebSocket::SignalWebMsg, [this] { ++got; });
    }
    ~CountingServer()
    {
        // The counter is disconnected before the stop, and the instance goes back to default
        // limits only after it has stopped.
        QObject::disconnect(counting);
        server->Stop();
        server->SetLimits(uWS::uHttpWebSocket::Limits());
    }
    int Port() const { return server->Port(); }
    // True once this many texts wait, and no other came a moment later.
    bool WaitingSettles(int expected) const
    {
        // Polls every 5 ms for up to 20 s, then waits 100 ms and checks again, so a message that
        // arrives late still shows as an excess. With 50 expected and reached at 30 ms, a 51st
        // arriving 60 ms later makes the result false.
        QElapsedTimer t;
        t.start();
        while (server->WaitingMessages() != expected && t.elapsed() < 20000)
            QThread::msleep(5);
        QThread::msleep(100);
        return server->WaitingMessages() == expected;
    }
};

}

// Bytes that show where they stand in a file.
QByteArray Pattern(int size, int seed)
{
    // Each 4 KiB block is shifted by 31, so a block delivered in the wrong place differs from the
    // file. With seed 3, byte 4096 is (31 + 28672 + 3) % 251 = 92, where the plain i * 7 sequence
    // would give 61.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i / 4096 * 31 + i * 7 + seed) % 251);
    return b;
}

class TestWebServer : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed; every file the tests write
    // lives under it.
    QTemporaryDir mDir;
    std::unique_ptr<uWS::uHttpWebSocket> mHttp;   // shared by the rows of httpGet
    // The served root, the www folder inside mDir; files beside it, such as secret.txt, lie
    // outside what is served.
    QString mRoot;
    // Content of websocket.html, the default page every Start names, so "/" answers with it.
    QByteArray mIndex = "<html><body>index page</body></html>";
    // Written with a UTF-8 byte order mark in front; the httpGet rows expect the mark stripped
    // from .js and kept in .html.
    QByteArray mScript = "var x = 1;\n";
    QByteArray mSpaced = "spaces and Chinese";

    // Creates missing folders first. A failing QVERIFY returns only from this helper: the failure
    // is recorded and the calling test goes on.
    void WriteFile(const QString& rel, const QByteArray& content)
    {
        const QString path = mDir.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // QFile closes and flushes when it leaves scope, before the caller starts a server on the
        // file.
        f.write(content);
    }

    // encodeName gives the path in the local 8-bit encoding, which is how the server takes it as a
    // std::string.
    std::string Root() const { return QFile::encodeName(mRoot).toStdString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // The root is a subfolder, so that secret.txt and wwwEvil can sit beside it, outside the
        // served tree.
        mRoot = mDir.filePath(QStringLiteral("www"));
        WriteFile(QStringLiteral("www/websocket.html"), mIndex);
        WriteFile(QStringLiteral("www/app.js"), "\xEF\xBB\xBF" + mScript);
        WriteFile(QStringLiteral("www/page.html"), "\xEF\xBB\xBF" + mScript);
        // short.txt holds only the three BOM bytes; the httpGet row expects them served unchanged.
        WriteFile(QStringLiteral("www/short.txt"), "\xEF\xBB\xBF");
        WriteFile(QStringLiteral("www/data.json"), "{\"a\":1}");
        WriteFile(QStringLiteral("www/a b 中文.txt"), mSpaced);
        WriteFile(QStringLiteral("www/sub/x.txt"), "x");
        // Hidden files: never served, whatever points at them.
        WriteFile(QStringLiteral("www/.hidden.txt"), "hidden");
        // A dot-name inside a download folder, as an export still being written would have.
        WriteFile(QStringLiteral("www/exportExcel/.Records.xlsx.a1B2c3.tmp"), "half an export");
        WriteFile(QStringLiteral("www/.git/config"), "hidden folder");
        WriteFile(QStringLiteral("www/a.b.txt"), "dots inside");
        WriteFile(QStringLiteral("secret.txt"), "secret");
        // wwwEvil's path begins with the root's path as text, so evilDir shows whether being
        // inside the root is judged by folder rather than by string prefix.
        WriteFile(QStringLiteral("wwwEvil/f.txt"), "evil");
        // Links: inside the web folder they are served, out of it they are not.
        const QByteArray www = QFile::encodeName(mRoot);
        // Link targets are relative to the link's own folder, so ../secret.txt leaves the root
        // while sub/x.txt and sub stay inside it.
        QCOMPARE(symlink("../secret.txt", www + "/link.txt"), 0);
        QCOMPARE(symlink("/etc", www + "/etc"), 0);
        QCOMPARE(symlink("../wwwEvil", www + "/evilDir"), 0);
        QCOMPARE(symlink("sub/x.txt", www + "/alias.txt"), 0);
        QCOMPARE(symlink("sub", www + "/subLink"), 0);
        // toHidden.txt and gitLink have visible names but lead to hidden entries.
        QCOMPARE(symlink(".hidden.txt", www + "/toHidden.txt"), 0);
        QCOMPARE(symlink(".git", www + "/gitLink"), 0);
        // Opening a FIFO for reading waits for a writer.
        QCOMPARE(mkfifo(www + "/pipe.txt", 0600), 0);
    }

    // Stops the server the httpGet rows shared, once all tests have run.
    void cleanupTestCase() { mHttp.reset(); }

    void contentType_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("html") << QByteArray("/w/index.html") << QByteArray("text/html");
        QTest::newRow("js") << QByteArray("/w/a.js") << QByteArray("text/javascript");
        QTest::newRow("JPG upper") << QByteArray("/w/a.JPG") << QByteArray("image/jpeg");
        QTest::newRow("jpg") << QByteArray("/w/a.jpg") << QByteArray("image/jpeg");
        // Only all-lower and all-upper extensions map: jpg and JPG give image/jpeg, Jpg gives
        // nothing.
        QTest::newRow("Jpg mixed") << QByteArray("/w/a.Jpg") << QByteArray();
        QTest::newRow("woff") << QByteArray("/w/f.woff") << QByteArray("application/font-woff");
        QTest::newRow("json") << QByteArray("/w/d.json") << QByteArray("application/json");
        QTest::newRow("pdf") << QByteArray("/w/r.pdf") << QByteArray("application/pdf");
        QTest::newRow("xlsx") << QByteArray("/w/e.xlsx")
                              << QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        QTest::newRow("htm") << QByteArray("/w/a.htm") << QByteArray();
        // ".js" (3 characters) and "a.js" (4) get no type although "/w/a.js" does, so a path needs
        // more than four characters to be matched.
        QTest::newRow("short") << QByteArray(".js") << QByteArray();
        QTest::newRow("four chars") << QByteArray("a.js") << QByteArray();
    }
    void contentType()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        // QByteArray built from a null pointer is empty, so a missing type compares equal to an
        // empty expectation.
        QCOMPARE(QByteArray(uWS::uHttpWebSocket::GetContentType(path.constData())), type);
    }

    void workerCount()
    {
        // The rows pin a floor and a cap at the inputs tried: 16 and 64 both give 6, 8 gives 4,
        // and 2 and 1 both give 2.
        QCOMPARE(uWS::uHttpWebSocket::WorkerCountFor(16), 6);
        QCOMPARE(uWS::uHttpWebSocket::WorkerCountFor(64), 6);
        QCOMPARE(uWS::uHttpWebSocket::WorkerCountFor(8), 4);
        QCOMPARE(uWS::uHttpWebSocket::WorkerCountFor(2), 2);
        QCOMPARE(uWS::uHttpWebSocket::WorkerCountFor(1), 2);
    }

    void portProbe_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("taken");   // ports taken from base upward
        QTest::addColumn<int>("expected");  // port in use, 0: Start fails
        QTest::addColumn<QString>("holder");  // where the taken ports listen
        const QString lo = QStringLiteral("127.0.0.1");
        QTest::newRow("first free") << PortBlock(0) << 0 << PortBlock(0) << lo;
        QTest::newRow("first taken") << PortBlock(1) << 1 << PortBlock(1) + 1 << lo;
        // With 49 ports taken, base + 49 is still used; with all 50 taken, Start fails, so the
        // probe covers base through base + 49.
        QTest::newRow("49 taken") << PortBlock(2) << 49 << PortBlock(2) + 49 << lo;
        QTest::newRow("all 50 taken") << PortBlock(3) << 50 << 0 << lo;
        // 65530..65534 are held and Start fails, so 65535, the one port left at the top, is not
        // used.
        QTest::newRow("top of range") << 65530 << 5 << 0 << lo;
        // Free on the probed address, but the workers cannot listen on every
        // interface: the next port is taken.
        QTest::newRow("taken on another address") << PortBlock(15) << 1 << PortBlock(15) + 1 << QStringLiteral("127.0.0.2");
        // Claimed by another server of this program that has not listened
        // yet (it probed the same free port a moment before).
        QTest::newRow("claimed, not yet listening") << PortBlock(31) << 2 << PortBlock(31) + 2 << QStringLiteral("claim");
    }
    void portProbe()
    {
        QFETCH(int, base);
        QFETCH(int, taken);
        QFETCH(int, expected);
        QFETCH(QString, holder);
        std::vector<std::unique_ptr<QTcpServer>> holders;
        std::vector<int> claims;
        // Only one of the two loops runs: the claim rows reserve ports through
        // KNetLayer::ClaimPort, the others listen with a QTcpServer on holder.
        for (int p = base; p < base + taken && holder == QLatin1String("claim"); ++p) {
            claims.push_back(KNetLayer::ClaimPort(p));
            QVERIFY(claims.back() >= 0);
        }
        for (int p = base; p < base + taken && holder != QLatin1String("claim"); ++p) {
            holders.push_back(std::make_unique<QTcpServer>());
            QVERIFY2(holders.back()->listen(QHostAddress(holder), static_cast<quint16>(p)), qPrintable(QString::number(p)));
        }
        uWS::uHttpWebSocket server;
        // Captured around Start alone, since the check below expects exactly the port line on
        // standard output.
        StdoutCapture capture;
        const bool started = server.Start("127.0.0.1", base, Root(), "websocket.html");
        const QByteArray out = capture.Take();
        QCOMPARE(started, expected != 0);
        if (started) {
            QCOMPARE(server.Port(), expected);
            // One line is printed; the first-taken row expects "uHttpWebSocket::port:23101".
            QCOMPARE(out, QByteArray("uHttpWebSocket::port:") + QByteArray::number(expected) + "\n");
            QCOMPARE(Get(expected, "/").body, mIndex);
        } else {
            QVERIFY(out.isEmpty());
            // A failed Start leaves no workers behind.
            QVERIFY(server.ClientsPerWorker().empty());
        }
        // A second Stop on a stopped server also returns true.
        QVERIFY(server.Stop());
        QVERIFY(server.Stop());
        // The claim descriptors are closed only after the server has stopped.
        for (int fd : claims)
            ::close(fd);
        // A stopped server gives its port back.
        if (started) {
            // The holders still listen on the lower ports, but the port the server had is free
            // again, so a restart there lands on it.
            QVERIFY(server.Start("127.0.0.1", expected, Root(), "websocket.html"));
            QCOMPARE(server.Port(), expected);
            QVERIFY(server.Stop());
        }
    }

    // Servers of this program started at the same instant on the same port
    // never share it.
    void simultaneousStartsTakeTwoPorts()
    {
        // Twenty rounds give a race a chance to show; both servers live for only one round.
        for (int round = 0; round < 20; ++round) {
            uWS::uHttpWebSocket a;
            uWS::uHttpWebSocket b;
            StdoutCapture capture;
            bool bA = false;
            bool bB = false;
            // b starts on another thread at the same moment as a, on the same base port.
            std::thread other([&] { bB = b.Start("127.0.0.1", PortBlock(32), Root(), "websocket.html"); });
            bA = a.Start("127.0.0.1", PortBlock(32), Root(), "websocket.html");
            other.join();
            // The two port lines are discarded; Take only puts standard output back.
            capture.Take();
            QVERIFY(bA && bB);
            QVERIFY2(a.Port() != b.Port(), qPrintable(QString::number(a.Port())));
            QVERIFY(a.Stop() && b.Stop());
        }
    }

    void httpGet_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        const QByteArray ok = "HTTP/1.1 200 OK";
        const QByteArray nf = "HTTP/1.1 404 Not Found";
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("default page") << QByteArray("/") << ok << QByteArray("text/html") << mIndex;
        // The query part is dropped before the file is looked up, so the default page still
        // answers.
        QTest::newRow("default with query") << QByteArray("/?lang=en") << ok << QByteArray("text/html") << mIndex;
        QTest::newRow("bom stripped") << QByteArray("/app.js") << ok << QByteArray("text/javascript") << mScript;
        QTest::newRow("bom kept in html") << QByteArray("/page.html") << ok << QByteArray("text/html") << bom + mScript;
        QTest::newRow("bom kept, 4 bytes needed") << QByteArray("/short.txt") << ok << QByteArray("text/plain") << bom;
        QTest::newRow("json") << QByteArray("/data.json") << ok << QByteArray("application/json") << QByteArray("{\"a\":1}");
        // Everything from the first '?' on is cut, so the second '?' does not matter.
        QTest::newRow("query cut at first ?") << QByteArray("/app.js?x=1?y=2") << ok << QByteArray("text/javascript") << mScript;
        QTest::newRow("fragment dropped") << QByteArray("/app.js#top") << ok << QByteArray("text/javascript") << mScript;
        // The percent-encoded UTF-8 and %20 decode to the file whose name holds spaces and
        // Chinese.
        QTest::newRow("spaces and Chinese") << QByteArray("/a%20b%20%E4%B8%AD%E6%96%87.txt") << ok << QByteArray("text/plain") << mSpaced;
        QTest::newRow("sub folder") << QByteArray("/sub/x.txt") << ok << QByteArray("text/plain") << QByteArray("x");
        QTest::newRow("missing") << QByteArray("/missing.txt") << nf << QByteArray() << QByteArray();
        // A folder is not served, even one that exists.
        QTest::newRow("folder") << QByteArray("/sub") << nf << QByteArray() << QByteArray();
        QTest::newRow("dot dot") << QByteArray("/../secret.txt") << nf << QByteArray() << QByteArray();
        // Every encoded or backslash form of .. leaves the root and gets 404, like the plain one.
        QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/secret.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("encoded slash") << QByteArray("/%2E%2E%2Fsecret.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("backslash") << QByteArray("/sub/..\\..\\secret.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("encoded backslash") << QByteArray("/sub/..%5c..%5csecret.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("dot dot at end") << QByteArray("/sub/..") << nf << QByteArray() << QByteArray();
        // An encoded NUL gets 404 rather than app.js.
        QTest::newRow("nul") << QByteArray("/app.js%00.txt") << nf << QByteArray() << QByteArray();
        // A target that is not a path makes the request line not HTTP.
        QTest::newRow("no leading slash") << QByteArray("Evil/f.txt") << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray()
                                          << QByteArray();
        QTest::newRow("link out of the folder") << QByteArray("/link.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("link to /etc") << QByteArray("/etc/passwd") << nf << QByteArray() << QByteArray();
        QTest::newRow("link to a look-alike folder") << QByteArray("/evilDir/f.txt") << nf << QByteArray() << QByteArray();
        // Links whose targets stay in the root are served, whether they lead to a file or through
        // a folder.
        QTest::newRow("link inside") << QByteArray("/alias.txt") << ok << QByteArray("text/plain") << QByteArray("x");
        QTest::newRow("folder link inside") << QByteArray("/subLink/x.txt") << ok << QByteArray("text/plain") << QByteArray("x");
        // The answer arrives within RawRequest's wait, so looking at the FIFO did not block on a
        // writer.
        QTest::newRow("fifo") << QByteArray("/pipe.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("hidden file") << QByteArray("/.hidden.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("hidden, encoded dot") << QByteArray("/%2ehidden.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("half-written export") << QByteArray("/exportExcel/.Records.xlsx.a1B2c3.tmp") << nf << QByteArray()
                                             << QByteArray();
        QTest::newRow("in a hidden folder") << QByteArray("/.git/config") << nf << QByteArray() << QByteArray();
        // /sub/./x.txt gets 404 although it names the same file that /sub/x.txt serves.
        QTest::newRow("dot segment") << QByteArray("/sub/./x.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("backslash before the dot") << QByteArray("/sub\\.hidden.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("link to a hidden file") << QByteArray("/toHidden.txt") << nf << QByteArray() << QByteArray();
        QTest::newRow("through a link to a hidden folder") << QByteArray("/gitLink/config") << nf << QByteArray()
                                                           << QByteArray();
        QTest::newRow("dots inside a name") << QByteArray("/a.b.txt") << ok << QByteArray("text/plain")
                                            << QByteArray("dots inside");
    }
    void httpGet()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        // Created on the first row and kept for the rest; cleanupTestCase stops it.
        if (!mHttp) {
            mHttp = std::make_unique<uWS::uHttpWebSocket>();
            QVERIFY(mHttp->Start("127.0.0.1", PortBlock(4), Root(), "websocket.html"));
        }
        const HttpAnswer a = Get(mHttp->Port(), url);
        QCOMPARE(a.statusLine, status);
        // value() of a missing header is empty, which matches the rows that expect no
        // Content-Type.
        QCOMPARE(a.headers.value("content-type"), type);
        // No other site may frame what is served.
        if (status == "HTTP/1.1 200 OK") {
            QCOMPARE(a.headers.value("x-frame-options"), QByteArray("DENY"));
            QCOMPARE(a.headers.value("content-security-policy"), QByteArray("frame-ancestors 'none'"));
        }
        // Every answer, 404 and 400 included, states a Content-Length equal to its body, 0 for the
        // refusals.
        QCOMPARE(a.headers.value("content-length"), QByteArray::number(body.size()));
        QCOMPARE(a.body, body);
    }

    void hostChecked_data()
    {
        QTest::addColumn<QByteArray>("request");   // HOST: the Host line, PORT: the server's port
        QTest::addColumn<QByteArray>("host");      // "-": no Host line; HOSTNAME: this machine's name
        QTest::addColumn<QByteArray>("status");
        const QByteArray get = "GET /app.js HTTP/1.1\r\nHOST\r\n";
        const QByteArray ok = "HTTP/1.1 200 OK";
        const QByteArray refused = "HTTP/1.1 421 Misdirected Request";
        QTest::newRow("loopback") << get << QByteArray("127.0.0.1:PORT") << ok;
        QTest::newRow("LAN address") << get << QByteArray("192.168.1.20:PORT") << ok;
        // Any literal address is accepted, with or without a port, even one that is not this
        // machine's.
        QTest::newRow("address, no port") << get << QByteArray("10.0.0.7") << ok;
        QTest::newRow("IPv6 address") << get << QByteArray("[::1]:PORT") << ok;
        QTest::newRow("localhost") << get << QByteArray("localhost:PORT") << ok;
        QTest::newRow("localhost, upper case") << get << QByteArray("LOCALHOST:PORT") << ok;
        QTest::newRow("own host name") << get << QByteArray("HOSTNAME:PORT") << ok;
        QTest::newRow("own .local name") << get << QByteArray("HOSTNAME.local") << ok;
        QTest::newRow("rebound name") << get << QByteArray("evil.example:PORT") << refused;
        // Names that merely begin with an address, with localhost or with this machine's name are
        // refused.
        QTest::newRow("address-like name") << get << QByteArray("127.0.0.1.evil.example:PORT") << refused;
        QTest::newRow("localhost as a prefix") << get << QByteArray("localhost.evil.example") << refused;
        QTest::newRow("own name as a prefix") << get << QByteArray("HOSTNAME.evil.example:PORT") << refused;
        QTest::newRow("bad port") << get << QByteArray("127.0.0.1:PORT@evil") << refused;
        // An empty port is refused for every host form, as is a port of six digits.
        QTest::newRow("localhost, empty port") << get << QByteArray("localhost:") << refused;
        QTest::newRow("address, empty port") << get << QByteArray("127.0.0.1:") << refused;
        QTest::newRow("IPv6 address, empty port") << get << QByteArray("[::1]:") << refused;
        QTest::newRow("port of six digits") << get << QByteArray("127.0.0.1:000080") << refused;
        // An empty Host line and no Host line are both refused.
        QTest::newRow("empty") << get << QByteArray("") << refused;
        QTest::newRow("no Host") << get << QByteArray("-") << refused;
        // Every method is asked under this machine's name first.
        const QByteArray post = "POST /app.js HTTP/1.1\r\nHOST\r\nContent-Length: 5\r\n\r\nhello";
        QTest::newRow("POST, rebound") << post << QByteArray("evil.example:PORT") << refused;
        QTest::newRow("POST, own") << post << QByteArray("127.0.0.1:PORT") << ok;
        QTest::newRow("DELETE, rebound") << QByteArray("DELETE /app.js HTTP/1.1\r\nHOST\r\n")
                                         << QByteArray("evil.example") << refused;
        QTest::newRow("OPTIONS *, rebound") << QByteArray("OPTIONS * HTTP/1.1\r\nHOST\r\n")
                                            << QByteArray("evil.example") << refused;
        // Two Host lines: which one counts is the client's guess (RFC 9112).
        const QByteArray bad = "HTTP/1.1 400 Bad Request";
        QTest::newRow("two Hosts, own first") << QByteArray("GET /app.js HTTP/1.1\r\nHOST\r\nHost: evil.example\r\n")
                                              << QByteArray("127.0.0.1:PORT") << bad;
        QTest::newRow("two Hosts, the same") << QByteArray("GET /app.js HTTP/1.1\r\nHOST\r\nHost: 127.0.0.1:PORT\r\n")
                                             << QByteArray("127.0.0.1:PORT") << bad;
        // HOST appears twice here; QByteArray::replace swaps every occurrence, which gives two
        // identical Host lines.
        QTest::newRow("two Hosts, POST") << QByteArray("POST /app.js HTTP/1.1\r\nHOST\r\nHOST\r\n")
                                         << QByteArray("127.0.0.1:PORT") << bad;
        QTest::newRow("two Hosts, upgrade") << QByteArray("GET / HTTP/1.1\r\nHOST\r\nHost: evil.example\r\n"
                                                          "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                          "Sec-WebSocket-Version: 13\r\n")
                                            << QByteArray("127.0.0.1:PORT") << bad;
        // A file in a download folder is subject to the same host check.
        QTest::newRow("report, rebound") << QByteArray("GET /PDFReport/x.pdf HTTP/1.1\r\nHOST\r\n")
                                         << QByteArray("evil.example:PORT") << refused;
        QTest::newRow("report, own") << QByteArray("GET /PDFReport/x.pdf HTTP/1.1\r\nHOST\r\n")
                                     << QByteArray("127.0.0.1:PORT") << ok;
        QTest::newRow("default page, rebound") << QByteArray("GET / HTTP/1.1\r\nHOST\r\n")
                                               << QByteArray("evil.example:PORT") << refused;
        QTest::newRow("HEAD, rebound") << QByteArray("HEAD /app.js HTTP/1.1\r\nHOST\r\n")
                                       << QByteArray("evil.example:PORT") << refused;
        QTest::newRow("missing file, rebound") << QByteArray("GET /missing.txt HTTP/1.1\r\nHOST\r\n")
                                               << QByteArray("evil.example") << refused;
    }
    // A page of another site whose name was pointed at this machine (DNS
    // rebinding) reads no file: only names that someone else's DNS cannot
    // point here are served.
    void hostChecked()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, status);
        // The buffer is zeroed and one byte shorter is passed, so the name always ends in NUL.
        char name[256] = {};
        QCOMPARE(gethostname(name, sizeof name - 1), 0);
        // Written on every row with the same content, for the report rows.
        WriteFile(QStringLiteral("www/PDFReport/x.pdf"), "%PDF-1.4 report");
        uWS::uHttpWebSocket server;
        server.SetDownloadFolders({"PDFReport"});
        QVERIFY(server.Start("127.0.0.1", PortBlock(29), Root(), "websocket.html"));
        host.replace("HOSTNAME", name).replace("PORT", QByteArray::number(server.Port()));
        // "-" removes the line; any other value becomes "Host: value" with CR LF.
        request.replace("HOST\r\n", host == "-" ? QByteArray() : "Host: " + host + "\r\n");
        request.replace("PORT", QByteArray::number(server.Port()));
        // Requests without a blank line get one; the POST row already has its own, followed by its
        // body. The 300 ms settle lets anything sent after the answer show up in extra.
        const HttpAnswer a = RawRequest(server.Port(), request.contains("\r\n\r\n") ? request : request + "\r\n", 300);
        QCOMPARE(a.statusLine, status);
        // Refusals carry an empty body and nothing follows them, so no file content comes after
        // the refusing head.
        if (status != "HTTP/1.1 200 OK") {
            QCOMPARE(a.headers.value("content-length"), QByteArray("0"));
            QVERIFY(a.body.isEmpty() && a.extra.isEmpty());
        }
    }

    void requestLineNotHttp_data()
    {
        QTest::addColumn<QByteArray>("line");   // the request line, before its CR LF
        QTest::addColumn<QByteArray>("status");   // the answer's status line
        const QByteArray ok = "HTTP/1.1 200 OK";
        const QByteArray bad = "HTTP/1.1 400 Bad Request";
        QTest::newRow("GET") << QByteArray("GET /app.js HTTP/1.1") << ok;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /app.js HTTP/1.0") << ok;
        // Methods are case-sensitive: "get" is none the server knows.
        QTest::newRow("method in lower case") << QByteArray("get /app.js HTTP/1.1") << bad;
        QTest::newRow("method in mixed case") << QByteArray("Get /app.js HTTP/1.1") << bad;
        // An absolute URL is accepted as HTTP, but no file is found for it.
        QTest::newRow("absolute URL") << QByteArray("GET http://127.0.0.1/app.js HTTP/1.1")
                                      << QByteArray("HTTP/1.1 404 Not Found");
        QTest::newRow("OPTIONS *") << QByteArray("OPTIONS * HTTP/1.1") << ok;
        // The length is given because the bytes contain NUL, which would end a plain C string
        // early.
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\x8e\xa7", 13) << bad;
        QTest::newRow("TLS record with letters") << QByteArray("\x16\x03\x01GET / HTTP/1.1") << bad;
        QTest::newRow("no version") << QByteArray("GET /app.js") << bad;
        QTest::newRow("HTTP/2") << QByteArray("PRI * HTTP/2.0") << bad;
        QTest::newRow("HTTP/1.2") << QByteArray("GET /app.js HTTP/1.2") << bad;
        QTest::newRow("other protocol") << QByteArray("GET /app.js RTSP/1.0") << bad;
        QTest::newRow("version in lower case") << QByteArray("GET /app.js http/1.1") << bad;
        QTest::newRow("two spaces") << QByteArray("GET  /app.js HTTP/1.1") << bad;
        QTest::newRow("space in the target") << QByteArray("GET /a b.txt HTTP/1.1") << bad;
        QTest::newRow("tab in the target") << QByteArray("GET /a\tb HTTP/1.1") << bad;
        QTest::newRow("control in the method") << QByteArray("G\x01/ HTTP/1.1") << bad;
        QTest::newRow("colon after the method") << QByteArray("GET: /app.js HTTP/1.1") << bad;
        QTest::newRow("digits as the method") << QByteArray("123 /app.js HTTP/1.1") << bad;
        QTest::newRow("target not a path") << QByteArray("GET app.js HTTP/1.1") << bad;
        QTest::newRow("no target") << QByteArray("GET HTTP/1.1") << bad;
        QTest::newRow("blank first") << QByteArray(" GET /app.js HTTP/1.1") << bad;
        // A line without any space is refused as soon as it is complete,
        // not kept waiting for the idle timer.
        QTest::newRow("no space") << QByteArray("GARBAGE") << bad;
        QTest::newRow("a method alone") << QByteArray("GET") << bad;
        QTest::newRow("no space, a colon") << QByteArray("GARBAGE:x") << bad;
        QTest::newRow("empty line") << QByteArray("") << bad;
        QTest::newRow("two empty lines") << QByteArray("\r\n") << bad;
        // One empty line before a request line is passed over (RFC 9112).
        QTest::newRow("empty line, then a request") << QByteArray("\r\nGET /app.js HTTP/1.1") << ok;
        QTest::newRow("upgrade, garbage line") << QByteArray("\xff\xfe / HTTP/1.1\r\nUpgrade: websocket\r\n"
                                                             "Connection: Upgrade\r\n"
                                                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                             "Sec-WebSocket-Version: 13") << bad;
    }
    // A request line that is not HTTP gets 400 and its connection is closed;
    // nothing is served for it.
    void requestLineNotHttp()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, status);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(30), Root(), "websocket.html"));
        {
            RawClient client(server.Port());
            // Every row gets a Host line and the blank line after its own line, so "no space" is
            // sent as GARBAGE followed by that head.
            QVERIFY(client.Send(line + "\r\nHost: 127.0.0.1\r\n\r\n"));
            const QByteArray answer = client.ReadUntil(0);
            QVERIFY2(answer.startsWith(status + "\r\n"), answer.left(60).constData());
            // After a 400, the connection must also end.
            if (status.contains("400")) {
                client.ReadUntil(1);
                QVERIFY(client.ended);
            }
        }
        // A fresh connection after the refused one is still served.
        QCOMPARE(Get(server.Port(), "/app.js").body, mScript);
    }

    void downloadNames_data()
    {
        QTest::addColumn<QString>("file");         // below the web folder
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("disposition");   // empty: none
        const int large = 3 * 1024 * 1024;   // sent in chunks
        // The plain filename turns each Chinese character into one '_', two characters giving two
        // underscores though each is several bytes, while filename* carries the UTF-8 name
        // percent-encoded.
        const QByteArray chinese = "attachment; filename=\"__ __.xlsx\"; "
                                   "filename*=UTF-8''%E6%B5%8B%E8%AF%95%20%E8%AE%B0%E5%BD%95.xlsx";
        QTest::newRow("Chinese and space") << QStringLiteral("exportExcel/测试 记录.xlsx") << 20000
                                           << QByteArray("/exportExcel/%E6%B5%8B%E8%AF%95%20%E8%AE%B0%E5%BD%95.xlsx") << chinese;
        QTest::newRow("Chinese and space, large") << QStringLiteral("exportExcel/测试 记录.xlsx") << large
                                                  << QByteArray("/exportExcel/%E6%B5%8B%E8%AF%95%20%E8%AE%B0%E5%BD%95.xlsx") << chinese;
        QTest::newRow("report") << QStringLiteral("PDFReport/报告 1.pdf") << large
                                << QByteArray("/PDFReport/%E6%8A%A5%E5%91%8A%201.pdf")
                                << QByteArray("attachment; filename=\"__ 1.pdf\"; filename*=UTF-8''%E6%8A%A5%E5%91%8A%201.pdf");
        const QByteArray plus = "attachment; filename=\"a+b.pdf\"; filename*=UTF-8''a+b.pdf";
        // A literal '+' and %2B both reach a+b.pdf, so '+' in a path is not read as a space.
        QTest::newRow("plus as is") << QStringLiteral("PDFReport/a+b.pdf") << 1000 << QByteArray("/PDFReport/a+b.pdf") << plus;
        QTest::newRow("plus encoded") << QStringLiteral("PDFReport/a+b.pdf") << 1000 << QByteArray("/PDFReport/a%2Bb.pdf") << plus;
        QTest::newRow("hash encoded") << QStringLiteral("PDFReport/c#1.pdf") << 1000 << QByteArray("/PDFReport/c%231.pdf")
                                      << QByteArray("attachment; filename=\"c#1.pdf\"; filename*=UTF-8''c#1.pdf");
        // The file name holds a literal "%20": the URL escapes its '%' as %25, the plain filename
        // turns '%' into '_', and filename* keeps %25 before the 20.
        QTest::newRow("percent twenty in the name") << QStringLiteral("PDFReport/50%20off.pdf") << 1000
                                                    << QByteArray("/PDFReport/50%2520off.pdf")
                                                    << QByteArray("attachment; filename=\"50_20off.pdf\"; filename*=UTF-8''50%2520off.pdf");
        // Quotes become '_' in the plain filename and %22 in filename*.
        QTest::newRow("quote in the name") << QStringLiteral("PDFReport/say \"hi\".pdf") << 1000
                                           << QByteArray("/PDFReport/say%20%22hi%22.pdf")
                                           << QByteArray("attachment; filename=\"say _hi_.pdf\"; filename*=UTF-8''say%20%22hi%22.pdf");
        // A file outside the download folders is sent without a Content-Disposition.
        QTest::newRow("page file: no attachment") << QStringLiteral("中文 页.txt") << 1000
                                                  << QByteArray("/%E4%B8%AD%E6%96%87%20%E9%A1%B5.txt") << QByteArray();
    }
    // Downloads under names with spaces, Chinese and URL characters arrive
    // whole, offered under their own names.
    void downloadNames()
    {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, disposition);
        // The seed follows the size, e.g. 1000 % 97 = 30.
        const QByteArray content = Pattern(size, size % 97);
        // Rows that share a file rewrite it before their server starts.
        WriteFile(QStringLiteral("www/") + file, content);
        uWS::uHttpWebSocket server;
        server.SetDownloadFolders({"exportExcel", "PDFReport"});
        QVERIFY(server.Start("127.0.0.1", PortBlock(25), Root(), "websocket.html"));
        const HttpAnswer a = Get(server.Port(), url);
        QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(a.headers.value("content-length"), QByteArray::number(size));
        QCOMPARE(a.headers.value("content-disposition"), disposition);
        QVERIFY(a.body == content);
        // HEAD: the same head, no body.
        const HttpAnswer h = RawRequest(server.Port(), "HEAD " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 300);
        QCOMPARE(h.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(h.headers, a.headers);
        QVERIFY(h.extra.isEmpty());
    }

    void downloadTraversalRefused_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("encoded slash") << QByteArray("/PDFReport/..%2fsecret.txt");
        QTest::newRow("encoded slash, upper case") << QByteArray("/PDFReport/..%2F..%2Fsecret.txt");
        QTest::newRow("all encoded") << QByteArray("/PDFReport/%2e%2e%2f%2e%2e%2fsecret.txt");
        QTest::newRow("encoded backslash") << QByteArray("/PDFReport/..%5c..%5csecret.txt");
        // The "HEAD:" prefix marks the method for this row.
        QTest::newRow("HEAD") << QByteArray("HEAD:/PDFReport/..%2f..%2fsecret.txt");
    }
    void downloadTraversalRefused()
    {
        QFETCH(QByteArray, url);
        const QByteArray method = url.startsWith("HEAD:") ? "HEAD" : "GET";
        // Cuts everything before the first '/', so "HEAD:/PDFReport/..." becomes "/PDFReport/...";
        // GET rows already start with '/' and stay as they are.
        url.remove(0, url.indexOf('/'));
        uWS::uHttpWebSocket server;
        server.SetDownloadFolders({"PDFReport"});
        QVERIFY(server.Start("127.0.0.1", PortBlock(26), Root(), "websocket.html"));
        const HttpAnswer a = RawRequest(server.Port(), method + " " + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 404 Not Found"));
        QVERIFY(!a.body.contains("secret"));
    }

    // A large file goes out in chunks; requests sent behind it on the same
    // connection are answered after it, in their order.
    void pipelinedBehindDownload()
    {
        // 17 bytes past 5 MiB, so the body does not end on a MiB boundary.
        const QByteArray big = Pattern(5 * 1024 * 1024 + 17, 3);
        const QByteArray other = Pattern(2 * 1024 * 1024, 5);
        WriteFile(QStringLiteral("www/pipe1.pdf"), big);
        WriteFile(QStringLiteral("www/pipe2.pdf"), other);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(27), Root(), "websocket.html"));
        RawClient client(server.Port());
        QByteArray requests;
        for (const char* url : {"/pipe1.pdf", "/app.js", "/missing.txt", "/pipe2.pdf", "/app.js"})
            requests += QByteArray("GET ") + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QVERIFY(client.Send(requests));
        const QList<QByteArray> bodies = {big, mScript, QByteArray(), other, mScript};
        // True once all five answers are complete: each head end is found from the end of the
        // previous answer, and the expected body is skipped by its known size, empty for the 404.
        QByteArray data = client.ReadUntil(-1, [&bodies](const QByteArray& in) {
            int at = 0;
            for (const QByteArray& b : bodies) {
                const int headEnd = in.indexOf("\r\n\r\n", at);
                if (headEnd < 0 || in.size() < headEnd + 4 + b.size())
                    return false;
                at = headEnd + 4 + b.size();
            }
            return true;
        });
        // Answers are peeled off in request order; each head must state its own body's length.
        for (const QByteArray& body : bodies) {
            const int headEnd = data.indexOf("\r\n\r\n");
            QVERIFY(headEnd > 0);
            const QByteArray head = data.left(headEnd);
            QVERIFY2(head.contains("Content-Length: " + QByteArray::number(body.size())), head.constData());
            QVERIFY(data.mid(headEnd + 4, body.size()) == body);
            data.remove(0, headEnd + 4 + body.size());
        }
        // Nothing beyond the five answers arrived, and the connection is still open.
        QVERIFY(data.isEmpty());
        QVERIFY(!client.ended);
    }

    void changedFileEndsDownload_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut short") << QStringLiteral("truncate");
        QTest::newRow("grown") << QStringLiteral("append");
        QTest::newRow("rewritten") << QStringLiteral("rewrite");
        QTest::newRow("removed") << QStringLiteral("remove");
    }
    // A file that changes while it goes out ends its connection before the
    // body could differ from what its head promised.
    void changedFileEndsDownload()
    {
        QFETCH(QString, change);
        // Large enough that sending is still under way after the first MiB has arrived.
        const QByteArray content = Pattern(24 * 1024 * 1024, 11);
        const QString path = mDir.filePath(QStringLiteral("www/changing.pdf"));
        WriteFile(QStringLiteral("www/changing.pdf"), content);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(28), Root(), "websocket.html"));
        RawPage client(server.Port());
        QVERIFY(client.Send("GET /changing.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // At least 1 MiB, head included, is in before the file changes, so the change lands
        // mid-download.
        while (client.in.size() < 1024 * 1024)
            QVERIFY(client.Fill(5000));
        const QByteArray path8 = QFile::encodeName(path);
        if (change == QLatin1String("truncate")) {
            QCOMPARE(truncate(path8.constData(), 1024 * 1024), 0);
        } else if (change == QLatin1String("append")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("more");
        } else if (change == QLatin1String("rewrite")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(4096, 'X'));
            f.close();
            // The size stays the same, so only the modification time, set 5 s ahead while
            // UTIME_OMIT leaves the access time alone, marks the rewrite.
            const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
            QCOMPARE(utimensat(AT_FDCWD, path8.constData(), later, 0), 0);
        } else {
            QVERIFY(QFile::remove(path));
        }
        // Reads until the server ends the connection or 5 s pass without data.
        while (client.Fill(5000)) {
        }
        QVERIFY(client.ended);
        const int headEnd = client.in.indexOf("\r\n\r\n");
        QVERIFY(client.in.left(headEnd).contains("Content-Length: " + QByteArray::number(content.size())));
        // Fewer body bytes arrived than the head promised.
        QVERIFY2(client.in.size() - headEnd - 4 < content.size(), qPrintable(QString::number(client.in.size())));
        // What came is the file as it was: the change ended the answer.
        QVERIFY(content.startsWith(client.in.mid(headEnd + 4, 1024 * 1024)));
        // The server still answers on a new connection afterwards.
        QCOMPARE(Get(server.Port(), "/app.js").body, mScript);
    }

    void postGetsOneEmptyAnswer()
    {
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(5), Root(), "websocket.html"));
        // The 300 ms settle would expose a second answer in extra, for instance if the five body
        // bytes were read as another request.
        const HttpAnswer a = RawRequest(server.Port(),
            "POST /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", 300);
        QCOMPARE(a.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(a.headers.value("content-length"), QByteArray("0"));
        QVERIFY(a.body.isEmpty());
        QVERIFY(a.extra.isEmpty());
        // The connection still serves the next request.
        QCOMPARE(Get(server.Port(), "/app.js").body, mScript);
    }

    void badContentLength_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<bool>("refused");
        QTest::newRow("minus a hundred million") << QByteArray("POST") << QByteArray("-100000000") << true;
        QTest::newRow("2^31") << QByteArray("POST") << QByteArray("2147483648") << true;
        QTest::newRow("minus one") << QByteArray("POST") << QByteArray("-1") << true;
        QTest::newRow("minus five, PUT") << QByteArray("PUT") << QByteArray("-5") << true;
        // 65536 passes and 65537 is refused, so bodies may state at most 65536 bytes.
        QTest::newRow("one over the limit") << QByteArray("POST") << QByteArray("65537") << true;
        QTest::newRow("2^64 + 5") << QByteArray("POST") << QByteArray("18446744073709551621") << true;
        // Only plain decimal digits pass: hex, a plus sign, two numbers and an empty value are
        // refused, while a trailing blank is accepted.
        QTest::newRow("hex") << QByteArray("POST") << QByteArray("0x10") << true;
        QTest::newRow("plus sign") << QByteArray("POST") << QByteArray("+5") << true;
        QTest::newRow("two numbers") << QByteArray("POST") << QByteArray("5 5") << true;
        QTest::newRow("empty") << QByteArray("POST") << QByteArray("") << true;
        // A bad length is refused on a GET as well.
        QTest::newRow("on a GET") << QByteArray("GET") << QByteArray("-1") << true;
        QTest::newRow("at the limit") << QByteArray("POST") << QByteArray("65536") << false;
        // Which of two lengths frames the body is a guess (request smuggling).
        QTest::newRow("two different") << QByteArray("POST") << QByteArray("3\r\nContent-Length: 4") << true;
        QTest::newRow("two different, GET") << QByteArray("GET") << QByteArray("3\r\nContent-Length: 30") << true;
        // Two equal lengths are accepted; two different ones are refused.
        QTest::newRow("two the same") << QByteArray("POST") << QByteArray("3\r\nContent-Length: 3") << false;
        QTest::newRow("zero") << QByteArray("POST") << QByteArray("0") << false;
        QTest::newRow("trailing blank") << QByteArray("POST") << QByteArray("3 ") << false;
    }
    void badContentLength()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, length);
        QFETCH(bool, refused);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(17), Root(), "websocket.html"));
        {
            RawClient client(server.Port());
            // Refused rows send no body; accepted rows send three bytes of it.
            QVERIFY(client.Send(method + " /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + length
                                + "\r\n\r\n" + (refused ? "" : "abc")));
            const QByteArray answer = client.ReadUntil(0);
            if (refused) {
                QVERIFY2(answer.startsWith("HTTP/1.1 400 Bad Request\r\n"), answer.left(60).constData());
                // The 400 announces Connection: close, and the connection then ends.
                QVERIFY(answer.contains("Connection: close"));
                client.ReadUntil(1);
                QVERIFY(client.ended);
            } else {
                QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.left(60).constData());
                QVERIFY(!client.ended);
            }
        }
        // The server lives on.
        QCOMPARE(Get(server.Port(), "/app.js").body, mScript);
    }

    void slowReaderGetsWholeFile()
    {
        // A download larger than the socket buffers, read by a client that
        // pauses before reading (a phone on a slow link), arrives whole.
        const QByteArray big(24 * 1024 * 1024, 'r');
        WriteFile(QStringLiteral("www/big.pdf"), big);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(13), Root(), "websocket.html"));
        RawClient client(server.Port());
        QVERIFY(client.Send("GET /big.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // 3.5 s without reading. With the default limits the download goes on, while
        // stalledDownloadDropped drops a reader after the same pause with stallMs at 1000.
        QThread::msleep(3500);
        const QByteArray data = client.ReadUntil(big.size());
        const int headEnd = data.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        QCOMPARE(data.size() - headEnd - 4, big.size());
        // The last body bytes arrived, not only a count of them.
        QVERIFY(data.endsWith("rrrr"));
    }

    void peerThatStopsReadingIsDropped()
    {
        const QByteArray file(4 * 1024 * 1024, 'f');
        WriteFile(QStringLiteral("www/four.pdf"), file);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(14), Root(), "websocket.html"));

        // HTTP: requests sent one after another without reading the answers.
        {
            RawClient client(server.Port());
            // 12 × 4 MiB = 48 MiB are asked for while nothing is read for a second; fewer bytes
            // arrive than that, and the connection ends.
            const int requests = 12;
            QByteArray pipelined;
            for (int i = 0; i < requests; ++i)
                pipelined += "GET /four.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            QVERIFY(client.Send(pipelined));
            QThread::msleep(1000);
            const QByteArray data = client.ReadUntil(requests * file.size());
            QVERIFY2(data.size() < requests * file.size(), qPrintable(QString::number(data.size())));
            QVERIFY(client.ended);
        }

        // WebSocket: a page that stops reading while pushes go on.
        Client reader(server.Port());
        // A raw page that finishes the upgrade and never reads again.
        RawClient stalled(server.Port());
        QVERIFY(stalled.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
        // Pages summed over every worker.
        auto total = [&server] {
            const std::vector<int> counts = server.ClientsPerWorker();
            return std::accumulate(counts.begin(), counts.end(), 0);
        };
        QTRY_COMPARE_WITH_TIMEOUT(total(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(reader.Open(), 20000);
        const std::string push(1024 * 1024, 'p');
        const int pushes = 40;
        // Each 1 MiB push waits until the reading page has it, so the stalled page's unread output
        // grows by 1 MiB a round, up to 40 MiB, until the server drops it.
        for (int i = 0; i < pushes; ++i) {
            server.Broadcast(push);
            QTRY_COMPARE_WITH_TIMEOUT(reader.texts.size(), 1, 20000);   // the page that reads gets every push
            reader.texts.clear();
        }
        // Only the reading page remains.
        QTRY_COMPARE_WITH_TIMEOUT(total(), 1, 20000);
        QVERIFY(reader.Open());
    }

    void messageReachesGuiThread()
    {
        QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
        QVERIFY(server->Start("127.0.0.1", PortBlock(6), Root(), "websocket.html"));
        QStringList got;
        QList<QThread*> threads;
        // With this as context, the slot runs on this thread; the thread check below relies on
        // that.
        auto c = connect(server, &QtuHttpWebSocket::SignalWebMsg, this, [&](const QString& text) {
            got << text;
            threads << QThread::currentThread();
        });
        Client client(server->Port());
        QTRY_VERIFY_WITH_TIMEOUT(client.Open(), 20000);
        const QString text = QStringLiteral("{\"msgType\":\"hello\",\"t\":\"中文\"}");
        // Three messages, two arrivals: the empty text is dropped and the binary arrives as text.
        client.ws->sendTextMessage(QString());          // empty: dropped
        client.ws->sendBinaryMessage(QByteArray("binary as text"));
        client.ws->sendTextMessage(text);
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 20000);
        QCOMPARE(got, QStringList({QStringLiteral("binary as text"), text}));
        // The second call, the one for the real text, ran on the GUI thread.
        QCOMPARE(threads.value(1), QThread::currentThread());
        QVERIFY(client.texts.isEmpty());   // no echo from the Qt server
        disconnect(c);
        QVERIFY(server->Stop());
        // Stopping the server closes the page.
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 20000);
    }

    void broadcastReachesAllInOrder()
    {
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(7), Root(), "websocket.html"));
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 32; ++i)
            clients.push_back(std::make_unique<Client>(server.Port()));
        // 32 pages, all open before any broadcast.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->Open(); }), 20000);
        auto total = [&server] {
            const std::vector<int> counts = server.ClientsPerWorker();
            return std::accumulate(counts.begin(), counts.end(), 0);
        };
        QTRY_COMPARE_WITH_TIMEOUT(total(), 32, 20000);
        const std::vector<int> perWorker = server.ClientsPerWorker();
        // At least two workers exist, and at least two of them hold clients.
        QVERIFY(perWorker.size() >= 2);
        QVERIFY2(std::count_if(perWorker.begin(), perWorker.end(), [](int n) { return n > 0; }) >= 2,
                 "clients did not spread over the workers");

        const int count = 300;
        QStringList expected;
        // 300 numbered broadcasts; every page must receive all of them in sending order.
        for (int i = 0; i < count; ++i) {
            expected << QStringLiteral("{\"n\":%1}").arg(i);
            QVERIFY(server.Broadcast(expected.back().toStdString()));
        }
        for (const auto& c : clients)
            QTRY_COMPARE_WITH_TIMEOUT(c->texts.size(), count, 30000);
        for (const auto& c : clients)
            QCOMPARE(c->texts, expected);
        QVERIFY(server.Stop());
        for (const auto& c : clients)
            QTRY_VERIFY_WITH_TIMEOUT(c->closed, 20000);
        // Stop closes each page with the normal close code, 1000.
        QCOMPARE(clients.front()->ws->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }

    // The cap on a page's unsent output holds back what piles up behind a
    // page that does not read: a message longer than the cap, to a page with
    // nothing unsent, goes out whole, and the page stays.
    void longMessageToAnIdlePage()
    {
        uWS::uHttpWebSocket server;
        uWS::uHttpWebSocket::Limits limits;
        limits.pendingWrite = 64 * 1024;
        server.SetLimits(limits);
        QVERIFY(server.Start("127.0.0.1", PortBlock(16), Root(), "websocket.html"));
        Client page(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(page.Open(), 20000);
        const auto clients = [&server] {
            const std::vector<int> counts = server.ClientsPerWorker();
            return std::accumulate(counts.begin(), counts.end(), 0);
        };
        QTRY_COMPARE_WITH_TIMEOUT(clients(), 1, 20000);
        // 16 × 64 KiB = 1 MiB, sent to a page with nothing unsent.
        const std::string text(16 * limits.pendingWrite, 'b');
        QVERIFY(server.Broadcast(text));
        QTRY_COMPARE_WITH_TIMEOUT(page.texts.size(), 1, 20000);
        QCOMPARE(page.texts.first(), QString::fromStdString(text));
        // A second message after the long one still arrives, and the page stays open.
        QVERIFY(server.Broadcast("after"));
        QTRY_COMPARE_WITH_TIMEOUT(page.texts.size(), 2, 20000);
        QVERIFY(page.Open());
    }

    void oversizedMessageClosesOnlyItsConnection_data()
    {
        QTest::addColumn<quint64>("frameSize");
        QTest::newRow("one frame") << quint64(32 * 1024 * 1024);
        // 16 KiB frames split each message into fragments, so the limit must also hold for a
        // message gathered from pieces; 32 MiB keeps every message in one frame.
        QTest::newRow("fragments") << quint64(16 * 1024);
    }
    void oversizedMessageClosesOnlyItsConnection()
    {
        QFETCH(quint64, frameSize);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(8), Root(), "websocket.html"));
        Client big(server.Port());
        Client other(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(big.Open() && other.Open(), 20000);
        big.ws->setOutgoingFrameSize(frameSize);
        // The largest message passes (and comes back from the echoing base).
        const int limit = static_cast<int>(server.GetLimits().pageText);
        // A binary message of exactly the limit comes back as one message of that size.
        big.ws->sendBinaryMessage(QByteArray(limit, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(big.binarySizes, QList<int>({limit}), 20000);
        // One byte over the limit, and only that page's connection closes.
        big.ws->sendTextMessage(QString(limit + 1, QLatin1Char('x')));
        QTRY_VERIFY_WITH_TIMEOUT(big.closed, 10000);
        // The other page still gets echoes and broadcasts, and the closed page received no texts.
        QVERIFY(other.Open());
        other.ws->sendTextMessage(QStringLiteral("echo"));
        QTRY_COMPARE_WITH_TIMEOUT(other.texts, QStringList({QStringLiteral("echo")}), 20000);
        server.Broadcast("after");
        QTRY_COMPARE_WITH_TIMEOUT(other.texts.size(), 2, 20000);
        QVERIFY(big.texts.isEmpty());
    }

    void crossOriginRefused_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("accepted");
        // PORT stands for the server's port, HOSTNAME for this machine's name.
        const QByteArray own = "127.0.0.1:PORT";
        // A request without Origin is accepted from a host of this machine.
        QTest::newRow("no origin") << own << QByteArray() << true;
        QTest::newRow("own page") << own << QByteArray("http://127.0.0.1:PORT") << true;
        // The scheme is compared without regard to case.
        QTest::newRow("own page, upper case") << own << QByteArray("HTTP://127.0.0.1:PORT") << true;
        QTest::newRow("localhost") << QByteArray("localhost:PORT") << QByteArray("http://localhost:PORT") << true;
        QTest::newRow("own host name") << QByteArray("HOSTNAME:PORT") << QByteArray("http://HOSTNAME:PORT") << true;
        QTest::newRow("IPv6 address") << QByteArray("[::1]:PORT") << QByteArray("http://[::1]:PORT") << true;
        QTest::newRow("LAN address") << QByteArray("192.168.1.20:PORT") << QByteArray("http://192.168.1.20:PORT") << true;
        // A different host, port or scheme, an opaque origin, a longer host or port beginning with
        // ours, and a user part in front are all refused.
        QTest::newRow("other host") << own << QByteArray("http://evil.example") << false;
        QTest::newRow("other port") << own << QByteArray("http://127.0.0.1:8080") << false;
        QTest::newRow("opaque") << own << QByteArray("null") << false;
        QTest::newRow("other scheme") << own << QByteArray("ftp://127.0.0.1:PORT") << false;
        QTest::newRow("host as a prefix of another") << own << QByteArray("http://127.0.0.1:PORT.evil.example") << false;
        QTest::newRow("port as a prefix of another") << own << QByteArray("http://127.0.0.1:PORT0") << false;
        QTest::newRow("user part") << own << QByteArray("http://evil.example@127.0.0.1:PORT") << false;
        QTest::newRow("rebound name") << QByteArray("evil.example:PORT") << QByteArray("http://evil.example:PORT") << false;
        // The host check applies even when no Origin is sent.
        QTest::newRow("rebound name, no origin") << QByteArray("evil.example:PORT") << QByteArray() << false;
        QTest::newRow("address-like name") << QByteArray("127.0.0.1.evil.example:PORT")
                                           << QByteArray("http://127.0.0.1.evil.example:PORT") << false;
        QTest::newRow("bad port") << QByteArray("127.0.0.1:PORT@evil") << QByteArray() << false;
        QTest::newRow("no host") << QByteArray() << QByteArray() << false;
    }
    void crossOriginRefused()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(bool, accepted);
        char name[256] = {};
        QCOMPARE(gethostname(name, sizeof name - 1), 0);
        // HOSTNAME is replaced before Start; PORT only after, once the port the server took is
        // known.
        for (QByteArray* b : {&host, &origin})
            b->replace("HOSTNAME", name);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(9), Root(), "websocket.html"));
        for (QByteArray* b : {&host, &origin})
            b->replace("PORT", QByteArray::number(server.Port()));
        RawPage page(server.Port());
        QVERIFY(page.Upgrade(host, origin));
        // The witness receiving "pushed" shows the broadcast has gone out, so reading the raw page
        // afterwards does not race with it.
        Client witness(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(witness.Open(), 20000);
        // An echo request from the raw page; an accepted page gets it back.
        page.Send(RawPage::Encode(1, "echo me"));
        server.Broadcast("pushed");
        QTRY_COMPARE_WITH_TIMEOUT(witness.texts, QStringList({QStringLiteral("pushed")}), 20000);
        QList<QByteArray> texts;
        RawPage::Frame f;
        // Reads up to two texts, stopping at any other opcode or when nothing comes within 5 s.
        while (texts.size() < 2 && (f = page.Next(5000)).opcode == 1)
            texts << f.payload;
        if (accepted) {
            QVERIFY2(texts.contains("pushed") && texts.contains("echo me"), texts.join(',').constData());
        } else {
            QVERIFY2(texts.isEmpty(), texts.join(',').constData());
            // A refused page gets close code 1008 as its first frame, with no text before it.
            QCOMPARE(f.opcode, 8);
            QCOMPARE(f.CloseCode(), 1008);
        }
    }

    void handshakeChecked_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        const QByteArray get = "GET / HTTP/1.1\r\n";
        const QByteArray lines = "Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
        const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        const QByteArray v13 = "Sec-WebSocket-Version: 13\r\n";
        const QByteArray ok = "HTTP/1.1 101 Switching Protocols";
        const QByteArray bad = "HTTP/1.1 400 Bad Request";
        const QByteArray version = "HTTP/1.1 426 Upgrade Required";
        QTest::newRow("proper") << get + lines + key + v13 << ok;
        QTest::newRow("sub-protocols asked") << get + lines + key + v13 + "Sec-WebSocket-Protocol: chat, x\r\n" << ok;
        // HTTP/1.0 cannot upgrade and gets 400.
        QTest::newRow("HTTP/1.0") << "GET / HTTP/1.0\r\n" + lines + key + v13 << bad;
        QTest::newRow("POST") << "POST / HTTP/1.1\r\n" + lines + key + v13 << bad;
        QTest::newRow("get in lower case") << "get / HTTP/1.1\r\n" + lines + key + v13 << bad;
        QTest::newRow("no version") << get + lines + key << bad;
        QTest::newRow("no key") << get + lines + v13 << bad;
        // A key shorter than the usual one gets 400.
        QTest::newRow("short key") << get + lines + "Sec-WebSocket-Key: c2hvcnQ=\r\n" + v13 << bad;
        QTest::newRow("version 8") << get + lines + key + "Sec-WebSocket-Version: 8\r\n" << version;
        // A version list gets 426 even when 13 is in it.
        QTest::newRow("versions 13 and 8") << get + lines + key + "Sec-WebSocket-Version: 13, 8\r\n" << version;
    }
    // A handshake that RFC 6455 refuses is answered 400 (426 naming version
    // 13 for another version) and its connection closed; an accepted one
    // names no sub-protocol, which the server does not speak.
    void handshakeChecked()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(33), Root(), "websocket.html"));
        RawPage page(server.Port());
        // The blank line ending the request is added here.
        QVERIFY(page.Send(request + "\r\n"));
        while (page.in.indexOf("\r\n\r\n") < 0)
            QVERIFY(page.Fill(20000));
        // The head keeps the CR LF of its last header line, so contains("\r\nConnection:
        // close\r\n") also matches a last header; with the blank line at 100, head is 102 bytes
        // and 104 are removed.
        const QByteArray head = page.in.left(page.in.indexOf("\r\n\r\n") + 2);
        page.in.remove(0, head.size() + 2);
        QVERIFY2(head.startsWith(status + "\r\n"), head.constData());
        // No sub-protocol is named, even when the client asked for some.
        QVERIFY2(!head.toLower().contains("sec-websocket-protocol"), head.constData());
        if (status.contains("426"))
            QVERIFY2(head.contains("\r\nSec-WebSocket-Version: 13\r\n"), head.constData());
        if (status.contains("101")) {
            server.Broadcast("pushed");
            // An accepted page receives broadcasts.
            QCOMPARE(page.Next().payload, QByteArray("pushed"));
        } else {
            // A refused handshake announces the close, the connection ends, and nothing follows
            // the head.
            QVERIFY2(head.contains("\r\nConnection: close\r\n"), head.constData());
            while (page.Fill(20000)) {
            }
            QVERIFY(page.ended);
            QVERIFY2(page.in.isEmpty(), page.in.left(40).constData());
        }
    }

    // One page more than the bound is told why and closed at once; the
    // pages within it are not touched, and a place that comes free is taken.
    void pageBound()
    {
        uWS::uHttpWebSocket server;
        uWS::uHttpWebSocket::Limits limits;
        // Three pages allowed.
        limits.pages = 3;
        server.SetLimits(limits);
        QVERIFY(server.Start("127.0.0.1", PortBlock(34), Root(), "websocket.html"));
        std::vector<std::unique_ptr<Client>> pages;
        for (int i = 0; i < limits.pages; ++i)
            pages.push_back(std::make_unique<Client>(server.Port()));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(pages.begin(), pages.end(), [](const auto& c) { return c->Open(); }), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.OpenPages(), limits.pages, 20000);
        // Two extra pages in a row, each refused while the three stay.
        for (int round = 0; round < 2; ++round) {
            RawPage extra(server.Port());
            QVERIFY(extra.Upgrade("127.0.0.1"));
            const RawPage::Frame f = extra.Next();
            QCOMPARE(f.opcode, 8);
            QCOMPARE(f.CloseCode(), 1008);
            // mid(2) skips the two-byte close code, leaving the reason text.
            QCOMPARE(f.payload.mid(2), QByteArray("too many pages"));
            // Waits until the server ends the refused connection.
            extra.Next(20000);
            QVERIFY(extra.ended);
        }
        // The count of open pages is unchanged by the refusals.
        QCOMPARE(server.OpenPages(), limits.pages);
        server.Broadcast("still here");
        for (const auto& c : pages)
            QTRY_COMPARE_WITH_TIMEOUT(c->texts, QStringList({QStringLiteral("still here")}), 20000);
        // Closing one page frees a place, and a new page is accepted and served.
        pages.back()->ws->close();
        QTRY_COMPARE_WITH_TIMEOUT(server.OpenPages(), limits.pages - 1, 20000);
        Client again(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(again.Open(), 20000);
        server.Broadcast("welcome");
        QTRY_COMPARE_WITH_TIMEOUT(again.texts, QStringList({QStringLiteral("welcome")}), 20000);
        QVERIFY(again.Open());
    }

    void unfinishedMessageCloses_data()
    {
        QTest::addColumn<QByteArray>("begin");        // sent at once
        QTest::addColumn<QList<QByteArray>>("then");  // one piece every 100 ms
        QTest::addColumn<bool>("closed");
        // Splits a frame into one-byte pieces.
        const auto bytes = [](const QByteArray& b) {
            QList<QByteArray> one;
            for (char c : b)
                one << QByteArray(1, c);
            return one;
        };
        // Encode masks unless told otherwise (the unmasked row passes false), so this 200-byte
        // frame has a 2-byte start, 2 length bytes and a 4-byte key: left(8) is exactly its
        // header.
        const QByteArray text = RawPage::Encode(1, QByteArray(200, 't'));
        const char key[4] = {1, 2, 3, 4};
        // 0x01 without the FIN bit: the first part of a text that never ends, masked with key 1,
        // 2, 3, 4.
        const QByteArray firstPart = QByteArray::fromStdString(webfuzz::EncodeFrame(0x01, "part", true, 4, key));
        QTest::newRow("a text, a byte at a time") << QByteArray() << bytes(text) << true;
        QTest::newRow("a text's payload, a byte at a time") << text.left(8) << bytes(text.mid(8)) << true;
        QTest::newRow("a ping, a byte at a time") << QByteArray() << bytes(RawPage::Encode(9, QByteArray(100, 'p'))) << true;
        // 200 pings, 100 ms apart, arrive between the fragments without finishing the message.
        QTest::newRow("a message's first part, then pings") << firstPart << QVector<QByteArray>(200, RawPage::Encode(9, "p")).toList()
                                                       << true;
        // 40 complete texts 100 ms apart take about 4 s, four times messageMs, without a close, so
        // the time limit applies to each message, not to the connection.
        QTest::newRow("whole messages") << QByteArray() << QVector<QByteArray>(40, RawPage::Encode(1, "m")).toList() << false;
    }
    // A page that begins a message and does not finish it in time is closed
    // (1008): a connection cannot be held with a message that never ends.
    void unfinishedMessageCloses()
    {
        QFETCH(QByteArray, begin);
        QFETCH(QList<QByteArray>, then);
        QFETCH(bool, closed);
        uWS::uHttpWebSocket server;
        uWS::uHttpWebSocket::Limits limits;
        // An unfinished message may last one second.
        limits.messageMs = 1000;
        limits.pingMs = 600000;   // a raw page answers no ping
        server.SetLimits(limits);
        QVERIFY(server.Start("127.0.0.1", PortBlock(35), Root(), "websocket.html"));
        RawPage page(server.Port());
        QVERIFY(page.Upgrade("127.0.0.1"));
        QVERIFY(page.Send(begin));
        RawPage::Frame close;
        for (const QByteArray& piece : then) {
            RawPage::Frame f;
            // Reads incoming frames until 100 ms pass without one or a close arrives; this paces
            // the pieces and passes over echoes.
            while ((f = page.Next(100)).opcode != -1 && f.opcode != 8) {
            }
            if (f.opcode == 8) {
                close = f;
                break;
            }
            QVERIFY(page.Send(piece));
        }
        if (!closed) {
            // No close arrived; echoes of "m" are passed over until the echo of "still here".
            QVERIFY2(close.opcode == -1, close.payload.constData());
            QVERIFY(page.Send(RawPage::Encode(1, "still here")));
            RawPage::Frame f;
            while ((f = page.Next()).opcode == 1 && f.payload == "m") {
            }
            QCOMPARE(f.payload, QByteArray("still here"));
            return;
        }
        // A close not yet seen during the pieces is awaited now.
        while (close.opcode == -1) {
            const RawPage::Frame f = page.Next();
            QVERIFY(f.opcode != -1);
            if (f.opcode == 8)
                close = f;
        }
        QCOMPARE(close.CloseCode(), 1008);
        QCOMPARE(close.payload.mid(2), QByteArray("message too slow"));
    }

    // A page from which nothing at all comes, not even the answer to a ping
    // (its link went down), is dropped; one that answers stays, however
    // quiet it is.
    void silentPageDropped()
    {
        uWS::uHttpWebSocket server;
        uWS::uHttpWebSocket::Limits limits;
        // A ping every 300 ms.
        limits.pingMs = 300;
        server.SetLimits(limits);
        QVERIFY(server.Start("127.0.0.1", PortBlock(36), Root(), "websocket.html"));
        Client answering(server.Port());
        QTRY_VERIFY_WITH_TIMEOUT(answering.Open(), 20000);
        RawPage silent(server.Port());
        QVERIFY(silent.Upgrade("127.0.0.1"));
        // First both pages count, then the silent one is dropped within 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(server.OpenPages(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.OpenPages(), 1, 30000);
        // It was pinged; then its connection ended, without a close frame
        // that would not have arrived anyway.
        int pings = 0;
        RawPage::Frame f;
        // Everything the silent page received before the end was pings.
        while ((f = silent.Next()).opcode == 9)
            ++pings;
        QCOMPARE(f.opcode, -1);
        QVERIFY(silent.ended);
        QVERIFY(pings >= 1);
        // The page that answers stays through many rounds.
        QTest::qWait(3000);
        QVERIFY(answering.Open());
        QCOMPARE(server.OpenPages(), 1);
    }

    void protocolErrorsGetCloseCodes_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("code");
        QTest::newRow("unmasked") << RawPage::Encode(1, "hello", false) << 1002;
        QTest::newRow("reserved opcode") << RawPage::Encode(3, "x") << 1002;
        // A ping of 126 bytes, one over the 125 allowed for control frames.
        QTest::newRow("long ping") << RawPage::Encode(9, QByteArray(126, 'p')) << 1002;
        QTest::newRow("continuation first") << RawPage::Encode(0, "x") << 1002;
        // Longer than a page text: refused as soon as the length is read.
        QTest::newRow("over the limit") << RawPage::Encode(2, QByteArray(), true, 65537) << 1009;
        QTest::newRow("16 MiB") << RawPage::Encode(1, QByteArray(4096, 'x'), true, 16777200) << 1009;
        QTest::newRow("claims 2^63") << RawPage::Encode(2, QByteArray(), true, Q_INT64_C(0x7FFFFFFFFFFFFFFF)) << 1009;
    }
    void protocolErrorsGetCloseCodes()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, code);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(18), Root(), "websocket.html"));
        RawPage page(server.Port());
        QVERIFY(page.Upgrade("127.0.0.1"));
        QVERIFY(page.Send(frame));
        // The first frame back is the close carrying the expected code.
        const RawPage::Frame f = page.Next();
        QCOMPARE(f.opcode, 8);
        QCOMPARE(f.CloseCode(), code);
        // The server ends the connection once its close is out.
        page.Next(20000);
        QVERIFY(page.ended);
        // A page that never finishes the closing handshake does not hold the
        // stop (the library would wait 15 s for it).
        QElapsedTimer timer;
        timer.start();
        QVERIFY(server.Stop());
        QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    }

    void pingFloodKeepsNoPongs()
    {
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(19), Root(), "websocket.html"));
        RawPage page(server.Port());
        QVERIFY(page.Upgrade("127.0.0.1"));
        // 12 MB of pings, more than the socket buffers hold, while nothing is
        // read: a pong for each would pile up in the server.
        const int pings = 100000;
        // Each masked ping is 2 + 4 + 120 = 126 bytes; 1000 make a batch of 126000, and 100
        // batches about 12.6 MB.
        const QByteArray ping = RawPage::Encode(9, QByteArray(120, 'p'));
        QByteArray flood;
        for (int i = 0; i < 1000; ++i)
            flood += ping;
        for (int i = 0; i < pings / 1000; ++i)
            QVERIFY(page.Send(flood));
        // A text after the flood, which the echoing server sends back.
        QVERIFY(page.Send(RawPage::Encode(1, "last")));
        int pongs = 0;
        RawPage::Frame f;
        // Counts the pongs until the first other frame.
        while ((f = page.Next(20000)).opcode == 10)
            ++pongs;
        QCOMPARE(f.opcode, 1);   // the echo of "last": the connection lives
        QCOMPARE(f.payload, QByteArray("last"));
        // A pong for every ping would be all 12 MB; how many are skipped
        // depends on how fast each side runs, so only "not all" is certain.
        QVERIFY2(pongs < pings, qPrintable(QString::number(pongs)));
        QVERIFY(pongs > 0);
    }

    void stalledDownloadDropped()
    {
        const QByteArray file(16 * 1024 * 1024, 's');
        WriteFile(QStringLiteral("www/stall.pdf"), file);
        uWS::uHttpWebSocket server;
        uWS::uHttpWebSocket::Limits limits;
        // A download that takes nothing for one second is dropped.
        limits.stallMs = 1000;
        server.SetLimits(limits);
        QVERIFY(server.Start("127.0.0.1", PortBlock(20), Root(), "websocket.html"));
        const QByteArray request = "GET /stall.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

        // A reader that keeps taking a little is kept, however long it takes.
        RawPage steady(server.Port());
        QVERIFY(steady.Send(request));
        QElapsedTimer t;
        t.start();
        // Reads a little every 50 ms for 2.5 s, more than twice the stall time, and the file must
        // still be coming by then.
        while (t.elapsed() < 2500) {
            QThread::msleep(50);
            QVERIFY(steady.Fill(20000));
            QVERIFY(steady.in.size() < file.size());
        }
        const int head = steady.in.indexOf("\r\n\r\n") + 4;
        QVERIFY(head > 4);
        // Then the rest is read; the whole file arrives and the connection stays open.
        while (steady.in.size() < head + file.size() && steady.Fill(20000)) {
        }
        QVERIFY(!steady.ended);
        QCOMPARE(steady.in.size() - head, file.size());

        // One that takes nothing is dropped after the stall time.
        RawClient idle(server.Port());
        QVERIFY(idle.Send(request));
        QThread::msleep(3500);
        const QByteArray data = idle.ReadUntil(file.size());
        QVERIFY2(data.size() < file.size(), qPrintable(QString::number(data.size())));
        QVERIFY(idle.ended);
        QCOMPARE(Get(server.Port(), "/app.js").body, mScript);
    }

    void messageFloodDropsThePage_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("perPage");       // messages each page sends
        QTest::addColumn<int>("size");          // bytes of each
        QTest::addColumn<int>("pageLimit");
        QTest::addColumn<int>("pageBytes");
        QTest::addColumn<int>("totalLimit");
        QTest::addColumn<int>("totalBytes");
        QTest::addColumn<int>("delivered");
        // Large enough that the limit never applies.
        const int many = 1 << 30;
        // 300 texts of 19 bytes from one page with 50 allowed: 50 reach the queue.
        QTest::newRow("one page floods") << 1 << 300 << 19 << 50 << many << 10000 << many << 50;
        // Half of the totals is shared out among the pages (64 of them by
        // default): pages past their shares fill the other half.
        QTest::newRow("pages together") << 3 << 45 << 19 << 50 << many << 100 << many << 50;
        QTest::newRow("one page's bytes") << 1 << 300 << 1000 << 10000 << 50000 << 10000 << many << 50;
        // Each page under its own caps, all of them together over the
        // server's: what waits for the GUI thread stays within its bytes.
        QTest::newRow("pages' bytes together") << 3 << 45 << 1000 << 10000 << 50000 << 10000 << 100000 << 50;
        QTest::newRow("many pages' bytes together") << 20 << 10 << 1000 << 10000 << 50000 << 10000 << 100000 << 50;
    }
    void messageFloodDropsThePage()
    {
        QFETCH(int, pages);
        QFETCH(int, perPage);
        QFETCH(int, size);
        QFETCH(int, pageLimit);
        QFETCH(int, pageBytes);
        QFETCH(int, totalLimit);
        QFETCH(int, totalBytes);
        QFETCH(int, delivered);
        uWS::uHttpWebSocket::Limits limits;
        limits.pageMessages = pageLimit;
        limits.pageBytes = static_cast<size_t>(pageBytes);
        limits.totalMessages = totalLimit;
        limits.totalBytes = static_cast<size_t>(totalBytes);
        // The shared instance with these limits; its counter counts the texts this thread takes.
        CountingServer counting(limits, PortBlock(21), Root());
        QVERIFY(counting.started);
        QtuHttpWebSocket* server = counting.server;
        int& got = counting.got;
        // The GUI thread (this one) is busy while the pages send: it only
        // looks at what waits for it, one page after the other, so that the
        // caps are met in a known order.
        const int perPageCap = std::min(pageLimit, pageBytes / size);
        // The prefix is 19 bytes, padded with blanks to size; the 19-byte rows add none.
        const QByteArray text = "{\"msgType\":\"hello\"}" + QByteArray(size - 19, ' ');
        std::vector<std::unique_ptr<RawPage>> raw;
        int expected = 0;
        for (int p = 0; p < pages; ++p) {
            // Each from a machine of its own.
            raw.push_back(std::make_unique<RawPage>(server->Port(), 0x7F000001u + static_cast<uint32_t>(p)));
            QVERIFY(raw.back()->Upgrade("127.0.0.1"));
            QByteArray burst;
            for (int i = 0; i < perPage; ++i)
                burst += RawPage::Encode(1, text);
            QVERIFY(raw.back()->Send(burst));
            // The queue grows by the smaller of what the page sends and its cap, and never beyond
            // delivered; 20 pages of 10 give 10, 20, 30, 40, 50, and then 50 for the rest.
            expected = std::min(expected + std::min(perPage, perPageCap), delivered);
            QVERIFY2(counting.WaitingSettles(expected), qPrintable(QString::number(server->WaitingMessages())));
            // The bytes waiting never exceed the total byte limit.
            QVERIFY(server->WaitingBytes() <= static_cast<size_t>(totalBytes));
        }
        // Exactly the delivered texts wait, delivered × size bytes.
        QCOMPARE(server->WaitingBytes(), static_cast<size_t>(delivered) * static_cast<size_t>(size));
        int closed = 0;
        QElapsedTimer t;
        t.start();
        std::vector<bool> seen(raw.size());
        // Polls each page for 50 ms for a 1008 close and stops after the first pass that saw one,
        // within 10 s.
        while (closed == 0 && t.elapsed() < 10000)
            for (size_t p = 0; p < raw.size(); ++p) {
                const RawPage::Frame f = seen[p] ? RawPage::Frame() : raw[p]->Next(50);
                if (f.opcode == 8 && f.CloseCode() == 1008) {
                    seen[p] = true;
                    ++closed;
                }
            }
        QVERIFY(closed >= 1);
        // QTRY runs this thread's events, which take the waiting texts; 200 ms later the count
        // must still be the same.
        QTRY_COMPARE_WITH_TIMEOUT(got, delivered, 20000);
        QTest::qWait(200);
        QCOMPARE(got, delivered);
        // Everything has been taken, so no bytes wait.
        QCOMPARE(server->WaitingBytes(), size_t(0));
        // Once taken, the backlog is free again for a page that behaves.
        Client quiet(server->Port());
        QTRY_VERIFY_WITH_TIMEOUT(quiet.Open(), 20000);
        quiet.ws->sendTextMessage(QStringLiteral("after"));
        QTRY_COMPARE_WITH_TIMEOUT(got, delivered + 1, 20000);
    }

    // Pages that flood fill the half of the totals that is not shared out;
    // a page within its share is still taken, whatever the others hold, and
    // each flooding page is closed for what it sent itself.
    void quietPageKeepsItsShare()
    {
        uWS::uHttpWebSocket::Limits limits;
        limits.pages = 4;
        limits.pageMessages = 30;
        limits.totalMessages = 80;   // a share of 10 for each page, 40 for the pages past theirs
        CountingServer server(limits, PortBlock(37), Root());
        QVERIFY(server.started);
        const auto burst = [](int count, const QByteArray& text) {
            QByteArray b;
            for (int i = 0; i < count; ++i)
                b += RawPage::Encode(1, text);
            return b;
        };
        std::vector<std::unique_ptr<RawPage>> flooders;
        const int held[] = {30, 40, 50};   // its own 30; then 10 more to the half; then a share
        for (int i = 0; i < 3; ++i) {
            flooders.push_back(std::make_unique<RawPage>(server.Port(), 0x7F000002u + static_cast<uint32_t>(i)));
            QVERIFY(flooders.back()->Upgrade("127.0.0.1"));
            QVERIFY(flooders.back()->Send(burst(40, "{\"msgType\":\"junk\"}")));
            QVERIFY2(server.WaitingSettles(held[i]), qPrintable(QString::number(server.server->WaitingMessages())));
        }
        // The quiet page comes from 127.0.0.16.
        RawPage quiet(server.Port(), 0x7F000010u);
        QVERIFY(quiet.Upgrade("127.0.0.1"));
        QVERIFY(quiet.Send(burst(8, "{\"msgType\":\"hello\"}")));
        // 50 from the flooders plus the quiet page's 8.
        QVERIFY2(server.WaitingSettles(58), qPrintable(QString::number(server.server->WaitingMessages())));
        // Every flooder is closed with 1008 and the same reason.
        for (const auto& f : flooders) {
            const RawPage::Frame frame = f->Next();
            QCOMPARE(frame.CloseCode(), 1008);
            QCOMPARE(frame.payload.mid(2), QByteArray("too many messages"));
        }
        // Once this thread runs events, all 58 are taken, and a later text from the quiet page
        // still is.
        QTRY_COMPARE_WITH_TIMEOUT(server.got, 58, 20000);
        QVERIFY(quiet.Send(RawPage::Encode(1, "{\"msgType\":\"hello\"}")));
        QTRY_COMPARE_WITH_TIMEOUT(server.got, 59, 20000);
        // The quiet page is neither closed nor sent anything.
        const RawPage::Frame none = quiet.Next(200);
        QVERIFY2(none.opcode == -1 && !quiet.ended, none.payload.constData());
    }

    // A page closed for flooding that comes back while what it sent still
    // waits is closed at once: it gets no new budget of its own. Another
    // machine is welcome meanwhile, and so is it once its texts are taken.
    void flooderGetsNoFreshBudget()
    {
        uWS::uHttpWebSocket::Limits limits;
        limits.pageMessages = 20;
        CountingServer server(limits, PortBlock(38), Root());
        QVERIFY(server.started);
        LogCapture log;
        const QByteArray text = RawPage::Encode(1, "{\"msgType\":\"junk\"}");
        const auto closedFlooding = [](RawPage& page) {
            const RawPage::Frame f = page.Next();
            return f.CloseCode() == 1008 && f.payload.mid(2) == "too many messages";
        };
        RawPage flooder(server.Port(), 0x7F000002u);
        QVERIFY(flooder.Upgrade("127.0.0.1"));
        // 30 texts against a cap of 20: 20 wait and the page is closed.
        QVERIFY(flooder.Send(text.repeated(30)));
        QVERIFY(closedFlooding(flooder));
        QCOMPARE(server.server->WaitingMessages(), 20);   // this thread has taken nothing
        // The same address comes back while those 20 still wait, and is closed at once without
        // sending.
        RawPage again(server.Port(), 0x7F000002u);
        QVERIFY(again.Upgrade("127.0.0.1"));
        QVERIFY(closedFlooding(again));
        RawPage other(server.Port(), 0x7F000003u);
        QVERIFY(other.Upgrade("127.0.0.1"));
        QVERIFY(other.Send(text));
        QTRY_COMPARE_WITH_TIMEOUT(server.got, 21, 20000);
        RawPage later(server.Port(), 0x7F000002u);
        QVERIFY(later.Upgrade("127.0.0.1"));
        QVERIFY(later.Send(text));
        QTRY_COMPARE_WITH_TIMEOUT(server.got, 22, 20000);
        QCOMPARE(later.Next(200).opcode, -1);
        QVERIFY(!later.ended);
        // Both closes are in the log, with the address.
        QCOMPARE(log.Lines().filter(QStringLiteral(" from 127.0.0.2 closed: too many messages")).size(), 2);
    }

    void tooLongTextRefusedOnTheWorker_data()
    {
        QTest::addColumn<int>("limit");   // 0: the server's own
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the limit") << 1000 << 1000 << false << false;
        QTest::newRow("one byte over") << 1000 << 1001 << false << true;
        QTest::newRow("binary, over") << 1000 << 5000 << true << true;
        QTest::newRow("64 KiB") << 0 << 65536 << false << false;
        // 64 KiB passes under the server's own limit; 16 MiB is refused.
        QTest::newRow("16 MiB") << 0 << 16 * 1024 * 1024 << false << true;
    }
    // A text longer than a page message may be never reaches the GUI thread,
    // nor is it gathered: the page is told why and closed (1009), and the log
    // gets one line.
    void tooLongTextRefusedOnTheWorker()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QFETCH(bool, binary);
        QFETCH(bool, refused);
        QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
        uWS::uHttpWebSocket::Limits limits;
        if (limit > 0)
            limits.pageText = static_cast<size_t>(limit);
        server->SetLimits(limits);
        // The text sent to a refused page, built from the length and the limit.
        server->SetRefusalText([](size_t length, size_t most) {
            return "refused " + std::to_string(length) + " of " + std::to_string(most);
        });
        QVERIFY(server->Start("127.0.0.1", PortBlock(31), Root(), "websocket.html"));
        QStringList got;
        auto c = connect(server, &QtuHttpWebSocket::SignalWebMsg, this, [&got](const QString& t) { got << t.left(20); });
        LogCapture log;
        Client page(server->Port());
        QTRY_VERIFY_WITH_TIMEOUT(page.Open(), 20000);
        // In one frame, so that its header tells the whole length.
        page.ws->setOutgoingFrameSize(static_cast<quint64>(size));
        const QByteArray text(size, 'x');
        if (binary)
            page.ws->sendBinaryMessage(text);
        else
            page.ws->sendTextMessage(QString::fromLatin1(text));
        // Sent after the long message; on refused rows it never arrives, because the connection is
        // closed.
        page.ws->sendTextMessage(QStringLiteral("next"));
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(page.closed, 30000);
            QCOMPARE(page.ws->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
            // For the one-byte-over row the page receives "refused 1001 of 1000".
            QCOMPARE(page.texts, QStringList({QStringLiteral("refused %1 of %2").arg(size).arg(server->GetLimits().pageText)}));
            QTest::qWait(200);
            QVERIFY2(got.isEmpty(), qPrintable(got.join(',')));
            // One log line names the refused text's length.
            const QStringList lines = log.Lines().filter(QStringLiteral("longer than a page message may be"));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(QStringLiteral("text of %1 bytes").arg(size)), qPrintable(lines[0]));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(got.contains(QStringLiteral("next")), 30000);
            // The slot keeps 20 characters of each text, so the long text shows as 20 'x'.
            QCOMPARE(got, QStringList({QString(20, QLatin1Char('x')), QStringLiteral("next")}));
            QVERIFY(page.texts.isEmpty());
            QVERIFY(page.Open());
        }
        // The instance is stopped, its refusal text cleared and its limits reset, so later tests
        // start from the defaults.
        disconnect(c);
        QVERIFY(server->Stop());
        server->SetRefusalText(nullptr);
        server->SetLimits(uWS::uHttpWebSocket::Limits());
    }

    void pageLogLimit_data()
    {
        QTest::addColumn<QList<quint64>>("pages");   // the page of each line, in order
        QTest::addColumn<int>("stepMs");             // the clock moves this much after each line
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("counts");
        const QList<quint64> page1x25 = QVector<quint64>(25, 1).toList();
        // 25 lines from one page at the same moment: 10 written, 15 counted.
        QTest::newRow("one page, within a second") << page1x25 << 0 << 10 << "page 1: 15; 15 in all";
        QTest::newRow("one page, ten lines a second") << page1x25 << 100 << 25 << "";
        QTest::newRow("one page, 20 lines a second") << page1x25 << 50 << 15 << "page 1: 10; 10 in all";
        QList<quint64> two;
        for (int i = 0; i < 15; ++i)
            two << 1 << 2;
        // 15 lines for each page at one moment: 10 each are written, 20 in all, and 5 each are
        // counted.
        QTest::newRow("two pages") << two << 0 << 20 << "page 1: 5, page 2: 5; 10 in all";
        QList<quint64> sixty;
        for (quint64 p = 1; p <= 60; ++p)
            sixty << p;
        // One line from each of 60 pages at one moment: the first 50 are written; the count lists
        // 8 pages and groups the other 2.
        QTest::newRow("all pages together") << sixty << 0 << 50
                                            << "page 51: 1, page 52: 1, page 53: 1, page 54: 1, page 55: 1, "
                                               "page 56: 1, page 57: 1, page 58: 1, 2 other pages: 2; 10 in all";
    }
    // Each page may cause ten log lines a second, all pages fifty; the rest
    // are counted in one line.
    void pageLogLimit()
    {
        QFETCH(QList<quint64>, pages);
        QFETCH(int, stepMs);
        QFETCH(int, written);
        QFETCH(QString, counts);
        qint64 now = 0;
        // The clock is the test's own variable, so time moves only as each row steps it.
        PageLogLimit limit([&now] { return now; });
        int admitted = 0;
        for (const quint64 page : pages) {
            admitted += limit.Admit(page) ? 1 : 0;
            now += stepMs;
        }
        QCOMPARE(admitted, written);
        // TakeCounts returns the counts once; a second call finds none.
        QCOMPARE(limit.TakeCounts(), counts.isEmpty() ? QString() : "log lines caused by pages and not written: " + counts);
        QCOMPARE(limit.TakeCounts(), QString());
    }

    // Many pages later, the pages that are forgotten are those with nothing
    // counted: a count not yet written stays.
    void pageLogLimitKeepsCountsOfManyPages()
    {
        qint64 now = 0;
        PageLogLimit limit([&now] { return now; });
        // 10 written and 5 counted for page 1 at time 0.
        for (int i = 0; i < 15; ++i)
            limit.Admit(1);
        now = 2000;
        // At 2 s, one line each from pages 2..301: 50 are written (pages 2..51) and 250 counted,
        // 255 with page 1's 5.
        for (quint64 page = 2; page <= 301; ++page)
            limit.Admit(page);
        const QString counts = limit.TakeCounts();
        const QString first = QStringLiteral("log lines caused by pages and not written: page 1: 5, page 52: 1, ");
        QVERIFY2(counts.startsWith(first) && counts.endsWith(QStringLiteral("; 255 in all")), qPrintable(counts));
    }

    // The count is written by itself a second after the first line that was
    // not, on the limit's own thread, while lines come from other threads.
    void pageLogLimitWritesItsCount()
    {
        LogCapture log;
        PageLogLimit limit;
        // The 15 lines come from another thread: 10 are written, 5 counted.
        std::thread worker([&limit] {
            for (int i = 0; i < 15; ++i)
                limit.Admit(7);
        });
        worker.join();
        // QTRY runs this thread's events, which is where the limit writes its count.
        QTRY_VERIFY_WITH_TIMEOUT(!log.Lines().filter(QStringLiteral("not written")).isEmpty(), 10000);
        QCOMPARE(log.Lines().filter(QStringLiteral("not written")),
                 QStringList({QStringLiteral("log lines caused by pages and not written: page 7: 5; 5 in all")}));
    }

    void outOfDescriptorsAnswers503()
    {
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        // The server raises the soft limit to the hard one. Lowered first to
        // leave 16 numbers free, where new descriptors go (those open above
        // it stay usable), below the hard limit this process has.
        QSet<int> inUse;
        // Every descriptor number open now, taken from /proc/self/fd.
        for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            inUse.insert(name.toInt());
        rlimit low = saved;
        low.rlim_cur = 0;
        // Counts up from 0 until 16 free numbers lie below the limit; with descriptors 0..5 open,
        // the free ones are 6..21 and the limit ends at 22.
        for (int free = 0; free < 16; ++low.rlim_cur)
            free += inUse.contains(int(low.rlim_cur)) ? 0 : 1;
        // The soft limit must be below the hard one, or the raise that Start should make could not
        // be seen.
        QVERIFY2(low.rlim_cur < saved.rlim_max,
                 qPrintable(QStringLiteral("the hard limit on open files (%1) leaves no room to lower the soft one to %2")
                                .arg(saved.rlim_max)
                                .arg(low.rlim_cur)));
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(22), Root(), "websocket.html"));
        rlimit raised {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &raised), 0);
        QCOMPARE(raised.rlim_cur, saved.rlim_max);

        // This connection and its first answer exist before the descriptors run out.
        RawClient client(server.Port());
        const QByteArray request = "GET /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QVERIFY(client.Send(request));
        QVERIFY(client.ReadUntil(mScript.size()).startsWith("HTTP/1.1 200 OK"));
        // Every descriptor taken: the file is there but cannot be opened.
        std::vector<int> taken;
        rlimit tight = saved;
        // The lowest free number, found by opening and closing one descriptor.
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(lowestFree >= 0);
        close(lowestFree);
        // The limit is 8 above that number, and /dev/null is opened until that fails, so no number
        // below the limit is left free.
        tight.rlim_cur = static_cast<rlim_t>(lowestFree + 8);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        // Sending on the existing connection needs no new descriptor.
        const bool sent = client.Send(request);
        const QByteArray answer = client.ReadUntil(0);
        // Descriptors and limit are restored before any check, so a failing QVERIFY does not leave
        // the process without descriptors.
        for (int fd : taken)
            close(fd);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(sent);
        QVERIFY2(answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n"), answer.left(40).constData());
        // With descriptors free again, the same connection is served.
        QVERIFY(client.Send(request));
        QVERIFY(client.ReadUntil(mScript.size()).startsWith("HTTP/1.1 200 OK"));
    }

    void fuzzedRequestsAndFrames()
    {
        // The names the seeds ask for exist, so that the fuzzer reaches them.
        uWS::uHttpWebSocket server;
        QVERIFY(server.Start("127.0.0.1", PortBlock(23), Root(), "websocket.html"));
        // A fixed seed, so a failing run repeats the same choices.
        webfuzz::Fuzzer fuzzer(server.Port(), 20261214);
        // At least 20 connections, however slowly a loaded machine runs them.
        webfuzz::Counts counts = fuzzer.Run(3.0, 3000);
        QElapsedTimer t;
        t.start();
        while (counts.connections <= 20 && t.elapsed() < 60000)
            counts = fuzzer.Run(1.0, 3000);
        QVERIFY(counts.connections > 20);
        // The server still answers a plain GET after the fuzzing.
        QVERIFY(webfuzz::Fuzzer::Healthy(server.Port()));
        QVERIFY(server.Stop());
    }

    void startStopCycles()
    {
        uWS::uHttpWebSocket server;
        for (int i = 0; i < 20; ++i) {
            // Odd rounds skip Stop, so the next Start runs on a started server and must still
            // succeed.
            QVERIFY(server.Start("127.0.0.1", PortBlock(10), Root(), "websocket.html"));
            if (i % 2 == 0) {
                // A client that never answers the close (this thread runs no
                // events during the stop) must not hold the stop for the
                // library's 15 s closing wait.
                Client client(server.Port());
                QTRY_VERIFY_WITH_TIMEOUT(client.Open(), 20000);
                server.Broadcast("x");
                QTRY_COMPARE_WITH_TIMEOUT(client.texts.size(), 1, 20000);
                QElapsedTimer timer;
                timer.start();
                QVERIFY(server.Stop());
                QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
            }
        }
        // Two Stops after the last round both succeed, and no workers remain.
        QVERIFY(server.Stop());
        QVERIFY(server.Stop());
        QVERIFY(server.ClientsPerWorker().empty());
    }

    void messageOfAStoppedServerDropped()
    {
        // A page's greeting is still on its way to the GUI thread when the
        // server stops and starts again. The page connects anew and greets
        // again: only that greeting is taken, and the answers to it (several
        // broadcasts) reach the page once each, in order.
        QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
        QVERIFY(server->Start("127.0.0.1", PortBlock(24), Root(), "websocket.html"));
        QStringList got;
        int sent = 0;
        // Each greeting taken triggers five numbered broadcasts; sent goes on across greetings.
        auto c = connect(server, &QtuHttpWebSocket::SignalWebMsg, this, [&](const QString& text) {
            got << text;
            for (int i = 0; i < 5; ++i, ++sent)   // as the page handler answers a greeting
                server->Broadcast(QStringLiteral("{\"n\":%1}").arg(sent).toStdString());
        });
        {
            RawPage before(server->Port());
            QVERIFY(before.Upgrade("127.0.0.1"));
            QVERIFY(before.Send(RawPage::Encode(1, "{\"msgType\":\"hello\",\"page\":1}")));
            // Handed on, not yet taken: this thread runs no events here.
            QElapsedTimer t;
            t.start();
            // Waits for the first greeting to be queued, without running events, so it cannot be
            // taken.
            while (server->WaitingMessages() == 0 && t.elapsed() < 5000)
                QThread::msleep(5);
            QCOMPARE(server->WaitingMessages(), 1);
            // The server stops with that greeting still waiting and starts again on the same
            // block.
            QVERIFY(server->Stop());
            QVERIFY(server->Start("127.0.0.1", PortBlock(24), Root(), "websocket.html"));
        }
        Client page(server->Port());
        QTRY_VERIFY_WITH_TIMEOUT(page.Open(), 20000);
        page.ws->sendTextMessage(QStringLiteral("{\"msgType\":\"hello\",\"page\":2}"));
        // Numbering starts at 0, so the dropped greeting caused no broadcast.
        const QStringList expected = {"{\"n\":0}", "{\"n\":1}", "{\"n\":2}", "{\"n\":3}", "{\"n\":4}"};
        QTRY_COMPARE_WITH_TIMEOUT(page.texts.size(), expected.size(), 20000);
        QCOMPARE(page.texts, expected);
        // Only the second greeting was taken, and nothing is left waiting.
        QCOMPARE(got, QStringList{QStringLiteral("{\"msgType\":\"hello\",\"page\":2}")});
        QCOMPARE(server->WaitingMessages(), 0);
        disconnect(c);
        QVERIFY(server->Stop());
        // Everything sent before the close came before it: nothing twice.
        QTRY_VERIFY_WITH_TIMEOUT(page.closed, 20000);
        // The texts after the close are unchanged, so none came twice.
        QCOMPARE(page.texts, expected);
    }

    void stopRightAfterStart()
    {
        // Destroyed while its workers may still be entering their loops.
        for (int i = 0; i < 10; ++i) {
            uWS::uHttpWebSocket server;
            // The destructor runs right after each Start; ten rounds.
            QVERIFY(server.Start("127.0.0.1", PortBlock(11), Root(), "websocket.html"));
        }
    }

    void addressSelection_data()
    {
        using A = KNetLayer::Adapter;
        QTest::addColumn<std::vector<A>>("adapters");
        QTest::addColumn<QStringList>("expected");
        const A eth {"eth0", true, false, 6, true, {"192.168.1.10"}};
        const A two {"enp3s0", true, false, 6, true, {"10.0.0.2", "10.0.0.3"}};
        const A noGw {"wlan0", true, false, 6, false, {"172.16.0.5"}};
        const A down {"eth1", false, false, 6, true, {"192.168.2.1"}};
        const A lo {"lo", true, true, 0, false, {"127.0.0.1"}};
        const A vEth {"vEthernet (WSL)", true, false, 6, true, {"172.20.0.1"}};
        const A vmware {"VMware Network Adapter VMnet8", true, false, 6, true, {"192.168.56.1"}};
        const A docker {"docker0", true, false, 6, true, {"172.17.0.1"}};
        const A veth {"veth12ab", true, false, 6, true, {"172.18.0.1"}};
        const A virbr {"virbr0", true, false, 6, true, {"192.168.122.1"}};
        const A tun {"tun0", true, false, 0, true, {"10.8.0.2"}};
        QTest::newRow("one adapter") << std::vector<A>{lo, eth} << QStringList{"192.168.1.10"};
        QTest::newRow("two addresses in order") << std::vector<A>{two} << QStringList{"10.0.0.2", "10.0.0.3"};
        // Adapters whose names mark them as virtual are skipped, although their fields equal
        // eth0's.
        QTest::newRow("virtual ones skipped") << std::vector<A>{vEth, vmware, docker, veth, virbr, eth} << QStringList{"192.168.1.10"};
        QTest::newRow("no gateway skipped") << std::vector<A>{noGw, eth} << QStringList{"192.168.1.10"};
        QTest::newRow("down and tunnel skipped") << std::vector<A>{down, tun, two} << QStringList{"10.0.0.2", "10.0.0.3"};
        // When no adapter qualifies, the first address of an adapter that is up and not loopback
        // is used, even without a gateway.
        QTest::newRow("isolated: first up address") << std::vector<A>{lo, docker, noGw} << QStringList{"172.16.0.5"};
        // Nothing usable adds nothing.
        QTest::newRow("nothing usable") << std::vector<A>{lo, down, docker} << QStringList{};
    }
    void addressSelection()
    {
        QFETCH(std::vector<KNetLayer::Adapter>, adapters);
        QFETCH(QStringList, expected);
        // Prefilled, to show that SelectAddresses appends and keeps what was there.
        std::vector<std::string> out {"kept"};
        KNetLayer::SelectAddresses(adapters, out);
        QStringList got;
        for (size_t i = 1; i < out.size(); ++i)
            got << QString::fromStdString(out[i]);
        QCOMPARE(out.front(), std::string("kept"));
        QCOMPARE(got, expected);
    }

    void routeTable()
    {
        const std::string table =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
            "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "eth0\t00000000\t0201A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
            "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
            "eth2\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
        // wlan0's row is not a default route, eth0's two default rows give one entry, and tun0 and
        // eth2 differ from eth0 in the Flags column and are left out.
        QCOMPARE(KNetLayer::DefaultRouteInterfaces(table), std::vector<std::string>{"eth0"});
        // An empty table gives no interfaces.
        QVERIFY(KNetLayer::DefaultRouteInterfaces(std::string()).empty());

        // This machine: whatever it lists are dotted IPv4 addresses.
        std::vector<std::string> out;
        // On this machine every address listed is a dotted IPv4 address.
        uWS::uHttpWebSocket().GetLocalIpList(out);
        for (const std::string& ip : out)
            QVERIFY(QHostAddress(QString::fromStdString(ip)).protocol() == QAbstractSocket::IPv4Protocol);
    }

    void headlessBrowser()
    {
        // The browser is found on PATH.
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        // The README's test command installs it: without it the set-up is broken.
        QVERIFY2(!chromium.isEmpty(), "chromium is not installed (scripts/install-deps.sh installs it)");
        // The installed page is served and shown.
        TestAppFolder app;
        QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
        QVERIFY(server->Start("127.0.0.1", PortBlock(12),
                              QFile::encodeName(app.FilePath(QStringLiteral("wwwRoot"))).toStdString(), "websocket.html"));
        const QStringList flags = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync"};
        {
            QTemporaryDir profile;
            QProcess browser;
            // --dump-dom prints the page's DOM after loading and exits, so the title check sees
            // what was shown.
            browser.start(chromium, flags + QStringList{"--user-data-dir=" + profile.path(), "--dump-dom",
                                                        QStringLiteral("http://127.0.0.1:%1/").arg(server->Port())});
            QVERIFY(browser.waitForFinished(60000));
            QVERIFY(browser.readAllStandardOutput().contains("<title>ORPEX</title>"));
        }

        // A page of ours speaks over the WebSocket: its greeting reaches the
        // GUI thread, and a broadcast reaches the page, which answers it.
        WriteFile(QStringLiteral("www/roundtrip.html"),
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
                  "var ws = new WebSocket('ws://' + location.host + '/');"
                  "ws.onopen = function() { ws.send('{\"msgType\":\"hello\",\"page\":\"roundtrip\"}'); };"
                  "ws.onmessage = function(e) { ws.send('page got ' + e.data); };"
                  "</script></body></html>");
        // A second Start on the same block, now with the test's own root, where roundtrip.html was
        // just written.
        QVERIFY(server->Start("127.0.0.1", PortBlock(12), Root(), "websocket.html"));
        QStringList got;
        auto c = connect(server, &QtuHttpWebSocket::SignalWebMsg, this, [&got](const QString& text) { got << text; });
        QTemporaryDir profile;
        QProcess browser;
        // Without --dump-dom the browser stays running, so the page's WebSocket remains open for
        // the broadcast.
        browser.start(chromium, flags + QStringList{"--user-data-dir=" + profile.path(), "--remote-debugging-port=0",
                                                    QStringLiteral("http://127.0.0.1:%1/roundtrip.html").arg(server->Port())});
        // The greeting reaches the slot; then a broadcast reaches the page, and the page's answer
        // comes back.
        QTRY_VERIFY_WITH_TIMEOUT(got.contains(QStringLiteral("{\"msgType\":\"hello\",\"page\":\"roundtrip\"}")), 60000);
        server->Broadcast("{\"msgType\":\"Status\"}");
        QTRY_VERIFY_WITH_TIMEOUT(got.contains(QStringLiteral("page got {\"msgType\":\"Status\"}")), 20000);
        disconnect(c);
        // The browser is asked to end first and killed only if it has not ended within 10 s.
        browser.terminate();   // lets the browser end its helper processes
        if (!browser.waitForFinished(10000))
            browser.kill();
        server->Stop();
    }
};

// Runs the private slots in declaration order, initTestCase first and cleanupTestCase last.
QTEST_MAIN(TestWebServer)
#include "tst_webserver.moc"
