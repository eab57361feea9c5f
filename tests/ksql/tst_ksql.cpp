#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "KAppFolder.h"
#include "FailingReads.h"
#include "FileCallRecorder.h"
#include "KSql.h"
#include "KSqlFileRead.h"
#include "TestRecordFile.h"
#include "TestSupport.h"

#include <sqlite3.h>

#include <numeric>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

namespace {
QtMessageHandler gPrevHandler = nullptr;
void DropDebug(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg)
        gPrevHandler(type, context, msg);
}

// A file as opening hands it over, kept as plain values.
struct Collected : RecordFileSink {
    RecordDeviceInfo device;
    RecordTestInfo test;
    std::vector<RecordRow> samples;
    std::vector<RecordRow> triggerRecords;
    std::vector<InterruptRecord> interrupts;
    int begun = 0;

    void Begin(const RecordDeviceInfo& d, const RecordTestInfo& t) override
    {
        device = d;
        test = t;
        ++begun;
    }
    void AddSample(const RecordRow& row) override { samples.push_back(row); }
    void AddTriggerRecord(const RecordRow& row) override { triggerRecords.push_back(row); }
    void AddInterrupt(const InterruptRecord& rec) override { interrupts.push_back(rec); }
    int restarts = 0;
    void Restart() override
    {
        const int n = restarts + 1;
        *this = Collected();
        restarts = n;
    }
};

// Sample rows with the times 0 to n - 1, written in one transaction by
// another connection.
void InsertRows(QSqlDatabase& db, int n)
{
    db.transaction();
    for (int i = 0; i < n; ++i)
        Run(db, QStringLiteral("insert into [data](time) values(%1)").arg(i));
    db.commit();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

// The settings a new file of the tests holds: a normal test.
RecordTestInfo NormalTest()
{
    RecordTestInfo test;
    test.mode = TestModeNormal;
    return test;
}

// Another program that keeps a record file open in its write-ahead log: it
// copies the log into the file only when told to, also not when it closes.
class LogKeeper
{
public:
    explicit LogKeeper(const QString& path)
    {
        mbOpen = sqlite3_open_v2(path.toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                 && sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK
                 && Exec("PRAGMA wal_autocheckpoint=0");
    }
    ~LogKeeper() { sqlite3_close(mDb); }
    LogKeeper(const LogKeeper&) = delete;
    LogKeeper& operator=(const LogKeeper&) = delete;
    bool IsOpen() const { return mbOpen; }
    bool Exec(const char* sql) { return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Copies the whole log into the file; the log stays, to be written over
    // from its beginning by the next commit.
    bool CheckpointAll()
    {
        int logFrames = -1;
        int copied = -2;
        return sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK
               && logFrames > 0 && copied == logFrames;
    }

private:
    sqlite3* mDb = nullptr;
    bool mbOpen = false;
};

// Another program commits sql to a record file at one moment of a reading
// that may not write: when the first statement on such a connection that
// reads the samples has given its first row. Every connection opened while
// this lives is watched.
class CommitAtFirstSampleRead
{
public:
    CommitAtFirstSampleRead(QString path, QString sql)
        : mPath(std::move(path))
        , mSql(std::move(sql))
    {
        sActive = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Watch));
    }
    ~CommitAtFirstSampleRead()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Watch));
        sActive = nullptr;
    }
    CommitAtFirstSampleRead(const CommitAtFirstSampleRead&) = delete;
    CommitAtFirstSampleRead& operator=(const CommitAtFirstSampleRead&) = delete;
    bool Committed() const { return mbCommitted; }

private:
    static int Watch(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW, &Row, db);
        return SQLITE_OK;
    }
    static int Row(unsigned, void* db, void* statement, void*)
    {
        CommitAtFirstSampleRead* self = sActive;
        if (!self || self->mbDone || sqlite3_db_readonly(static_cast<sqlite3*>(db), "main") != 1)
            return 0;
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql || !std::strstr(sql, "from [data]"))
            return 0;
        self->mbDone = true;
        self->mbCommitted = WriteAsOtherProgram(self->mPath, self->mSql);
        return 0;
    }

    static inline CommitAtFirstSampleRead* sActive = nullptr;
    const QString mPath;
    const QString mSql;
    bool mbDone = false;
    bool mbCommitted = false;
};
} // namespace

