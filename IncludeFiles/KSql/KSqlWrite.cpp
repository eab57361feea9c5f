// The record file's writes: rows committed together or not at all, a lock of
// another program told apart from a failure, and every failure reported.
#include "KSql.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// SQLITE_BUSY and SQLITE_LOCKED, in the primary code of a result.
bool IsLock(const QSqlError& error)
{
    bool bNumber = false;
    const int code = error.nativeErrorCode().toInt(&bNumber) & 0xff;
    return bNumber && (code == 5 || code == 6);
}
} // namespace

void KSql::SetBusyWait(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyWaitMs)))
        qDebug().noquote() << "PRAGMA busy_timeout:" << query.lastError().text();
}

bool KSql::WriteFailed(const QString& strErr)
{
    // Inside WriteTogether the reason is kept; it reports the write once.
    if (mbInWrite) {
        mstrErr = strErr;
        return false;
    }
    SetErr(strErr);
    emit SignalWriteFailed(tr("记录文件写入失败：%1").arg(strErr));
    return false;
}

bool KSql::ExecFailed(const QSqlError& error)
{
    mbLastBusy = IsLock(error);
    mstrErr = error.text();
    return false;
}

bool KSql::ExecWrite(QSqlDatabase& db, const char* pszSql)
{
    QSqlQuery query(db);
    return query.exec(QLatin1String(pszSql)) || ExecFailed(query.lastError());
}

KSql::WriteOutcome KSql::WriteTogether(const std::function<bool()>& writers)
{
    mbLastBusy = false;
    if (!IsOpen()) {
        WriteFailed(tr("未打开文件"));
        return WriteOutcome::Failed;
    }
    if (!mstrReadOnly.isEmpty()) {
        WriteFailed(mstrReadOnly);
        return WriteOutcome::Failed;
    }
    QSqlDatabase db = GetDatabase();
    // IMMEDIATE: another writer shows at once, before any row is written.
    mbInWrite = true;
    const bool ok = ExecWrite(db, "BEGIN IMMEDIATE") && writers() && ExecWrite(db, "COMMIT");
    mbInWrite = false;
    if (ok)
        return WriteOutcome::Written;
    // A commit that met a reader's lock leaves the transaction open: it is
    // taken back whole, so that a later attempt starts clean.
    const QString strErr = mstrErr;
    const bool bBusy = mbLastBusy;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    mstrErr = strErr;
    if (bBusy)
        return WriteOutcome::Busy;
    WriteFailed(strErr);
    return WriteOutcome::Failed;
}

KSql::WriteOutcome KSql::CheckWritable()
{
    mbLastBusy = false;
    if (!IsOpen()) {
        SetErr(tr("未打开文件"));
        return WriteOutcome::Failed;
    }
    if (RefusedWrite())
        return WriteOutcome::Failed;
    QSqlDatabase db = GetDatabase();
    // A row written opens the journal beside the file, as every commit does:
    // a read-only file or folder, a file deleted or replaced, a full disk
    // show here, before a test counts on the file.
    const bool ok = ExecWrite(db, "BEGIN IMMEDIATE")
                    && ExecWrite(db, "insert into [version](strVersion,intVersion) values(NULL,NULL)");
    const QString strErr = mstrErr;
    const bool bBusy = mbLastBusy;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    if (ok)
        return WriteOutcome::Written;
    SetErr(strErr);
    mbLastBusy = bBusy;
    return bBusy ? WriteOutcome::Busy : WriteOutcome::Failed;
}
