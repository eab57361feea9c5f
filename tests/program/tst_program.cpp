#include <QtTest>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "KSql.h"
#include "MeterSim.h"
#include "PageLogLimit.h"
#include "TestPageClient.h"
#include "TestSupport.h"
#include "WidgetSave.h"

// Starts the built program as a user does, each run in an application folder
// of its own with its own web port. Every run is started at once in
// initTestCase, so the whole program takes about as long as its slowest run;
// the test functions then look at what each run did.

namespace {

const char* const kPortLine = "uHttpWebSocket::port:";
// Long enough after the server listens for both delayed start steps (500
// and 1000 ms after it) to have run.
const int kStepsDoneMs = 1500;
// Upper bound of every wait for the program.
const int kWaitMs = 20000;

// What "searchDialog.xml" holds for a run.
enum class LastDevice { None, AbsentPort, Meter, MeterBadBaud };

// The meter's time-out of the runs whose meter never answers: far longer
// than any wait of these tests, so that whatever happens before it cannot
// have waited for it.
const int kSilentMeterTimeoutMs = 120000;

// Polls until done() or kWaitMs have passed.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kWaitMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QStringList LogFiles(const QString& strFolder)
{
    return QDir(QDir(strFolder).filePath(QStringLiteral("log"))).entryList({QStringLiteral("*.log")}, QDir::Files);
}

// The logs of the folder but those named in skip.
QString LogText(const QString& strFolder, const QStringList& skip = {})
{
    const QDir dir(QDir(strFolder).filePath(QStringLiteral("log")));
    QString text;
    for (const QString& name : LogFiles(strFolder)) {
        if (skip.contains(name))
            continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

QStringList RecordFiles(const QString& strFolder)
{
    return QDir(QDir(strFolder).filePath(QStringLiteral("RecordFiles")))
        .entryList({QStringLiteral("Records_*.ed")}, QDir::Files);
}

// One run of the program.
class Run
{
public:
    // strStartFolder: the working folder the program is started from (the
    // test's own when empty).
    // prepare: puts files into the application folder before the start.
    // env: further variables of the program's environment ("NAME=value").
    // strSharedFolder: the application folder of another run, used by this
    // one too (a second program on the same folder).
    Run(int iWebPort, const QStringList& args, LastDevice lastDevice, const QString& strMeterPath,
        const QString& strStartFolder = QString(), const std::function<void(const QString&)>& prepare = {},
        const QStringList& extraEnv = {}, const QString& strSharedFolder = QString())
        : mFolder(strSharedFolder.isEmpty() ? new TestAppFolder : nullptr)
        , mSharedFolder(strSharedFolder)
    {
        WriteLastDevice(lastDevice, strMeterPath);
        if (prepare)
            prepare(Folder());
        mOldLogs = LogFiles(Folder());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORPEX_APP_DIR"), Folder());
        env.insert(QStringLiteral("ORPEX_WEB_PORT"), QString::number(iWebPort));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& variable : extraEnv)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        mProcess.setProcessEnvironment(env);
        if (!strStartFolder.isEmpty())
            mProcess.setWorkingDirectory(strStartFolder);
        QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] { ReadOutput(); });
        mProcess.start(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), args);
    }

    // A run whose application folder the program cannot write: made
    // read-only and, for a test run by root (who writes anywhere), the
    // program started as the unprivileged user "nobody".
    struct ReadOnly {
    };
    Run(int iWebPort, ReadOnly)
        : mFolder(new TestAppFolder)
    {
        mReadOnly = true;
        SetWritable(false);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORPEX_APP_DIR"), mFolder->Path());
        env.insert(QStringLiteral("ORPEX_WEB_PORT"), QString::number(iWebPort));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        mProcess.setProcessEnvironment(env);
        QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] { ReadOutput(); });
        mStarted.start();
        if (::geteuid() == 0)
            mProcess.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), QStringLiteral(ORPEX_BIN_DIR "/ORPEX")});
        else
            mProcess.start(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), QStringList());
    }

    // A run as from a shell: the program (copied into the application
    // folder, without ORPEX_APP_DIR) found through PATH, so argv[0] names no
    // folder, started from another working folder.
    explicit Run(int iWebPort)
        : mFolder(new TestAppFolder)
    {
        // A hard link is a copy of its own for the program's folder; copy
        // where one cannot be made.
        const QString exe = mFolder->FilePath(QStringLiteral("ORPEX"));
        if (::link(ORPEX_BIN_DIR "/ORPEX", QFile::encodeName(exe).constData()) != 0)
            QFile::copy(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), exe);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ORPEX_APP_DIR"));
        env.insert(QStringLiteral("PATH"), mFolder->Path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("ORPEX_WEB_PORT"), QString::number(iWebPort));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        mProcess.setProcessEnvironment(env);
        mProcess.setWorkingDirectory(mElsewhere.path());
        QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] { ReadOutput(); });
        // env keeps the name as it was typed for the program's argv[0].
        mProcess.start(QStringLiteral("env"), {QStringLiteral("ORPEX")});
    }

    ~Run()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
        if (mReadOnly)
            SetWritable(true);
        ShowLogIfFailed(QStringLiteral("log of ORPEX in %1").arg(Folder()), Log());
    }

    // Since the program was started, in milliseconds.
    qint64 Elapsed() const { return mStarted.elapsed(); }

    QString Folder() const { return mFolder ? mFolder->Path() : mSharedFolder; }
    // This run's log (another run's on the same folder left out).
    QString Log() const { return LogText(Folder(), mOldLogs); }
    QProcess& Process() { return mProcess; }

    // The web port the program printed; 0 until it did.
    int WebPort()
    {
        ReadOutput();
        const int at = mOut.indexOf(kPortLine);
        const int end = mOut.indexOf('\n', at);
        if (at < 0 || end < 0)
            return 0;
        const int start = at + int(qstrlen(kPortLine));
        return mOut.mid(start, end - start).toInt();
    }

    bool WaitForLog(const QString& strText)
    {
        return WaitUntil([&] { return Log().contains(strText); });
    }
    // Waits until the server listens (the window schedules its delayed steps
    // right after) and both delayed steps are past.
    bool WaitForStartSteps()
    {
        if (!WaitUntil([&] { return WebPort() > 0; }))
            return false;
        while (mListening.elapsed() < kStepsDoneMs)
            QTest::qWait(50);
        return mProcess.state() == QProcess::Running;
    }

    // SIGTERM, as a session or `kill` ends the program: it must end in order
    // with exit code 0 and say so in its log.
    bool TerminateCleanly(QString& strWhy)
    {
        if (mProcess.state() != QProcess::Running) {
            strWhy = QStringLiteral("not running");
            return false;
        }
        mProcess.terminate();
        if (!mProcess.waitForFinished(kWaitMs)) {
            strWhy = QStringLiteral("still running after SIGTERM");
            return false;
        }
        if (mProcess.exitStatus() != QProcess::NormalExit || mProcess.exitCode() != 0) {
            strWhy = QStringLiteral("exit status %1, code %2").arg(mProcess.exitStatus()).arg(mProcess.exitCode());
            return false;
        }
        if (!Log().contains(QStringLiteral("software exit"))) {
            strWhy = QStringLiteral("no \"software exit\" in the log:\n") + Log();
            return false;
        }
        return true;
    }

