// The record file's new files, copies, clearing and row writers.
#include "KSql.h"
#include "KSqlSchema.h"

#include <algorithm>
#include <functional>

#include "KAppFolder.h"
#include "KLeftovers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KSqlSchema;

// ---------------------------------------------------------------------------
// New files, copies, clearing
// ---------------------------------------------------------------------------

namespace {

// NewFile's temporary file: ".Records_<time>.<8 hex digits>.part".
const QRegularExpression& TempFilePattern()
{
    // Matches only the temporary names CreateNewFile builds: a leading dot, "Records_", a stamp of
    // four, two, two and six digits joined by dashes, a dot, exactly eight lowercase hex digits
    // and ".part". Any other file in the folder is left alone.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.Records_[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.[0-9a-f]{8}\\.part$"));
    return pattern;
}

// The journal SQLite keeps beside it while the tables are made.
const char* const kJournal = "-journal";

} // namespace

void KSql::RemoveLeftoverTempFiles(const QString& strFolder)
{
    // Logs each name that KLeftovers::RemoveUnlocked returns for this pattern.
    for (const QString& name : KLeftovers::RemoveUnlocked(strFolder, TempFilePattern()))
        qInfo().noquote() << "removed the unfinished new record file" << name;
    // A journal belongs to its temporary file: it goes once that is gone (a
    // NewFile that made it still holds its temporary file).
    const QDir folder(strFolder);
    // QDir::Hidden is needed because every temporary name and its journal begin with a dot.
    // NoSymLinks keeps links out of the list.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!name.endsWith(QLatin1String(kJournal)))
            continue;
        // Chopping "-journal" gives the name of the temporary file the journal belongs to, so
        // ".Records_<stamp>.0a1b2c3d.part-journal" is checked as ".Records_<stamp>.0a1b2c3d.part".
        const QString part = name.chopped(int(qstrlen(kJournal)));
        if (!TempFilePattern().match(part).hasMatch())
            continue;
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // The journal is unlinked only when lstat of its temporary file fails with ENOENT (any
        // other error keeps it) and the journal itself is a regular file. While the temporary file
        // still exists, its journal stays.
        if (::lstat(QFile::encodeName(folder.filePath(part)).constData(), &st) != 0 && errno == ENOENT
            && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

// Returns the path of a complete record file, or an empty string with the error set. The steps are
// a locked temporary file, the tables made on a connection of its own, then a rename to the first
// free record name.
QString KSql::CreateNewFile(const QString& strFolder, const RecordDeviceInfo& device, const RecordTestInfo& test,
                            const QDateTime& now)
{
    const QDir folder(strFolder);
    // The C locale keeps the stamp's digits ASCII whatever the user's locale. The same stamp is
    // used in the temporary name and the final name.
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HHmmss"));

    // The tables are made under a temporary name, so that a file bearing a
    // record's name is always complete, even after a crash. Made like any
    // other new file, so that it gets the user's usual permissions.
    // It stays locked while it is made (see RemoveLeftoverTempFiles).
    const KLeftovers::LockedFile lock = KLeftovers::CreateLocked([&] {
        // The random part is padded to eight hex digits, so two new files stamped in the same
        // second do not share a temporary name.
        return folder.filePath(QStringLiteral(".Records_%1.%2.part")
                                   .arg(stamp)
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    });
    if (!lock.IsValid()) {
        // EEXIST gets the program's own message; any other errno gets the system's text for it.
        SetErr(lock.Error() == EEXIST ? tr("新建文件失败") : QString::fromLocal8Bit(std::strerror(lock.Error())));
        return QString();
    }
    const QString strTemp = lock.Path();
    // Removes the temporary file together with any journal SQLite left beside it.
    const auto removeTemp = [&strTemp] {
        QFile::remove(strTemp);
        QFile::remove(strTemp + QLatin1String(kJournal));
    };
    QString strErr;
    // The tables are made on the check connection rather than the open file's connection, which
    // stays as it was. WithConnection removes that connection again, whatever the outcome.
    if (!WithConnection(kCheckConnection, strTemp, strErr,
                        [&](QSqlDatabase& db) { return CreateTablesOn(db, device, test); })) {
        // strErr is filled only when the open failed. A failure inside CreateTablesOn has already
        // set the error through SetErr.
        if (!strErr.isEmpty())
            SetErr(strErr);
        // The error is saved across removeTemp and put back, so the one reported is that of the
        // step that failed.
        const QString strKeep = mstrErr;
        removeTemp();
        mstrErr = strKeep;
        return QString();
    }

    // The first free name; an existing record is never replaced.
    const QByteArray from = QFile::encodeName(strTemp);
    // Up to 1000 names are tried. i = 0 gives "Records_<stamp>.ed", and i = 1 to 999 give
    // "Records_<stamp>_1.ed" up to "Records_<stamp>_999.ed".
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? QStringLiteral("Records_%1.ed").arg(stamp)
                                    : QStringLiteral("Records_%1_%2.ed").arg(stamp).arg(i);
        const QString path = folder.filePath(name);
        const QByteArray to = QFile::encodeName(path);
        // With RENAME_NOREPLACE the rename fails with EEXIST instead of replacing a record that
        // already has the name.
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // EINVAL or ENOSYS means the kernel or file system does not support the flag, so a hard
        // link is made instead.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link never
            // replaces either.
            rc = ::link(from.constData(), to.constData());
            // The temporary name is dropped only once the link exists. A link to a taken name
            // fails with EEXIST and the loop goes on to the next i.
            if (rc == 0)
                ::unlink(from.constData());
        }
        if (rc == 0) {
            // The folder is synced so the new name survives a crash.
            SyncFolder(strFolder);
            return path;
        }
        // Any error other than EEXIST ends the tries. errno still holds the failure of the rename
        // or of the link.
        if (errno != EEXIST) {
            SetErr(QString::fromLocal8Bit(std::strerror(errno)));
            removeTemp();
            return QString();
        }
    }
    // Reached only when all 1000 names were taken.
    removeTemp();
    SetErr(tr("新建文件失败"));
    return QString();
}

// The open file as NewFile made it, while it still holds nothing.
struct KSql::UnusedFile {
    // The file's path, encoded for the system calls.
    QByteArray path;
    // The file's lstat result when it was found empty; Remove compares it with the file as it is
    // then.
    struct stat st {};
    // True only when lstat succeeded and the path named a regular file.
    bool bValid = false;
    void Remove() const;
};

// Makes a new record file in the RecordFiles folder and opens it. The file it replaces is removed
// only if NewFile made it and it never received a row.
bool KSql::NewFile(const RecordDeviceInfo& device, const RecordTestInfo& test, const QDateTime& now)
{
    const QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    if (!QDir().mkpath(strFolder)) {
        SetErr(tr("新建文件夹失败"));
        return false;
    }
    // Temporary files left by a run that was killed are removed before a new one is made.
    RemoveLeftoverTempFiles(strFolder);
    const QString strPath = CreateNewFile(strFolder, device, test, now);
    if (strPath.isEmpty())
        return false;
    // The old file is examined before OpenDatabase replaces its connection, because the check
    // queries that connection. It is removed only after the new file has opened, so a failure
    // keeps it.
    const UnusedFile replaced = UnusedNewFile();
    if (!OpenDatabase(strPath)) {
        const QString strKeep = mstrErr;
        // The new file is complete but was never used, so it is removed when it cannot be opened.
        // The open's error is kept.
        QFile::remove(strPath);
        mstrErr = strKeep;
        return false;
    }
    // A fresh file has no trigger records and no sample rows. Its ID base is therefore 0, and its
    // key runs are an empty range starting at key 1.
    mbNewFile = true;
    miPeakIdBase = 0;
    mKeyRuns.SetRange(1, 0);
    replaced.Remove();
    return true;
}

// Returns an invalid UnusedFile unless the open file was made by NewFile, is writable, and holds
// no row in data, dataPeak or interrupt. A query that fails counts as not empty.
KSql::UnusedFile KSql::UnusedNewFile()
{
    UnusedFile file;
    if (!IsOpen() || !mbNewFile || !mstrReadOnly.isEmpty())
        return file;
    QSqlQuery query(GetDatabase());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select exists(select 1 from [data]) or exists(select 1 from [dataPeak]) "
                                   "or exists(select 1 from [interrupt])"))
        || !query.next() || query.value(0).toInt() != 0)
        return file;
    // The file's identity is taken with lstat now, so Remove can tell whether the file is still
    // the same one.
    file.path = QFile::encodeName(mstrFileName);
    file.bValid = ::lstat(file.path.constData(), &file.st) == 0 && S_ISREG(file.st.st_mode);
    return file;
}

