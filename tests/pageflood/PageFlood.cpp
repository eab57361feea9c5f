/*
 * Drives the built program through a test at one sample a second against a simulated meter while
 * its web server is under load, then judges the run by the record file. RunPageFlood makes a large
 * file under wwwRoot, starts the meter simulator and the program, and starts the test from a
 * monitoring page. It then opens pages that send oversized texts and launches threads that greet
 * without reading (Flood) or download slowly (Download). Meanwhile the main thread sends a refused
 * command every 50 ms and times each answer with AnswerCame. The threads share only the stop flag;
 * after they are joined, the test is stopped, the program ended, and the record file read for its
 * sample count and largest gap.
 */
#include "PageFlood.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ProgramRun.h"
#include "TestSupport.h"
#include "WebFuzz.h"

namespace {

// Relative to wwwRoot, both where the file is made and in the GET request.
const char* const kDownload = "exportExcel/large.xlsx";

// Loops because send may take part of the bytes. MSG_NOSIGNAL turns a closed peer into an error
// return instead of a SIGPIPE. Returns false on an error or a zero-length send.
bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string Host(int iPort)
{
    return "Host: 127.0.0.1:" + std::to_string(iPort) + "\r\n";
}

// A page that greets the program again and again and never reads: the
// upgrade, its answer, then every greeting at once as masked text frames.
void Flood(int iPort, int iHellos, const std::atomic<bool>& stop)
{
    const int fd = webfuzz::ConnectLoopback(iPort);
    if (fd < 0)
        return;
    bool ok = SendAll(fd, "GET / HTTP/1.1\r\n" + Host(iPort)
                              + "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    std::string head;
    char c = 0;
    // Reads the answer one byte at a time so that nothing past the header's blank line is
    // consumed. Each byte waits up to 5 s.
    while (ok && head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        ok = ::poll(&p, 1, 5000) > 0 && ::recv(fd, &c, 1, 0) == 1;
        head += c;
    }
    // Sending starts only after a 101 answer; nothing the program sends after the upgrade is ever
    // read.
    if (ok && head.compare(0, 12, "HTTP/1.1 101") == 0) {
        const std::string text = "{\"msgType\":\"hello\"}";
        const char key[4] = {0x11, 0x22, 0x33, 0x44};
        // One frame is built and repeated. The default 1000 greetings go out in a single SendAll,
        // which returns only once all bytes are taken or a send fails.
        const std::string frame = webfuzz::EncodeFrame(0x81, text, true, text.size(), key);
        std::string frames;
        for (int i = 0; i < iHellos; ++i)
            frames += frame;
        SendAll(fd, frames);
        // The connection is held open unread until stop, so the program's answers pile up on it.
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
}

// A client that downloads the large file at its rate until told to stop.
void Download(int iPort, int iBytesPerSecond, const std::atomic<bool>& stop)
{
    // A small receive window: a slow reader slows the sender.
    const int fd = webfuzz::ConnectLoopback(iPort, 64 * 1024);
    if (fd < 0 || !SendAll(fd, std::string("GET /") + kDownload + " HTTP/1.1\r\n" + Host(iPort) + "\r\n")) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    const auto tick = std::chrono::milliseconds(20);
    // The byte budget per 20 ms tick: at 2 MiB/s, 2097152 / 50 gives 41943 bytes a tick.
    const int slice = iBytesPerSecond / 50;
    std::vector<char> buf(64 * 1024);
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        next += tick;
        for (int left = slice; left > 0;) {
            // MSG_DONTWAIT makes reading stop for the tick when nothing is waiting (n < 0) or the
            // peer closed (n = 0). Unspent budget is not carried over.
            const ssize_t n = ::recv(fd, buf.data(), std::min<size_t>(buf.size(), size_t(left)), MSG_DONTWAIT);
            if (n <= 0)
                break;
            left -= int(n);
        }
        // The schedule advances 20 ms a tick, so time spent reading does not stretch the period.
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
}

// A JSON array of zeros, `bytes` long: "[0,0,...,0]" and a blank or two.
QString ZerosArray(int bytes)
{
    // The text length is 2 × zeros + 1. For bytes 10, zeros is 4 and "[0,0,0,0]" is 9 characters,
    // padded with one blank. For bytes of 2 or less the result is "[0]", longer than asked.
    const int zeros = std::max(1, (bytes - 1) / 2);
    QString text;
    text.reserve(bytes);
    text += QLatin1Char('[');
    for (int i = 0; i < zeros; ++i)
        text += i == 0 ? QLatin1String("0") : QLatin1String(",0");
    text += QLatin1Char(']');
    while (text.size() < bytes)
        text += QLatin1Char(' ');
    return text;
}

} // namespace

double ResidentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    // VmRSS is given in kB, so a line "VmRSS: 51200 kB" yields 50.0. A missing line or unreadable
    // file (the process gone) yields 0.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

namespace {

QJsonObject Msg(const QString& type, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("msgType"), type);
    return fields;
}

// Waits for a "Status" push with these flags from index `from` on.
bool WaitForStatus(PageClient& page, int serialOpen, int onTest, int iTimeoutMs, int from = 0)
{
    // A negative value leaves that flag unchecked. FileIsOpen must always be 1.
    const auto is = [](const QJsonObject& m, const char* key, int value) {
        return value < 0 || m.value(QLatin1String(key)).toInt(-1) == value;
    };
    return !page.WaitFor(QStringLiteral("Status"),
                         [&](const QJsonObject& m) {
                             return is(m, "SerialOpenStatus", serialOpen) && is(m, "IsOnTest", onTest)
                                    && is(m, "FileIsOpen", 1);
                         },
                         iTimeoutMs, from)
                .isEmpty();
}

// Waits for the answer to the monitoring page's command from index `from`
// on, looking as each message comes (not at a poll's pace), 10 s at most.
bool AnswerCame(PageClient& page, int from)
{
    // The timer gives WaitForMoreEvents something to wake on, so elapsed is checked even when no
    // message comes.
    QTimer wake; // the loop looks at least every 2 ms
    wake.start(2);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const QVector<QJsonObject>& got = page.Messages();
        for (int i = from; i < got.size(); ++i) {
            if (got[i].value(QStringLiteral("msgType")).toString() == QLatin1String("commandRefused"))
                return true;
        }
        // Advancing from means each message is looked at once.
        from = got.size();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return false;
}

} // namespace

double PageFloodResult::P99Ms() const
{
    if (roundTripsMs.isEmpty())
        return 0.0;
    QVector<double> sorted = roundTripsMs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank. With 160 round trips, ceil(158.4) = 159, so index 158 is taken. The min keeps
    // the index inside the vector.
    const int at = std::min(int(sorted.size()) - 1, int(std::ceil(0.99 * sorted.size())) - 1);
    return sorted[std::max(at, 0)];
}

PageFloodResult RunPageFlood(const PageFloodSetup& setup)
{
    PageFloodResult result;
    TestAppFolder folder;
    const QString www = folder.FilePath(QStringLiteral("wwwRoot"));
    // The file gets its size by resize, with no data written: 100 MiB by default.
    QDir(www).mkpath(QStringLiteral("exportExcel"));
    QFile large(QDir(www).filePath(QLatin1String(kDownload)));
    if (!large.open(QIODevice::WriteOnly) || !large.resize(setup.llDownloadBytes)) {
        result.error = QStringLiteral("cannot make the file to download");
        return result;
    }
    large.close();

    MeterSimProcess sim;
    const QString link = folder.FilePath(QLatin1String(kMeterLinkName));
    ProgramRun program(folder.Path());
    PageClient monitor;
    if (!sim.Start(link, {}, &result.error))
        return result;
    // Start fills result.error itself, so the fallback message only appears when
    // WriteSearchSetting failed.
    if (!WriteSearchSetting(folder.Path(), link, 9600, 1, QStringLiteral("功率计 类型1"))
        || !program.Start({}, &result.error)) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("cannot write searchDialog.xml");
        return result;
    }
    if (!monitor.Open(program.WebPort())) {
        result.error = QStringLiteral("the monitoring page did not connect");
        return result;
    }
    monitor.Send(Msg(QStringLiteral("hello")));
    if (!WaitForStatus(monitor, 1, 0, 20000)) {
        result.error = QStringLiteral("the meter was not reconnected; log:\n") + program.Log().right(2000);
        return result;
    }