private:
    // Keeps what the program prints and notes when the server listens.
    void ReadOutput()
    {
        mOut += mProcess.readAllStandardOutput();
        if (!mListening.isValid() && mOut.contains(kPortLine))
            mListening.start();
    }

    void WriteLastDevice(LastDevice lastDevice, const QString& strMeterPath)
    {
        QString strPort = strMeterPath;
        QString strBaud = QStringLiteral("9600");
        switch (lastDevice) {
        case LastDevice::None:
            return;
        case LastDevice::AbsentPort:
            strPort = QStringLiteral("/dev/orpex-no-such-port");
            break;
        case LastDevice::Meter:
            break;
        case LastDevice::MeterBadBaud:
            strBaud = QStringLiteral("9600x");
            break;
        }
        const std::vector<ControlValue> records{
            {QStringLiteral("comboBox"), QStringLiteral("comboBox_Serial"), QStringLiteral("0")},
            {QStringLiteral("comboBox"), QStringLiteral("comboBox_protocol"), QStringLiteral("0")},
            {QStringLiteral("edit"), QStringLiteral("lineEditSerialName"), strPort},
            {QStringLiteral("edit"), QStringLiteral("lineEditBaudRate"), strBaud},
            {QStringLiteral("edit"), QStringLiteral("lineEditProtocol"), QStringLiteral("1")},
            {QStringLiteral("edit"), QStringLiteral("lineEditDeviceName"), QStringLiteral("simulated meter")},
        };
        WidgetSave::SaveValueToXml(records, mFolder->FilePath(QStringLiteral("searchDialog.xml")));
    }

    // Every folder and file of the application folder readable by all and
    // writable by none, or writable by its owner again.
    void SetWritable(bool bWritable)
    {
        QDirIterator it(Folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList paths{Folder()};
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            const bool bDir = QFileInfo(path).isDir();
            QFile::Permissions p = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
            if (bDir)
                p |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
            if (bWritable)
                p |= QFile::WriteOwner | QFile::WriteUser;
            QFile::setPermissions(path, p);
        }
    }

    std::unique_ptr<TestAppFolder> mFolder;
    QString mSharedFolder;
    QStringList mOldLogs;
    bool mReadOnly = false;
    QElapsedTimer mStarted;
    QTemporaryDir mElsewhere;
    QProcess mProcess;
    QElapsedTimer mListening;
    QByteArray mOut;
};