class TestKSql : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    // The time new files are named after; a test moves it by hand.
    QDateTime mNow = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    KSql* mSql = nullptr;

    bool NewFile() { return mSql->NewFile(RecordDeviceInfo(), NormalTest(), mNow); }
    void Advance(qint64 ms) { mNow = mNow.addMSecs(ms); }

    // How a child process of InChild is set apart.
    enum class Isolation {
        None,
        // File permissions hold it back: the superuser becomes nobody, who
        // is given the record folder and its files.
        Unprivileged,
        // Its mounts are its own, seen by nobody outside: in the superuser's
        // own mount namespace, anyone else's inside a user namespace that
        // maps their ids onto themselves.
        OwnMounts,
    };

    // Runs work in a child process of its own and returns what it returned,
    // or "SETUP <why>" when the child cannot be set apart so here.
    QString InChild(Isolation isolation, const std::function<QString()>& work)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return QStringLiteral("SETUP no pipe");
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            QByteArray answer;
            if (isolation == Isolation::OwnMounts
                && (uid == 0 ? ::unshare(CLONE_NEWNS) != 0 : !EnterOwnUserNamespace(uid, gid))) {
                answer = "SETUP no mount namespace for uid " + QByteArray::number(uid) + ": "
                         + QByteArray(std::strerror(errno));
            } else if (isolation == Isolation::OwnMounts
                       && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                answer = "SETUP no private mounts: " + QByteArray(std::strerror(errno));
            } else if (isolation == Isolation::Unprivileged && uid == 0 && !BecomeNobody()) {
                answer = "SETUP cannot become nobody: " + QByteArray(std::strerror(errno));
            } else {
                answer = work().toUtf8();
            }
            (void)!::write(pipeFds[1], answer.constData(), size_t(answer.size()));
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        QByteArray answer;
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            answer.append(buffer, int(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (answer.isEmpty())
            return QStringLiteral("SETUP the child ended without an answer, status %1").arg(status);
        return QString::fromUtf8(answer);
    }

    // The superuser, in a child: nobody, owning the record folder and its
    // files, in an application folder anyone may enter.
    bool BecomeNobody()
    {
        constexpr uid_t kNobody = 65534;
        const QString records = mFolder->FilePath(QStringLiteral("RecordFiles"));
        bool ok = ::chmod(QFile::encodeName(mFolder->Path()).constData(), 0755) == 0
                  && ::chown(QFile::encodeName(records).constData(), kNobody, kNobody) == 0;
        QDirIterator it(records, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (ok && it.hasNext())
            ok = ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0;
        return ok && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    }

    // Save As of the open file onto a file system of 16 KiB mounted at
    // strMount, seen by nobody else. The file the child copies is the open
    // record file, larger than the file system holds. Returns the last
    // error, or "SETUP <why>" when no such file system can be made here.
    QString SaveAsOnFullDisk(const QString& strMount)
    {
        if (!QDir().mkpath(strMount))
            return QStringLiteral("SETUP cannot make ") + strMount;
        const QString answer = InChild(Isolation::OwnMounts, [&] {
            if (::mount("tmpfs", QFile::encodeName(strMount).constData(), "tmpfs", 0, "size=16k") != 0)
                return QStringLiteral("SETUP no small file system: ") + QString::fromLocal8Bit(std::strerror(errno));
            mSql->SaveAs(strMount + QStringLiteral("/copy.ed"));
            QString err = mSql->GetErr();
            if (!QDir(strMount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                err += QStringLiteral(" (something was left behind)");
            return err;
        });
        QDir(strMount).removeRecursively();
        return answer;
    }

    // A user and mount namespace in which uid and gid are themselves, so that
    // the files made in it belong to someone. False with errno set.
    static bool EnterOwnUserNamespace(uid_t uid, gid_t gid)
    {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto put = [](const char* path, const QByteArray& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return ok;
        };
        return put("/proc/self/setgroups", "deny")
               && put("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
               && put("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
    }

    // A new record file, closed again; returns its path.
    QString MakeRecordFile()
    {
        if (!NewFile())
            return QString();
        const QString path = mSql->GetFileName();
        mSql->CloseFile();
        Advance(1000);
        return path;
    }

private slots:
    void initTestCase()
    {
        gPrevHandler = qInstallMessageHandler(DropDebug);
        mFolder = std::make_unique<TestAppFolder>(false);
        mSql = KSql::GetInstance();
    }

    void init()
    {
        mSql->CloseFile();
        // A test with a folder of its own may have ended early.
        KAppFolder::SetOverride(mFolder->Path());
    }

    void newFileSchema()
    {
        QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
        QVERIFY(mSql->IsNewFile());
        const QString path = mSql->GetFileName();
        QCOMPARE(QFileInfo(path).absolutePath(), mFolder->FilePath(QStringLiteral("RecordFiles")));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Records_2026-03-01-080000.ed"));

        QFile golden(QStringLiteral(ORPEX_FIXTURES_DIR "/ksql/schema.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString schema =
            Column(path, QStringLiteral("select sql from sqlite_master where sql is not null order by rowid")).join('\n') + '\n';
        QCOMPARE(schema, QString::fromUtf8(golden.readAll()));

        QCOMPARE(Column(path, QStringLiteral("select strVersion || '/' || intVersion from [version]")),
                 QStringList{QStringLiteral("1.0.5/10005")});
        QCOMPARE(Column(path, QStringLiteral("select calcElectricEnergy || '/' || testMode from [testInfo]")),
                 QStringList{QStringLiteral("0/1")});
        for (const char* table : {"deviceInfo", "testInfo"})
            QCOMPARE(Rows(path, QLatin1String(table)), 1);
        for (const char* table : {"data", "dataPeak", "interrupt"})
            QCOMPARE(Rows(path, QLatin1String(table)), 0);
        // Nothing of its making is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A kill at any moment of NewFile leaves no file under a record's name
    // that is not a complete record file.
    void newFileKilledAnyTime()
    {
        {
            TestAppFolder folder(false);
            QRandomGenerator random(15);
            for (int round = 0; round < 20; ++round) {
                Advance(1000);
                int made[2];
                QCOMPARE(::pipe(made), 0);
                const pid_t child = ::fork();
                QVERIFY(child >= 0);
                if (child == 0) {
                    ::close(made[0]);
                    for (;;) {
                        NewFile();
                        (void)!::write(made[1], "x", 1);
                    }
                }
                ::close(made[1]);
                // Once the child has made a file, at a random moment of the
                // files it makes next.
                char c = 0;
                QCOMPARE(::read(made[0], &c, 1), ssize_t(1));
                ::usleep(useconds_t(random.bounded(40000)));
                ::kill(child, SIGKILL);
                ::close(made[0]);
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
            }
            const QDir records(folder.FilePath(QStringLiteral("RecordFiles")));
            const QStringList names = records.entryList({QStringLiteral("Records_*")}, QDir::Files);
            QVERIFY(!names.isEmpty());
            for (const QString& name : names) {
                QVERIFY2(mSql->CheckFile(records.filePath(name)), qPrintable(name + ": " + mSql->GetErr()));
                QCOMPARE(Rows(records.filePath(name), QStringLiteral("version")), 1);
            }
            // The next new file clears away what the killed ones left unfinished.
            Advance(1000);
            QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
            mSql->CloseFile();
            const QStringList left = records.entryList({QStringLiteral(".Records_*")}, QDir::Files | QDir::Hidden);
            QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
        }
        KAppFolder::SetOverride(mFolder->Path());
    }

    // Only unfinished temporary files of new record files that no NewFile
    // holds (locked) are removed, and only in the record-file folder.
    void newFileRemovesLeftovers_data()
    {
        QTest::addColumn<QString>("path"); // in the application folder
        QTest::addColumn<bool>("locked");  // held by a NewFile that is running
        QTest::addColumn<bool>("link");    // a symbolic link to a file outside
        QTest::addColumn<bool>("removed");
        const QString part = QStringLiteral("RecordFiles/.Records_2026-03-01-075959.0123abcd.part");
        QTest::newRow("unfinished") << part << false << false << true;
        QTest::newRow("its journal") << part + "-journal" << false << false << true;
        QTest::newRow("in use") << part << true << false << false;
        QTest::newRow("link") << part << false << true << false;
        QTest::newRow("other suffix") << part + ".bak" << false << false << false;
        QTest::newRow("not hidden") << "RecordFiles/Records_2026-03-01-075959.0123abcd.part" << false << false << false;
        QTest::newRow("other name") << "RecordFiles/.Records_mine.part" << false << false << false;
        QTest::newRow("upper-case digits") << "RecordFiles/.Records_2026-03-01-075959.0123ABCD.part" << false << false
                                           << false;
        QTest::newRow("sub-folder") << "RecordFiles/keep/.Records_2026-03-01-075959.0123abcd.part" << false << false
                                    << false;
        QTest::newRow("application folder") << ".Records_2026-03-01-075959.0123abcd.part" << false << false << false;
    }

    void newFileRemovesLeftovers()
    {
        {
            QFETCH(QString, path);
            QFETCH(bool, locked);
            QFETCH(bool, link);
            QFETCH(bool, removed);
            TestAppFolder folder(false);
            const QString file = folder.FilePath(path);
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            const QString outside = folder.FilePath(QStringLiteral("outside.txt"));
            QFile target(link ? outside : file);
            QVERIFY(target.open(QIODevice::WriteOnly));
            QVERIFY(target.write("x") == 1);
            target.close();
            if (link)
                QVERIFY(QFile::link(outside, file));
            // A NewFile of another program, still making its file.
            const int fd = locked ? ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC) : -1;
            if (locked)
                QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);

            Advance(1000);
            QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
            mSql->CloseFile();
            if (fd >= 0)
                ::close(fd);
            QCOMPARE(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), !removed);
            if (link)
                QVERIFY(QFileInfo::exists(outside));
        }
        KAppFolder::SetOverride(mFolder->Path());
    }

    void twoNewFilesInOneSecond()
    {
        QVERIFY(NewFile());
        const QString first = mSql->GetFileName();
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QVERIFY(NewFile()); // same (fake) second
        const QString second = mSql->GetFileName();
        QVERIFY(first != second);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(Rows(first, QStringLiteral("data")), 1);
        QCOMPARE(Rows(second, QStringLiteral("data")), 0);
        mSql->CloseFile();
        Advance(1000);
    }

    // The highest number decides, compared as the file stores it; a refusal
    // names the number the file holds. A newer file opens for viewing only.
    // The file a new one replaces goes when this program made it and nothing
    // was written into it; a file holding anything, opened by the user or
    // saved under a name of the user's stays.
    void newFileRemovesReplacedEmptyFile_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("removed");
        QTest::newRow("nothing written") << "" << true;
        QTest::newRow("test settings only") << "settings" << true;
        QTest::newRow("a sample") << "sample" << false;
        QTest::newRow("a trigger record") << "trigger record" << false;
        QTest::newRow("a pause") << "pause" << false;
        QTest::newRow("opened by the user") << "opened" << false;
        QTest::newRow("saved under the user's name") << "saved" << false;
        QTest::newRow("a file of a newer version") << "newer" << false;
    }

    void newFileRemovesReplacedEmptyFile()
    {
        QFETCH(QString, before);
        QFETCH(bool, removed);
        QVERIFY(NewFile());
        QString path = mSql->GetFileName();
        Collected read;
        if (before == QLatin1String("settings")) {
            QVERIFY(mSql->UpdateTestInfo(NormalTest()));
        } else if (before == QLatin1String("sample")) {
            QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        } else if (before == QLatin1String("trigger record")) {
            QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        } else if (before == QLatin1String("pause")) {
            QVERIFY(mSql->InsertInterrupt(1, 2, 1, 0));
        } else if (before == QLatin1String("opened")) {
            mSql->CloseFile();
            QVERIFY(mSql->OpenFile(path, read));
        } else if (before == QLatin1String("saved")) {
            path = mFolder->FilePath(QStringLiteral("mine.ed"));
            QVERIFY(mSql->SaveAs(path));
        } else if (before == QLatin1String("newer")) {
            mSql->CloseFile();
            QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "update [version] set intVersion=20000"); }));
            QVERIFY(mSql->OpenFile(path, read));
        }
        Advance(1000);
        QVERIFY2(NewFile(), qPrintable(mSql->GetErr()));
        QVERIFY(mSql->GetFileName() != path);
        QCOMPARE(QFileInfo::exists(path), !removed);
        QVERIFY(QFileInfo::exists(mSql->GetFileName()));
        // A new file after that one: the first of the two empty ones is gone too.
        const QString second = mSql->GetFileName();
        Advance(1000);
        QVERIFY(NewFile());
        QVERIFY(!QFileInfo::exists(second));
        mSql->CloseFile();
        QFile::remove(path);
    }

    // Checked rows leave the file by their keys, whatever rows left it
    // before; positions count the rows left, in the order written.
    void removeDataRows_data()
    {
        QTest::addColumn<int>("rows");             // written, times 0, 1, 2, ...
        QTest::addColumn<QList<int>>("earlier");   // removed first (leaving gaps in the keys)
        QTest::addColumn<QList<int>>("positions"); // then these
        QTest::addColumn<QString>("error");        // empty: removed
        QTest::addColumn<QList<int>>("left");      // the times left, every row when empty
        QTest::newRow("first, middle, last") << 6 << QList<int>{} << QList<int>{0, 2, 5} << QString()
                                             << QList<int>{1, 3, 4};
        QTest::newRow("any order, twice, negative") << 6 << QList<int>{} << QList<int>{4, -1, 0, 4} << QString()
                                                    << QList<int>{1, 2, 3, 5};
        QTest::newRow("after a removal") << 8 << QList<int>{1, 2, 6} << QList<int>{0, 2, 4} << QString()
                                         << QList<int>{3, 5};
        QTest::newRow("after removing the first") << 5 << QList<int>{0} << QList<int>{0, 3} << QString()
                                                  << QList<int>{2, 3};
        QTest::newRow("nothing") << 3 << QList<int>{} << QList<int>{} << QString() << QList<int>{0, 1, 2};
        QTest::newRow("past the end: none removed") << 4 << QList<int>{} << QList<int>{1, 4} << QString::fromUtf8("记录文件中没有第5条数据")
                                                    << QList<int>{};
        QTest::newRow("past the end after a removal") << 4 << QList<int>{0} << QList<int>{1, 3}
                                                      << QString::fromUtf8("记录文件中没有第4条数据") << QList<int>{};
        QList<int> even;
        QList<int> odd;
        for (int i = 0; i < 1500; ++i)
            (i % 2 ? odd : even) << i;
        QTest::newRow("more than one batch") << 1500 << QList<int>{} << even << QString() << odd;
        QList<int> evenAfter;
        for (int i = 0; i < 1499; i += 2)
            evenAfter << i;
        QList<int> oddAfter;
        for (int i = 2; i < 1500; i += 2)
            oddAfter << i;
        QTest::newRow("more than one batch, after a removal") << 1500 << QList<int>{0} << evenAfter << QString()
                                                              << oddAfter;
    }

    // Between two removals the table changes as a test changes it: cleared
    // and written anew, or rows added; the second removal still takes the
    // rows at its positions.
    void removeDataRowsAfterChanges_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("rows added") << "add" << QStringList{"0", "1", "2", "4", "6", "7", "8", "9", "100", "101"};
        QTest::newRow("file opened again") << "reopen" << QStringList{"0", "1", "2", "4", "6", "7", "8", "9"};
        QTest::newRow("cleared, as many rows again") << "clear 10"
                                                     << QStringList{"0", "1", "2", "3", "5", "6", "7", "8", "9"};
        QTest::newRow("cleared, more rows") << "clear 12"
                                            << QStringList{"0", "1", "2", "3", "5", "6", "7", "8", "9", "10", "11"};
        QTest::newRow("cleared, fewer rows") << "clear 6" << QStringList{"0", "1", "2", "3", "5"};
    }

    void removeDataRowsAfterChanges()
    {
        QFETCH(QString, between);
        QFETCH(QStringList, left);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { InsertRows(db, 10); }));
        QVERIFY(mSql->RemoveDataRows({3}));
        if (between == QLatin1String("reopen")) {
            mSql->CloseFile();
            Collected read;
            QVERIFY(mSql->OpenFile(path, read));
        } else if (between == QLatin1String("add")) {
            QVERIFY(mSql->InsertData(100, 2, 3, 4, 5, 6, 7, 8, 9));
            QVERIFY(mSql->InsertData(101, 2, 3, 4, 5, 6, 7, 8, 9));
        } else {
            QVERIFY(mSql->ClearData());
            const int rows = between.mid(6).toInt();
            QVERIFY(OnFile(path, [rows](QSqlDatabase& db) { InsertRows(db, rows); }));
        }
        QVERIFY2(mSql->RemoveDataRows({4}), qPrintable(mSql->GetErr()));
        QCOMPARE(Column(path, QStringLiteral("select time from [data] order by rowid")), left);
        mSql->CloseFile();
        Advance(1000);
    }

    void removeDataRows()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, earlier);
        QFETCH(QList<int>, positions);
        QFETCH(QString, error);
        QFETCH(QList<int>, left);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(OnFile(path, [rows](QSqlDatabase& db) { InsertRows(db, rows); }));
        if (!earlier.isEmpty())
            QVERIFY2(mSql->RemoveDataRows(std::vector<int>(earlier.begin(), earlier.end())), qPrintable(mSql->GetErr()));
        const QStringList before = Column(path, QStringLiteral("select time from [data] order by rowid"));
        QCOMPARE(mSql->RemoveDataRows(std::vector<int>(positions.begin(), positions.end())), error.isEmpty());
        QStringList expected = before;
        if (!error.isEmpty()) {
            QCOMPARE(mSql->GetErr(), error);
        } else {
            expected.clear();
            for (int t : left)
                expected << QString::number(t);
        }
        QCOMPARE(Column(path, QStringLiteral("select time from [data] order by rowid")), expected);
        mSql->CloseFile();
        Advance(1000);
    }

    // The runs of keys behind the positions: rows added lengthen the last
    // run, removals split runs, and a table that does not fit them any more
    // makes them forgotten.
    void keyRuns_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("runs"); // "first+count ..." after the steps, "?" when forgotten
        QTest::newRow("one run") << "range 1 5" << "1+5";
        QTest::newRow("from keys") << "keys 3 4 5 9 11 12" << "3+3 9+1 11+2";
        QTest::newRow("rows added") << "range 1 5; follow 1 8" << "1+8";
        QTest::newRow("rows added to none") << "range 1 0; follow 1 3" << "1+3";
        QTest::newRow("lowest moved") << "range 1 5; follow 2 8" << "?";
        QTest::newRow("rows gone at the end") << "range 1 5; follow 1 4" << "?";
        QTest::newRow("removed inside") << "range 1 10; remove 3 4 8" << "1+2 5+3 9+2";
        QTest::newRow("removed first and last") << "range 1 5; remove 1 5" << "2+3";
        QTest::newRow("removed all") << "range 1 3; remove 1 2 3" << "";
        QTest::newRow("removed across runs") << "keys 1 2 3 7 8 9; remove 3 7" << "1+2 8+2";
        // The key of a last row removed is the next one's again.
        QTest::newRow("last removed, rows added") << "range 1 5; remove 5; follow 1 7" << "1+7";
        QTest::newRow("middle removed, rows added") << "range 1 5; remove 3; follow 1 7" << "1+2 4+4";
    }

    void keyRuns()
    {
        QFETCH(QString, steps);
        QFETCH(QString, runs);
        KSqlKeyRuns keyRuns;
        for (const QString& step : steps.split(QLatin1Char(';'))) {
            QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString op = words.takeFirst();
            std::vector<qint64> n;
            for (const QString& w : words)
                n.push_back(w.toLongLong());
            if (op == QLatin1String("range"))
                keyRuns.SetRange(n[0], n[1]);
            else if (op == QLatin1String("keys"))
                keyRuns.SetKeys(n);
            else if (op == QLatin1String("follow"))
                keyRuns.Follow(n[0], n[1]);
            else if (op == QLatin1String("remove"))
                keyRuns.Remove(n);
        }
        QStringList got;
        for (const KSqlKeyRuns::Run& r : keyRuns.Runs())
            got << QStringLiteral("%1+%2").arg(r.first).arg(r.second);
        QCOMPARE(keyRuns.IsKnown() ? got.join(QLatin1Char(' ')) : QStringLiteral("?"), runs);
        if (!keyRuns.IsKnown())
            return;
        // Positions count along the runs.
        qint64 count = 0;
        std::vector<qint64> all;
        for (const KSqlKeyRuns::Run& r : keyRuns.Runs()) {
            count += r.second;
            for (qint64 k = r.first; k < r.first + r.second; ++k)
                all.push_back(k);
        }
        std::vector<int> positions(size_t(count) + 1);
        std::iota(positions.begin(), positions.end(), 0);
        std::vector<qint64> keys;
        int iPastEnd = -1;
        QVERIFY(!keyRuns.KeysOf(positions, keys, iPastEnd));
        QCOMPARE(iPastEnd, int(count));
        positions.pop_back();
        QVERIFY(keyRuns.KeysOf(positions, keys, iPastEnd));
        QVERIFY(keys == all);
    }

    // A delete that fails part way, after a batch of rows has gone, leaves
    // every row in place.
    void removeDataRowsAllOrNothing()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        // Another program refuses the delete of the last row, in the third batch.
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            InsertRows(db, 1200);
            Run(db, "create trigger keep before delete on [data] when old.time = 1199 "
                    "begin select raise(abort, 'kept'); end");
        }));
        std::vector<int> all(1200);
        std::iota(all.begin(), all.end(), 0);
        QVERIFY(!mSql->RemoveDataRows(all));
        QVERIFY2(mSql->GetErr().contains(QLatin1String("kept")), qPrintable(mSql->GetErr()));
        QCOMPARE(Rows(path, QStringLiteral("data")), 1200);
        mSql->CloseFile();
        Advance(1000);
    }

    void versions_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");    // empty: opened
        QTest::addColumn<QString>("readOnly"); // the version a file only shown names
        QTest::newRow("ours") << QStringList{"'1.0.5',10005"} << QString() << QString();
        QTest::newRow("highest decides") << QStringList{"'1.0.4',10004", "'1.0.5',10005"} << QString() << QString();
        QTest::newRow("ours as a real") << QStringList{"'1.0.5',10005.0"} << QString() << QString();
        QTest::newRow("newer") << QStringList{"'2.0.0',20000"} << QString() << "2.0.0";
        QTest::newRow("newer, beyond 32 bits") << QStringList{"'x',4294977300"} << QString() << "4294977300";
        QTest::newRow("newer, a huge real") << QStringList{"'x',1e308"} << QString() << "1e+308";
        QTest::newRow("newer by a fraction") << QStringList{"'1.0.5',10005.5"} << QString() << "10005.5";
        QTest::newRow("older refused") << QStringList{"'1.0.4',10004"}
                                       << QString::fromUtf8("不支持版本[1.0.4]的文件格式") << QString();
        QTest::newRow("older, a huge negative real") << QStringList{"'x',-1e308"}
                                                     << QString::fromUtf8("不支持版本[-1e+308]的文件格式") << QString();
        QTest::newRow("older, below 32 bits") << QStringList{"'x',-4294967296"}
                                              << QString::fromUtf8("不支持版本[-4294967296]的文件格式") << QString();
        QTest::newRow("older by a fraction") << QStringList{"'1.0.5',10004.5"}
                                             << QString::fromUtf8("不支持版本[10004.5]的文件格式") << QString();
        QTest::newRow("not a number") << QStringList{"'1.0.5','new'"}
                                      << QString::fromUtf8("记录文件的版本号[new]不是数字") << QString();
        QTest::newRow("no version row") << QStringList{} << QString::fromUtf8("测试信息为空") << QString();
    }

    void versions()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QFETCH(QString, readOnly);
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            Run(db, QStringLiteral("delete from [version]"));
            for (const QString& row : rows)
                Run(db, QStringLiteral("insert into [version] values(%1)").arg(row));
        }));
        Collected read;
        QCOMPARE(mSql->OpenFile(path, read), error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(mSql->GetErr(), error);
            QVERIFY(!mSql->IsOpen());
            return;
        }
        QCOMPARE(mSql->ReadOnlyReason(),
                 readOnly.isEmpty() ? QString()
                                    : QString::fromUtf8("记录文件的版本[%1]比本程序的版本[1.0.5]新，只能查看，不能写入")
                                          .arg(readOnly));
        QCOMPARE(mSql->CheckFile(path), true);
    }

    // A write that fails says what happened to the file in the program's
    // words, never in SQLite's or Qt's ("attempt to write a readonly
    // database 无法获取行"); they go to the log.
    void failureReasons_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // %folder: the record folder, %file: the record file
        QTest::newRow("deleted") << "deleted" << QString::fromUtf8("记录文件已被删除");
        QTest::newRow("folder replaced by a file") << "folder replaced" << QString::fromUtf8("记录文件已被删除");
        QTest::newRow("replaced") << "replaced" << QString::fromUtf8("记录文件已被替换");
        QTest::newRow("disk full") << "full" << QString::fromUtf8("磁盘空间不足");
        QTest::newRow("locked by another program") << "locked" << QString::fromUtf8("记录文件被其他程序占用");
        QTest::newRow("write error") << "write error" << QString::fromUtf8("读写文件时发生I/O错误：%file");
        QTest::newRow("folder not writable") << "folder" << QString::fromUtf8("没有写入权限：%folder");
        QTest::newRow("file not writable") << "file" << QString::fromUtf8("没有写入记录文件的权限：%file");
        QTest::newRow("read-only file system") << "read-only mount" << QString::fromUtf8("文件系统只读：%folder");
        QTest::newRow("new file on a full disk") << "new file, full disk" << QString::fromUtf8("磁盘空间不足");
    }

    void failureReasons()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString path = MakeRecordFile();
        const QString folder = QFileInfo(path).absolutePath();
        reason.replace(QLatin1String("%folder"), folder).replace(QLatin1String("%file"), path);
        // Rows until one is refused: a full disk takes a page's worth.
        const auto firstRefusal = [this] {
            for (int i = 0; i < 1000; ++i) {
                if (!mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9))
                    return mSql->GetErr();
            }
            return QStringLiteral("every row was written");
        };
        const auto open = [this, &path] {
            Collected read;
            return mSql->OpenFile(path, read);
        };

        QString err;
        if (fault == QLatin1String("deleted") || fault == QLatin1String("replaced") || fault == QLatin1String("full")
            || fault == QLatin1String("locked") || fault == QLatin1String("folder replaced")) {
            const QString other = MakeRecordFile();
            QVERIFY(open());
            std::unique_ptr<RecordFileReader> reader;
            if (fault == QLatin1String("deleted")) {
                QVERIFY(QFile::remove(path));
            } else if (fault == QLatin1String("folder replaced")) {
                QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
                QFile stand(folder);
                QVERIFY(stand.open(QIODevice::WriteOnly));
            } else if (fault == QLatin1String("replaced")) {
                QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            } else if (fault == QLatin1String("full")) {
                // SQLite's own limit of the file's pages, on the record file's
                // connection: it reports a full disk as it does for real.
                bool bLimited = false;
                for (const char* name : {"ORPEXRecordFile", "ORPEXRecordFileSpare"}) {
                    QSqlDatabase db = QSqlDatabase::database(QLatin1String(name), false);
                    if (db.isOpen() && db.databaseName() == path)
                        bLimited = Run(db, QStringLiteral("PRAGMA max_page_count=%1").arg(QFileInfo(path).size() / 4096));
                }
                QVERIFY(bLimited);
            } else {
                reader = std::make_unique<RecordFileReader>(path);
                QVERIFY(reader->IsHolding());
            }
            QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
            err = firstRefusal();
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed[0][0].toString(), QString::fromUtf8("记录文件写入失败：") + err);
            mSql->CloseFile();
            if (fault == QLatin1String("folder replaced")) {
                QVERIFY(QFile::remove(folder));
                QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
            }
        } else if (fault == QLatin1String("write error")) {
            err = InChild(Isolation::None, [&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(QFileInfo(path).size()), rlim_t(QFileInfo(path).size())};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return QStringLiteral("SETUP no file size limit");
                return open() ? firstRefusal() : mSql->GetErr();
            });
        } else if (fault == QLatin1String("folder") || fault == QLatin1String("file")) {
            err = InChild(Isolation::Unprivileged, [&] {
                // A file that may not be written is opened for reading only.
                if (fault == QLatin1String("file"))
                    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
                if (!open())
                    return mSql->GetErr();
                if (fault == QLatin1String("folder"))
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                return firstRefusal();
            });
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else if (fault == QLatin1String("read-only mount")) {
            err = InChild(Isolation::OwnMounts, [&] {
                if (!open())
                    return mSql->GetErr();
                // A read-only view of the folder over it, as a file system
                // mounted read-only shows it.
                const QByteArray dir = QFile::encodeName(folder);
                if (::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) != 0
                    || ::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    return QStringLiteral("SETUP no read-only mount: ") + QString::fromLocal8Bit(std::strerror(errno));
                return firstRefusal();
            });
        } else {
            err = InChild(Isolation::OwnMounts, [&] {
                if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k") != 0)
                    return QStringLiteral("SETUP no small file system: ") + QString::fromLocal8Bit(std::strerror(errno));
                QString strErr = NewFile() ? QStringLiteral("a new file was made") : mSql->GetErr();
                if (!QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                    strErr += QStringLiteral(" (something was left behind)");
                return strErr;
            });
        }
        QVERIFY2(!err.startsWith(QLatin1String("SETUP ")), qPrintable(err));
        QCOMPARE(err, reason);
    }

    // A file of a newer version is shown and never written: every writer is
    // refused with the reason, and its bytes stay as they were, also after a
    // copy of it was made.
    void newerFileNeverWritten()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        mSql->CloseFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "update [version] set intVersion=20000, strVersion='2.0.0'"); }));
        const QByteArray bytes = FileBytes(path);
        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
        QCOMPARE(read.samples.size(), size_t(1));
        const QString reason = mSql->ReadOnlyReason();
        QVERIFY(!reason.isEmpty());

        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        const std::vector<std::pair<const char*, std::function<bool()>>> writes{
            {"sample", [&] { return mSql->InsertData(2, 2, 3, 4, 5, 6, 7, 8, 9); }},
            {"trigger record", [&] { return mSql->InsertDataPeak(1, 1, 2, 3, 4, 5, 6, 7, 8, 9); }},
            {"trigger record update", [&] { return mSql->UpdateDataPeak(0, 9, 2, 3, 4, 5, 6, 7, 8, 9); }},
            {"pause", [&] { return mSql->InsertInterrupt(1, 2, 1, 0); }},
            {"test settings", [&] { return mSql->UpdateTestInfo(NormalTest()); }},
            {"device", [&] { return mSql->UpdateDeviceInfo(RecordDeviceInfo()); }},
            {"clear", [&] { return mSql->ClearData(); }},
            {"remove rows", [&] { return mSql->RemoveDataRows({0}); }},
            {"tables", [&] { return mSql->CreateTables(RecordDeviceInfo(), NormalTest()); }},
            {"rows written together",
             [&] {
                 return mSql->WriteTogether([&] { return mSql->InsertData(2, 2, 3, 4, 5, 6, 7, 8, 9); })
                        != KSql::WriteOutcome::Failed;
             }},
            {"check before a test", [&] { return mSql->CheckWritable() != KSql::WriteOutcome::Failed; }},
        };
        for (const auto& write : writes) {
            mSql->SetErr(QString());
            QVERIFY2(!write.second(), write.first);
            QVERIFY2(mSql->GetErr() == reason, write.first);
        }
        QVERIFY(failed.count() >= 1);
        QCOMPARE(mSql->GetFileName(), path);

        // A copy is a newer file too.
        const QString copy = mFolder->FilePath(QStringLiteral("newer-copy.ed"));
        QVERIFY2(mSql->SaveAs(copy), qPrintable(mSql->GetErr()));
        QCOMPARE(mSql->ReadOnlyReason(), reason);
        QVERIFY(!mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9));
        mSql->CloseFile();
        QCOMPARE(FileBytes(path), bytes);
        QCOMPARE(FileBytes(copy), bytes);

        // Kept in a write-ahead log by the program that wrote it: read as it is.
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            Run(db, "PRAGMA journal_mode=WAL");
            Run(db, "insert into [data](time) values(2)");
        }));
        const QByteArray walBytes = FileBytes(path);
        Collected walRead;
        QVERIFY2(mSql->OpenFile(path, walRead), qPrintable(mSql->GetErr()));
        QCOMPARE(walRead.samples.size(), size_t(2));
        QCOMPARE(mSql->ReadOnlyReason(), reason);
        QVERIFY(!mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9));
        mSql->CloseFile();
        QCOMPARE(FileBytes(path), walBytes);

        // Our own version again: writable.
        QVERIFY(OnFile(copy, [](QSqlDatabase& db) { Run(db, "update [version] set intVersion=10005"); }));
        QVERIFY(mSql->OpenFile(copy, read));
        QCOMPARE(mSql->ReadOnlyReason(), QString());
        QVERIFY(mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9));
    }

    // What a file holds comes back as it was written: the device and test
    // settings given to NewFile and UpdateTestInfo, the rows in the order
    // written (trigger records in the order of their IDs) and the pauses.
    void openHandsOverPlainValues()
    {
        RecordDeviceInfo device;
        device.strPort = QStringLiteral("ttyS7");
        device.iBaud = 19200;
        device.strDevice = QStringLiteral("Meter & <B>");
        device.protocol = ProtocolType3;
        QVERIFY2(mSql->NewFile(device, NormalTest(), mNow), qPrintable(mSql->GetErr()));
        const QString path = mSql->GetFileName();
        RecordTestInfo test;
        test.iIntervalMs = 1500;
        test.mode = TestModeTrigger;
        test.dbTriggerCurrentMa = 2.5;
        test.iTriggerDurationMs = 700;
        test.start = QDateTime(QDate(2026, 3, 1), QTime(8, 0, 1, 250));
        test.end = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        for (size_t q = 0; q < test.limits.size(); ++q)
            test.limits[q] = {q * 10.0 + 0.5, q * 10.0 + 9.25};
        test.bCalcElectricEnergy = true;
        QVERIFY(mSql->UpdateTestInfo(test));
        QVERIFY(mSql->InsertData(0.5, 1, 2, 3, 4, 5, 6, 7, 8));
        QVERIFY(mSql->InsertData(1.5, 11, 12, 13, 14, 15, 16, 17, 18));
        QVERIFY(mSql->InsertDataPeak(1, 9, 1, 500, 1, 1, 1, 0, 0, 0));
        QVERIFY(mSql->InsertDataPeak(0, 2, 1, 100, 1, 1, 1, 0, 0, 0));
        QVERIFY(mSql->InsertInterrupt(1.5, 61.5, 60.0, 1));
        mSql->CloseFile();

        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
        QCOMPARE(read.begun, 1);
        QCOMPARE(read.device.strPort, device.strPort);
        QCOMPARE(read.device.iBaud, device.iBaud);
        QCOMPARE(read.device.strDevice, device.strDevice);
        QCOMPARE(read.device.protocol, device.protocol);
        QCOMPARE(read.test.iIntervalMs, test.iIntervalMs);
        QCOMPARE(read.test.mode, test.mode);
        QCOMPARE(read.test.dbTriggerCurrentMa, test.dbTriggerCurrentMa);
        QCOMPARE(read.test.iTriggerDurationMs, test.iTriggerDurationMs);
        QCOMPARE(read.test.start, test.start);
        QCOMPARE(read.test.end, test.end);
        QVERIFY(read.test.limits == test.limits);
        QCOMPARE(read.test.bCalcElectricEnergy, true);
        QCOMPARE(read.samples.size(), size_t(2));
        QVERIFY((read.samples[1] == RecordRow{1.5, 11, 12, 13, 14, 15, 16, 17, 18}));
        QCOMPARE(read.triggerRecords.size(), size_t(2));
        QCOMPARE(read.triggerRecords[0][TupleCurrent], 100.0);
        QCOMPARE(read.triggerRecords[1][TupleCurrent], 500.0);
        QCOMPARE(read.interrupts.size(), size_t(1));
        QCOMPARE(read.interrupts[0].iIndex, 1);
        QCOMPARE(read.interrupts[0].dbGap, 60.0);
        QCOMPARE(read.interrupts[0].dbEnd, 61.5);
        QCOMPARE(read.interrupts[0].dbStart, 1.5);
    }

    // A file read apart (on any thread) becomes the record file only as it
    // was read: one changed, removed or replaced since is refused, and the
    // record file open before stays, without a signal.
    void adoptOnlyTheFileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << QString();
        QTest::newRow("a row added") << "row";
        QTest::newRow("settings rewritten, same size") << "settings";
        QTest::newRow("removed") << "remove";
        QTest::newRow("replaced by another record file") << "replace";
        // A writer that never copies its log into the file: the file itself
        // stays as it was.
        QTest::newRow("a row added, only in the write-ahead log") << "wal row";
        QTest::newRow("a row updated in place, size and time put back") << "in place";
        // The file and the log's header as they were: only the log's size
        // and time tell.
        QTest::newRow("a row added to a write-ahead log holding a commit") << "wal grows";
        // The log copied into the file before the reading, then written over
        // from its beginning: new salts, the same size, its time put back.
        QTest::newRow("the write-ahead log started over, size and time put back") << "wal restart";
    }
    void adoptOnlyTheFileRead()
    {
        QFETCH(QString, change);
        const QString path = MakeRecordFile();
        const QString other = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "insert into [data] values(1,2,3,4,5,6,7,8,9)"); }));
        if (change.startsWith(QLatin1String("wal")))
            QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "PRAGMA journal_mode=WAL"); }));
        std::unique_ptr<LogKeeper> keeper;
        if (change == QLatin1String("wal grows")) {
            QVERIFY(WriteAsOtherProgram(path, QStringLiteral("update [testInfo] set intervalTimeMs=1000"), 0, true));
        } else if (change == QLatin1String("wal restart")) {
            keeper = std::make_unique<LogKeeper>(path);
            QVERIFY(keeper->IsOpen());
            QVERIFY(keeper->Exec("update [testInfo] set intervalTimeMs=1000"));
            QVERIFY(keeper->CheckpointAll());
        }
        QVERIFY(NewFile());
        const QString before = mSql->GetFileName();

        Collected read;
        RecordFileRead result;
        std::thread([&] { result = KSqlFileRead::Read(path, read); }).join();
        QVERIFY2(result.bRead, qPrintable(result.strErr));
        QCOMPARE(read.samples.size(), size_t(1));
        if (keeper || change == QLatin1String("wal grows")) {
            const QString log = path + QStringLiteral("-wal");
            const QByteArray name = QFile::encodeName(log);
            struct stat st {};
            QCOMPARE(::stat(name.constData(), &st), 0);
            const QFileInfo file(path);
            const QByteArray fileBytes = FileBytes(path);
            const QByteArray head = FileBytes(log).left(32);
            QCOMPARE(head.size(), 32);
            if (keeper)
                QVERIFY(keeper->Exec("update [testInfo] set intervalTimeMs=2000"));
            else
                QVERIFY(WriteAsOtherProgram(path, QStringLiteral("insert into [data] values(2,2,3,4,5,6,7,8,9)"), 0, true));
            keeper.reset();
            QCOMPARE(FileBytes(path), fileBytes);
            QCOMPARE(QFileInfo(path).lastModified(), file.lastModified());
            if (change == QLatin1String("wal grows")) {
                QCOMPARE(FileBytes(log).left(32), head);
                QVERIFY(QFileInfo(log).size() > qint64(st.st_size));
            } else {
                QVERIFY(FileBytes(log).left(32) != head);
                QCOMPARE(QFileInfo(log).size(), qint64(st.st_size));
                const timespec times[2] = {st.st_atim, st.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            }
        } else if (change == QLatin1String("wal row")) {
            const qint64 size = QFileInfo(path).size();
            QVERIFY(WriteAsOtherProgram(path, QStringLiteral("insert into [data] values(2,2,3,4,5,6,7,8,9)"), 0, true));
            QCOMPARE(QFileInfo(path).size(), size);
        } else if (change == QLatin1String("in place")) {
            const QByteArray name = QFile::encodeName(path);
            struct stat st {};
            QCOMPARE(::stat(name.constData(), &st), 0);
            QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "update [data] set voltage=voltage+1"); }));
            const timespec times[2] = {st.st_atim, st.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            QCOMPARE(QFileInfo(path).size(), qint64(st.st_size));
        } else if (change == QLatin1String("row")) {
            QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "insert into [data] values(2,2,3,4,5,6,7,8,9)"); }));
        } else if (change == QLatin1String("settings")) {
            QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "update [testInfo] set intervalTimeMs=4321"); }));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("replace")) {
            QVERIFY(QFile::remove(path) && QFile::copy(other, path));
        }
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QCOMPARE(mSql->AdoptFile(result), change.isEmpty());
        if (change.isEmpty()) {
            QCOMPARE(mSql->GetFileName(), path);
            QCOMPARE(status.count(), 2);
            QVERIFY(mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9));
            QCOMPARE(Rows(path, QStringLiteral("data")), 2);
            return;
        }
        QCOMPARE(mSql->GetErr(), QStringLiteral("记录文件在读取后被改动，请重新打开"));
        QCOMPARE(mSql->GetFileName(), before);
        QCOMPARE(status.count(), 0);
        QVERIFY(mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9));
        QCOMPARE(Rows(before, QStringLiteral("data")), 1);
    }

    // Another program commits to a large file while it is read (at the
    // first sample handed over): the reading holds it off and the file is
    // refused when it is taken over, or the commit comes through and the
    // file is refused at once; the file is never taken over holding what the
    // reading did not hand over.
    void commitDuringTheReading_data()
    {
        QTest::addColumn<QString>("journal");  // the file's journal mode
        QTest::addColumn<bool>("newer");       // a newer version: read without writing
        QTest::addColumn<QString>("change");   // what the other program commits
        const QString remove = QStringLiteral("delete from [data] where rowid in (select rowid from [data] limit 10)");
        const QString insert = QStringLiteral("insert into [data](time) values(-1)");
        const QString both = remove + QStringLiteral(";") + insert
                             + QStringLiteral(";update [testInfo] set intervalTimeMs=4321");
        for (const char* journal : {"delete", "wal"}) {
            QTest::addRow("%s, 10 rows deleted", journal) << journal << false << remove;
            QTest::addRow("%s, a row inserted", journal) << journal << false << insert;
            QTest::addRow("%s, rows and settings", journal) << journal << false << both;
            QTest::addRow("%s, newer version, rows and settings", journal) << journal << true << both;
        }
    }

    void commitDuringTheReading()
    {
        QFETCH(QString, journal);
        QFETCH(bool, newer);
        QFETCH(QString, change);
        constexpr int kRows = 20000;
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            InsertRows(db, kRows);
            Run(db, QStringLiteral("update [testInfo] set intervalTimeMs=1000"));
            if (newer)
                Run(db, "update [version] set intVersion=20000, strVersion='2.0.0'");
            Run(db, QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
        }));
        QVERIFY(NewFile());
        const QString before = mSql->GetFileName();

        // The other program waits for the reading's locks as long as it takes.
        struct CommitAtFirstSample : Collected {
            QString path;
            QString sql;
            bool bWaitForIt = false;
            std::thread other;
            bool bCommitted = false;
            bool bStarted = false;
            void AddSample(const RecordRow& row) override
            {
                if (!bStarted) {
                    bStarted = true;
                    other = std::thread([this] { bCommitted = WriteAsOtherProgram(path, sql, 60000); });
                    // A reading that holds nobody off: the commit is in before
                    // the next row is read.
                    if (bWaitForIt)
                        other.join();
                }
                Collected::AddSample(row);
            }
        } read;
        read.path = path;
        read.sql = change;
        // Only a reading that may not write lets a commit of a write-ahead
        // log through.
        read.bWaitForIt = newer && journal == QLatin1String("wal");
        const RecordFileRead result = KSqlFileRead::Read(path, read);
        if (read.other.joinable())
            read.other.join();
        QVERIFY(read.bCommitted);
        // A commit that came through during the reading is found by it, and
        // the file is read again as committed; in a write-ahead log, a
        // reading that may write holds the other program off from its first
        // write until the whole file is read.
        if (read.bWaitForIt)
            QVERIFY(read.restarts > 0);
        if (journal == QLatin1String("wal"))
            QVERIFY2(result.bRead, qPrintable(result.strErr));
        const bool bAdopted = result.bRead && mSql->AdoptFile(result);
        if (!bAdopted) {
            QCOMPARE(result.bRead ? mSql->GetErr() : result.strErr, QStringLiteral("记录文件在读取后被改动，请重新打开"));
            QCOMPARE(mSql->GetFileName(), before);
        }
        mSql->CloseFile();
        // The file holds the change; what was handed over is either refused
        // or the file as it is.
        const QStringList times = Column(path, QStringLiteral("select time from [data]"));
        QVERIFY(times.size() != kRows);
        if (bAdopted) {
            QCOMPARE(int(read.samples.size()), times.size());
            for (int i = 0; i < times.size(); ++i)
                QCOMPARE(read.samples[size_t(i)][0], times[i].toDouble());
            QCOMPARE(read.test.iIntervalMs, Column(path, QStringLiteral("select intervalTimeMs from [testInfo]"))[0].toInt());
        }
    }

    // Another program holds a file kept in a write-ahead log locked when it
    // is opened, then commits and closes it (copying its log into the file
    // on the way): the opening, which waited for it, reads the file as
    // committed and takes it over, instead of refusing it as changed.
    void commitDuringTheOpensWait()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) {
            InsertRows(db, 2000);
            Run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        }));
        QProcess other;
        other.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sqlite3, sys, time\n"
                                    "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                    "c.execute('BEGIN IMMEDIATE')\n"
                                    "c.execute('insert into data(time) values(-1)')\n"
                                    "print('holding', flush=True)\n"
                                    "time.sleep(1.5)\n"
                                    "c.execute('COMMIT')\n"
                                    "c.close()\n"),
                     path});
        QVERIFY(other.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&other] { return other.canReadLine(); }, 30000));
        QVERIFY(other.readLine().startsWith("holding"));

        // The other program has closed the file before the reading ends.
        struct AfterTheOther : Collected {
            QProcess* other = nullptr;
            void AddSample(const RecordRow& row) override
            {
                if (other->state() != QProcess::NotRunning)
                    other->waitForFinished(30000);
                Collected::AddSample(row);
            }
        } read;
        read.other = &other;
        const RecordFileRead result = KSqlFileRead::Read(path, read);
        QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(result.bRead, qPrintable(result.strErr));
        QCOMPARE(read.samples.size(), size_t(2001));
        QCOMPARE(read.samples.back()[0], -1.0);
        QVERIFY2(mSql->AdoptFile(result), qPrintable(mSql->GetErr()));
        QCOMPARE(mSql->GetFileName(), path);
    }

    // A reading that may not write holds nobody off a file kept in a
    // write-ahead log: another program's commit that comes between the
    // reading's first count of the samples and its stamp makes it count
    // again or refuse the file; the file is never read without that commit
    // and then taken over as if it held nothing more.
    void commitBetweenTheCountAndTheStamp()
    {
        constexpr int kRows = 100;
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            InsertRows(db, kRows);
            Run(db, "update [version] set intVersion=20000, strVersion='2.0.0'");
            Run(db, "PRAGMA journal_mode=WAL");
        }));
        Collected read;
        RecordFileRead result;
        {
            CommitAtFirstSampleRead commit(path, QStringLiteral("insert into [data](time) values(-1)"));
            result = KSqlFileRead::Read(path, read);
            QVERIFY(commit.Committed());
        }
        if (!result.bRead) {
            QCOMPARE(result.strErr, KSqlFileRead::ChangedText());
            return;
        }
        QVERIFY2(mSql->AdoptFile(result), qPrintable(mSql->GetErr()));
        QCOMPARE(int(read.samples.size()), Rows(path, QStringLiteral("data")));
        QCOMPARE(int(read.samples.size()), kRows + 1);
    }

    // A file whose write-ahead log holds pages past the end of the file
    // itself (its writer never copied the log into it) is sound: it opens,
    // shows every row, and the record is in the one file once it is open.
    void walPagesPastTheFileEnd()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "PRAGMA journal_mode=WAL"); }));
        const qint64 size = QFileInfo(path).size();
        QVERIFY(WriteAsOtherProgram(
            path, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                                 "insert into [data](time, current) select i, i * 2 from n"),
            0, true));
        QCOMPARE(QFileInfo(path).size(), size);
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 2 * size);

        QVERIFY2(mSql->CheckFile(path), qPrintable(mSql->GetErr()));
        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
        QCOMPARE(read.samples.size(), size_t(5000));
        QCOMPARE(read.samples.back()[TupleCurrent], 10000.0);
        mSql->CloseFile();
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QCOMPARE(Rows(path, QStringLiteral("data")), 5000);
    }

    // A Cancel stops a reading part way: the reading says so, reads no
    // further, and the file is not read.
    // A cancel stops the reading at its next rows; one that comes with the
    // last row handed over (the pause) still cancels: the reading is not
    // taken for whole.
    void cancelStopsTheReading_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("atThePause"); // else at the first sample
        QTest::newRow("at the first of many samples") << 20000 << false;
        QTest::newRow("with the last row, the pause") << 3 << true;
    }

    void cancelStopsTheReading()
    {
        QFETCH(int, samples);
        QFETCH(bool, atThePause);
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [samples](QSqlDatabase& db) {
            InsertRows(db, samples);
            Run(db, QStringLiteral("insert into [interrupt] values(1, 2, 1, 1)"));
        }));
        struct Cancelling : Collected {
            RecordFileReadControl* control = nullptr;
            bool bAtThePause = false;
            void AddSample(const RecordRow& row) override
            {
                Collected::AddSample(row);
                if (!bAtThePause)
                    control->bCancel = true;
            }
            void AddInterrupt(const InterruptRecord& rec) override
            {
                Collected::AddInterrupt(rec);
                control->bCancel = true;
            }
        } read;
        RecordFileReadControl control;
        read.control = &control;
        read.bAtThePause = atThePause;
        const RecordFileRead result = KSqlFileRead::Read(path, read, &control);
        QVERIFY(result.bCancelled);
        QVERIFY(!result.bRead);
        if (atThePause)
            QCOMPARE(read.interrupts.size(), size_t(1));
        else
            QVERIFY2(read.samples.size() < size_t(samples), qPrintable(QString::number(read.samples.size())));
    }

    void saveAs()
    {
        QVERIFY(NewFile());
        const QString original = mSql->GetFileName();
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
        QSignalSpy opened(mSql, &KSql::SignalOpenFile);

        // Onto itself, written another way: nothing happens.
        QVERIFY(mSql->SaveAs(QFileInfo(original).absolutePath() + QStringLiteral("/../RecordFiles/")
                             + QFileInfo(original).fileName()));
        QCOMPARE(status.count(), 0);
        QVERIFY(mSql->IsNewFile());

        // Into a folder that does not exist: refused, the file stays open.
        QVERIFY(!mSql->SaveAs(mFolder->FilePath(QStringLiteral("nowhere/copy.ed"))));
        QVERIFY(mSql->GetErr().startsWith(QString::fromUtf8("写入文件数据失败：")));
        QCOMPARE(mSql->GetFileName(), original);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(status.count(), 0);

        // Onto an existing file, whose name differs only in letter case.
        const QString target = QFileInfo(original).absolutePath() + QStringLiteral("/")
                               + QFileInfo(original).fileName().toUpper();
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old content");
        existing.close();
        QVERIFY2(mSql->SaveAs(target), qPrintable(mSql->GetErr()));
        QCOMPARE(mSql->GetFileName(), target);
        QVERIFY(!mSql->IsNewFile());
        QCOMPARE(status.count(), 2);
        QCOMPARE(status[0][0].toBool(), false);
        QCOMPARE(status[1][0].toBool(), true);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toString(), target);
        QCOMPARE(Rows(target, QStringLiteral("data")), 1);
        // The copy is a file like any other the program writes, not a private one.
        QCOMPARE(QFileInfo(target).permissions(), QFileInfo(original).permissions());
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QCOMPARE(Rows(target, QStringLiteral("data")), 2);
        QCOMPARE(Rows(original, QStringLiteral("data")), 1);
        // No temporary copy is left behind.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::Files),
                 QStringList());

        mSql->CloseFile();
        QVERIFY(!mSql->SaveAs(target));
        QCOMPARE(mSql->GetErr(), QString::fromUtf8("没有打开文件"));
    }

    // The copy is on the disk before it takes the target's name: a crash in
    // between leaves the old target or the whole copy, never a part of it.
    void saveAsSyncsBeforeRename()
    {
        QVERIFY(NewFile());
        QVERIFY(mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0));
        const QString target = mFolder->FilePath(QStringLiteral("synced.ed"));
        FileCallRecorder::Start();
        const bool ok = mSql->SaveAs(target);
        const QVector<FileCallRecorder::Call> calls = FileCallRecorder::Stop();
        QVERIFY2(ok, qPrintable(mSql->GetErr()));
        QStringList texts;
        for (const FileCallRecorder::Call& call : calls)
            texts << call.Text();
        using Kind = FileCallRecorder::Call::Kind;
        const QString to = QFileInfo(target).canonicalFilePath();
        int renamed = -1;
        for (int i = 0; i < calls.size() && renamed < 0; ++i)
            renamed = calls[i].kind == Kind::Rename && calls[i].to == to ? i : -1;
        QVERIFY2(renamed >= 0, qPrintable(texts.join(QLatin1Char('\n'))));
        bool bSynced = false;
        for (int i = 0; i < renamed; ++i)
            bSynced = bSynced
                      || (calls[i].kind == Kind::Sync && calls[i].device == calls[renamed].device
                          && calls[i].inode == calls[renamed].inode);
        QVERIFY2(bSynced, qPrintable(texts.join(QLatin1Char('\n'))));
        QCOMPARE(Rows(target, QStringLiteral("data")), 1);
    }

    // A copy that cannot be made says why; the file stays open, the flag as
    // it was, and nothing is left in the target's folder.
    void saveAsReasons_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder "out/"
        QTest::addColumn<QString>("reason"); // after "写入文件数据失败："; %1: the test's folder "out"
        QTest::newRow("empty path") << "" << QString::fromUtf8("文件名为空");
        QTest::newRow("blank path") << "  " << QString::fromUtf8("文件名为空");
        QTest::newRow("missing folder") << "nowhere/copy.ed" << QString::fromUtf8("文件夹不存在：%1/nowhere");
        QTest::newRow("a file where the folder is") << "file.txt/copy.ed"
                                                    << QString::fromUtf8("文件夹不存在：%1/file.txt");
        QTest::newRow("target is a folder") << "folder.ed" << QString::fromUtf8("目标是一个文件夹：%1/folder.ed");
        QTest::newRow("name too long") << QString(256, QLatin1Char('n')) + ".ed" << QString::fromUtf8("文件名太长");
        QTest::newRow("name too long in bytes") << QString(90, QChar(0x6587)) + ".ed" << QString::fromUtf8("文件名太长");
        QTest::newRow("no space") << "<full>/copy.ed" << QString::fromUtf8("磁盘空间不足");
    }

    void saveAsReasons()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QVERIFY(NewFile());
        const QString original = mSql->GetFileName();
        // More than the full file system below holds.
        QVERIFY(OnFile(original, [](QSqlDatabase& db) { InsertRows(db, 200); }));
        const QString out = mFolder->FilePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out + QStringLiteral("/folder.ed")));
        QFile blocker(out + QStringLiteral("/file.txt"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);

        QString err;
        if (target.startsWith(QLatin1String("<full>"))) {
            err = SaveAsOnFullDisk(out + QStringLiteral("/full"));
            QVERIFY2(!err.startsWith(QLatin1String("SETUP ")), qPrintable(err));
        } else {
            QVERIFY(!mSql->SaveAs(target.trimmed().isEmpty() ? target : out + QLatin1Char('/') + target));
            err = mSql->GetErr();
        }
        QCOMPARE(err, QString::fromUtf8("写入文件数据失败：") + (reason.contains(QLatin1String("%1")) ? reason.arg(out) : reason));
        QCOMPARE(mSql->GetFileName(), original);
        QVERIFY(mSql->IsNewFile());
        QCOMPARE(status.count(), 0);
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(mSql->InsertData(200, 2, 3, 4, 5, 6, 7, 8, 9));
        QCOMPARE(Rows(original, QStringLiteral("data")), 201);
        mSql->CloseFile();
        Advance(1000);
    }

    // A file from elsewhere may keep its changes in a write-ahead log beside
    // it; a copy must still hold every row written before it.
    void saveAsCopiesEveryRowOfAWalFile()
    {
        const QString path = MakeRecordFile();
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, QStringLiteral("PRAGMA journal_mode=WAL")); }));
        Collected read;
        QVERIFY2(mSql->OpenFile(path, read), qPrintable(mSql->GetErr()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
        const QString copy = mFolder->FilePath(QStringLiteral("walcopy.ed"));
        QVERIFY2(mSql->SaveAs(copy), qPrintable(mSql->GetErr()));
        mSql->CloseFile();
        QCOMPARE(Rows(copy, QStringLiteral("data")), 3);
        QCOMPARE(Rows(path, QStringLiteral("data")), 3);
    }

    void rowVisibleAtOnce()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
            QCOMPARE(Rows(path, QStringLiteral("data")), i);
        }
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->UpdateDataPeak(0, 10, 20, 30, 40, 50, 60, 70, 80, 90));
        QCOMPARE(Column(path, QStringLiteral("select ID || '/' || time || '/' || EInvalidEnergy from [dataPeak]")),
                 QStringList{QStringLiteral("0/10.0/90.0")});
        QVERIFY(mSql->InsertInterrupt(1.5, 2.5, 1.0, 3));
        QCOMPARE(Column(path, QStringLiteral("select interruptStart || '/' || interruptIndex from [interrupt]")),
                 QStringList{QStringLiteral("1.5/3")});
    }

    void clearData()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertInterrupt(1, 2, 1, 0));
        QVERIFY(mSql->ClearData());
        for (const char* table : {"data", "dataPeak", "interrupt"})
            QCOMPARE(Rows(path, QLatin1String(table)), 0);
        for (const char* table : {"deviceInfo", "testInfo", "version"})
            QCOMPARE(Rows(path, QLatin1String(table)), 1);
    }

    // The rows go together or not at all: a delete that fails part way
    // leaves every row in place.
    void clearDataAllOrNothing()
    {
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(OnFile(path, [](QSqlDatabase& db) { Run(db, "drop table [interrupt]"); }));
        QVERIFY(!mSql->ClearData());
        QVERIFY2(mSql->GetErr().contains(QLatin1String("interrupt")), qPrintable(mSql->GetErr()));
        QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        QCOMPARE(Rows(path, QStringLiteral("dataPeak")), 1);
    }

    void everyWriteFailureReported()
    {
        QSignalSpy failed(mSql, &KSql::SignalWriteFailed);
        QVERIFY(!mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(!mSql->GetErr().isEmpty());
        mSql->InsertData(0, 1, 2, 3, 4, 5, 0, 0, 0);
        QCOMPARE(failed.count(), 2);
        QVERIFY(!mSql->ClearData());
        QVERIFY(!mSql->UpdateTestInfo(NormalTest()));
        Collected read;
        QVERIFY(!mSql->OpenFile(QString(), read));
        QVERIFY(!QFileInfo::exists(QString()));
    }

    // Rows written together are committed together or not at all. Another
    // program's lock is Busy: nothing written, nothing reported, and the
    // next attempt starts clean; anything else is a failure, reported once.
    void writeTogether_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("reports");
        const int written = int(KSql::WriteOutcome::Written);
        const int busy = int(KSql::WriteOutcome::Busy);
        const int failed = int(KSql::WriteOutcome::Failed);
        QTest::newRow("nothing in the way") << "" << written << 0;
        QTest::newRow("another program reads the file") << "reader" << busy << 0;
        QTest::newRow("another program writes the file") << "writer" << busy << 0;
        QTest::newRow("the second row refused") << "duplicate" << failed << 1;
        QTest::newRow("file deleted") << "deleted" << failed << 1;
    }

    void writeTogether()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QFETCH(int, reports);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        std::unique_ptr<RecordFileReader> other;
        if (fault == QLatin1String("reader") || fault == QLatin1String("writer")) {
            other = std::make_unique<RecordFileReader>(path, fault == QLatin1String("writer"));
            QVERIFY(other->IsHolding());
        }
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(path));
        QSignalSpy failures(mSql, &KSql::SignalWriteFailed);
        const auto rows = [this](int iPeakId) {
            return [this, iPeakId] {
                return mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9)
                       && mSql->InsertDataPeak(iPeakId, 1, 2, 3, 4, 5, 6, 7, 8, 9);
            };
        };
        QCOMPARE(int(mSql->WriteTogether(rows(fault == QLatin1String("duplicate") ? 0 : 1))), outcome);
        QCOMPARE(failures.count(), reports);
        if (outcome != int(KSql::WriteOutcome::Written))
            QVERIFY(!mSql->GetErr().isEmpty());
        other.reset();
        if (fault == QLatin1String("deleted"))
            return;
        const bool bWritten = outcome == int(KSql::WriteOutcome::Written);
        QCOMPARE(Rows(path, QStringLiteral("data")), bWritten ? 1 : 0);
        QCOMPARE(Rows(path, QStringLiteral("dataPeak")), bWritten ? 2 : 1);
        if (outcome == int(KSql::WriteOutcome::Busy)) {
            QCOMPARE(mSql->WriteTogether(rows(1)), KSql::WriteOutcome::Written);
            QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        }
    }

    // The check before a test: a trial write, taken back. Readers do not
    // keep a test from starting (its samples wait for them); a writer is
    // Busy for the moment; a file that cannot be written says why.
    void checkWritable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::newRow("nothing in the way") << "" << int(KSql::WriteOutcome::Written);
        QTest::newRow("another program reads the file") << "reader" << int(KSql::WriteOutcome::Written);
        QTest::newRow("another program writes the file") << "writer" << int(KSql::WriteOutcome::Busy);
        QTest::newRow("file deleted") << "deleted" << int(KSql::WriteOutcome::Failed);
        QTest::newRow("no file open") << "closed" << int(KSql::WriteOutcome::Failed);
    }

    void checkWritable()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(1, 2, 3, 4, 5, 6, 7, 8, 9));
        std::unique_ptr<RecordFileReader> other;
        if (fault == QLatin1String("reader") || fault == QLatin1String("writer"))
            other = std::make_unique<RecordFileReader>(path, fault == QLatin1String("writer"));
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(path));
        if (fault == QLatin1String("closed"))
            mSql->CloseFile();
        QSignalSpy failures(mSql, &KSql::SignalWriteFailed);
        QCOMPARE(int(mSql->CheckWritable()), outcome);
        QCOMPARE(failures.count(), 0);
        if (outcome == int(KSql::WriteOutcome::Failed))
            QVERIFY(!mSql->GetErr().isEmpty());
        other.reset();
        if (fault == QLatin1String("deleted"))
            return;
        QCOMPARE(Rows(path, QStringLiteral("data")), 1);
        QCOMPARE(Column(path, QStringLiteral("select count(*) from [version]")), QStringList{QStringLiteral("1")});
    }

    // Every test mode a file can hold opens again as that mode; a mode past
    // the known ones is refused.
    void reopenEveryTestMode_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("opened"); // -1: refused
        QTest::newRow("none reads as normal") << int(TestModeNone) << int(TestModeNormal);
        QTest::newRow("normal") << int(TestModeNormal) << int(TestModeNormal);
        QTest::newRow("one shot") << int(TestModeOneShot) << int(TestModeOneShot);
        QTest::newRow("trigger") << int(TestModeTrigger) << int(TestModeTrigger);
        QTest::newRow("current sum") << int(TestModeCurrentSum) << int(TestModeCurrentSum);
        QTest::newRow("past current sum") << int(TestModeCurrentSum) + 1 << -1;
    }

    void reopenEveryTestMode()
    {
        QFETCH(int, stored);
        QFETCH(int, opened);
        RecordTestInfo test = NormalTest();
        test.iIntervalMs = 500;
        QVERIFY2(mSql->NewFile(RecordDeviceInfo(), test, mNow), qPrintable(mSql->GetErr()));
        const QString path = mSql->GetFileName();
        QVERIFY(mSql->InsertData(0.5, 1, 2, 3, 4, 5, 6, 7, 8));
        mSql->CloseFile();
        Advance(1000);
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            Run(db, QStringLiteral("update [testInfo] set testMode=%1").arg(stored));
        }));

        Collected read;
        QCOMPARE(mSql->CheckFile(path), opened >= 0);
        QCOMPARE(mSql->OpenFile(path, read), opened >= 0);
        if (opened < 0) {
            QCOMPARE(mSql->GetErr(), QString::fromUtf8("不支持的测试模式[%1]").arg(stored));
            QVERIFY(!mSql->IsOpen());
            return;
        }
        QCOMPARE(int(read.test.mode), opened);
        QCOMPARE(read.test.iIntervalMs, 500);
        QCOMPARE(read.samples.size(), size_t(1));
        QCOMPARE(mSql->GetFileName(), path);
    }

    // A delete that fails inside its transaction is taken back whole, and
    // leaves the file as it was: the next sample is committed and the next
    // delete works.
    void failedDeleteRolledBack_data()
    {
        QTest::addColumn<bool>("clear"); // else remove rows 1 and 3
        QTest::addColumn<bool>("trigger"); // else another program writes the file
        QTest::newRow("clear, the file's own trigger refuses") << true << true;
        QTest::newRow("clear, another program writes the file") << true << false;
        QTest::newRow("remove rows, the file's own trigger refuses") << false << true;
        QTest::newRow("remove rows, another program writes the file") << false << false;
    }

    void failedDeleteRolledBack()
    {
        QFETCH(bool, clear);
        QFETCH(bool, trigger);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        for (int i = 0; i < 3; ++i)
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertDataPeak(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
        QVERIFY(mSql->InsertInterrupt(1, 2, 1, 0));
        const auto remove = [&] { return clear ? mSql->ClearData() : mSql->RemoveDataRows({0, 2}); };

        // The refusal comes after the first rows are gone: the pauses go last
        // when clearing, and the first sample after the third when removing.
        const QString refuse =
            QStringLiteral("create trigger [refuse] before delete on [%1] when %2 begin select raise(abort, 'kept'); end")
                .arg(clear ? QStringLiteral("interrupt") : QStringLiteral("data"),
                     clear ? QStringLiteral("1") : QStringLiteral("old.time = 0"));
        bool bChanged = false;
        std::unique_ptr<RecordFileReader> other;
        if (trigger)
            QVERIFY(OnFile(path, [&](QSqlDatabase& db) { bChanged = Run(db, refuse); }) && bChanged);
        else
            other = std::make_unique<RecordFileReader>(path, true);
        QVERIFY(!remove());
        QVERIFY(!mSql->GetErr().isEmpty());
        QCOMPARE(Rows(path, QStringLiteral("data")), 3);
        QCOMPARE(Rows(path, QStringLiteral("dataPeak")), 1);
        QCOMPARE(Rows(path, QStringLiteral("interrupt")), 1);

        // The cause goes away; a transaction left open would hold the file
        // locked and keep every later row uncommitted.
        other.reset();
        if (trigger)
            QVERIFY(OnFile(path, [&](QSqlDatabase& db) { bChanged = Run(db, QStringLiteral("drop trigger [refuse]")); })
                    && bChanged);
        QVERIFY2(mSql->InsertData(3, 2, 3, 4, 5, 6, 7, 8, 9), qPrintable(mSql->GetErr()));
        QCOMPARE(Rows(path, QStringLiteral("data")), 4);
        QVERIFY2(remove(), qPrintable(mSql->GetErr()));
        QCOMPARE(Column(path, QStringLiteral("select time from [data] order by rowid")),
                 clear ? QStringList() : QStringList({QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(Rows(path, QStringLiteral("interrupt")), clear ? 0 : 1);
    }

    // Damage where reading the records never looks is found by the page
    // check when the file is opened, and the file is refused with it.
    void damageOutsideTheRecordsRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a free page") << "free";
        QTest::newRow("an index page") << "index";
    }

    void damageOutsideTheRecordsRefused()
    {
        QFETCH(QString, where);
        QVERIFY(NewFile());
        const QString path = mSql->GetFileName();
        for (int i = 0; i < 3; ++i)
            QVERIFY(mSql->InsertData(i, 2, 3, 4, 5, 6, 7, 8, 9));
        mSql->CloseFile();
        Advance(1000);

        qint64 pageSize = 0;
        qint64 page = 0; // 1-based, as the file counts them
        bool ok = true;
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            if (where == QLatin1String("free")) {
                // Pages of a dropped table go to the free list.
                ok = Run(db, QStringLiteral("create table [scratch]([x] BLOB)"))
                     && Run(db, QStringLiteral("insert into [scratch] values(randomblob(20000)), (randomblob(20000))"))
                     && Run(db, QStringLiteral("drop table [scratch]"));
            } else {
                // An index no read of the records uses.
                ok = Run(db, QStringLiteral("create index [byIndex] on [interrupt]([interruptIndex])"));
            }
        }));
        QVERIFY(ok);
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA page_size")) && q.next();
            pageSize = q.value(0).toLongLong();
            ok = ok && q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next();
            const bool bFree = q.value(0).toLongLong() > 0;
            ok = ok && (where == QLatin1String("free") ? bFree
                                                        : q.exec(QStringLiteral("select rootpage from sqlite_master where name='byIndex'")) && q.next());
            if (where == QLatin1String("index"))
                page = q.value(0).toLongLong();
        }));
        QVERIFY(ok && pageSize > 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (where == QLatin1String("free")) {
            // The first trunk page of the free list, from the file's header;
            // its link to the next trunk page is made to point far past the
            // file's end.
            QVERIFY(file.seek(32));
            const QByteArray head = file.read(4);
            page = qint64(quint8(head[0])) << 24 | quint8(head[1]) << 16 | quint8(head[2]) << 8 | quint8(head[3]);
            QVERIFY(page > 1);
            QVERIFY(file.seek((page - 1) * pageSize));
            QCOMPARE(file.write(QByteArray::fromHex("7ffffff0")), qint64(4));
        } else {
            // The index's page gets a page type no page has.
            QVERIFY(page > 1);
            QVERIFY(file.seek((page - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(1, '\x55')), qint64(1));
        }
        file.close();

        // Reading the records as opening does meets no damage.
        QCOMPARE(Rows(path, QStringLiteral("data")), 3);
        QCOMPARE(Column(path, QStringLiteral("select interruptStart from [interrupt]")), QStringList());

        Collected read;
        QVERIFY(!mSql->CheckFile(path));
        QVERIFY2(mSql->GetErr().startsWith(QString::fromUtf8("记录文件已损坏：")), qPrintable(mSql->GetErr()));
        QVERIFY(!mSql->OpenFile(path, read));
        QVERIFY2(mSql->GetErr().startsWith(QString::fromUtf8("记录文件已损坏：")), qPrintable(mSql->GetErr()));
        QVERIFY(!mSql->IsOpen());
    }

    // A sound file on a disk that fails to read one of its pages (that of
    // the pauses, which only the reading of the records and the page check
    // look at): checking or opening it says the disk failed, not that the
    // file is damaged; read again once the disk gives it, it opens.
    void readErrorIsNoDamage_data()
    {
        QTest::addColumn<bool>("open"); // else only checked
        QTest::newRow("checked") << false;
        QTest::newRow("opened") << true;
    }

    void readErrorIsNoDamage()
    {
        QFETCH(bool, open);
        const QString path = MakeRecordFile();
        qint64 page = 0;
        qint64 pageSize = 0;
        QVERIFY(OnFile(path, [&](QSqlDatabase& db) {
            InsertRows(db, 100);
            Run(db, QStringLiteral("insert into [interrupt] values(1, 2, 1, 0)"));
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                pageSize = q.value(0).toLongLong();
            if (q.exec(QStringLiteral("select rootpage from sqlite_master where name='interrupt'")) && q.next())
                page = q.value(0).toLongLong();
        }));
        QVERIFY(page > 1 && pageSize > 0);
        QVERIFY(NewFile());
        const QString before = mSql->GetFileName();

        const auto attempt = [&](Collected& read) { return open ? mSql->OpenFile(path, read) : mSql->CheckFile(path); };
        Collected read;
        FailingReads::Fail(path, (page - 1) * pageSize, page * pageSize);
        const bool bFailing = attempt(read);
        FailingReads::Heal();
        QVERIFY(!bFailing);
        QCOMPARE(mSql->GetErr(), QString::fromUtf8("读写文件时发生I/O错误：%1").arg(path));
        QCOMPARE(mSql->GetFileName(), before);

        Collected again;
        QVERIFY2(attempt(again), qPrintable(mSql->GetErr()));
        if (open)
            QCOMPARE(again.interrupts.size(), size_t(1));
    }

    // A new file that cannot be opened once it was made (something not a
    // file stands where its journal goes) is removed again: nothing of it is
    // left in the record folder, and the file open before stays open.
    void newFileThatCannotBeOpenedRemoved()
    {
        {
            TestAppFolder other(false);
            const QString folder = other.FilePath(QStringLiteral("RecordFiles"));
            QVERIFY(NewFile());
            const QString before = mSql->GetFileName();
            Advance(1000);
            const QString blocker = QStringLiteral("Records_%1.ed-journal")
                                        .arg(QLocale::c().toString(mNow, QStringLiteral("yyyy-MM-dd-HHmmss")));
            QVERIFY(QDir(folder).mkdir(blocker));
            QSignalSpy status(mSql, &KSql::SignalOpenStatusChanged);
            QVERIFY(!NewFile());
            QVERIFY2(mSql->GetErr().contains(blocker), qPrintable(mSql->GetErr()));
            QCOMPARE(mSql->GetFileName(), before);
            QCOMPARE(status.count(), 0);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{QFileInfo(before).fileName(), blocker}));
            mSql->CloseFile();
        }
        KAppFolder::SetOverride(mFolder->Path());
        Advance(1000);
    }

    void newFileFolderFails()
    {
        {
            TestAppFolder other(false);
            QFile blocker(other.FilePath(QStringLiteral("RecordFiles")));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
            blocker.close();
            QVERIFY(!NewFile());
            QCOMPARE(mSql->GetErr(), QString::fromUtf8("新建文件夹失败"));
            QVERIFY(!mSql->IsOpen());
        }
        KAppFolder::SetOverride(mFolder->Path());
    }
};

QTEST_GUILESS_MAIN(TestKSql)
#include "tst_ksql.moc"