    // One sample a second, the samples kept (start type 2).
    int from = monitor.Messages().size();
    monitor.Send(Msg(QStringLiteral("modalStartTestSet-StartNewTest"),
                     {{QStringLiteral("selected"), 0}, {QStringLiteral("btnType"), 2},
                      {QStringLiteral("interval"), int(result.dbIntervalS)}, {QStringLiteral("day"), 0},
                      {QStringLiteral("hour"), 0}, {QStringLiteral("minute"), 0}, {QStringLiteral("second"), 0},
                      {QStringLiteral("triggerDuration"), 0}, {QStringLiteral("triggerCurrent"), 0},
                      {QStringLiteral("calcElectricEnergy"), 1}}));
    if (!WaitForStatus(monitor, 1, 1, 10000, from)) {
        result.error = QStringLiteral("the test did not start; log:\n") + program.Log().right(2000);
        return result;
    }

    // The pages that send the texts far too long for a page message, one
    // each: the first closes a page.
    std::vector<std::unique_ptr<PageClient>> heavy;
    for (int i = 0; i < setup.iLargeTexts; ++i) {
        heavy.push_back(std::make_unique<PageClient>());
        if (!heavy.back()->Open(program.WebPort())) {
            result.error = QStringLiteral("a page with a large text did not connect");
            return result;
        }
    }
    // Measured after the heavy pages connect but before they send, so the growth read later covers
    // their texts.
    const double dbRssBefore = ResidentMiB(program.ProcessId());
    if (setup.iLargeTexts > 0) {
        const QString text = ZerosArray(setup.iLargeTextBytes);
        for (const auto& page : heavy)
            page->Send(text);
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < setup.iDownloads; ++i)
        load.emplace_back(Download, program.WebPort(), setup.iDownloadBytesPerSecond, std::cref(stop));
    for (int i = 0; i < setup.iFloodPages; ++i)
        load.emplace_back(Flood, program.WebPort(), setup.iHellosPerPage, std::cref(stop));

