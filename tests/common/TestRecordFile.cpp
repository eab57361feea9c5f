/*
 * Provides SQLite helpers for record-file tests. OnFile opens a short-lived Qt connection named
 * "test" around a callback, and Column and Rows query through it. WriteAsOtherProgram writes
 * through the sqlite3 C API as a separate connection. RecordFileReader keeps a transaction open,
 * and with it a lock on the file, until Release or destruction. OnFile always uses the same
 * connection name, so its calls must not nest.
 */
#include "TestRecordFile.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

bool OnFile(const QString& strFile, const std::function<void(QSqlDatabase&)>& fn)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
        db.setDatabaseName(strFile);
        ok = db.open();
        if (ok)
            fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test"));
    return ok;
}

bool Run(QSqlDatabase& db, const QString& strSql)
{
    QSqlQuery q(db);
    if (!q.exec(strSql)) {
        qWarning() << strSql << q.lastError().text();
        return false;
    }
    return true;
}

QStringList Column(const QString& strFile, const QString& strSql)
{
    QStringList out;
    OnFile(strFile, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // A failed query leaves next() false, so the list is empty. Rows turns that into -1, so a
        // missing table differs from one with 0 rows.
        q.exec(strSql);
        while (q.next())
            out << q.value(0).toString();
    });
    return out;
}

int Rows(const QString& strFile, const QString& strTable)
{
    const QStringList n = Column(strFile, QStringLiteral("select count(*) from [%1]").arg(strTable));
    return n.isEmpty() ? -1 : n[0].toInt();
}

bool WriteAsOtherProgram(const QString& strFile, const QString& strSql, int iBusyWaitMs, bool bKeepLog)
{
    sqlite3* db = nullptr;
    char* pszErr = nullptr;
    // All the statements run in one transaction, so they take effect together or not at all.
    const QByteArray sql = ("BEGIN;" + strSql + ";COMMIT").toUtf8();
    // The chain stops at the first failing step. The busy timeout lets the write wait up to
    // iBusyWaitMs for another connection's lock. With bKeepLog, closing skips the checkpoint, so
    // in WAL mode the changes stay in the log.
    bool ok = sqlite3_open_v2(strFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_busy_timeout(db, iBusyWaitMs) == SQLITE_OK
              && (!bKeepLog || sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK)
              && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &pszErr) == SQLITE_OK;
    if (!ok)
        qWarning().noquote() << strSql << (pszErr ? pszErr : db ? sqlite3_errmsg(db) : "no connection");
    // sqlite3_free and sqlite3_close accept null, so this cleanup runs on every path.
    sqlite3_free(pszErr);
    sqlite3_close(db);
    return ok;
}

RecordFileReader::RecordFileReader(const QString& strFile, bool bWriting)
    : mConnection(QStringLiteral("reader-%1").arg(quintptr(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mConnection);
    db.setDatabaseName(strFile);
    // A read in a transaction keeps its shared lock until the transaction
    // ends; an immediate one takes the writers' lock at once.
    mbHolding = db.open() && Run(db, QLatin1String(bWriting ? "BEGIN IMMEDIATE" : "BEGIN"))
                && Run(db, QStringLiteral("select count(*) from [data]"));
}

RecordFileReader::~RecordFileReader()
{
    Release();
    QSqlDatabase::removeDatabase(mConnection);
}

void RecordFileReader::Release()
{
    // Passing false does not reopen a closed connection, so the destructor's call after an
    // explicit Release does nothing but clear the flag.
    QSqlDatabase db = QSqlDatabase::database(mConnection, false);
    if (db.isOpen()) {
        // Rolling back ends the transaction and drops its lock without changing the file.
        Run(db, QStringLiteral("ROLLBACK"));
        db.close();
    }
    mbHolding = false;
}
