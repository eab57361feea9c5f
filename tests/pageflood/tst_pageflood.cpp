#include <QtTest>

#include <QJsonObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "PageFlood.h"
#include "ProgramRun.h"
#include "RawPage.h"
#include "TestSupport.h"

namespace {

const QJsonObject kHello {{QStringLiteral("msgType"), QStringLiteral("hello")}};
// A command the program answers to its sender alone: a page that does not exist.
const QJsonObject kNoSuchPage {{QStringLiteral("msgType"), QStringLiteral("btnGotoPage")}, {QStringLiteral("GotoPage"), 0}};

// The built program in a folder of its own, with one page connected.
struct ProgramWithPage
{
    TestAppFolder folder;
    ProgramRun program {folder.Path()};
    PageClient page;
    QString error;   // why not; empty when both run

    ProgramWithPage()
    {
        if (program.Start({}, &error) && !page.Open(program.WebPort()))
            error = QStringLiteral("the page did not connect");
    }
    int Port() const { return program.WebPort(); }
};

// 127.0.1.n: a machine of its own on the loopback network.
uint32_t Machine(int n)
{
    return 0x7F000100u + static_cast<uint32_t>(n);
}

// Takes what came to a raw page without waiting: true when the program
// closed the connection or ended it; the close frame's code and reason.
bool ClosedByProgram(RawPage& page, int* code = nullptr, QByteArray* reason = nullptr)
{
    while (page.Fill(0)) {
    }
    bool closed = page.ended;
    for (RawPage::Frame f = page.Next(0); f.opcode != -1; f = page.Next(0)) {
        if (f.opcode != 8)
            continue;
        closed = true;
        if (code)
            *code = f.CloseCode();
        if (reason)
            *reason = f.payload.mid(2);
    }
    return closed;
}

// A page that sends the text again and again as fast as the program takes
// it, and comes back as soon as it is closed, until told to stop.
void FloodAndComeBack(int port, uint32_t from, QByteArray text, const std::atomic<bool>& stop, std::atomic<int>& closed)
{
    const QByteArray frames = RawPage::Encode(1, text).repeated(100);
    while (!stop) {
        RawPage page(port, from);
        if (!page.Upgrade("127.0.0.1")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        while (!stop && page.Send(frames) && !ClosedByProgram(page)) {
        }
        if (!stop)
            ++closed;
        // As a page's script would, a moment before it comes back.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

// The whole program as a user runs it, while its web server is loaded the
// way a crowd of phones or a hostile page would load it: sampling keeps its
// interval, a page's command is answered at once, a text far too long for a
// page message is refused, and the log stays small.
class TestPageFlood : public QObject
{
    Q_OBJECT

private slots:
    // A 1 s test while 10 pages send 1,000 greetings each without reading
    // and 20 clients download a 100 MB file slowly.
    void samplingKeepsItsInterval()
    {
        const PageFloodResult r = RunPageFlood(PageFloodSetup());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY2(r.iSamples >= 5, qPrintable(QString::number(r.iSamples)));
        qInfo().noquote() << QStringLiteral("%1 samples, largest gap %2 s; %3 commands, p99 %4 ms")
                                 .arg(r.iSamples)
                                 .arg(r.dbLargestGapS)
                                 .arg(r.roundTripsMs.size())
                                 .arg(r.P99Ms());
        // The goals (a gap of at most the interval and 250 ms, commands
        // answered within 250 ms) are measured by the page-flood benchmark:
        // a loaded machine misses them without any fault. Here only what no
        // load explains fails: sampling or the page's commands held up for
        // seconds by the flood.
        QVERIFY2(r.dbLargestGapS <= r.dbIntervalS + 10.0, qPrintable(QString::number(r.dbLargestGapS)));
        QVERIFY2(r.P99Ms() < 10000.0, qPrintable(QString::number(r.P99Ms())));
    }

    // Six texts of 16 MiB, each a JSON array of 8 million zeros, from six
    // pages during a 1 s test: each page is told why its text was refused,
    // before any of it is kept, and closed; sampling goes on.
    void largeTextsRefused()
    {
        PageFloodSetup setup;
        setup.iSeconds = 6;
        setup.iFloodPages = 0;
        setup.iDownloads = 0;
        setup.iLargeTexts = 6;
        const PageFloodResult r = RunPageFlood(setup);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        qInfo().noquote() << QStringLiteral("%1 samples, largest gap %2 s; %3 commands, p99 %4 ms; resident memory %5 MiB more")
                                 .arg(r.iSamples)
                                 .arg(r.dbLargestGapS)
                                 .arg(r.roundTripsMs.size())
                                 .arg(r.P99Ms())
                                 .arg(r.dbRssGrowthMiB, 0, 'f', 1);
        QCOMPARE(r.iLargeRefused, setup.iLargeTexts);
        QVERIFY2(r.iSamples >= 3, qPrintable(QString::number(r.iSamples)));
        // As above: the goal (the interval and 250 ms) is the benchmark's.
        QVERIFY2(r.dbLargestGapS <= r.dbIntervalS + 10.0, qPrintable(QString::number(r.dbLargestGapS)));
    }

    // 100 pages each send all but the last byte of a 16,777,200-byte text and
    // hold their connections: none of it is kept (each page is closed once
    // the length is read, or at once past the bound of pages), and the
    // program's memory is back where it was once they are gone.
    void halfSentTextsHoldNoMemory()
    {
        ProgramWithPage run;
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        ProgramRun& program = run.program;
        PageClient& witness = run.page;
        witness.Send(kHello);
        QVERIFY(!witness.WaitFor(QStringLiteral("hello"), 30000).isEmpty());
        QTest::qWait(1000);
        const double before = ResidentMiB(program.ProcessId());

        const int pages = 100;
        const qint64 textBytes = 16777200;
        std::vector<std::unique_ptr<RawPage>> held(pages);
        std::vector<int> codes(pages, -1);
        std::vector<std::thread> senders;
        for (int i = 0; i < pages; ++i) {
            senders.emplace_back([&, i] {
                held[i] = std::make_unique<RawPage>(program.WebPort(), Machine(i));
                RawPage& page = *held[i];
                if (!page.Upgrade("127.0.0.1"))
                    return;
                const char key[4] = {5, 6, 7, 8};
                const std::string chunk(65536, 'x');
                std::string frame = webfuzz::EncodeFrame(0x81, std::string(), true, textBytes, key);
                // All but the last byte, or until the program answers.
                for (qint64 sent = 0; sent < textBytes - 1 && !ClosedByProgram(page, &codes[i]);) {
                    const qint64 n = std::min<qint64>(static_cast<qint64>(chunk.size()), textBytes - 1 - sent);
                    frame.append(chunk, 0, static_cast<size_t>(n));
                    if (!page.Send(QByteArray::fromStdString(frame)))
                        break;
                    sent += n;
                    frame.clear();
                }
                QElapsedTimer t;
                t.start();
                while (codes[i] == -1 && !page.ended && t.elapsed() < 30000) {
                    page.Fill(100);
                    ClosedByProgram(page, &codes[i]);
                }
            });
        }
        for (std::thread& t : senders)
            t.join();
        const double during = ResidentMiB(program.ProcessId());
        int tooBig = 0;
        int tooMany = 0;
        for (int code : codes) {
            tooBig += code == 1009 ? 1 : 0;
            tooMany += code == 1008 ? 1 : 0;
        }
        held.clear();
        QTest::qWait(3000);
        witness.Send(kHello);
        const int from = witness.Messages().size();
        QVERIFY(!witness.WaitFor(QStringLiteral("hello"), 30000, from).isEmpty());
        const double after = ResidentMiB(program.ProcessId());
        program.Stop();
        qInfo().noquote() << QStringLiteral("resident memory %1 MiB before, %2 MiB with %3 half-sent texts, %4 MiB after "
                                            "they closed; %5 pages closed for the length, %6 past the bound")
                                 .arg(before, 0, 'f', 1)
                                 .arg(during, 0, 'f', 1)
                                 .arg(pages)
                                 .arg(after, 0, 'f', 1)
                                 .arg(tooBig)
                                 .arg(tooMany);
        QCOMPARE(tooBig + tooMany, pages);
        QVERIFY(tooBig >= 1);
        // Kept, the texts would take GiBs; the margin is for whatever a busy
        // machine's allocator keeps.
        QVERIFY2(during < before + 64.0, qPrintable(QString::number(during)));
        QVERIFY2(after <= before * 1.10, qPrintable(QString::number(after)));
    }

    // More pages than the program serves at once: the one past the bound is
    // told why (1008, "too many pages") and the others serve on; a place that
    // comes free is taken again.
    void pageBoundTellsWhy()
    {
        ProgramWithPage run;
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        ProgramRun& program = run.program;
        const int bound = 64;
        std::vector<std::unique_ptr<PageClient>> pages;
        for (int i = 1; i < bound; ++i) {
            pages.push_back(std::make_unique<PageClient>());
            QVERIFY2(pages.back()->Open(program.WebPort()), qPrintable(QString::number(i)));
        }
        PageClient extra;
        extra.Open(program.WebPort(), 1000);   // it may be closed before it is seen open
        QTRY_VERIFY_WITH_TIMEOUT(!extra.IsOpen() && extra.CloseCode() == 1008, 30000);
        QCOMPARE(extra.CloseReason(), QStringLiteral("too many pages"));
        for (PageClient* page : {&run.page, pages.back().get()}) {
            const int from = page->Messages().size();
            page->Send(kHello);
            QVERIFY(!page->WaitFor(QStringLiteral("hello"), 30000, from).isEmpty());
        }
        pages.back()->Close();
        std::unique_ptr<PageClient> again;
        QVERIFY(QTest::qWaitFor(
            [&] {
                again = std::make_unique<PageClient>();
                if (!again->Open(program.WebPort(), 5000))
                    return false;
                again->Send(kHello);
                return !again->WaitFor(QStringLiteral("hello"), 5000).isEmpty();
            },
            60000));
        program.Stop();
    }

    void quietPageNeverClosedByFlooders_data()
    {
        QTest::addColumn<int>("flooders");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("five pages of junk") << 5 << QByteArray(200, 'x');
        QTest::newRow("one page going to page 999999") << 1 << QByteArray("{\"msgType\":\"btnGotoPage\",\"GotoPage\":999999}");
    }
    // A page that gives a command every 200 ms while other pages flood the
    // program, and come back each time they are closed: the quiet page is
    // never closed, and every command of it is answered.
    void quietPageNeverClosedByFlooders()
    {
        QFETCH(int, flooders);
        QFETCH(QByteArray, text);
        ProgramWithPage run;
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        ProgramRun& program = run.program;
        PageClient& quiet = run.page;
        std::atomic<bool> stop {false};
        std::atomic<int> closed {0};
        std::vector<std::thread> flood;
        for (int i = 0; i < flooders; ++i)
            flood.emplace_back(FloodAndComeBack, program.WebPort(), Machine(i), text, std::cref(stop), std::ref(closed));
        const int commands = 50;
        for (int i = 0; i < commands && quiet.IsOpen(); ++i) {
            quiet.Send(kNoSuchPage);
            QTest::qWait(200);
        }
        const bool open = quiet.IsOpen();
        int answered = 0;
        (void)QTest::qWaitFor([&] { return (answered = quiet.OfType(QStringLiteral("commandRefused")).size()) >= commands; }, 60000);
        stop = true;
        for (std::thread& t : flood)
            t.join();
        program.Stop();
        qInfo().noquote() << QStringLiteral("%1 of %2 commands answered; the flooding pages were closed %3 times")
                                 .arg(answered)
                                 .arg(commands)
                                 .arg(closed.load());
        QVERIFY2(open, qPrintable(QStringLiteral("closed: %1 %2").arg(quiet.CloseCode()).arg(quiet.CloseReason())));
        QCOMPARE(answered, commands);
    }

    void pageHoldingAConnectionDropped_data()
    {
        QTest::addColumn<bool>("trickle");   // a byte of a text a second; else nothing at all
        QTest::newRow("silent, as when its link went down") << false;
        QTest::newRow("a text, a byte a second") << true;
    }
    // Pages that hold a connection without ever finishing a message, or
    // without a sign of life (not even the answer to a ping), are dropped;
    // a page that answers stays, however quiet.
    void pageHoldingAConnectionDropped()
    {
        QFETCH(bool, trickle);
        ProgramWithPage run;
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        ProgramRun& program = run.program;
        PageClient& witness = run.page;
        const int count = 5;
        std::vector<std::unique_ptr<RawPage>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<RawPage>(program.WebPort(), Machine(i)));
            QVERIFY(held.back()->Upgrade("127.0.0.1"));
        }
        const QByteArray text = RawPage::Encode(1, QByteArray(1000, 't'));
        std::vector<int> codes(count, -1);
        std::vector<QByteArray> reasons(count);
        std::vector<bool> gone(count, false);
        QElapsedTimer t;
        t.start();
        for (int at = 0; std::count(gone.begin(), gone.end(), true) < count && t.elapsed() < 150000; ++at) {
            QTest::qWait(1000);   // the witness answers the pings meanwhile
            for (int i = 0; i < count; ++i) {
                if (gone[i])
                    continue;
                if (trickle)
                    held[i]->Send(text.mid(at, 1));
                gone[i] = ClosedByProgram(*held[i], &codes[i], &reasons[i]);
            }
        }
        qInfo().noquote() << QStringLiteral("all dropped after %1 s").arg(t.elapsed() / 1000.0, 0, 'f', 1);
        for (int i = 0; i < count; ++i) {
            QVERIFY2(gone[i], qPrintable(QString::number(i)));
            if (trickle) {
                QCOMPARE(codes[i], 1008);
                QCOMPARE(reasons[i], QByteArray("message too slow"));
            }
        }
        QVERIFY(witness.IsOpen());
        witness.Send(kHello);
        QVERIFY(!witness.WaitFor(QStringLiteral("hello"), 30000).isEmpty());
        // The log says which page went, from where and why.
        const QString why = trickle ? QStringLiteral("message too slow") : QStringLiteral("no answer to a ping");
        QVERIFY(program.Log().contains(QStringLiteral(" from 127.0.1.0 closed: ") + why));
        program.Stop();
    }

    void textsKeepTheLogSmall_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perRound");   // sent before a greeting that is waited for
        QTest::addColumn<qint64>("bound");   // bytes the log may grow by
        // Refused on the server's worker, too long for a page message: each
        // closes its page, so each comes from a page of its own, a round of
        // pages at a time.
        QTest::newRow("200 texts of 1 MiB") << (1 << 20) << 200 << 50 << qint64(1000 * 1000);
        // Handled by the window, which cannot parse them.
        QTest::newRow("40 MiB of 256-byte junk") << 256 << (40 << 20) / 256 << 500 << qint64(2000 * 1000);
    }
    // Texts that are no message, as fast as the program takes them: the log
    // keeps a few lines a second of them, each with its text's beginning, and
    // the start of the run stays in it.
    void textsKeepTheLogSmall()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(int, perRound);
        QFETCH(qint64, bound);
        ProgramWithPage run;
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        ProgramRun& program = run.program;
        PageClient& page = run.page;
        const QString logs = run.folder.FilePath(QStringLiteral("log"));
        QTRY_VERIFY_WITH_TIMEOUT(FolderBytes(logs) > 0, 20000);
        QTest::qWait(1500); // the start-up's own lines are written
        const qint64 before = FolderBytes(logs);
        const QString text(size, QLatin1Char('x'));
        const bool closesItsPage = size > 65536;
        for (int sent = 0; sent < count;) {
            if (closesItsPage) {
                std::vector<std::unique_ptr<PageClient>> round;
                for (int i = 0; i < perRound && sent < count; ++i, ++sent) {
                    round.push_back(std::make_unique<PageClient>());
                    QVERIFY(round.back()->Open(program.WebPort()));
                    round.back()->Send(text);
                }
                for (const auto& p : round)
                    QTRY_VERIFY_WITH_TIMEOUT(!p->IsOpen() && p->CloseCode() == 1009, 30000);
                continue;
            }
            for (int i = 0; i < perRound && sent < count; ++i, ++sent)
                page.Send(text);
            // Handled once the greeting sent behind them is answered.
            const int from = page.Messages().size();
            page.Send(QJsonObject{{QStringLiteral("msgType"), QStringLiteral("hello")}});
            QVERIFY(!page.WaitFor(QStringLiteral("hello"), 30000, from).isEmpty());
        }
        QVERIFY(page.IsOpen());
        QTest::qWait(1500); // the count of the lines not written
        const qint64 grown = FolderBytes(logs) - before;
        const QString log = program.Log();
        program.Stop();
        QVERIFY2(grown < bound, qPrintable(QString::number(grown)));
        QVERIFY(log.contains(QStringLiteral("software start")));
        // One page's junk passes its bound of lines: the rest are counted.
        if (!closesItsPage)
            QVERIFY(log.contains(QStringLiteral("not written")));
    }
};

QTEST_MAIN(TestPageFlood)
#include "tst_pageflood.moc"
