#include "KSqlPageCheck.h"

#include "KSql.h"
#include "KSqlError.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>

#include <cerrno>

#include <sqlite3.h>

namespace {
// SQLite's result code where the check names one (a page it could not get),
// else 0.
int CodeIn(const QString& strResult)
{
    static const QRegularExpression code(QStringLiteral("error code=(\\d+)"));
    const QRegularExpressionMatch match = code.match(strResult);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}
} // namespace

KSqlPageCheck::KSqlPageCheck(const QString& strFile)
    : mstrFile(strFile)
{
    // The check only reads: read-only, so that closing it never
    // checkpoints a write-ahead log into a file that must stay as it is
    // (a newer file's, one being read). Schema objects of a foreign file may
    // not call functions here either.
    if (sqlite3_open_v2(strFile.toUtf8().constData(), &mDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_busy_timeout(mDb, 5000) == SQLITE_OK
        && sqlite3_exec(mDb, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(mDb, "BEGIN; select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        mThread = std::thread([this] { Run(); });
    else
        Failed();
}

KSqlPageCheck::~KSqlPageCheck()
{
    if (mThread.joinable())
        mThread.join();
}

void KSqlPageCheck::Failed()
{
    miCode = mDb ? sqlite3_errcode(mDb) : SQLITE_NOMEM;
    mstrText = QString::fromUtf8(mDb ? sqlite3_errmsg(mDb) : "out of memory");
    sqlite3_close(mDb);
    mDb = nullptr;
}

void KSqlPageCheck::Run()
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDb, "PRAGMA quick_check(1)", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        mResult = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (mResult.isEmpty()) {
        Failed();
        return;
    }
    sqlite3_close(mDb);
    mDb = nullptr;
}

bool KSqlPageCheck::Passed(QString& strErr)
{
    if (mThread.joinable())
        mThread.join();
    if (mResult == QLatin1String("ok"))
        return true;
    // A page the disk would not give is no damage of the file: a sound file
    // on a failing disk, or a disk that fails for a moment, says so.
    if (((mResult.isEmpty() ? miCode : CodeIn(mResult)) & 0xff) == SQLITE_IOERR) {
        qDebug().noquote() << QStringLiteral("record file check: %1").arg(mResult.isEmpty() ? mstrText : mResult);
        strErr = KSqlError::OfErrno(EIO, mstrFile);
        return false;
    }
    strErr = mResult.isEmpty()
                 ? KSqlError::Of(QSqlError(mstrText, QString(), QSqlError::StatementError, QString::number(miCode)),
                                 nullptr)
                 : KSql::tr("记录文件已损坏：%1").arg(mResult);
    return false;
}
