#include <QtTest>

#include <QDirIterator>
#include <QJsonObject>

#include "PageFlood.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

qint64 FolderBytes(const QString& path)
{
    qint64 bytes = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

} // namespace

// The whole program as a user runs it, while its web server is loaded the
// way a crowd of phones or a hostile page would load it: sampling keeps its
// interval, a page's command is answered at once, and the log stays small.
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
        QVERIFY2(r.dbLargestGapS <= r.dbIntervalS + 0.25, qPrintable(QString::number(r.dbLargestGapS)));
        QVERIFY2(r.P99Ms() < 250.0, qPrintable(QString::number(r.P99Ms())));
    }

    // 200 texts of 1 MiB that are no message: the log keeps each one's
    // beginning only.
    void hugeTextsKeepTheLogSmall()
    {
        TestAppFolder folder;
        ProgramRun program(folder.Path());
        QString error;
        QVERIFY2(program.Start({}, &error), qPrintable(error));
        PageClient page;
        QVERIFY(page.Open(program.WebPort()));
        const QString logs = folder.FilePath(QStringLiteral("log"));
        QTRY_VERIFY(FolderBytes(logs) > 0);
        QTest::qWait(1500); // the start-up's own lines are written
        const qint64 before = FolderBytes(logs);
        const QString huge(1 << 20, QLatin1Char('x'));
        for (int batch = 0; batch < 20; ++batch) {
            for (int i = 0; i < 10; ++i)
                page.Send(huge);
            // Handled once the greeting sent behind them is answered.
            const int from = page.Messages().size();
            page.Send(QJsonObject{{QStringLiteral("msgType"), QStringLiteral("hello")}});
            QVERIFY(!page.WaitFor(QStringLiteral("hello"), 30000, from).isEmpty());
        }
        QVERIFY(page.IsOpen());
        const qint64 grown = FolderBytes(logs) - before;
        program.Stop();
        QVERIFY2(grown < 1000 * 1000, qPrintable(QString::number(grown)));
    }
};

QTEST_MAIN(TestPageFlood)
#include "tst_pageflood.moc"
