// The record file failing under a running test, with the whole program as a
// user runs it: the simulated meter, the program's own folder and port, a
// page on its protocol, and faults made to the real file from outside: a
// full disk, a write error, the file deleted, replaced or made read-only,
// and another program reading it. Whatever happens, every sample a page was
// shown is in the file afterwards, the file is sound, and a test that cannot
// store its samples stops and says why; a lock is waited out.
#include <QtTest>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MeterSim.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

const int kBaud = 9600;
const int kProtocol = 1;
const int kSteps = 40;
const MeterSim::Reading kPeak{220000, 800, 170, 0.97, 50};
// The message of a test that stopped because its samples could not be stored.
const QString kStopped = QStringLiteral("记录文件写入失败，测试已停止：");

enum class Fault { DiskFull, WriteError, Deleted, Replaced, ReadOnly, Locked };

QJsonObject Msg(const QString& type, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("msgType"), type);
    return fields;
}

// A normal test, one sample a second (or every iIntervalS), without
// count-down.
QJsonObject StartRequest(int iStartType, int iIntervalS = 1)
{
    return Msg(QStringLiteral("modalStartTestSet-StartNewTest"),
               {{QStringLiteral("selected"), 0},
                {QStringLiteral("btnType"), iStartType},
                {QStringLiteral("interval"), iIntervalS},
                {QStringLiteral("day"), 0},
                {QStringLiteral("hour"), 0},
                {QStringLiteral("minute"), 0},
                {QStringLiteral("second"), 0},
                {QStringLiteral("triggerDuration"), 0},
                {QStringLiteral("triggerCurrent"), 0},
                {QStringLiteral("calcElectricEnergy"), 1}});
}

bool Near(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Which answer of the meter's ramp a row holds, or -1.
int RampAnswer(const QVector<double>& row)
{
    for (int n = 0; n <= kSteps; ++n) {
        const MeterSim::Reading r = MeterSim::FromRaw(MeterSim::Ramp(kPeak, kSteps, kProtocol)(std::uint64_t(n)),
                                                      kProtocol);
        if (Near(row[2], r.currentMa, 1e-9) && Near(row[3], r.powerW, 1e-9))
            return n;
    }
    return -1;
}

// Another program reading the record file: python's sqlite3 holding a read
// transaction until its input ends.
class PythonReader
{
public:
    bool Lock(const QString& path)
    {
        mProcess.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import sqlite3, sys\n"
                                       "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                       "c.execute('BEGIN')\n"
                                       "c.execute('select count(*) from data').fetchall()\n"
                                       "print('locked', flush=True)\n"
                                       "sys.stdin.read()\n"
                                       "c.execute('ROLLBACK')\n"),
                        path});
        return mProcess.waitForStarted(10000)
               && QTest::qWaitFor([this] { return mProcess.canReadLine(); }, 20000)
               && mProcess.readLine().startsWith("locked");
    }
    void Release()
    {
        mProcess.closeWriteChannel();
        mProcess.waitForFinished(20000);
    }
    ~PythonReader() { Release(); }

private:
    QProcess mProcess;
};

// The program, its meter and a page in one application folder.
struct Session {
    TestAppFolder folder;
    MeterSimProcess sim;
    ProgramRun program{folder.Path()};
    PageClient page;
    QString error;

    QString RecordFolder() const { return folder.FilePath(QStringLiteral("RecordFiles")); }

    // The meter is named in the device search's settings: the program
    // reconnects it at start and makes a record file.
    bool Start()
    {
        const QString link = folder.FilePath(QLatin1String(kMeterLinkName));
        const auto n = [](double v) { return QString::number(v, 'g', 10); };
        const QStringList options{QStringLiteral("--mode"),    QStringLiteral("ramp"),
                                  QStringLiteral("--steps"),   QString::number(kSteps),
                                  QStringLiteral("--type"),    QString::number(kProtocol),
                                  QStringLiteral("--voltage"), n(kPeak.voltageMv / 1000.0),
                                  QStringLiteral("--current"), n(kPeak.currentMa),
                                  QStringLiteral("--power"),   n(kPeak.powerW),
                                  QStringLiteral("--pf"),      n(kPeak.powerFactor),
                                  QStringLiteral("--freq"),    n(kPeak.frequencyHz)};
        if (!sim.Start(link, options, &error))
            return false;
        if (!WriteSearchSetting(folder.Path(), link, kBaud, kProtocol, QStringLiteral("功率计 类型1"))) {
            error = QStringLiteral("cannot write searchDialog.xml");
            return false;
        }
        if (!program.Start({}, &error))
            return false;
        if (!page.Open(program.WebPort())) {
            error = QStringLiteral("no page connection");
            return false;
        }
        page.Send(Msg(QStringLiteral("hello")));
        return !WaitForStatus(1, 0, 1, 20000).isEmpty();
    }