void KSql::UnusedFile::Remove() const
{
    // Only the very file that was found empty: nothing has been written into
    // it since, and no other file has taken its name.
    struct stat now {};
    // Device, inode, size and both parts of the modification time must all still match. Any
    // difference, or a failed lstat, keeps the file.
    if (!bValid || ::lstat(path.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino
        || now.st_size != st.st_size || now.st_mtim.tv_sec != st.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return;
    // Only a successful unlink is logged.
    if (::unlink(path.constData()) == 0)
        qInfo().noquote() << "removed the empty record file" << QFile::decodeName(path) << "that a new one replaced";
}

// Makes the tables on the open file's connection, once RefusedWrite has let the write through.
bool KSql::CreateTables(const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return CreateTablesOn(db, device, test);
}

// Runs body between a begin and a commit. When body returns false, or the commit fails, the
// transaction is rolled back and false is returned.
bool KSql::InTransaction(QSqlDatabase& db, const std::function<bool()>& body)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    if (!db.transaction()) {
        SetErr(db.lastError().text());
        return false;
    }
    const bool ok = body();
    if (ok && db.commit())
        return true;
    // Only a failed commit sets the error here; a body that returned false has set its own.
    if (ok)
        SetErr(db.lastError().text());
    db.rollback();
    return false;
}

// Every table is created in the order Tables() gives. Then one default row each is added to
// deviceInfo, testInfo and version, and the first two are filled in. All of this is one
// transaction, so a failure leaves no tables behind.
bool KSql::CreateTablesOn(QSqlDatabase& db, const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    return InTransaction(db, [&] {
        bool ok = true;
        // Once a statement fails, the && skips every later one.
        for (const Table& table : Tables())
            ok = ok && ExecuteSql(db, CreateStatement(table));
        // The update statements have no where clause, so they depend on exactly this one row per
        // table.
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [deviceInfo] values('',0,'',0);"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into testInfo(strStartTime,strEndTime) values('','');"));
        // The text "1.0.5" is the form VersionName derives from 10005: 10005/10000 = 1,
        // 10005/100%100 = 0, 10005%100 = 5.
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [version](strVersion,intVersion) values('1.0.5',10005);"));
        return ok && UpdateDeviceInfoOn(db, device) && UpdateTestInfoOn(db, test);
    });
}

