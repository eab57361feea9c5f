// New record files: made complete under a temporary name, named, opened, and
// the empty one they replace removed.
#include "KSqlNewFile.h"

#include "KSql.h"
#include "KSqlSchema.h"

#include "KAppFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KSqlSchema;

namespace {

// The temporary file: ".Records_<time>.<8 hex digits>.part".
const QRegularExpression& TempFilePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.Records_[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.[0-9a-f]{8}\\.part$"));
    return pattern;
}

// The journal SQLite keeps beside it while the tables are made.
const char* const kJournal = "-journal";

} // namespace

void KSqlNewFile::RemoveLeftoverTempFiles(const QString& strFolder)
{
    for (const QString& name : KLeftovers::RemoveUnlocked(strFolder, TempFilePattern()))
        qInfo().noquote() << "removed the unfinished new record file" << name;
    // A journal belongs to its temporary file: it goes once that is gone (a
    // new file being made still holds its temporary file).
    const QDir folder(strFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!name.endsWith(QLatin1String(kJournal)))
            continue;
        const QString part = name.chopped(int(qstrlen(kJournal)));
        if (!TempFilePattern().match(part).hasMatch())
            continue;
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        if (::lstat(QFile::encodeName(folder.filePath(part)).constData(), &st) != 0 && errno == ENOENT
            && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

KSqlNewFile::~KSqlNewFile()
{
    if (mLock.IsValid() && !mbDone)
        RemoveTemp();
}

void KSqlNewFile::RemoveTemp()
{
    QFile::remove(mLock.Path());
    QFile::remove(mLock.Path() + QLatin1String(kJournal));
}

bool KSqlNewFile::Begin(const QString& strFolder, const QDateTime& now)
{
    mstrFolder = strFolder;
    mstrStamp = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QDir folder(strFolder);
    // Made like any other new file, so that it gets the user's usual
    // permissions. It stays locked while it is made (see
    // RemoveLeftoverTempFiles).
    mLock = KLeftovers::CreateLocked([&] {
        return folder.filePath(QStringLiteral(".Records_%1.%2.part")
                                   .arg(mstrStamp)
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    });
    if (mLock.IsValid())
        return true;
    if (mLock.Error() == EEXIST)
        return Fail(KSql::tr("新建文件失败"));
    return Fail(KSqlError::OfErrno(mLock.Error(), folder.filePath(QStringLiteral("Records_%1.ed").arg(mstrStamp))));
}

QString KSqlNewFile::Finish()
{
    const QDir folder(mstrFolder);
    const QByteArray from = QFile::encodeName(mLock.Path());
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? QStringLiteral("Records_%1.ed").arg(mstrStamp)
                                    : QStringLiteral("Records_%1_%2.ed").arg(mstrStamp).arg(i);
        const QString path = folder.filePath(name);
        const QByteArray to = QFile::encodeName(path);
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link never
            // replaces either.
            rc = ::link(from.constData(), to.constData());
            if (rc == 0)
                ::unlink(from.constData());
        }
        if (rc == 0) {
            mbDone = true;
            SyncFolder(mstrFolder);
            return path;
        }
        if (errno != EEXIST) {
            Fail(KSqlError::OfErrno(errno, path));
            RemoveTemp();
            mbDone = true;
            return QString();
        }
    }
    RemoveTemp();
    mbDone = true;
    Fail(KSql::tr("新建文件失败"));
    return QString();
}

// ---------------------------------------------------------------------------
// The record file's new files
// ---------------------------------------------------------------------------

QString KSql::CreateNewFile(const QString& strFolder, const RecordDeviceInfo& device, const RecordTestInfo& test,
                            const QDateTime& now)
{
    KSqlNewFile file;
    if (!file.Begin(strFolder, now)) {
        SetErr(file.Error());
        return QString();
    }
    QString strErr;
    if (!WithConnection(kCheckConnection, file.TempPath(), strErr,
                        [&](QSqlDatabase& db) { return CreateTablesOn(db, device, test); })) {
        if (!strErr.isEmpty())
            SetErr(strErr);
        return QString();
    }
    const QString strPath = file.Finish();
    if (strPath.isEmpty())
        SetErr(file.Error());
    return strPath;
}

// The open file as NewFile made it, while it still holds nothing.
struct KSql::UnusedFile {
    QByteArray path;
    struct stat st {};
    bool bValid = false;
    void Remove() const;
};

bool KSql::NewFile(const RecordDeviceInfo& device, const RecordTestInfo& test, const QDateTime& now)
{
    const QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    if (!QDir().mkpath(strFolder)) {
        SetErr(tr("新建文件夹失败"));
        return false;
    }
    KSqlNewFile::RemoveLeftoverTempFiles(strFolder);
    const QString strPath = CreateNewFile(strFolder, device, test, now);
    if (strPath.isEmpty())
        return false;
    const UnusedFile replaced = UnusedNewFile();
    if (!OpenDatabase(strPath)) {
        const QString strKeep = mstrErr;
        QFile::remove(strPath);
        mstrErr = strKeep;
        return false;
    }
    mbNewFile = true;
    miPeakIdBase = 0;
    mKeyRuns.SetRange(1, 0);
    replaced.Remove();
    return true;
}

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
    file.path = QFile::encodeName(mstrFileName);
    file.bValid = ::lstat(file.path.constData(), &file.st) == 0 && S_ISREG(file.st.st_mode);
    return file;
}

void KSql::UnusedFile::Remove() const
{
    // Only the very file that was found empty: nothing has been written into
    // it since, and no other file has taken its name.
    struct stat now {};
    if (!bValid || ::lstat(path.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino
        || now.st_size != st.st_size || now.st_mtim.tv_sec != st.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return;
    if (::unlink(path.constData()) == 0)
        qInfo().noquote() << "removed the empty record file" << QFile::decodeName(path) << "that a new one replaced";
}