    QJsonObject WaitForStatus(int serialOpen, int onTest, int fileOpen, int iTimeoutMs, int from = 0)
    {
        const auto flag = [](const QJsonObject& m, const char* key, int value) {
            return value < 0 || m.value(QLatin1String(key)).toInt(-1) == value;
        };
        const QJsonObject m = page.WaitFor(
            QStringLiteral("Status"),
            [&](const QJsonObject& s) {
                return flag(s, "SerialOpenStatus", serialOpen) && flag(s, "IsOnTest", onTest)
                       && flag(s, "FileIsOpen", fileOpen);
            },
            iTimeoutMs, from);
        if (m.isEmpty())
            error = QStringLiteral("no Status %1/%2/%3; log:\n%4")
                        .arg(serialOpen)
                        .arg(onTest)
                        .arg(fileOpen)
                        .arg(program.Log().right(2000));
        return m;
    }

    QString RecordFile() const
    {
        const QStringList files = RecordFiles(folder.Path());
        return files.size() == 1 ? files.first() : QString();
    }

    // The indexes of the samples the page was shown.
    QSet<int> Shown() const
    {
        QSet<int> shown;
        for (const QJsonObject& m : page.OfType(QStringLiteral("newestSampleData")))
            shown.insert(m.value(QStringLiteral("index")).toInt(-1));
        return shown;
    }

    bool WaitForSamples(int n, int iTimeoutMs)
    {
        return QTest::qWaitFor([&] { return Shown().size() >= n; }, iTimeoutMs);
    }

    // The first red status message from `from` on that starts with text.
    QJsonObject RedMessage(const QString& text, int iTimeoutMs, int from = 0)
    {
        return page.WaitFor(
            QStringLiteral("statusBarMsg"),
            [&](const QJsonObject& m) {
                return m.value(QStringLiteral("color")).toInt() == 3
                       && m.value(QStringLiteral("msg")).toString().startsWith(text);
            },
            iTimeoutMs, from);
    }
};

// The index of the first message of the type from `from` on that pred
// takes, once one has come; -1 when none comes in time.
int WaitForIndex(const PageClient& page, const QString& type, const std::function<bool(const QJsonObject&)>& pred,
                 int iTimeoutMs, int from = 0)
{
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
            for (int i = from; i < page.Messages().size() && found < 0; ++i) {
                const QJsonObject& m = page.Messages().at(i);
                if (m.value(QStringLiteral("msgType")).toString() == type && pred(m))
                    found = i;
            }
            return found >= 0;
        },
        iTimeoutMs);
    return found;
}

