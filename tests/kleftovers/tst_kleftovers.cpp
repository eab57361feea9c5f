// Temporary files made locked, and the clean-up of what killed writers left:
// only unlocked files of the writer's own name form, never links, never
// files of sub-folders, never a report's file whose process still runs.
#include <QtTest>

#include "KLeftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Writes one byte and returns false if the file cannot be opened or the byte is not written, so
// callers can QVERIFY the file's presence.
bool Write(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}
} // namespace

// mDir is shared by this object's slots; the leftovers test makes its own folder for each row.
class TestKLeftovers : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // A process id that no process has: a child that has ended and been reaped.
    static qint64 EndedProcess()
    {
        // The child exits at once and is reaped, so the returned id names no live process unless
        // the system reuses it.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

private slots:
    void createLocked()
    {
        int calls = 0;
        const QString taken = mDir.filePath(QStringLiteral(".taken.tmp"));
        QVERIFY(Write(taken));
        KLeftovers::LockedFile file = KLeftovers::CreateLocked([&] {
            // The generator gives the existing file first and then a free name, so CreateLocked
            // must try again after the first name fails.
            return ++calls == 1 ? taken : mDir.filePath(QStringLiteral(".free.tmp"));
        });
        QVERIFY(file.IsValid());
        QCOMPARE(calls, 2); // a name in use is never taken over
        QCOMPARE(file.Path(), mDir.filePath(QStringLiteral(".free.tmp")));
        QCOMPARE(QFileInfo(file.Path()).size(), qint64(0));
        // Held: no clean-up takes it; let go: the next one does.
        const QRegularExpression any(QStringLiteral("^\\.free\\.tmp$"));
        // Returns the bare names it removed; while the lock is held, nothing matches for removal.
        QCOMPARE(KLeftovers::RemoveUnlocked(mDir.path(), any), QStringList());
        // Moving hands the lock to the new object: the source becomes invalid, yet the lock stays
        // held.
        KLeftovers::LockedFile moved = std::move(file);
        QVERIFY(!file.IsValid());
        QCOMPARE(KLeftovers::RemoveUnlocked(mDir.path(), any), QStringList());
        // Assigning an empty LockedFile releases the lock, so the next clean-up removes the file.
        moved = KLeftovers::LockedFile();
        QCOMPARE(KLeftovers::RemoveUnlocked(mDir.path(), any), QStringList{QStringLiteral(".free.tmp")});

        // A missing parent folder gives an invalid file with errno ENOENT.
        const KLeftovers::LockedFile none =
            KLeftovers::CreateLocked([&] { return mDir.filePath(QStringLiteral("no/such/folder/.x.tmp")); });
        QVERIFY(!none.IsValid());
        QCOMPARE(none.Error(), ENOENT);
        // A generator that keeps returning a name in use ends with EEXIST.
        const KLeftovers::LockedFile full = KLeftovers::CreateLocked([&] { return taken; });
        QCOMPARE(full.Error(), EEXIST);
    }

    void leftovers_data()
    {
        QTest::addColumn<QString>("kind");   // "excel" or "report"
        QTest::addColumn<QString>("name");   // %1: a process that has ended, %2: this one, %3: a running one
        QTest::addColumn<QString>("state");  // "", "locked", "link", "sub-folder"
        QTest::addColumn<bool>("removed");
        // Workbook leftovers take the form dot, workbook name, ".xlsx.", a short random part, then
        // ".tmp". The case of the suffix does not matter, and a nine-character random part is
        // refused.
        QTest::newRow("workbook left") << "excel" << ".test.xlsx.1a2b3c.tmp" << "" << true;
        QTest::newRow("workbook, Chinese name with spaces") << "excel" << QString::fromUtf8(".测试 1.xlsx.z.tmp") << ""
                                                            << true;
        QTest::newRow("workbook, upper-case suffix") << "excel" << ".BOOK.XLSX.0.tmp" << "" << true;
        QTest::newRow("workbook being written") << "excel" << ".test.xlsx.1a2b3c.tmp" << "locked" << false;
        QTest::newRow("workbook left, a link") << "excel" << ".test.xlsx.1a2b3c.tmp" << "link" << false;
        QTest::newRow("workbook left in a sub-folder") << "excel" << ".test.xlsx.1a2b3c.tmp" << "sub-folder" << false;
        QTest::newRow("not hidden") << "excel" << "test.xlsx.1a2b3c.tmp" << "" << false;
        QTest::newRow("another program's") << "excel" << ".goutputstream-1A2B3C.tmp" << "" << false;
        QTest::newRow("not a workbook's") << "excel" << ".notes.txt.1a2b3c.tmp" << "" << false;
        QTest::newRow("random part too long") << "excel" << ".test.xlsx.123456789.tmp" << "" << false;
        QTest::newRow("the workbook itself") << "excel" << "test.xlsx" << "" << false;
        // Report leftovers take the form dot, name, ".pdf.", a process id, a dash, a number, then
        // ".part". They are removed when the id is this process or no process at all, and kept
        // while another process with that id runs.
        QTest::newRow("report left") << "report" << ".r.pdf.%1-0.part" << "" << true;
        QTest::newRow("report of this process (at start)") << "report" << ".r.pdf.%2-3.part" << "" << true;
        QTest::newRow("report being converted") << "report" << ".r.pdf.%3-0.part" << "" << false;
        QTest::newRow("report left, a link") << "report" << ".r.pdf.%1-0.part" << "link" << false;
        QTest::newRow("not a report's") << "report" << ".r.txt.%1-0.part" << "" << false;
        QTest::newRow("a record file's") << "report" << ".Records_2026-03-01-080000.0123abcd.part" << "" << false;
    }

    void leftovers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(bool, removed);
        QTemporaryDir folder;
        // The child sleeps in pause until it is killed, giving a live id other than this process
        // for %3.
        const pid_t running = ::fork();
        if (running == 0) {
            ::pause();
            ::_exit(0);
        }
        QString fileName = name;
        // %1 becomes an ended process, %2 this process, and %3 the sleeping child.
        fileName.replace(QLatin1String("%1"), QString::number(EndedProcess()))
            .replace(QLatin1String("%2"), QString::number(::getpid()))
            .replace(QLatin1String("%3"), QString::number(running));
        // For sub-folder rows the file sits one level down, while the clean-up is pointed at the
        // top folder.
        const QString where = state == QLatin1String("sub-folder") ? folder.filePath(QStringLiteral("sub")) : folder.path();
        QVERIFY(QDir().mkpath(where));
        const QString file = QDir(where).filePath(fileName);
        const QString outside = folder.filePath(QStringLiteral("outside"));
        // For link rows the real data goes to "outside" and the candidate name becomes a symlink
        // to it; both must survive.
        QVERIFY(Write(state == QLatin1String("link") ? outside : file));
        if (state == QLatin1String("link"))
            QVERIFY(QFile::link(outside, file));
        // A writer of another program, still writing.
        const int fd = state == QLatin1String("locked") ? ::open(QFile::encodeName(file).constData(), O_RDONLY) : -1;
        // An exclusive flock, as a writer would hold; the clean-up must skip a file locked this
        // way.
        if (fd >= 0)
            QCOMPARE(::flock(fd, LOCK_EX), 0);

        const QStringList gone = kind == QLatin1String("excel") ? KLeftovers::RemoveExcelTemporaries(folder.path())
                                                                : KLeftovers::RemoveReportTemporaries(folder.path());
        // The lock and the child are let go only after the clean-up has run, and the child is
        // killed and reaped so it does not outlive the row.
        if (fd >= 0)
            ::close(fd);
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
        // Only the bare file name is reported, and only when the file was removed.
        QCOMPARE(gone, removed ? QStringList{fileName} : QStringList());
        // exists() follows a link to its target, so isSymLink also counts a link that is still in
        // place.
        QCOMPARE(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), !removed);
        if (state == QLatin1String("link"))
            QVERIFY(QFileInfo::exists(outside));
    }
};

QTEST_GUILESS_MAIN(TestKLeftovers)
#include "tst_kleftovers.moc"
