#include "KSqlError.h"

#include "KSql.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

sqlite3* HandleOfDriver(const QSqlDriver* driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString FileOf(sqlite3* handle)
{
    const char* pszFile = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    return pszFile ? QString::fromUtf8(pszFile) : QString();
}

// Why SQLite could not write (or make a journal beside) the file the handle
// has open: what became of the file and of its folder. Empty when neither
// tells.
QString WhyNotWritten(sqlite3* handle)
{
    const QString strFile = FileOf(handle);
    if (strFile.isEmpty())
        return QString();
    const QByteArray path = QFile::encodeName(strFile);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return KSql::tr("记录文件已被删除");
    // Another file under its name: SQLite writes no more into the one it has
    // open, which nobody would find.
    int iMoved = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &iMoved) == SQLITE_OK && iMoved != 0)
        return KSql::tr("记录文件已被替换");
    if (::access(path.constData(), W_OK) != 0) {
        if (errno == EROFS)
            return KSqlError::OfErrno(EROFS, strFile);
        return KSql::tr("没有写入记录文件的权限：%1").arg(strFile);
    }
    // Every commit makes a journal beside the file.
    if (::access(QFile::encodeName(QFileInfo(strFile).absolutePath()).constData(), W_OK) != 0)
        return KSqlError::OfErrno(errno, strFile);
    return QString();
}

QString Reason(int iCode, const QString& strText, sqlite3* handle)
{
    switch (iCode & 0xff) {
    case SQLITE_FULL:
        return KSqlError::OfErrno(ENOSPC, FileOf(handle));
    case SQLITE_IOERR: {
        const QString strWhy = WhyNotWritten(handle);
        return strWhy.isEmpty() ? KSqlError::OfErrno(EIO, FileOf(handle)) : strWhy;
    }
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: {
        const QString strWhy = WhyNotWritten(handle);
        if (!strWhy.isEmpty())
            return strWhy;
        if ((iCode & 0xff) == SQLITE_CANTOPEN)
            return KSql::tr("无法打开记录文件");
        return KSql::tr("记录文件不能写入");
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return KSql::tr("记录文件被其他程序占用");
    case SQLITE_CORRUPT:
        return KSql::tr("记录文件已损坏");
    case SQLITE_NOTADB:
        return KSql::tr("不是记录文件，或记录文件已损坏");
    case SQLITE_NOMEM:
        return KSql::tr("内存不足");
    default:
        // A statement the file does not take (a table missing, a row
        // refused): SQLite's own words are all there is.
        return strText;
    }
}

} // namespace

namespace KSqlError {

sqlite3* HandleOf(const QSqlDatabase& db)
{
    return HandleOfDriver(db.driver());
}

QString OfErrno(int iErrno, const QString& strPath)
{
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
    case EIO:
        return KSql::tr("读写文件时发生I/O错误：%1").arg(strPath);
    default:
        return QString::fromLocal8Bit(std::strerror(iErrno));
    }
}

QString Of(const QSqlError& error, sqlite3* handle)
{
    bool bNumber = false;
    int iCode = error.nativeErrorCode().toInt(&bNumber);
    // Qt gives no code where its own call failed (a commit): the connection's
    // last one is that call's.
    if (!bNumber && handle) {
        iCode = sqlite3_errcode(handle);
        bNumber = iCode != SQLITE_OK && iCode != SQLITE_ROW && iCode != SQLITE_DONE;
    }
    const QString strText = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    const QString strReason = bNumber ? Reason(iCode, strText, handle) : strText;
    qDebug().noquote() << QStringLiteral("record file: %1 (SQLite %2, %3)").arg(strReason).arg(iCode).arg(strText);
    return strReason;
}

QString OfQuery(const QSqlQuery& query)
{
    qDebug().noquote() << query.lastQuery();
    return Of(query.lastError(), HandleOfDriver(query.driver()));
}

QString OfDatabase(const QSqlDatabase& db)
{
    return Of(db.lastError(), HandleOf(db));
}

QString OfStatement(const QSqlDatabase& db, const char* pszSql)
{
    sqlite3* handle = HandleOf(db);
    qDebug().noquote() << pszSql;
    if (!handle)
        return KSql::tr("记录文件的连接不可用");
    return Of(QSqlError(QString::fromUtf8(sqlite3_errmsg(handle)), QString(), QSqlError::StatementError,
                        QString::number(sqlite3_errcode(handle))),
              handle);
}

} // namespace KSqlError