// The number of readings a lock message says wait; 0 when it is none.
int WaitingOf(const QJsonObject& m)
{
    static const QRegularExpression said(QStringLiteral("^记录文件被其他程序占用，(\\d+)个样本等待写入$"));
    const QRegularExpressionMatch match = said.match(m.value(QStringLiteral("msg")).toString());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The end time of the test as the record file holds it.
QString EndTimeOf(const QString& path)
{
    QString end;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("end time"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select strEndTime from testInfo")) && q.next())
                end = q.value(0).toString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("end time"));
    return end;
}

// Every pushed sample is the file's row of that index, the file holds
// nothing that was not shown, and the rows are the meter's answers in the
// order it gave them, none missing.
void VerifyShownAreStored(const Session& s, const RecordFileContent& file)
{
    QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
    QCOMPARE(file.integrity, QStringLiteral("ok"));
    const QSet<int> shown = s.Shown();
    QVERIFY(shown.size() >= 3);
    QSet<int> rows;
    for (int i = 0; i < file.data.size(); ++i)
        rows.insert(i);
    QCOMPARE(shown, rows);
    for (const QJsonObject& m : s.page.OfType(QStringLiteral("newestSampleData"))) {
        const QVector<double>& row = file.data[m.value(QStringLiteral("index")).toInt()];
        QVERIFY(Near(m.value(QStringLiteral("current")).toDouble(), row[2], 6e-6));
        QVERIFY(Near(m.value(QStringLiteral("time")).toDouble(), row[0], 6e-6));
    }
    int previous = -1;
    for (int i = 0; i < file.data.size(); ++i) {
        const int n = RampAnswer(file.data[i]);
        QVERIFY2(n >= 0, qPrintable(QStringLiteral("row %1 is no answer of the meter").arg(i)));
        if (previous >= 0)
            QVERIFY2(n == (previous + 1) % (kSteps + 1),
                     qPrintable(QStringLiteral("row %1: answer %2 after %3").arg(i).arg(n).arg(previous)));
        if (i > 0)
            QVERIFY(file.data[i][0] > file.data[i - 1][0]);
        previous = n;
    }
}

// Fills the disk the folder is on with a file of its own ("filler").
bool FillDisk(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestRecordFaults : public QObject
{
    Q_OBJECT

    // Mounts of this test (a small disk, a read-only view) are its own: they
    // go with the process, whatever happens.
    bool mbOwnMounts = false;

private slots:
    void initTestCase()
    {
        mbOwnMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        // A file size limit makes writes fail with EFBIG instead of ending
        // the program; the program inherits this.
        std::signal(SIGXFSZ, SIG_IGN);
    }

    void faultDuringTest_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("disk full") << Fault::DiskFull;
        QTest::newRow("write error (file size limit)") << Fault::WriteError;
        QTest::newRow("record file deleted") << Fault::Deleted;
        QTest::newRow("record file replaced") << Fault::Replaced;
        QTest::newRow("record file made read-only") << Fault::ReadOnly;
        QTest::newRow("locked by a reader for 3 intervals") << Fault::Locked;
    }

    void faultDuringTest()
    {
        QFETCH(Fault, fault);
        Session s;
        const QString folder = s.RecordFolder();
        // A small disk of its own for the record files, when this test may
        // mount one; else the file size limit stands in for it.
        bool bSmallDisk = false;
        if (fault == Fault::DiskFull && mbOwnMounts) {
            QVERIFY(QDir().mkpath(folder));
            bSmallDisk = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m,mode=0777") == 0;
        }
        QVERIFY2(s.Start(), qPrintable(s.error));
        const QString path = s.RecordFile();
        QVERIFY(!path.isEmpty());
        const int started = s.page.Messages().size();
        s.page.Send(StartRequest(2));
        QVERIFY2(!s.WaitForStatus(1, 1, 1, 20000, started).isEmpty(), qPrintable(s.error));
        QVERIFY2(s.WaitForSamples(3, 30000), qPrintable(s.program.Log().right(2000)));

        // The fault, from outside.
        const QString keep = folder + QStringLiteral("/kept.ed");
        const int before = s.page.Messages().size();
        PythonReader reader;
        bool bBound = false;
        bool bImmutable = false;
        switch (fault) {
        case Fault::DiskFull:
            if (bSmallDisk) {
                QVERIFY(FillDisk(folder));
                break;
            }
            Q_FALLTHROUGH();
        case Fault::WriteError: {
            const rlimit limit{1024, 1024};
            QVERIFY2(::prlimit(pid_t(s.program.ProcessId()), RLIMIT_FSIZE, &limit, nullptr) == 0, std::strerror(errno));
            break;
        }
        case Fault::Deleted:
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(keep).constData()) == 0);
            QVERIFY(QFile::remove(path));
            break;
        case Fault::Replaced: {
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(keep).constData()) == 0);
            QFile other(folder + QStringLiteral("/other"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(8192, 'o'));
            other.close();
            QVERIFY(::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
            break;
        }
        case Fault::ReadOnly: {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (::geteuid() == 0) {
                // Permissions do not hold the superuser back: a read-only view of
                // the folder, or the folder made immutable.
                const QByteArray dir = QFile::encodeName(folder);
                bBound = mbOwnMounts && ::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) == 0;
                if (bBound)
                    QVERIFY(::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
                else
                    bImmutable = SetImmutable(folder, true);
                QVERIFY2(bBound || bImmutable, "the superuser cannot make the folder read-only here");
            }
            break;
        }
        case Fault::Locked:
            QVERIFY(reader.Lock(path));
            break;
        }

        if (fault == Fault::Locked) {
            // Three intervals long; the test goes on meanwhile, and says, on
            // the pages too, how many samples wait.
            const int shownBefore = s.Shown().size();
            QTest::qWait(3000);
            const int said = WaitForIndex(s.page, QStringLiteral("statusBarMsg"),
                                          [](const QJsonObject& m) { return WaitingOf(m) > 0; }, 30000, before);
            QVERIFY2(said >= 0, qPrintable(s.program.Log().right(2000)));
            reader.Release();
            QVERIFY2(s.WaitForSamples(shownBefore + 5, 30000), qPrintable(s.program.Log().right(2000)));
            // Taken back once they were written.
            const int cleared = WaitForIndex(
                s.page, QStringLiteral("statusBarMsg"),
                [](const QJsonObject& m) { return m.value(QStringLiteral("msg")).toString().isEmpty(); }, 30000,
                said);
            QVERIFY2(cleared > said, qPrintable(s.program.Log().right(2000)));
            for (int i = cleared; i < s.page.Messages().size(); ++i)
                QCOMPARE(WaitingOf(s.page.Messages().at(i)), 0);
            QVERIFY(s.RedMessage(kStopped, 0, before).isEmpty());
            qInfo().noquote() << QStringLiteral("%1 samples shown before the lock, %2 after it")
                                     .arg(shownBefore)
                                     .arg(s.Shown().size());
            const int stop = s.page.Messages().size();
            s.page.Send(Msg(QStringLiteral("toolbar-btnStopTest")));
            QVERIFY2(!s.WaitForStatus(1, 0, 1, 20000, stop).isEmpty(), qPrintable(s.error));
        } else {
            // The test stops and says why, in red, to stay.
            const QJsonObject said = s.RedMessage(kStopped, 30000, before);
            QVERIFY2(!said.isEmpty(), qPrintable(s.program.Log().right(3000)));
            QVERIFY(said.value(QStringLiteral("msg")).toString().size() > kStopped.size());
            QCOMPARE(said.value(QStringLiteral("timeoutMs")).toInt(-1), 0);
            qInfo().noquote() << (bSmallDisk ? "on a 1 MiB disk:" : "") << said.value(QStringLiteral("msg")).toString();
            QVERIFY2(!s.WaitForStatus(-1, 0, -1, 20000, before).isEmpty(), qPrintable(s.error));
            // Nothing shown after the stop.
            const int shown = s.Shown().size();
            QTest::qWait(1500);
            QCOMPARE(s.Shown().size(), shown);
        }

        // The fault is taken away again, the program closed, the file read.
        QFile::remove(folder + QStringLiteral("/filler"));
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (fault == Fault::DiskFull || fault == Fault::WriteError)
            ::prlimit(pid_t(s.program.ProcessId()), RLIMIT_FSIZE, &unlimited, nullptr);
        if (bBound)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        if (bImmutable)
            SetImmutable(folder, false);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        s.program.Stop();
        const bool bKept = fault == Fault::Deleted || fault == Fault::Replaced;
        VerifyShownAreStored(s, ReadRecordFile(bKept ? keep : path));
        if (bSmallDisk)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }

    // The program told to end (SIGTERM) while samples wait for a locked
    // record file waits a few seconds for the lock: the samples and the
    // test's end time are written when it clears in time; else the log says
    // which readings were not written, every one of them.
    void endedWhileSamplesWait_data()
    {
        QTest::addColumn<int>("lockAfterEndMs");
        QTest::addColumn<bool>("written");
        QTest::newRow("lock cleared within the wait") << 1000 << true;
        QTest::newRow("lock held past the wait") << 8000 << false;
    }

    void endedWhileSamplesWait()
    {
        QFETCH(int, lockAfterEndMs);
        QFETCH(bool, written);
        Session s;
        QVERIFY2(s.Start(), qPrintable(s.error));
        const QString path = s.RecordFile();
        const int started = s.page.Messages().size();
        s.page.Send(StartRequest(2));
        QVERIFY2(!s.WaitForStatus(1, 1, 1, 20000, started).isEmpty(), qPrintable(s.error));
        QVERIFY2(s.WaitForSamples(3, 30000), qPrintable(s.program.Log().right(2000)));
        PythonReader reader;
        const int before = s.page.Messages().size();
        QVERIFY(reader.Lock(path));
        QVERIFY2(WaitForIndex(s.page, QStringLiteral("statusBarMsg"),
                              [](const QJsonObject& m) { return WaitingOf(m) >= 2; }, 30000, before) >= 0,
                 qPrintable(s.program.Log().right(2000)));
        const int shown = s.Shown().size();
        s.program.Terminate();
        QTest::qWait(lockAfterEndMs);
        reader.Release();
        QVERIFY2(s.program.EndedCleanly(30000), qPrintable(s.program.Log().right(3000)));

        const QString log = s.program.Log();
        static const QRegularExpression waitedLine(QStringLiteral("(\\d+) reading\\(s\\) wait for the record file"));
        const QRegularExpressionMatch waited = waitedLine.match(log);
        QVERIFY2(waited.hasMatch(), qPrintable(log.right(3000)));
        const int waiting = waited.captured(1).toInt();
        QVERIFY(waiting >= 2);
        const RecordFileContent file = ReadRecordFile(path);
        QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
        QCOMPARE(file.integrity, QStringLiteral("ok"));
        QCOMPARE(s.Shown().size(), shown);
        if (written) {
            QCOMPARE(file.data.size(), shown + waiting);
            QVERIFY(!EndTimeOf(path).isEmpty());
            QVERIFY2(!log.contains(QStringLiteral("not written")), qPrintable(log.right(3000)));
        } else {
            QCOMPARE(file.data.size(), shown);
            QVERIFY(EndTimeOf(path).isEmpty());
            QVERIFY2(log.contains(QStringLiteral("%1 reading(s) not written to %2, nor the test settings")
                                      .arg(waiting)
                                      .arg(path)),
                     qPrintable(log.right(3000)));
            QCOMPARE(log.count(QRegularExpression(QStringLiteral("not written \\d+: reading of "))), waiting);
            QCOMPARE(log.count(QStringLiteral("not written: the test settings, start ")), 1);
        }
    }

    // A stop on a full disk: the end time cannot be written. The stop says
    // so in red, on the pages too, and never that it succeeded; the end
    // time is written as soon as the disk has room again, while the program
    // runs or at its end, and what never got in is logged as a warning.
    void endTimeOnAFullDisk_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("room again while the program runs") << "room";
        QTest::newRow("room again, then the program ends") << "room, end";
        QTest::newRow("the disk still full at the end") << "end";
    }

    void endTimeOnAFullDisk()
    {
        QFETCH(QString, then);
        Session s;
        const QString folder = s.RecordFolder();
        // A small disk of its own for the record files, when this test may
        // mount one; else a file size limit stands in for it (which the
        // program's log cannot grow past either).
        bool bSmallDisk = false;
        if (mbOwnMounts) {
            QVERIFY(QDir().mkpath(folder));
            bSmallDisk = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m,mode=0777") == 0;
        }
        QVERIFY2(s.Start(), qPrintable(s.error));
        const QString path = s.RecordFile();
        QVERIFY(!path.isEmpty());
        // No further sample comes before the stop.
        int from = s.page.Messages().size();
        s.page.Send(StartRequest(2, 600));
        QVERIFY2(!s.WaitForStatus(1, 1, 1, 20000, from).isEmpty(), qPrintable(s.error));
        QVERIFY2(s.WaitForSamples(1, 30000), qPrintable(s.program.Log().right(2000)));

        const rlimit limit{1024, 1024};
        if (bSmallDisk)
            QVERIFY(FillDisk(folder));
        else
            QVERIFY2(::prlimit(pid_t(s.program.ProcessId()), RLIMIT_FSIZE, &limit, nullptr) == 0, std::strerror(errno));
        const auto room = [&] {
            QFile::remove(folder + QStringLiteral("/filler"));
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            if (!bSmallDisk)
                ::prlimit(pid_t(s.program.ProcessId()), RLIMIT_FSIZE, &unlimited, nullptr);
        };
        from = s.page.Messages().size();
        s.page.Send(Msg(QStringLiteral("toolbar-btnStopTest")));
        QVERIFY2(!s.WaitForStatus(1, 0, 1, 20000, from).isEmpty(), qPrintable(s.error));
        const QString notWritten = QStringLiteral("测试已停止，但结束时间未能写入记录文件：");
        const QJsonObject said = s.RedMessage(notWritten, 30000, from);
        QVERIFY2(!said.isEmpty(), qPrintable(s.program.Log().right(3000)));
        QVERIFY(said.value(QStringLiteral("msg")).toString().size() > notWritten.size());
        QCOMPARE(said.value(QStringLiteral("timeoutMs")).toInt(-1), 0);
        qInfo().noquote() << (bSmallDisk ? "on a 1 MiB disk:" : "") << said.value(QStringLiteral("msg")).toString();
        for (const QJsonObject& m : s.page.OfType(QStringLiteral("statusBarMsg")))
            QVERIFY(m.value(QStringLiteral("msg")).toString() != QStringLiteral("测试停止成功"));
        QCOMPARE(EndTimeOf(path), QString());

        if (then == QLatin1String("room")) {
            const int before = s.page.Messages().size();
            room();
            const QJsonObject written = s.page.WaitFor(
                QStringLiteral("statusBarMsg"),
                [](const QJsonObject& m) {
                    return m.value(QStringLiteral("msg")).toString() == QStringLiteral("测试结束时间已写入记录文件")
                           && m.value(QStringLiteral("color")).toInt() == 1;
                },
                120000, before);
            QVERIFY2(!written.isEmpty(), qPrintable(s.program.Log().right(3000)));
            QVERIFY(!EndTimeOf(path).isEmpty());
        } else if (then == QLatin1String("room, end")) {
            room();
        }
        s.program.Terminate();
        QVERIFY2(s.program.EndedCleanly(60000), qPrintable(s.program.Log().right(3000)));
        const QString log = s.program.Log();
        if (then == QLatin1String("end")) {
            room();
            QCOMPARE(EndTimeOf(path), QString());
            if (bSmallDisk) {
                const QStringList lines = log.split(QStringLiteral("\n")).filter(
                    QStringLiteral("not written: the test settings, start "));
                QCOMPARE(lines.size(), 1);
                QVERIFY2(lines[0].contains(QStringLiteral(" Warning ")), qPrintable(lines[0]));
            }
        } else {
            QVERIFY2(!EndTimeOf(path).isEmpty(), qPrintable(log.right(3000)));
            QVERIFY2(!log.contains(QStringLiteral("not written: the test settings")), qPrintable(log.right(3000)));
        }
        const RecordFileContent file = ReadRecordFile(path);
        QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
        QCOMPARE(file.integrity, QStringLiteral("ok"));
        QCOMPARE(file.data.size(), s.Shown().size());
        if (bSmallDisk)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }

    // "Clear and start" while another program reads the file: refused with
    // the reason; the file and what the pages show stay as they were.
    void clearAndStartOfLockedFile()
    {
        Session s;
        QVERIFY2(s.Start(), qPrintable(s.error));
        const QString path = s.RecordFile();
        int from = s.page.Messages().size();
        s.page.Send(StartRequest(2));
        QVERIFY2(!s.WaitForStatus(1, 1, 1, 20000, from).isEmpty(), qPrintable(s.error));
        QVERIFY(s.WaitForSamples(3, 30000));
        from = s.page.Messages().size();
        s.page.Send(Msg(QStringLiteral("toolbar-btnStopTest")));
        QVERIFY2(!s.WaitForStatus(1, 0, 1, 20000, from).isEmpty(), qPrintable(s.error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        PythonReader reader;
        QVERIFY(reader.Lock(path));
        from = s.page.Messages().size();
        s.page.Send(StartRequest(1));
        const QJsonObject said = s.RedMessage(QStringLiteral("清空记录文件失败："), 20000, from);
        QVERIFY2(!said.isEmpty(), qPrintable(s.program.Log().right(2000)));
        QTest::qWait(1000);
        for (int i = from; i < s.page.Messages().size(); ++i) {
            const QJsonObject& m = s.page.Messages().at(i);
            const QString type = m.value(QStringLiteral("msgType")).toString();
            QVERIFY2(type != QLatin1String("clearData") && type != QLatin1String("newestSampleData")
                         && !(type == QLatin1String("Status") && m.value(QStringLiteral("IsOnTest")).toInt() == 1),
                     qPrintable(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))));
        }
        reader.Release();
        s.program.Stop();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

QTEST_GUILESS_MAIN(TestRecordFaults)
#include "tst_recordfaults.moc"
