#include <QtTest>
#include <QProcess>

#include "TestSupport.h"

// Starts the built program, as a user would, in a folder of its own.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void startsAndLogs()
    {
        TestAppFolder folder;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORPEX_APP_DIR"), folder.Path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), QStringList());
        QVERIFY(program.waitForStarted(5000));

        // The run's log file appears with "software start" in it.
        const QDir logDir(folder.FilePath(QStringLiteral("log")));
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            const QStringList logs = logDir.entryList(QStringList() << QStringLiteral("*.log"), QDir::Files);
            if (logs.size() != 1)
                return false;
            QFile f(logDir.filePath(logs.first()));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            text = QString::fromUtf8(f.readAll());
            return text.contains(QStringLiteral("software start"));
        }(), 10000);
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
