/*
 * Drives KPdf's HTML-to-PDF conversion from start to finish and checks the result with outside PDF
 * tools, each run as a child process. init() gives each test a fresh KPdf. The header and footer
 * pages written in initTestCase() and the shared folder mDir last for the whole run. The failure
 * tests swap the converter program for small shell scripts, or for a converter function, and then
 * check that neither the target nor any *.part file remains. The threaded Start path is followed
 * through its finished and step signals, its child processes and the scheduling its program
 * received.
 */
#include <QtTest>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <sched.h>

#include <cerrno>

#include "ChildProcesses.h"
#include "KPdf.h"
#include "KPdfPages.h"
#include "LoopStall.h"

namespace {

// On an open failure, QVERIFY2 records the failure and returns from this helper only, so the
// caller goes on.
void WriteText(const QString& strPath, const QString& strText)
{
    QFile f(strPath);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(strPath));
    f.write(strText.toUtf8());
}

// Wraps a body fragment in a whole HTML document that declares UTF-8, which matches the UTF-8
// bytes WriteText writes, so the Chinese marks are read as written.
QString Page(const QString& strBody)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>%1</body></html>")
        .arg(strBody);
}

// The text of one page (pdftotext).
QString PageText(const QString& strPdf, int iPage)
{
    // Setting both -f and -l to iPage limits the extraction to that one page. The "-" sends the
    // text to standard output, which is read back here. If the tool fails or does not finish
    // within 30 s, whatever output was read, possibly nothing, is returned.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(iPage),
                                          QStringLiteral("-l"), QString::number(iPage), strPdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Info(const QString& strPdf)
{
    // pdfinfo prints the metadata as "Key: value" lines, such as the title and page size, which
    // the tests search as plain text.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {strPdf});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A stand-in for the converter program: a shell script.
QString Script(const QString& strFolder, const QString& strBody)
{
    // The script always gets the same name inside the given folder, so a second call overwrites
    // the first. An empty path is returned when the file cannot be opened.
    const QString path = QDir(strFolder).filePath(QStringLiteral("fake-wkhtmltopdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(("#!/bin/sh\n" + strBody + "\n").toUtf8());
    f.close();
    // The permissions are replaced with owner read, write and execute. The execute bit is what
    // lets the converter start the script through its #! line.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestKPdf : public QObject
{
    Q_OBJECT
private:
    // Shared by every test of the run. Pages, header, footer and outputs all lie here, so the
    // *.part counts also see leftovers from earlier tests.
    QTemporaryDir mDir;
    // Paths of header.html and footer.html, written once and passed to every conversion.
    QString mHeader;
    QString mFooter;

    // Writes a whole page under strName in mDir and returns its path. A file of the same name is
    // truncated and replaced.
    QString Html(const QString& strName, const QString& strBody)
    {
        const QString path = mDir.filePath(strName);
        WriteText(path, Page(strBody));
        return path;
    }

    // Recreated in init() and reset in cleanup(), so each test starts from a newly constructed
    // converter.
    std::unique_ptr<KPdf> mPdf;

private slots:
    void initTestCase()
    {
        // Every helper writes into mDir, so if the folder cannot be created the run stops here.
        QVERIFY(mDir.isValid());
        mHeader = Html(QStringLiteral("header.html"), QStringLiteral("<p>HEADERMARK 公司</p>"));
        mFooter = Html(QStringLiteral("footer.html"), QStringLiteral("<p>FOOTERMARK 测试员</p>"));
    }

    // Every test its own converter, with the program's settings.
    void init()
    {
        mPdf = std::make_unique<KPdf>();
    }

    void cleanup()
    {
        mPdf.reset();
    }

    // Two main pages (chunks) of several A4 pages each: every page carries
    // header, footer and its number in the whole document.
    void convertsWithHeaderFooterAndPageNumbersAcrossParts()
    {
        // 120 paragraphs per chunk make each chunk span more than one A4 page, which the
        // firstPages >= 2 check below depends on.
        QString rows;
        for (int i = 1; i <= 120; ++i)
            rows += QStringLiteral("<p>row %1</p>").arg(i);
        const QString first = Html(QStringLiteral("main.html"), QStringLiteral("<h1>报告 FIRSTPART</h1>") + rows);
        const QString second = Html(QStringLiteral("main-2.html"), QStringLiteral("<h1>SECONDPART</h1>") + rows);
        // A space and non-ASCII characters in the output name check that the path reaches the
        // program in one piece.
        const QString pdf = mDir.filePath(QStringLiteral("out put 报告.pdf"));

        QSignalSpy progress(mPdf.get(), &KPdf::SignalPdfProgress);
        QVERIFY(mPdf.get()->WKHtmlToPdf({first, second}, mHeader, mFooter, pdf));

        // Progress must rise strictly and end at exactly 100. For example, 10, 45, 100 passes,
        // while a repeated 45 or a last value of 99 fails.
        QVERIFY(!progress.isEmpty());
        int previous = -1;
        for (const QList<QVariant>& args : progress) {
            QVERIFY(args.at(0).toInt() > previous);
            previous = args.at(0).toInt();
        }
        QCOMPARE(previous, 100);
        const int pages = KPdfPages::PageCount(pdf);
        // The first chunk converted alone gives its page count. Both chunks carry the same rows,
        // so the joined PDF must have exactly twice that many pages.
        const int firstPages = [&] {
            QTemporaryDir one;
            const QString path = one.filePath(QStringLiteral("one.pdf"));
            return mPdf.get()->WKHtmlToPdf(first, mHeader, mFooter, path) ? KPdfPages::PageCount(path) : -1;
        }();
        QVERIFY2(firstPages >= 2, qPrintable(QString::number(firstPages)));
        QCOMPARE(pages, 2 * firstPages);
        QVERIFY(Info(pdf).contains(QStringLiteral("Title:           文档")));
        QVERIFY(Info(pdf).contains(QStringLiteral("A4")));

        // Samples the first page, the first page of the second chunk and the last page. Numbers
        // count through the whole document: with 3 pages per chunk, page 4 must read "4/6", with
        // optional spaces around the slash.
        for (int page : {1, firstPages + 1, pages}) {
            const QString text = PageText(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("HEADERMARK 公司")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("FOOTERMARK 测试员")), qPrintable(text));
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(page).arg(pages))),
                     qPrintable(text));
        }
        // The second chunk's heading sits on the page right after the first chunk's last page.
        QVERIFY(PageText(pdf, firstPages + 1).contains(QStringLiteral("SECONDPART")));

        // Nothing but the PDF is left beside it.
        QCOMPARE(QDir(mDir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    // A page may load files of its own folder only: the image beside it is
    // embedded; one from elsewhere is blocked, and the program then fails.
    void pagesReadOnlyTheirOwnFolder()
    {
        // The second image lies in a separate temporary folder, outside the folder of the page
        // that refers to it.
        QTemporaryDir outside;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(outside.filePath(QStringLiteral("secret.png"))));
        QVERIFY(image.save(mDir.filePath(QStringLiteral("inside.png"))));
        const QString inside = Html(QStringLiteral("inside.html"), QStringLiteral("<img src='inside.png'/>"));
        const QString pdf = mDir.filePath(QStringLiteral("images.pdf"));
        QVERIFY(mPdf.get()->WKHtmlToPdf(inside, mHeader, mFooter, pdf));
        QProcess p;
        // The -list option prints a table of the images in the PDF instead of extracting them.
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(p.waitForFinished(30000));
        // Two heading lines, then one line per image.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 3);

        // Removed first, so the later non-existence check passes only if the failing conversion
        // wrote nothing.
        QFile::remove(pdf);
        // A file URL with an absolute path points outside the page's folder, and the conversion
        // must then fail instead of embedding it.
        const QString url = QUrl::fromLocalFile(outside.filePath(QStringLiteral("secret.png"))).toString();
        const QString both = Html(QStringLiteral("both.html"), QStringLiteral("<img src='%1'/>").arg(url));
        QVERIFY(!mPdf.get()->WKHtmlToPdf(both, mHeader, mFooter, pdf));
        QVERIFY(!QFile::exists(pdf));
    }

    // Each row gives a shell script body for the converter and the timeout given to KPdf. An empty
    // script stands for a program path that does not exist. The hanging row prints one progress
    // line and then sleeps 30 s, well past its 300 ms timeout, so only the timeout can end it.
    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeoutMs");
        // The last argument is the output file.
        QTest::newRow("missing program") << QString() << 60000;
        // The script copies itself to the output path, so a file exists although the exit status
        // reports failure. The converter must not leave that file under the target's name.
        QTest::newRow("non-zero exit with a file")
            << QStringLiteral("for a; do out=$a; done; cp \"$0\" \"$out\"; echo 'Error: Failed loading page'; exit 1")
            << 60000;
        QTest::newRow("killed") << QStringLiteral("kill -9 $$") << 60000;
        QTest::newRow("hangs") << QStringLiteral("echo '[=>   ] 10%'; exec sleep 30") << 300;
        // Exits with 0 and writes an output file, but its content is not a PDF.
        QTest::newRow("succeeds without a PDF") << QStringLiteral("for a; do out=$a; done; echo junk > \"$out\"")
                                                << 60000;
    }

    void failureLeavesNoFile()
    {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QTemporaryDir bin;
        // The folder bin is removed when this test returns, after the conversion has already
        // ended.
        mPdf->SetProgram(script.isEmpty() ? bin.filePath(QStringLiteral("no-such-program")) : Script(bin.path(), script));
        mPdf->SetTimeoutMs(timeoutMs);
        const QString pdf = mDir.filePath(QStringLiteral("failed.pdf"));
        QFile::remove(pdf);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!mPdf.get()->WKHtmlToPdf(Html(QStringLiteral("f.html"), QStringLiteral("x")), mHeader,
                                                  mFooter, pdf));
        // 20 s is far below the 60 s timeout of most rows, so they must fail because the program
        // ended, not by running out their timeout. For the hanging row, it checks that the 300 ms
        // timeout acts.
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(!QFile::exists(pdf));
        // Hidden files are included, so a dot-named *.part file beside the target would also be
        // counted.
        QCOMPARE(QDir(mDir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    // An older file under the target name stays as it was when a conversion fails.
    void failureKeepsAnOlderFile()
    {
        const QString pdf = mDir.filePath(QStringLiteral("older.pdf"));
        WriteText(pdf, QStringLiteral("older"));
        // /bin/false exits at once with status 1. The header page serves as the main page too,
        // since the program fails whatever it is given.
        mPdf->SetProgram(QStringLiteral("/bin/false"));
        QVERIFY(!mPdf.get()->WKHtmlToPdf(mHeader, mHeader, mFooter, pdf));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old bytes must be unchanged, so the target may not be truncated or replaced before
        // the conversion succeeds.
        QCOMPARE(f.readAll(), QByteArray("older"));
    }

    // Start converts on a thread of its own: the caller's event loop turns
    // meanwhile, every step is told, and the outcome comes as a signal.
    void startConvertsBesideTheCaller()
    {
        QString rows;
        for (int i = 1; i <= 120; ++i)
            rows += QStringLiteral("<p>row %1</p>").arg(i);
        const QString main = Html(QStringLiteral("started.html"), rows);
        const QString pdf = mDir.filePath(QStringLiteral("started.pdf"));
        KPdf* converter = mPdf.get();
        QSignalSpy finished(converter, &KPdf::SignalPdfFinished);
        QSignalSpy steps(converter, &KPdf::SignalPdfStep);
        // Created before Start so that its Ticks() cover the whole conversion.
        LoopStall stall;
        // Start returns while the conversion is still under way, which IsRunning confirms.
        QVERIFY(converter->Start({main, main}, mHeader, mFooter, pdf));
        QVERIFY(converter->IsRunning());
        // One conversion at a time.
        QVERIFY(!converter->Start({main}, mHeader, mFooter, mDir.filePath(QStringLiteral("second.pdf"))));
        // The wait turns this thread's event loop for up to 120 s until the finished signal
        // arrives.
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.size(), 1);
        // The first flag reports success. The second flag, which Cancel sets as in
        // cancelEndsTheProgram, stays false here.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QVERIFY(!converter->IsRunning());
        // The caller's loop turned meanwhile (how long its gaps were is
        // measured in bench/report, not here).
        QVERIFY(stall.Ticks() > 10);
        const int pages = KPdfPages::PageCount(pdf);
        QVERIFY(pages >= 2);
        // Both main pages converted in turn, every page stamped, then written.
        QList<int> converted;
        int stamped = 0;
        int written = -1;
        // Each step carries a kind, a count and a total. Convert steps must give chunks 1 then 2
        // out of 2. Stamp steps must count 1, 2, and so on up to the page count. Any other kind
        // must be the write step, whose last value must be 100. For example, with 4 pages the
        // stamps read 1/4 through 4/4.
        for (const QList<QVariant>& args : steps) {
            if (args.at(0).toInt() == KPdf::StepConvert) {
                converted << args.at(1).toInt();
                QCOMPARE(args.at(2).toInt(), 2);
            } else if (args.at(0).toInt() == KPdf::StepStamp) {
                QCOMPARE(args.at(1).toInt(), stamped + 1);
                QCOMPARE(args.at(2).toInt(), pages);
                stamped = args.at(1).toInt();
            } else {
                QCOMPARE(args.at(0).toInt(), int(KPdf::StepWrite));
                written = args.at(1).toInt();
            }
        }
        QCOMPARE(converted, (QList<int>{1, 2}));
        QCOMPARE(stamped, pages);
        QCOMPARE(written, 100);
        // The refused second Start produced no output file.
        QVERIFY(!QFile::exists(mDir.filePath(QStringLiteral("second.pdf"))));
    }

    // Cancel ends a program that hangs at once: no program is left, no file
    // under the target's name, no temporary file beside it.
    void cancelEndsTheProgram()
    {
        QTemporaryDir bin;
        const QString pidFile = bin.filePath(QStringLiteral("pid"));
        // The script records its own process id, prints one progress line, then execs sleep. The
        // same process, now running sleep, is what Cancel must end.
        mPdf->SetProgram(Script(bin.path(), QStringLiteral("echo $$ > '%1'; echo '[=>  ] 10%'; exec sleep 60").arg(pidFile)));
        const QString pdf = mDir.filePath(QStringLiteral("cancelled.pdf"));
        KPdf* converter = mPdf.get();
        QSignalSpy finished(converter, &KPdf::SignalPdfFinished);
        QVERIFY(converter->Start({Html(QStringLiteral("c.html"), QStringLiteral("x"))}, mHeader, mFooter, pdf));
        // Waits until the script has written its id and a child process exists, so Cancel meets a
        // running program and not one still starting.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(pidFile) && !ChildProcesses().isEmpty(); }, 30000));
        converter->Cancel();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        // The empty list after the finished signal shows that the program is no longer among this
        // process's children.
        QCOMPARE(ChildProcesses(), QStringList());
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(QDir(mDir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    // The conversion is batch work: its programs run as such from their
    // first instruction (the window's thread, waking, goes first), and at the
    // caller's priority, so a busy machine does not stretch them beyond
    // their share.
    void programRunsAsBatchWork()
    {
        QTemporaryDir bin;
        const QString statFile = bin.filePath(QStringLiteral("stat"));
        // The script writes its niceness and the scheduling-policy field of its own /proc stat
        // entry to statFile, then fails. Only what the program saw is checked, not the
        // conversion's result.
        mPdf->SetProgram(
            Script(bin.path(), QStringLiteral("echo $(nice) $(cut -d' ' -f41 /proc/$$/stat) > '%1'; exit 1").arg(statFile)));
        KPdf* converter = mPdf.get();
        QSignalSpy finished(converter, &KPdf::SignalPdfFinished);
        QVERIFY(converter->Start({Html(QStringLiteral("n.html"), QStringLiteral("x"))}, mHeader, mFooter,
                                 mDir.filePath(QStringLiteral("n.pdf"))));
        QVERIFY(finished.wait(60000));
        QFile file(statFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        errno = 0;
        // getpriority can legitimately return -1, so errno is cleared before the call and checked
        // after it to tell a failure from that value.
        const int own = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
        // The program's niceness must equal this process's, and its policy must be SCHED_BATCH.
        QCOMPARE(fields.at(0).toInt(), own);
        QCOMPARE(fields.at(1).toInt(), SCHED_BATCH);
    }

    void converterSeamReplacesTheProgram()
    {
        QStringList seen;
        // SetConverter replaces the external program with this function. Its false return becomes
        // WKHtmlToPdf's result, and the single main page arrives as a one-element list.
        mPdf->SetConverter([&](const QStringList& htmls, const QString&, const QString&, const QString& pdf) {
            seen = htmls;
            seen << pdf;
            return false;
        });
        QVERIFY(!mPdf.get()->WKHtmlToPdf(QStringLiteral("a.html"), mHeader, mFooter,
                                                  QStringLiteral("b.pdf")));
        QCOMPARE(seen, (QStringList{QStringLiteral("a.html"), QStringLiteral("b.pdf")}));
    }
};

QTEST_GUILESS_MAIN(TestKPdf)
#include "tst_kpdf.moc"