namespace {

// What a failed copy tells the user, for the errno of the failure.
QString SystemReason(int iErrno, const QString& strPath)
{
    // Maps the errno of a failed copy to the user's message. The folder-related cases name the
    // absolute folder of strPath, and any errno not listed falls back to strerror.
    switch (iErrno) {
    case ENOENT:
    case ENOTDIR:
        return KSql::tr("文件夹不存在：%1").arg(QFileInfo(strPath).absolutePath());
    case EISDIR:
        return KSql::tr("目标是一个文件夹：%1").arg(strPath);
    case ENAMETOOLONG:
        return KSql::tr("文件名太长");
    case ENOSPC:
    case EDQUOT:
        return KSql::tr("磁盘空间不足");
    case EACCES:
    case EPERM:
        return KSql::tr("没有写入权限：%1").arg(QFileInfo(strPath).absolutePath());
    case EROFS:
        return KSql::tr("文件系统只读：%1").arg(QFileInfo(strPath).absolutePath());
    default:
        return QString::fromLocal8Bit(std::strerror(iErrno));
    }
}

// Copies the file from into the existing file to, with from's permissions,
// synced; 0 or the errno of the failure.
int CopyInto(const QByteArray& from, const QByteArray& to)
{
    // The source is opened read-only. The target must already exist: it is opened without O_CREAT
    // and truncated.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        const int iErrno = errno;
        ::close(in);
        return iErrno;
    }
    int iErrno = 0;
    // Data is copied in blocks of 1 MiB.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried. A read of 0 is the end of the file and ends
        // the copy without error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            iErrno = n < 0 ? errno : 0;
            break;
        }
        // A partial write goes on from done. A write that fails with EINTR, or that writes
        // nothing, is simply tried again.
        for (ssize_t done = 0; done < n && iErrno == 0;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                iErrno = errno;
            else if (w > 0)
                done += w;
        }
        if (iErrno != 0)
            break;
    }
    // The copy is a file like the record, not a private temporary one.
    struct stat st {};
    // Mode bits 07777 copy the permission, setuid, setgid and sticky bits while dropping the file
    // type.
    if (iErrno == 0 && ::fstat(in, &st) == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        iErrno = errno;
    // The data is on disk before the caller renames the copy into place.
    if (iErrno == 0 && ::fsync(out) != 0)
        iErrno = errno;
    // A failed close is reported only when nothing failed earlier.
    if (::close(out) != 0 && iErrno == 0)
        iErrno = errno;
    ::close(in);
    return iErrno;
}

} // namespace

