#include <QtTest>
#include <QRegularExpression>
#include <QThread>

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
