#include "KSqlPageCheck.h"

#include <sqlite3.h>

KSqlPageCheck::KSqlPageCheck(const QString& strFile)
    : mFile(strFile.toUtf8())
    , mThread([this] { Run(); })
{
}

KSqlPageCheck::~KSqlPageCheck()
{
    if (mThread.joinable())
        mThread.join();
}

QString KSqlPageCheck::Result()
{
    if (mThread.joinable())
        mThread.join();
    return mResult;
}

void KSqlPageCheck::Run()
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // The check only reads: read-only, so that closing it never
    // checkpoints a write-ahead log into a file that must stay as it is
    // (a newer file's). Opening beside the reading connection may meet
    // that connection's lock for a moment; this thread can wait it out.
    // Schema objects of a foreign file may not call functions here either.
    if (sqlite3_open_v2(mFile.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_busy_timeout(db, 5000) == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        mResult = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        mResult = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