// GET / from the program's web server; the answer's body, empty on failure.
QByteArray GetPage(int iPort)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(iPort));
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
        const int head = answer.indexOf("\r\n\r\n");
        const int lengthAt = answer.indexOf("Content-Length: ");
        if (head > 0 && lengthAt > 0 && lengthAt < head) {
            const int length = answer.mid(lengthAt + 16, answer.indexOf("\r\n", lengthAt) - lengthAt - 16).toInt();
            if (answer.size() >= head + 4 + length)
                return answer.startsWith("HTTP/1.1 200") ? answer.mid(head + 4, length) : QByteArray();
        }
    }
    return QByteArray();
}

// The texts of the type a page holds, from index from on.
int CountOfType(const TestPageClient& page, const QString& strType, int from = 0)
{
    int n = 0;
    const QStringList& held = page.Held();
    for (int i = from; i < held.size(); ++i)
        n += TestPageJson::Type(held[i]) == strType ? 1 : 0;
    return n;
}

// The status-bar pushes a page holds whose text holds strText.
int StatusPushesWith(const TestPageClient& page, const QString& strText)
{
    QStringList held = page.Held();
    return TestPageJson::TakeStatusPushes(held).filter(strText).size();
}

// A page asks for a history page and has its answer: whatever the program
// sent it before is in its hands.
bool Synced(TestPageClient& page)
{
    const int before = CountOfType(page, QStringLiteral("pageSampleData"));
    page.Send(QStringLiteral("{\"msgType\":\"pageChanged\",\"newPageIndex\":0}"));
    return QTest::qWaitFor([&] { return CountOfType(page, QStringLiteral("pageSampleData")) > before; }, kWaitMs);
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private:
    MeterSim mMeter;
    // A meter that never answers.
    MeterSim mSilentMeter;
    // The meter of the first of two programs on one application folder.
    MeterSim mSharedMeter;
    std::unique_ptr<TestAppFolder> mFixtures;
    QString mRecordFile;
    std::map<QString, std::unique_ptr<Run>> mRuns;
    std::unique_ptr<Run> mPathRun;
    std::unique_ptr<Run> mReadOnlyRun;
    int miNextPort = 0; // the first web port no run of initTestCase uses

    // In the web root: what an interrupted export and report left, and what
    // stays beside them.
    static QStringList LeftoversLeft()
    {
        return {QStringLiteral("exportExcel/.page.xlsx.k2j4.tmp"),
                QStringLiteral("PDFReport/.report.pdf.%1-0.part").arg(EndedProcess())};
    }
    static QStringList LeftoversKept()
    {
        return {QStringLiteral("exportExcel/page.xlsx"), QStringLiteral("PDFReport/.notes.tmp")};
    }
    // A process id no process has: a child that has ended and been reaped.
    static qint64 EndedProcess()
    {
        static const qint64 pid = [] {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            ::waitpid(child, nullptr, 0);
            return qint64(child);
        }();
        return pid;
    }

    Run& RunNamed(const QString& strName) { return *mRuns.at(strName); }

    // A copy of the record file that another program holds locked (as while
    // it writes it) until ReleaseLockedFile.
    QString mLockedFile;
    QSqlDatabase mLockHolder;
    bool LockFile()
    {
        mLockedFile = mFixtures->FilePath(QStringLiteral("RecordFiles/locked.ed"));
        if (!QFile::copy(mRecordFile, mLockedFile))
            return false;
        mLockHolder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock holder"));
        mLockHolder.setDatabaseName(mLockedFile);
        return mLockHolder.open() && QSqlQuery(mLockHolder).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void ReleaseLockedFile()
    {
        if (!mLockHolder.isValid())
            return;
        mLockHolder.close();
        mLockHolder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lock holder"));
    }
    // The busy flag of the last "Status" among texts from index from on; -1
    // without one.
    // A record file of three samples, made by the record-file store itself.
    bool MakeRecordFile()
    {
        mFixtures = std::make_unique<TestAppFolder>(false);
        mRecordFile = MakeRecordFileOf(3);
        return QFileInfo::exists(mRecordFile);
    }

    // A record file of a normal test of n samples; its path.
    static QString MakeRecordFileOf(int n)
    {
        KSql* sql = KSql::GetInstance();
        RecordTestInfo test;
        test.iIntervalMs = 5000;
        test.mode = TestModeNormal;
        if (!sql->NewFile(RecordDeviceInfo(), test, QDateTime::currentDateTime()))
            return QString();
        sql->WriteTogether([sql, n] {
            bool ok = true;
            for (int i = 0; ok && i < n; ++i)
                ok = sql->InsertData(i * 5.0, 230000 + i % 100, 1000, 230, 1, 50, 0, 0, 0);
            return ok;
        });
        const QString path = sql->GetFileName();
        sql->CloseFile();
        return path;
    }

    // The files under the folder, by their paths relative to it (none when
    // the folder is not there).
    static QStringList Listing(const QString& strFolder)
    {
        QStringList list;
        QDirIterator it(strFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            list << QDir(strFolder).relativeFilePath(it.next());
        list.sort();
        return list;
    }
    // Where long work writes: the working folder of the reports, the pages'
    // download folders and the temporary folder the program is given.
    static QStringList WorkFolders(const QString& strAppFolder)
    {
        const QDir app(strAppFolder);
        return {app.filePath(QStringLiteral("tmp")), app.filePath(QStringLiteral("wwwRoot/exportExcel")),
                app.filePath(QStringLiteral("wwwRoot/PDFReport")), app.filePath(QStringLiteral("systemTemp"))};
    }
    // Qt's runtime folder, which Qt programs (the converter's) make in the
    // temporary folder when the session names none, is not the work's.
    static QStringList WorkListing(const QString& strAppFolder)
    {
        QStringList all;
        for (const QString& folder : WorkFolders(strAppFolder)) {
            for (const QString& name : Listing(folder)) {
                if (!name.startsWith(QLatin1String("runtime-")))
                    all << QFileInfo(folder).fileName() + QLatin1Char('/') + name;
            }
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mMeter.Start());
        mMeter.SetReading({220000, 500, 110, 1.0, 50}, 1);
        QVERIFY(mSilentMeter.Start());
        MeterSim::Behaviour silent;
        silent.silent = true;
        mSilentMeter.SetDefaultBehaviour(silent);
        QVERIFY(mSharedMeter.Start());
        mSharedMeter.SetReading({220000, 500, 110, 1.0, 50}, 1);
        QVERIFY(MakeRecordFile());
        QVERIFY(LockFile());
        const QString missing = mFixtures->FilePath(QStringLiteral("RecordFiles/none.ed"));
        // Long enough to export and print that the program is still at it
        // when it is told to end.
        const QString big = MakeRecordFileOf(300000);
        QVERIFY(!big.isEmpty());
        const auto systemTemp = [](const QString& strFolder) { QDir(strFolder).mkpath(QStringLiteral("systemTemp")); };
        const QString tempDir = QStringLiteral("TMPDIR=systemTemp");

        // The record file as a user names it from the folder above its own.
        const QDir above = QFileInfo(QFileInfo(mRecordFile).absolutePath()).dir();
        const QString relative = above.relativeFilePath(mRecordFile);

        struct Start
        {
            const char* name;
            QStringList args;
            LastDevice lastDevice;
            QString startFolder = QString();
            std::function<void(const QString&)> prepare = {};
            QString meter = QString(); // the meter's port, when not mMeter's
            QStringList env = {};
        };
        // What a killed program left of a page's export and report.
        const auto leftovers = [](const QString& strFolder) {
            const QDir root(QDir(strFolder).filePath(QStringLiteral("wwwRoot")));
            for (const QString& name : LeftoversLeft() + LeftoversKept()) {
                QDir().mkpath(QFileInfo(root.filePath(name)).absolutePath());
                QFile f(root.filePath(name));
                f.open(QIODevice::WriteOnly);
            }
        };
        // The command-line runs name a port that is not there, so the
        // reconnection leaves its message in the log whenever it runs.
        const std::vector<Start> starts{
            {"args: none", {}, LastDevice::AbsentPort},
            {"args: record file", {mRecordFile}, LastDevice::AbsentPort},
            {"args: relative path", {relative}, LastDevice::AbsentPort, above.path()},
            {"args: missing file", {missing}, LastDevice::AbsentPort},
            {"args: two", {mRecordFile, mRecordFile}, LastDevice::AbsentPort},
            {"args: locked record file", {mLockedFile}, LastDevice::None},
            {"device: none", {}, LastDevice::None},
            {"device: absent port", {}, LastDevice::AbsentPort},
            {"device: meter", {}, LastDevice::Meter},
            {"device: baud not a number", {}, LastDevice::MeterBadBaud},
            {"leftovers", {}, LastDevice::None, QString(), leftovers},
            {"device: silent meter", {}, LastDevice::Meter, QString(), {}, mSilentMeter.SlavePath(),
             {QStringLiteral("ORPEX_METER_TIMEOUT_MS=%1").arg(kSilentMeterTimeoutMs)}},
            {"late page: absent port", {}, LastDevice::AbsentPort},
            {"pages: absent port", {}, LastDevice::AbsentPort},
            {"shared folder: first", {}, LastDevice::Meter, QString(), {}, mSharedMeter.SlavePath()},
            // The temporary folder of the program (the converter's files) is
            // one of the run's own, named relative to the application folder.
            {"ended during: export", {big}, LastDevice::None, QString(), systemTemp, QString(), {tempDir}},
            {"ended during: report", {big}, LastDevice::None, QString(), systemTemp, QString(), {tempDir}},
        };
        // Ports of their own, 50 apart (the server moves on from a taken one).
        int iPort = 4410;
        for (const Start& s : starts) {
            mRuns[QString::fromLatin1(s.name)] =
                std::make_unique<Run>(iPort, s.args, s.lastDevice, s.meter.isEmpty() ? mMeter.SlavePath() : s.meter,
                                      s.startFolder, s.prepare, s.env);
            iPort += 50;
        }
        mPathRun = std::make_unique<Run>(iPort);
        mReadOnlyRun = std::make_unique<Run>(iPort + 50, Run::ReadOnly());
        miNextPort = iPort + 100;
    }

    void cleanupTestCase()
    {
        ReleaseLockedFile();
        mRuns.clear();
        mPathRun.reset();
        mReadOnlyRun.reset();
        mMeter.Unplug();
    }

    // One further argument opens that record file 1000 ms after the start;
    // none or several reconnect the last device 500 ms after the start.
    void startArguments_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("absent");
        const QString opened = QStringLiteral("打开文件成功");
        const QString failed = QStringLiteral("打开失败，错误：");
        const QString reconnect = QStringLiteral("打开串口失败");
        QTest::newRow("none") << "args: none" << reconnect << QStringList{opened, failed};
        QTest::newRow("existing record file") << "args: record file" << opened << QStringList{reconnect, failed};
        QTest::newRow("relative path") << "args: relative path" << opened << QStringList{reconnect, failed};
        QTest::newRow("missing file") << "args: missing file" << failed << QStringList{reconnect, opened};
        QTest::newRow("two arguments") << "args: two" << reconnect << QStringList{opened, failed};
    }

    void startArguments()
    {
        QFETCH(QString, run);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        Run& r = RunNamed(run);
        QVERIFY(r.WaitForLog(expected));
        QVERIFY(r.WaitForStartSteps());
        // Only one of the two steps runs, once.
        const QString log = r.Log();
        QCOMPARE(log.count(expected), 1);
        for (const QString& text : absent)
            QVERIFY2(!log.contains(text), qPrintable(log));
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
    }

    // The record file on the command line is opened beside the window: while
    // another program holds it locked the open waits, a page is answered
    // meanwhile (with the busy state), and a program ended then ends in
    // order, neither opening the file nor saying it failed.
    void endedWhileOpening()
    {
        Run& r = RunNamed(QStringLiteral("args: locked record file"));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        TestPageClient page;
        QVERIFY(page.Open(r.WebPort()));
        // Greeted before the open began, the page is told when it begins.
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY2(QTest::qWaitFor([&] { return TestPageJson::LastBusy(page.Held()) == 1; }, kWaitMs),
                 qPrintable(page.Held().join(QLatin1Char('\n')).left(3000)));
        const int answered = page.Held().size();
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY(QTest::qWaitFor([&] { return TestPageJson::LastBusy(page.Held(), answered) != -1; }, kWaitMs));
        QCOMPARE(TestPageJson::LastBusy(page.Held(), answered), 1);
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
        const QString log = r.Log();
        QVERIFY2(!log.contains(QStringLiteral("打开文件成功")) && !log.contains(QStringLiteral("打开失败")),
                 qPrintable(log));
        ReleaseLockedFile();
    }

    // "searchDialog.xml": the device of the last search is connected again
    // and a new record file is made for it; an incomplete or missing setting
    // is passed over without a word.
    void lastDevice_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connected");
        QTest::newRow("no file") << "device: none" << QString() << false;
        QTest::newRow("port not there") << "device: absent port" << QStringLiteral("打开串口失败") << false;
        QTest::newRow("simulated meter") << "device: meter" << QString() << true;
        QTest::newRow("baud rate not a number") << "device: baud not a number" << QString() << false;
    }

    void lastDevice()
    {
        QFETCH(QString, run);
        QFETCH(QString, message);
        QFETCH(bool, connected);
        Run& r = RunNamed(run);
        if (connected)
            QVERIFY(r.WaitForLog(QStringLiteral("reconnected")));
        if (!message.isEmpty())
            QVERIFY(r.WaitForLog(message));
        QVERIFY(r.WaitForStartSteps());
        const QString log = r.Log();
        QVERIFY2(message.isEmpty() ? !log.contains(QStringLiteral("打开串口失败")) : log.contains(message),
                 qPrintable(log));
        QCOMPARE(log.contains(QStringLiteral("reconnected")), connected);
        QCOMPARE(RecordFiles(r.Folder()).size(), connected ? 1 : 0);
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
        if (connected) {
            // The record file was closed in order: no journal is left beside it.
            const QDir records(QDir(r.Folder()).filePath(QStringLiteral("RecordFiles")));
            QCOMPARE(records.entryList(QDir::Files), RecordFiles(r.Folder()));
        }
    }

    // A meter that never answers holds nothing up: the start's connection
    // waits for it beside the window, so a page is answered meanwhile (told
    // that the program is busy connecting), and the program ends at once
    // when told to, without waiting for the meter's time-out.
    void silentMeterAtStart()
    {
        Run& r = RunNamed(QStringLiteral("device: silent meter"));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        // The connection has begun: the meter was asked.
        QVERIFY2(WaitUntil([&] { return mSilentMeter.Requests() > 0; }), qPrintable(r.Log()));
        TestPageClient page;
        QVERIFY(page.Open(r.WebPort()));
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY(QTest::qWaitFor([&] { return TestPageJson::LastBusy(page.Held()) != -1; }, kWaitMs));
        QCOMPARE(TestPageJson::LastBusy(page.Held()), 1);
        QVERIFY2(!r.Log().contains(QStringLiteral("打开串口失败")), qPrintable(r.Log()));
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
        // Ended before the meter could have answered or timed out.
        const QString log = r.Log();
        QVERIFY2(!log.contains(QStringLiteral("打开串口失败")) && log.contains(QStringLiteral("连接设备已取消")),
                 qPrintable(log));
        QVERIFY(RecordFiles(r.Folder()).isEmpty());
    }

    // Why the program runs without meter and record file is told to a page
    // that greets after it was said (at the start, before any page came),
    // as long as there is neither.
    void lateGreetingHearsStartProblem_data()
    {
        QTest::addColumn<QString>("run");
        QTest::newRow("the port is not there") << "late page: absent port";
        // A second program on the same application folder: the first holds
        // the meter's port.
        QTest::newRow("second program on the folder") << "shared folder: second";
    }

    void lateGreetingHearsStartProblem()
    {
        QFETCH(QString, run);
        if (run == QLatin1String("shared folder: second")) {
            Run& first = RunNamed(QStringLiteral("shared folder: first"));
            QVERIFY2(first.WaitForLog(QStringLiteral("reconnected")), qPrintable(first.Log()));
            mRuns[run] = std::make_unique<Run>(miNextPort, QStringList(), LastDevice::None, QString(), QString(),
                                               std::function<void(const QString&)>(), QStringList(), first.Folder());
        }
        Run& r = RunNamed(run);
        QVERIFY2(r.WaitForLog(QStringLiteral("打开串口失败")), qPrintable(r.Log()));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        TestPageClient page;
        QVERIFY(page.Open(r.WebPort()));
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY2(QTest::qWaitFor([&] { return page.Held().join(QString()).contains(QStringLiteral("打开串口失败")); },
                                 kWaitMs),
                 qPrintable(page.Held().join(QLatin1Char('\n')).left(3000)));
        QStringList got = page.Held();
        const QStringList said = TestPageJson::TakeStatusPushes(got).filter(QStringLiteral("打开串口失败"));
        QCOMPARE(said.size(), 1);
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
        if (run == QLatin1String("shared folder: second")) {
            QVERIFY2(RunNamed(QStringLiteral("shared folder: first")).TerminateCleanly(why), qPrintable(why));
        }
    }

    // A page's greeting is answered to that page, with the start's problem
    // after it: the pages that greeted before are not sent it all again.
    void greetingAnsweredToItsPage()
    {
        Run& r = RunNamed(QStringLiteral("pages: absent port"));
        const QString problem = QStringLiteral("打开串口失败");
        QVERIFY2(r.WaitForLog(problem), qPrintable(r.Log()));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        TestPageClient first;
        TestPageClient second;
        QVERIFY(first.Open(r.WebPort()));
        QVERIFY(second.Open(r.WebPort()));
        const auto greet = [&](TestPageClient& page, int n) {
            // One at a time: a greeting repeated while one waits counts once.
            for (int i = 0; i < n; ++i) {
                const int before = StatusPushesWith(page, problem);
                page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
                if (!QTest::qWaitFor([&] { return StatusPushesWith(page, problem) > before; }, kWaitMs))
                    return false;
            }
            return true;
        };
        QVERIFY(greet(first, 1));
        const int greetings = 20;
        QVERIFY(greet(second, greetings));
        QVERIFY(Synced(first));
        QCOMPARE(CountOfType(second, QStringLiteral("hello")), greetings);
        QCOMPARE(CountOfType(second, QStringLiteral("limit")), greetings);
        QCOMPARE(StatusPushesWith(second, problem), greetings);
        // The first page heard its own greeting only.
        QCOMPARE(CountOfType(first, QStringLiteral("hello")), 1);
        QCOMPARE(CountOfType(first, QStringLiteral("limit")), 1);
        QCOMPARE(CountOfType(first, QStringLiteral("pageSampleData")), 2);
        QCOMPARE(StatusPushesWith(first, problem), 1);
    }

    // A page that sends a refused command again and again is told why each
    // time; no other page hears of it, and the log takes no more lines of it
    // than the bound of lines one page may cause.
    void refusedCommandsToTheirPage()
    {
        Run& r = RunNamed(QStringLiteral("pages: absent port"));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        TestPageClient flooding;
        TestPageClient watching;
        QVERIFY(flooding.Open(r.WebPort()));
        QVERIFY(watching.Open(r.WebPort()));
        QVERIFY(Synced(watching));
        // No record: every page number is refused.
        const QString why = QStringLiteral("页码错误");
        const QString refused = QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":999999}");
        const int rounds = 10;
        const int perRound = 50;
        QElapsedTimer flood;
        flood.start();
        for (int i = 0; i < rounds; ++i) {
            for (int j = 0; j < perRound; ++j)
                flooding.Send(refused);
            QVERIFY2(QTest::qWaitFor([&] { return CountOfType(flooding, QStringLiteral("commandRefused")) == (i + 1) * perRound; },
                                     kWaitMs),
                     qPrintable(QString::number(CountOfType(flooding, QStringLiteral("commandRefused")))));
        }
        const qint64 llFloodMs = flood.elapsed();
        QVERIFY(Synced(watching));
        for (const QString& text : flooding.Held()) {
            if (TestPageJson::Type(text) == QLatin1String("commandRefused"))
                QCOMPARE(QString::fromStdString(TestPageJson::Parse(text)["reason"].asString()), why);
        }
        QCOMPARE(StatusPushesWith(watching, why), 0);
        QCOMPARE(StatusPushesWith(flooding, why), 0);
        // The lines past the bound are counted in one line of their own.
        QVERIFY2(r.WaitForLog(QStringLiteral("log lines caused by pages and not written")), qPrintable(r.Log().right(3000)));
        const int iLines = r.Log().count(why);
        const qint64 llBound = PageLogLimit::kPageLines * (llFloodMs / 1000 + 2);
        QVERIFY2(iLines <= llBound, qPrintable(QStringLiteral("%1 lines in %2 ms").arg(iLines).arg(llFloodMs)));
        QVERIFY(iLines > 0);
    }

    // Told to end (SIGTERM) while a page's export or report runs, the program
    // stops the work and its threads and programs before it ends, and takes
    // along what the work made: the working files of the report, the
    // unfinished workbook or PDF, the converter's temporary files.
    void endedDuringLongWork_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("working"); // the work's progress, when it is far enough
        QTest::newRow("export") << "ended during: export"
                                << "{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"big\"}"
                                << "正在导出Excel：";
        // While the converter's program runs on the converter's thread.
        QTest::newRow("report") << "ended during: report"
                                << "{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"big\"}"
                                << "正在转换PDF";
    }

    void endedDuringLongWork()
    {
        QFETCH(QString, run);
        QFETCH(QString, command);
        QFETCH(QString, working);
        Run& r = RunNamed(run);
        QVERIFY2(r.WaitForLog(QStringLiteral("打开文件成功")), qPrintable(r.Log()));
        const QStringList before = WorkListing(r.Folder());
        TestPageClient page;
        QVERIFY(page.Open(r.WebPort()));
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        page.Send(command);
        const QString progress = page.WaitForLast(
            [&](const QString& text) {
                return TestPageJson::Type(text) == QLatin1String("workProgress")
                       && QString::fromStdString(TestPageJson::Parse(text)["text"].asString()).startsWith(working);
            },
            60000);
        QVERIFY2(!progress.isEmpty(), qPrintable(page.Held().join(QLatin1Char('\n')).right(3000)));
        QVERIFY2(WorkListing(r.Folder()) != before, "the work has made nothing yet");
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
        const QString errors = QString::fromLocal8Bit(r.Process().readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("QRegularExpression")), qPrintable(errors));
        QVERIFY2(WorkListing(r.Folder()) == before, qPrintable(WorkListing(r.Folder()).join(QLatin1Char(' '))));
        // Ended, not finished.
        QVERIFY2(!r.Log().contains(QStringLiteral("导出Excel成功")) && !r.Log().contains(QStringLiteral("保存成功")),
                 qPrintable(r.Log().right(3000)));
    }

    // Started through PATH the program still works in its own folder: the log
    // goes there and the web page is served from its wwwRoot.
    void startedThroughPath()
    {
        Run& r = *mPathRun;
        QVERIFY(r.WaitForStartSteps());
        QVERIFY2(r.Log().contains(QStringLiteral("software start")), qPrintable(r.Log()));
        QFile page(QDir(r.Folder()).filePath(QStringLiteral("wwwRoot/websocket.html")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(GetPage(r.WebPort()), page.readAll());
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
    }

    // What a killed program left of a page's export or report is gone once
    // the page is served again; everything else stays.
    void leftoversRemovedAtStart()
    {
        Run& r = RunNamed(QStringLiteral("leftovers"));
        QVERIFY(WaitUntil([&] { return r.WebPort() > 0; }));
        const QDir root(QDir(r.Folder()).filePath(QStringLiteral("wwwRoot")));
        for (const QString& name : LeftoversLeft())
            QVERIFY2(!QFileInfo::exists(root.filePath(name)), qPrintable(name));
        for (const QString& name : LeftoversKept())
            QVERIFY2(QFileInfo::exists(root.filePath(name)), qPrintable(name));
        QString why;
        QVERIFY2(r.TerminateCleanly(why), qPrintable(why));
    }

    // An application folder the program cannot write holds nothing up: the
    // page is served, and the problem shows on every page (and in the status
    // bar) instead of in a box that waits for a click.
    void readOnlyApplicationFolder()
    {
        Run& r = *mReadOnlyRun;
        QVERIFY2(WaitUntil([&] { return !GetPage(r.WebPort()).isEmpty(); }),
                 qPrintable(QString::fromLocal8Bit(r.Process().readAllStandardError())));
        qInfo() << "page served" << r.Elapsed() << "ms after the start";
        TestPageClient page;
        QVERIFY(page.Open(r.WebPort()));
        page.Send(QStringLiteral("{\"msgType\":\"hello\"}"));
        // After the greeting's answers, the problem.
        QVERIFY(QTest::qWaitFor([&] { return page.Held().join(QString()).contains(QStringLiteral("不能写入")); }, kWaitMs));
        QStringList got = page.Held();
        const QStringList pushes = TestPageJson::TakeStatusPushes(got);
        QCOMPARE(pushes.filter(QStringLiteral("应用程序文件夹不能写入")).size(), 1);
        QVERIFY(pushes.filter(QStringLiteral("应用程序文件夹不能写入"))[0].contains(r.Folder()));
        QVERIFY(!QFileInfo::exists(QDir(r.Folder()).filePath(QStringLiteral("log"))));
        r.Process().terminate();
        QVERIFY(r.Process().waitForFinished(kWaitMs));
        QCOMPARE(r.Process().exitCode(), 0);
    }

    // The embedded runtime's sub-process switch ends the process at once with
    // code 0, before any log file or window is made.
    void subProcessSwitch()
    {
        TestAppFolder folder;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORPEX_APP_DIR"), folder.Path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ORPEX_BIN_DIR "/ORPEX"), {QStringLiteral("--type=renderer")});
        QVERIFY(program.waitForFinished(kWaitMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(folder.FilePath(QStringLiteral("log"))));
        QVERIFY(!program.readAllStandardOutput().contains(kPortLine));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