    // A command the program answers to its sender alone: a page number
    // that does not exist.
    const QJsonObject command = Msg(QStringLiteral("btnGotoPage"), {{QStringLiteral("GotoPage"), 0}});
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < setup.iSeconds * 1000LL) {
        // The next slot is fixed before sending. An answer slower than 50 ms makes the next
        // command go at once (a wait of 0).
        const qint64 next = run.elapsed() + 50;
        from = monitor.Messages().size();
        QElapsedTimer roundTrip;
        roundTrip.start();
        monitor.Send(command);
        if (!AnswerCame(monitor, from)) {
            result.error = QStringLiteral("the monitoring page's command was not answered in 10 s");
            // Breaks rather than returns, so the threads are still stopped and joined and the test
            // is stopped, with the error kept.
            break;
        }
        result.roundTripsMs << roundTrip.nsecsElapsed() / 1e6;
        QTest::qWait(int(std::max<qint64>(0, next - run.elapsed())));
    }
    stop = true;
    for (std::thread& t : load)
        t.join();
    if (setup.iLargeTexts > 0) {
        // Told why, then closed as a message too big (1009).
        const auto refused = [&heavy] {
            int n = 0;
            for (const auto& page : heavy) {
                bool told = false;
                for (const QJsonObject& m : page->Messages()) {
                    told = told || (m.value(QStringLiteral("msgType")).toString() == QLatin1String("commandRefused")
                                    && !m.value(QStringLiteral("reason")).toString().isEmpty());
                }
                if (told && !page->IsOpen() && page->CloseCode() == 1009)
                    ++n;
            }
            return n;
        };
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms, for up to 60 s, until every heavy page is counted.
        while (refused() < setup.iLargeTexts && waited.elapsed() < 60000)
            QTest::qWait(50);
        result.iLargeRefused = refused();
        result.dbRssGrowthMiB = ResidentMiB(program.ProcessId()) - dbRssBefore;
    }

    from = monitor.Messages().size();
    monitor.Send(Msg(QStringLiteral("toolbar-btnStopTest")));
    // Does not overwrite an error from the load phase.
    if (!WaitForStatus(monitor, 1, 0, 10000, from) && result.error.isEmpty())
        result.error = QStringLiteral("the test did not stop");
    program.Stop();
    sim.Stop();

    const QStringList files = RecordFiles(folder.Path());
    // One test run must leave exactly one record file.
    if (files.size() != 1) {
        result.error = QStringLiteral("%1 record files").arg(files.size());
        return result;
    }
    const RecordFileContent content = ReadRecordFile(files.first());
    if (!content.error.isEmpty()) {
        result.error = content.error;
        return result;
    }
    result.iSamples = content.data.size();
    // The first column of consecutive rows is differenced, taken as seconds.
    for (int i = 1; i < content.data.size(); ++i)
        result.dbLargestGapS = std::max(result.dbLargestGapS, content.data[i][0] - content.data[i - 1][0]);
    return result;
}

qint64 FolderBytes(const QString& path)
{
    qint64 bytes = 0;
    // Counts only files, including those in subfolders, at their sizes at the moment of the walk.
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}