// Copies the open file to strTarget, then opens the copy as the record file. The open file itself
// is never changed.
bool KSql::SaveAs(const QString& strTarget)
{
    if (!IsOpen()) {
        SetErr(tr("没有打开文件"));
        return false;
    }
    const auto fail = [this](const QString& strReason) {
        SetErr(tr("写入文件数据失败：%1").arg(strReason));
        return false;
    };
    if (strTarget.trimmed().isEmpty())
        return fail(tr("文件名为空"));
    // When strTarget is already the open file (by canonical path when both exist), nothing is
    // copied and the call succeeds.
    if (SameFile(strTarget, mstrFileName))
        return true;

    // The reasons the user can act on are found before anything is written.
    const QFileInfo target(strTarget);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    // NAME_MAX limits the final name and PATH_MAX the whole absolute path, both counted in bytes
    // of the local file-name encoding.
    if (QFile::encodeName(target.fileName()).size() > NAME_MAX || targetPath.size() >= PATH_MAX)
        return fail(SystemReason(ENAMETOOLONG, strTarget));
    if (target.isDir())
        return fail(SystemReason(EISDIR, strTarget));
    if (!target.absoluteDir().exists())
        return fail(SystemReason(ENOENT, target.absoluteFilePath()));

    // Copy to a temporary file beside the target, then put it in place: the
    // target is never lost before a complete copy exists. Its name keeps the
    // start of the target's, short enough for any name the target may have.
    const QString strStem = target.fileName().left(40);
    // The copy is named ".<first 40 characters of the target's name>.<8 hex digits>.tmp" in the
    // target's folder, so the rename stays within one folder.
    const KLeftovers::LockedFile copy = KLeftovers::CreateLocked([&] {
        return target.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(strStem).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    });
    if (!copy.IsValid())
        return fail(SystemReason(copy.Error(), target.absoluteFilePath()));
    const QByteArray copyPath = QFile::encodeName(copy.Path());
    int iErrno = CopyInto(QFile::encodeName(mstrFileName), copyPath);
    // std::rename puts the copy in place, replacing any existing target, only after a complete,
    // synced copy exists.
    if (iErrno == 0 && std::rename(copyPath.constData(), targetPath.constData()) != 0)
        iErrno = errno;
    // On any failure the temporary copy is unlinked and the target is left as it was.
    if (iErrno != 0) {
        ::unlink(copyPath.constData());
        return fail(SystemReason(iErrno, target.absoluteFilePath()));
    }
    SyncFolder(target.absolutePath());
    // mbNewFile is put back when opening the copy fails, so the state it had before the call is
    // kept.
    const bool bWasNew = mbNewFile;
    // The copy holds the same rows under the same keys, so the known key runs are carried over to
    // it.
    const KSqlKeyRuns runs = mKeyRuns; // the copy's rows are the file's
    if (!OpenDatabase(strTarget)) {
        mbNewFile = bWasNew;
        return false;
    }
    mKeyRuns = runs;
    return true;
}

bool KSql::ClearData()
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    // The three row tables are emptied in one transaction; deviceInfo, testInfo and version keep
    // their rows.
    const bool ok = InTransaction(db, [this] {
        return Exec(QStringLiteral("delete from [data]")) && Exec(QStringLiteral("delete from [dataPeak]"))
               && Exec(QStringLiteral("delete from [interrupt]"));
    });
    // With dataPeak empty, new trigger records take IDs from 0 again.
    if (ok)
        miPeakIdBase = 0;
    return ok;
}

