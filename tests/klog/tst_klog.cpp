#include <QtTest>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <utility>

#include "KAppFolder.h"
#include "QtKLog.h"
#include "TestSupport.h"

namespace {

struct Box
{
    QString title;
    QString text;
};

QList<Box> g_boxes;

QStringList LogLines(const QString& strFile)
{
    QFile f(strFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(f.readAll());
    QStringList lines = all.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// No file of the process may grow past `bytes` while this lives; a write
// past it fails (EFBIG) as on a full disk, instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(int bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mSaved;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mSaved {};
    void (*mSignal)(int) = SIG_DFL;
};

} // namespace

class TestKLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QtKLog::SetNotifier([](const QString& t, const QString& x) { g_boxes.append({t, x}); });
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("written");
        QTest::newRow("debug") << int(QtDebugMsg) << "abc" << "Debug" << "abc";
        QTest::newRow("warning") << int(QtWarningMsg) << "电压 %1 %6" << "Warning" << "电压 %1 %6";
        QTest::newRow("critical") << int(QtCriticalMsg) << "x" << "Critical" << "x";
        QTest::newRow("info") << int(QtInfoMsg) << "y" << "Info" << "y";
        QTest::newRow("forged line") << int(QtDebugMsg) << "a\r\n2026-01-01 00:00:00:000 Debug b\tc\x01"
                                     << "Debug" << "a\\r\\n2026-01-01 00:00:00:000 Debug b\\tc\\x01";
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, level);
        QFETCH(QString, written);

        TestAppFolder folder(false);
        QtKLog log;
        QVERIFY(log.CreateLog());
        QMessageLogContext context("a.cpp", 12, "f", "default");
        log.WriteLog(QtKLog::FormatLine(QtMsgType(type), context, message));

        const QStringList lines = LogLines(log.FileName());
        QCOMPARE(lines.size(), 1);
        const QRegularExpression re(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} (\\w+) (.*) \\t{10}Function:f\\t{4}File:a\\.cpp:12 $"));
        const QRegularExpressionMatch m = re.match(lines.first());
        QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
        QCOMPARE(m.captured(1), level);
        QCOMPARE(m.captured(2), written);
    }

    void oneFilePerRunInLogFolder()
    {
        TestAppFolder folder(false);
        QtKLog log;
        QVERIFY(log.CreateLog());
        const QString name = log.FileName();
        QVERIFY(log.CreateLog());
        QCOMPARE(log.FileName(), name);
        QCOMPARE(QFileInfo(name).absolutePath(), QDir(folder.FilePath(QStringLiteral("log"))).absolutePath());
        QVERIFY(QRegularExpression(QStringLiteral("^log_\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.log$"))
                    .match(QFileInfo(name).fileName()).hasMatch());
    }

    void handlerWritesThroughSharedLog()
    {
        TestAppFolder folder(false);
        QtKLog* log = QtKLog::GetInstance();
        QVERIFY(log->CreateLog());
        QtKLog::InstallHandler();
        qDebug("first %s", "line");
        qWarning() << "second";
        qInstallMessageHandler(nullptr);
        const QStringList lines = LogLines(log->FileName());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral(" Debug first line ")));
        QVERIFY(lines[1].contains(QStringLiteral(" Warning second ")));
        QVERIFY(lines[1].contains(QStringLiteral("tst_klog.cpp")));
    }

    void twoThreadsWriteWholeLines()
    {
        TestAppFolder folder(false);
        QtKLog log;
        QVERIFY(log.CreateLog());
        const int perThread = 2000;
        const QString a = QString(300, QLatin1Char('a'));
        const QString b = QString(300, QLatin1Char('b'));
        auto writer = [&log, perThread](const QString& text) {
            return QThread::create([&log, perThread, text] {
                for (int i = 0; i < perThread; ++i)
                    log.WriteLog(text);
            });
        };
        QScopedPointer<QThread> t1(writer(a)), t2(writer(b));
        t1->start();
        t2->start();
        QVERIFY(t1->wait(30000));
        QVERIFY(t2->wait(30000));
        const QStringList lines = LogLines(log.FileName());
        QCOMPARE(lines.size(), 2 * perThread);
        QCOMPARE(lines.count(a), perThread);
        QCOMPARE(lines.count(b), perThread);
    }

    void excerpt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        const QString a200(200, QLatin1Char('a'));
        const QString han = QStringLiteral("电");         // 3 bytes
        const QString face = QStringLiteral("\U0001F600"); // 4 bytes, a surrogate pair
        QTest::newRow("short") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("200 bytes") << a200 << a200;
        QTest::newRow("201 bytes") << a200 + "b" << a200 + "\u2026(201 bytes)";
        QTest::newRow("1 MiB") << QString(1048576, QLatin1Char('{')) << QString(200, QLatin1Char('{')) + "\u2026(1048576 bytes)";
        QTest::newRow("Chinese, 201 bytes") << han.repeated(67) << han.repeated(66) + "\u2026(201 bytes)";
        QTest::newRow("pairs, 200 bytes") << face.repeated(50) << face.repeated(50);
        QTest::newRow("pairs, 204 bytes") << face.repeated(51) << face.repeated(50) + "\u2026(204 bytes)";
        QTest::newRow("pair across the cut") << QString(199, QLatin1Char('a')) + face
                                             << QString(199, QLatin1Char('a')) + "\u2026(203 bytes)";
    }
    // An outside text enters the log as its first 200 bytes (whole
    // characters) and its length, from text and from raw bytes alike.
    void excerpt()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(QtKLog::Excerpt(text), logged);
        QCOMPARE(QtKLog::Excerpt(text.toUtf8()), logged);
    }

    void excerptOfBytesThatAreNoText()
    {
        QCOMPARE(QtKLog::Excerpt(QByteArray(300, '\x80')), QStringLiteral("\u2026(300 bytes)"));
        QCOMPARE(QtKLog::Excerpt(QByteArray(300, '\xff')).size(), 200 + QStringLiteral("\u2026(300 bytes)").size());
    }

    // 200 page messages of 1 MiB that fail to parse, logged as the program
    // logs them, grow the log by their excerpts only.
    void floodOfLargeTextsStaysSmall()
    {
        TestAppFolder folder(false);
        QtKLog log;
        QVERIFY(log.CreateLog());
        const qint64 before = QFileInfo(log.FileName()).size();
        const QString message = QStringLiteral("{\"msgType\":\"") + QString(1048576, QLatin1Char('x'));
        QMessageLogContext context("ORPEXWeb.cpp", 168, "SlotWebMsg", "default");
        for (int i = 0; i < 200; ++i)
            log.WriteLog(QtKLog::FormatLine(QtDebugMsg, context, "json parse failed. json:" + QtKLog::Excerpt(message)));
        const QStringList lines = LogLines(log.FileName());
        QCOMPARE(lines.size(), 200);
        QVERIFY(lines.last().contains(QStringLiteral("xxx\u2026(1048588 bytes)")));
        QVERIFY2(QFileInfo(log.FileName()).size() - before < 1000000, qPrintable(QString::number(QFileInfo(log.FileName()).size())));
    }

    // A full file is closed and the run goes on in the next; the folder keeps
    // the newest files within its bound, whole lines in order, and never
    // touches files that are not logs.
    void rotatesAtItsBound()
    {
        TestAppFolder folder(false);
        const QDir logs(folder.FilePath(QStringLiteral("log")));
        QVERIFY(logs.mkpath(QStringLiteral(".")));
        auto write = [&logs](const QString& name, int size) {
            QFile f(logs.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'o'));
        };
        write(QStringLiteral("log_2020-01-01-000000.log"), 3000);      // an older run
        write(QStringLiteral("log_2020-01-01-000000_1.log"), 3000);
        write(QStringLiteral("notes.txt"), 50000);                     // not a log
        write(QStringLiteral("log_backup.log"), 50000);

        QtKLog log;
        log.SetBounds(4096, 3);
        QVERIFY(log.CreateLog());
        // 101 bytes a line: 40 lines a file, five files for 200 lines.
        for (int i = 0; i < 200; ++i)
            log.WriteLog(QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(90, QLatin1Char('x')));

        QVERIFY(QFileInfo(log.FileName()).fileName().endsWith(QStringLiteral("_4.log")));
        const QStringList names = logs.entryList({QStringLiteral("log_2*.log")}, QDir::Files, QDir::Name);
        QStringList lines;
        qint64 total = 0;
        for (const QString& name : names) {
            const qint64 size = QFileInfo(logs.filePath(name)).size();
            QVERIFY2(size <= 4096, qPrintable(name));
            total += size;
        }
        QVERIFY(total <= 3 * 4096);
        QCOMPARE(names.size(), 3);
        // Oldest first: _2, _3, _4 of this run (names sort as the files came).
        for (const QString& name : names)
            lines += LogLines(logs.filePath(name));
        QCOMPARE(lines.size(), 120);
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i].left(9), QStringLiteral("line %1 ").arg(80 + i, 3, 10, QLatin1Char('0')));
        QVERIFY(logs.exists(QStringLiteral("notes.txt")));
        QVERIFY(logs.exists(QStringLiteral("log_backup.log")));
    }

    void folderBound_data()
    {
        QTest::addColumn<int>("older");   // bytes of an older run's first file
        QTest::addColumn<int>("newer");   // bytes of its second file
        QTest::addColumn<bool>("olderKept");
        QTest::addColumn<bool>("newerKept");
        // Bound: files of 4096 bytes, three in the folder: two besides the
        // one being written.
        QTest::newRow("the room filled exactly") << 4096 << 4096 << true << true;
        QTest::newRow("a byte past the room") << 4097 << 4096 << false << true;
        QTest::newRow("the newest alone past the room") << 10 << 8193 << false << false;
    }
    // The older runs' files are kept newest first while they fit in the room
    // of the files besides the one being written; one that would pass it
    // goes, and every older one with it.
    void folderBound()
    {
        QFETCH(int, older);
        QFETCH(int, newer);
        QFETCH(bool, olderKept);
        QFETCH(bool, newerKept);
        TestAppFolder folder(false);
        const QDir logs(folder.FilePath(QStringLiteral("log")));
        QVERIFY(logs.mkpath(QStringLiteral(".")));
        const QString olderName = QStringLiteral("log_2020-01-01-000000.log");
        const QString newerName = QStringLiteral("log_2020-01-01-000000_1.log");
        for (const auto& [name, size] : {std::make_pair(olderName, older), std::make_pair(newerName, newer)}) {
            QFile f(logs.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'o'));
        }
        QtKLog log;
        log.SetBounds(4096, 3);
        QVERIFY(log.CreateLog());
        QCOMPARE(logs.exists(olderName), olderKept);
        QCOMPARE(logs.exists(newerName), newerKept);
    }

    // A line longer than a file may be goes whole into the file just opened
    // (no empty file is left behind for it); the next line starts the next.
    void lineLongerThanAFile()
    {
        TestAppFolder folder(false);
        const QDir logs(folder.FilePath(QStringLiteral("log")));
        QtKLog log;
        log.SetBounds(100, 5);
        QVERIFY(log.CreateLog());
        const QString first = log.FileName();
        const QString longLine(300, QLatin1Char('x'));
        log.WriteLog(longLine);
        QCOMPARE(log.FileName(), first);
        QCOMPARE(LogLines(first), QStringList{longLine});
        log.WriteLog(QStringLiteral("next"));
        QVERIFY(log.FileName() != first);
        QCOMPARE(LogLines(log.FileName()), QStringList{QStringLiteral("next")});
        QCOMPARE(logs.entryList(QDir::Files).size(), 2);
    }

    void fullDiskToldOnce_data()
    {
        QTest::addColumn<int>("room");   // bytes a file may take
        QTest::newRow("no room at all") << 0;
        QTest::newRow("room for nine lines") << 1000;
    }
    // A disk that takes no more (here: no file of the process may grow past
    // a size): a line that does not fit is dropped whole, no file is opened
    // for lines that were never written, the user is told once, and the log
    // goes on in the same file once there is room again.
    void fullDiskToldOnce()
    {
        QFETCH(int, room);
        TestAppFolder folder(false);
        const QDir logs(folder.FilePath(QStringLiteral("log")));
        QtKLog log;
        log.SetBounds(4096, 3);
        QVERIFY(log.CreateLog());
        QStringList told;
        connect(&log, &QtKLog::WriteFailed, this, [&told](const QString& strFile) { told << strFile; });
        const QString file = log.FileName();
        const auto line = [](int i) { return QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(90, QLatin1Char('x')); };
        {
            const FileSizeLimit limit(room);
            for (int i = 0; i < 200; ++i)
                log.WriteLog(line(i));   // 101 bytes with CR LF
        }
        QCOMPARE(log.FileName(), file);
        QCOMPARE(logs.entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
        QStringList expected;
        for (int i = 0; i < room / 101; ++i)
            expected << line(i);
        QCOMPARE(LogLines(file), expected);
        QCOMPARE(told, QStringList{file});

        log.WriteLog(QStringLiteral("room again"));
        QCOMPARE(LogLines(file), expected << QStringLiteral("room again"));
        QCOMPARE(told.size(), 1);
    }

    void creationFailureReportedOnce()
    {
        TestAppFolder folder(false);
        QFile blocker(folder.FilePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        g_boxes.clear();
        QtKLog log;
        QVERIFY(!log.CreateLog());
        QCOMPARE(g_boxes.size(), 2);
        QCOMPARE(g_boxes[0].title, QStringLiteral("warning"));
        QCOMPARE(g_boxes[0].text, QStringLiteral("create log failed"));
        QCOMPARE(g_boxes[1].title, QStringLiteral("warning"));
        QCOMPARE(g_boxes[1].text, folder.FilePath(QStringLiteral("log")));

        QVERIFY(!log.CreateLog());
        QCOMPARE(g_boxes.size(), 2);
        // Lines of a log that never opened are dropped.
        log.WriteLog(QStringLiteral("lost"));
        QVERIFY(!log.IsOpen());
    }
};

QTEST_MAIN(TestKLog)
#include "tst_klog.moc"
