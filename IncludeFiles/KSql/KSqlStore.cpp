// The record file's new files, copies, clearing and row writers.
#include "KSql.h"
#include "KSqlSchema.h"

#include <algorithm>
#include <functional>

#include "KAppFolder.h"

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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KSqlSchema;

// ---------------------------------------------------------------------------
// New files, copies, clearing
// ---------------------------------------------------------------------------

namespace {

// NewFile's temporary file (".Records_<time>.<8 hex digits>.part") and the
// journal SQLite keeps beside it while the tables are made.
const QRegularExpression& TempFilePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.Records_[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.[0-9a-f]{8}\\.part(-journal)?$"));
    return pattern;
}

// Whether the open file fd is still the one the path names.
bool StillNamed(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// The temporary file is locked (flock) by its NewFile from its creation until
// it is renamed or removed; the kernel drops the lock with the process, so a
// killed NewFile leaves it free. A leftover is removed only when its lock can
// be taken and it is still the file under that name, so a file some running
// NewFile (of this or another program) is making is never touched.
bool RemoveIfUnlocked(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool bRemoved = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
                          && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)
                          && ::unlink(path.constData()) == 0;
    ::close(fd);
    return bRemoved;
}

// Closes the lock of a temporary file when NewFile is done with it.
struct TempFileLock {
    int fd = -1;
    ~TempFileLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void KSql::RemoveLeftoverTempFiles(const QString& strFolder)
{
    const QDir folder(strFolder);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    QStringList journals;
    for (const QString& name : names) {
        if (!TempFilePattern().match(name).hasMatch())
            continue;
        if (name.endsWith(QLatin1String("-journal"))) {
            journals << name;
            continue;
        }
        if (RemoveIfUnlocked(QFile::encodeName(folder.filePath(name))))
            qInfo().noquote() << "removed the unfinished new record file" << name;
    }
    // A journal belongs to its temporary file: it goes once that is gone
    // (a NewFile that made it still holds its temporary file).
    for (const QString& name : journals) {
        const QString part = name.chopped(int(qstrlen("-journal")));
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        if (::lstat(QFile::encodeName(folder.filePath(part)).constData(), &st) != 0 && errno == ENOENT
            && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

QString KSql::CreateNewFile(const QString& strFolder, const RecordDeviceInfo& device, const RecordTestInfo& test,
                            const QDateTime& now)
{
    const QDir folder(strFolder);
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd-HHmmss"));

    // The tables are made under a temporary name, so that a file bearing a
    // record's name is always complete, even after a crash. Made like any
    // other new file, so that it gets the user's usual permissions.
    // It stays locked while it is made (see RemoveLeftoverTempFiles).
    QString strTemp;
    TempFileLock lock;
    for (int i = 0; i < 100 && strTemp.isEmpty(); ++i) {
        const QString candidate = folder.filePath(
            QStringLiteral(".Records_%1.%2.part").arg(stamp).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            SetErr(QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }
        // Another program's clean-up may have taken the file between its
        // creation and the lock: then a new name is tried. A file system
        // without locks leaves the file unlocked, and no clean-up removes it.
        const bool bLocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((bLocked || errno != EWOULDBLOCK) && StillNamed(fd, name)) {
            strTemp = candidate;
            lock.fd = fd;
        } else {
            ::close(fd);
        }
    }
    if (strTemp.isEmpty()) {
        SetErr(tr("新建文件失败"));
        return QString();
    }
    const auto removeTemp = [&strTemp] {
        QFile::remove(strTemp);
        QFile::remove(strTemp + QStringLiteral("-journal"));
    };
    QString strErr;
    if (!WithConnection(kCheckConnection, strTemp, strErr,
                        [&](QSqlDatabase& db) { return CreateTablesOn(db, device, test); })) {
        if (!strErr.isEmpty())
            SetErr(strErr);
        const QString strKeep = mstrErr;
        removeTemp();
        mstrErr = strKeep;
        return QString();
    }

    // The first free name; an existing record is never replaced.
    const QByteArray from = QFile::encodeName(strTemp);
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? QStringLiteral("Records_%1.ed").arg(stamp)
                                    : QStringLiteral("Records_%1_%2.ed").arg(stamp).arg(i);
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
            SyncFolder(strFolder);
            return path;
        }
        if (errno != EEXIST) {
            SetErr(QString::fromLocal8Bit(std::strerror(errno)));
            removeTemp();
            return QString();
        }
    }
    removeTemp();
    SetErr(tr("新建文件失败"));
    return QString();
}

bool KSql::NewFile(const RecordDeviceInfo& device, const RecordTestInfo& test, const QDateTime& now)
{
    const QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    if (!QDir().mkpath(strFolder)) {
        SetErr(tr("新建文件夹失败"));
        return false;
    }
    RemoveLeftoverTempFiles(strFolder);
    const QString strPath = CreateNewFile(strFolder, device, test, now);
    if (strPath.isEmpty())
        return false;
    if (!OpenDatabase(strPath)) {
        const QString strKeep = mstrErr;
        QFile::remove(strPath);
        mstrErr = strKeep;
        return false;
    }
    mbNewFile = true;
    miPeakIdBase = 0;
    return true;
}

bool KSql::CreateTables(const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    QSqlDatabase db = GetDatabase();
    return CreateTablesOn(db, device, test);
}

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
    if (ok)
        SetErr(db.lastError().text());
    db.rollback();
    return false;
}

bool KSql::CreateTablesOn(QSqlDatabase& db, const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    return InTransaction(db, [&] {
        bool ok = true;
        for (const Table& table : Tables())
            ok = ok && ExecuteSql(db, CreateStatement(table));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [deviceInfo] values('',0,'',0);"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into testInfo(strStartTime,strEndTime) values('','');"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [version](strVersion,intVersion) values('1.0.5',10005);"));
        return ok && UpdateDeviceInfoOn(db, device) && UpdateTestInfoOn(db, test);
    });
}

bool KSql::SaveAs(const QString& strTarget)
{
    if (!IsOpen()) {
        SetErr(tr("没有打开文件"));
        return false;
    }
    if (SameFile(strTarget, mstrFileName))
        return true;

    // Copy to a temporary file beside the target, then put it in place: the
    // target is never lost before a complete copy exists.
    const QFileInfo target(strTarget);
    QFile source(mstrFileName);
    QTemporaryFile copy(QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    bool ok = target.absoluteDir().exists() && source.open(QIODevice::ReadOnly) && copy.open();
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    // A temporary file is private to its owner; the copy gets the record's own
    // permissions.
    ok = ok && copy.flush() && ::fsync(copy.handle()) == 0 && copy.setPermissions(source.permissions());
    if (ok) {
        copy.close();
        copy.setAutoRemove(false);
        ok = std::rename(QFile::encodeName(copy.fileName()).constData(),
                         QFile::encodeName(target.absoluteFilePath()).constData())
             == 0;
        if (!ok)
            QFile::remove(copy.fileName());
    }
    if (!ok) {
        SetErr(tr("写入文件数据失败"));
        return false;
    }
    const bool bWasNew = mbNewFile;
    if (!OpenDatabase(strTarget)) {
        mbNewFile = bWasNew;
        return false;
    }
    return true;
}

bool KSql::ClearData()
{
    QSqlDatabase db = GetDatabase();
    const bool ok = InTransaction(db, [this] {
        return Exec(QStringLiteral("delete from [data]")) && Exec(QStringLiteral("delete from [dataPeak]"))
               && Exec(QStringLiteral("delete from [interrupt]"));
    });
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
    // Highest position first, so the positions still to go keep their place.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QSqlDatabase db = GetDatabase();
    return InTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral(
                "delete from [data] where rowid = (select rowid from [data] order by rowid limit 1 offset ?)")))
            return QueryFailed(query);
        for (int index : indexes) {
            if (index < 0)
                continue;
            query.bindValue(0, index);
            if (!query.exec())
                return QueryFailed(query);
            if (query.numRowsAffected() != 1) {
                SetErr(tr("记录文件中没有第%1条数据").arg(index + 1));
                return false;
            }
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

bool KSql::Prepare(Statement which, QString& strErr)
{
    auto query = std::make_unique<QSqlQuery>(GetDatabase());
    if (!query->prepare(QLatin1String(kStatements[which]))) {
        strErr = query->lastError().text();
        return false;
    }
    mStatements[which] = std::move(query);
    return true;
}

bool KSql::RunPrepared(Statement which, std::initializer_list<QVariant> values)
{
    std::unique_ptr<QSqlQuery>& query = mStatements[which];
    if (!query) {
        if (!IsOpen())
            return WriteFailed(tr("未打开文件"));
        QString strErr;
        if (!Prepare(which, strErr))
            return WriteFailed(strErr);
    }
    int i = 0;
    for (const QVariant& value : values)
        query->bindValue(i++, value);
    if (!query->exec()) {
        ExecFailed(query->lastError());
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
    return RunPrepared(StmtInsertDataPeak, {miPeakIdBase + iID, dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                            dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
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
    QSqlDatabase db = GetDatabase();
    return UpdateDeviceInfoOn(db, device);
}

bool KSql::UpdateTestInfo(const RecordTestInfo& test)
{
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
    query.addBindValue(test.start);
    query.addBindValue(TimeText(test.start));
    query.addBindValue(test.end);
    query.addBindValue(TimeText(test.end));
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