bool KSql::RemoveDataRows(std::vector<int> indexes)
{
    if (!IsOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    if (RefusedWrite())
        return false;
    // The positions are sorted, duplicates are dropped and negatives are removed: {5, -1, 2, 5}
    // becomes {2, 5}.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(indexes.begin(), std::lower_bound(indexes.begin(), indexes.end(), 0));
    // Nothing left to remove counts as success, without a transaction.
    if (indexes.empty())
        return true;
    QSqlDatabase db = GetDatabase();
    std::vector<qint64> keys;
    const bool ok = InTransaction(db, [&] {
        // The keys are learned inside the same transaction as the delete, so they name the rows
        // that are actually removed.
        if (!FollowKeyRuns(db))
            return false;
        int iPastEnd = 0;
        if (!mKeyRuns.KeysOf(indexes, keys, iPastEnd)) {
            // iPastEnd is zero-based, so the message gives the position one-based.
            SetErr(tr("记录文件中没有第%1条数据").arg(iPastEnd + 1));
            return false;
        }
        return DeleteDataRows(db, keys);
    });
    // The key runs change only after a commit; after a rollback they still match the file.
    if (ok)
        mKeyRuns.Remove(keys);
    return ok;
}

// The rows of a file are in the order they were written, which is the order
// of their keys. The runs of keys known for the open file are checked against
// it first (rows added since, rows gone some other way); when they do not
// fit, they are read from the file again.
bool KSql::FollowKeyRuns(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Both values are null when data holds no rows.
    if (!query.exec(QStringLiteral("select (select min(rowid) from [data]), (select max(rowid) from [data])"))
        || !query.next())
        return QueryFailed(query);
    if (query.value(0).isNull()) {
        mKeyRuns.SetRange(1, 0);
        return true;
    }
    bool bFits = mKeyRuns.Follow(query.value(0).toLongLong(), query.value(1).toLongLong());
    query.finish();
    if (bFits) {
        if (!query.prepare(QStringLiteral("select 1 from [data] where rowid between ? and ? limit 1")))
            return QueryFailed(query);
        // Each gap covers keys first to first + second - 1; a gap {10, 3} checks rowids 10 to 12.
        // Any row found there means the runs no longer fit.
        for (const KSqlKeyRuns::Run& gap : mKeyRuns.Gaps()) {
            query.bindValue(0, gap.first);
            query.bindValue(1, gap.first + gap.second - 1);
            if (!query.exec())
                return QueryFailed(query);
            bFits = !query.next();
            query.finish();
            if (!bFits)
                break;
        }
    }
    if (bFits)
        return true;
    // When the runs do not fit, every rowid is read in ascending order and the runs are rebuilt
    // from them.
    std::vector<qint64> keys;
    if (!query.exec(QStringLiteral("select rowid from [data] order by rowid")))
        return QueryFailed(query);
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    if (query.lastError().isValid())
        return QueryFailed(query);
    mKeyRuns.SetKeys(keys);
    return true;
}

// One statement per batch of keys; every key must name a row.
bool KSql::DeleteDataRows(QSqlDatabase& db, const std::vector<qint64>& keys)
{
    // At most 500 keys go in one statement. The statement is prepared again only when the batch
    // size changes: 1203 keys run as 500, 500 and 203, with two prepares.
    constexpr size_t kBatch = 500;
    QSqlQuery query(db);
    size_t prepared = 0;
    for (size_t at = 0; at < keys.size(); at += kBatch) {
        const size_t n = std::min(kBatch, keys.size() - at);
        if (n != prepared) {
            QStringList marks;
            for (size_t i = 0; i < n; ++i)
                marks << QStringLiteral("?");
            if (!query.prepare(QStringLiteral("delete from [data] where rowid in (%1)").arg(marks.join(QLatin1Char(',')))))
                return QueryFailed(query);
            prepared = n;
        }
        for (size_t i = 0; i < n; ++i)
            query.bindValue(int(i), keys[at + i]);
        if (!query.exec())
            return QueryFailed(query);
        // Each key must delete exactly one row. Any other count means the rows changed after their
        // keys were learned; returning false makes InTransaction roll back.
        if (size_t(query.numRowsAffected()) != n) {
            SetErr(tr("记录文件中的数据在删除时被改动"));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------


bool KSql::RunPrepared(Statement which, std::initializer_list<QVariant> values)
{
    // A read-only file refuses the write before any statement is made.
    if (!mstrReadOnly.isEmpty())
        return WriteFailed(mstrReadOnly);
    // Each statement is prepared on first use and then kept. On a failed prepare it is reset, so
    // the next call prepares it again.
    std::unique_ptr<QSqlQuery>& query = mStatements[which];
    if (!query) {
        if (!IsOpen())
            return WriteFailed(tr("未打开文件"));
        query = std::make_unique<QSqlQuery>(GetDatabase());
        if (!query->prepare(QLatin1String(kStatements[which]))) {
            const QString strErr = query->lastError().text();
            query.reset();
            return WriteFailed(strErr);
        }
    }
    // Values are bound by position, in the order of the placeholders in kStatements.
    int i = 0;
    for (const QVariant& value : values)
        query->bindValue(i++, value);
    if (!query->exec()) {
        ExecFailed(query->lastError());
        // finish resets the statement after each run, failed or not, so it holds nothing open
        // between writes.
        query->finish();
        return WriteFailed(mstrErr);
    }
    query->finish();
    return true;
}

bool KSql::InsertData(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                      double dbFrequency, double dbEValidEnergy, double dbETheoryEnergy, double dbEInvalidEnergy)
{
    return RunPrepared(StmtInsertData, {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                                        dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::InsertDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
    // The file's ID is miPeakIdBase + iID: with a base of 7, trigger record 0 is stored as ID 7.
    return RunPrepared(StmtInsertDataPeak, {miPeakIdBase + iID, dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                            dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
    // The ID is bound last, to match the closing "where ID=?".
    return RunPrepared(StmtUpdateDataPeak, {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                                            dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy, miPeakIdBase + iID});
}

bool KSql::InsertInterrupt(double dbInterruptStart, double dbInterruptEnd, double dbInterruptTime,
                           int iInterruptIndex)
{
    return RunPrepared(StmtInsertInterrupt, {dbInterruptStart, dbInterruptEnd, dbInterruptTime, iInterruptIndex});
}

bool KSql::UpdateDeviceInfo(const RecordDeviceInfo& device)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return UpdateDeviceInfoOn(db, device);
}

bool KSql::UpdateTestInfo(const RecordTestInfo& test)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return UpdateTestInfoOn(db, test);
}

bool KSql::UpdateDeviceInfoOn(QSqlDatabase& db, const RecordDeviceInfo& device)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    QSqlQuery query(db);
    // With no where clause this sets every row of deviceInfo; CreateTablesOn makes exactly one.
    query.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=?, deviceName=?, protocol=?"));
    query.addBindValue(NonNull(device.strPort));
    query.addBindValue(device.iBaud);
    query.addBindValue(NonNull(device.strDevice));
    query.addBindValue(static_cast<int>(device.protocol));
    if (!query.exec()) {
        SetErr(query.lastError().text());
        return false;
    }
    return true;
}

bool KSql::UpdateTestInfoOn(QSqlDatabase& db, const RecordTestInfo& test)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "update [testInfo] set intervalTimeMs=?, testMode=?, triggerCurrentMa=?, TriggerDurationTimeMs=?, "
        "startTime=?, strStartTime=?, endTime=?, strEndTime=?,voltageUpper=?, voltageLower=?, currentUpper=?, "
        "currentLower=?, powerUpper=?, powerLower=?, powerFactorUpper=?, powerFactorLower=?, frequencyUpper=?, "
        "frequencyLower=?,EValidEnergyUpper=?, EValidEnergyLower=?,ETheoryEnergyUpper=?, ETheoryEnergyLower=?,"
        "EInvalidEnergyUpper=?, EInvalidEnergyLower=?,calcElectricEnergy=?"));
    query.addBindValue(test.iIntervalMs);
    query.addBindValue(static_cast<int>(test.mode));
    query.addBindValue(test.dbTriggerCurrentMa);
    query.addBindValue(test.iTriggerDurationMs);
    // Each time is stored twice: as the QDateTime and as TimeText, which is empty for an invalid
    // time.
    query.addBindValue(test.start);
    query.addBindValue(TimeText(test.start));
    query.addBindValue(test.end);
    query.addBindValue(TimeText(test.end));
    // Each limit is (lower, upper), as QueryTestInfo stores it. Upper is bound first to match the
    // "Upper=?, Lower=?" order of the statement.
    for (const std::pair<double, double>& limit : test.limits) {
        query.addBindValue(limit.second);
        query.addBindValue(limit.first);
    }
    query.addBindValue(test.bCalcElectricEnergy ? 1 : 0);
    if (!query.exec()) {
        ExecFailed(query.lastError());
        // Inside WriteTogether the write is reported (or retried) there.
        if (!mbInWrite)
            SetErr(mstrErr);
        return false;
    }
    return true;
}
