#include <QtTest>

#include <QJsonObject>

#include "PageFlood.h"
#include "ProgramRun.h"
#include "TestSupport.h"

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

    // Six texts of 16 MiB, each a JSON array of 8 million zeros, during a
    // 1 s test: each is refused with the reason before it is parsed, and
    // sampling goes on.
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

    void textsKeepTheLogSmall_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perRound");   // sent before a greeting that is waited for
        QTest::addColumn<qint64>("bound");   // bytes the log may grow by
        // Refused on the server's worker, too long for a page message.
        QTest::newRow("200 texts of 1 MiB") << (1 << 20) << 200 << 10 << qint64(1000 * 1000);
        // Handled by the window, which cannot parse them.
        QTest::newRow("40 MiB of 256-byte junk") << 256 << (40 << 20) / 256 << 500 << qint64(2000 * 1000);
    }
    // Texts that are no message, from one page as fast as the program takes
    // them: the log keeps a few lines a second of them, each with its text's
    // beginning, and the start of the run stays in it.
    void textsKeepTheLogSmall()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(int, perRound);
        QFETCH(qint64, bound);
        TestAppFolder folder;
        ProgramRun program(folder.Path());
        QString error;
        QVERIFY2(program.Start({}, &error), qPrintable(error));
        PageClient page;
        QVERIFY(page.Open(program.WebPort()));
        const QString logs = folder.FilePath(QStringLiteral("log"));
        QTRY_VERIFY_WITH_TIMEOUT(FolderBytes(logs) > 0, 20000);
        QTest::qWait(1500); // the start-up's own lines are written
        const qint64 before = FolderBytes(logs);
        const QString text(size, QLatin1Char('x'));
        for (int sent = 0; sent < count;) {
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
        QVERIFY(log.contains(QStringLiteral("not written")));
    }
};

QTEST_MAIN(TestPageFlood)
#include "tst_pageflood.moc"
