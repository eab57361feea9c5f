#pragma once
// How the record file's sources say what went wrong: a failed query or SQLite
// statement as the user reads it, in the program's language (the file
// deleted or replaced, the disk full, no permission, an I/O error, the file
// locked or damaged), logged with SQLite's own text and what was run.
// Private to the KSql sources.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

struct sqlite3;

namespace KSqlError {
// The SQLite connection under a connection of Qt's SQLite driver.
sqlite3* HandleOf(const QSqlDatabase& db);
// What a failed system call on the file at strPath means for the user; where
// the cause is its folder (missing, not writable, read-only), the folder is
// named.
QString OfErrno(int iErrno, const QString& strPath);
// The reason for a failed statement on the SQLite connection handle (null
// when it is gone): its result code, and where that leaves it open, what
// became of the open file and its folder. SQLite's own text goes to the log
// and is the reason only where nothing better is known.
QString Of(const QSqlError& error, sqlite3* handle);
QString OfQuery(const QSqlQuery& query);
// The connection's last error (one that would not open or commit).
QString OfDatabase(const QSqlDatabase& db);
// The same for a statement run on the connection's SQLite handle.
QString OfStatement(const QSqlDatabase& db, const char* pszSql);
} // namespace KSqlError

// A piece of work on a record file that keeps why it failed, for KSql to
// make its last error.
class KSqlFailing
{
public:
    QString Error() const { return mstrErr; }

protected:
    bool Fail(const QString& strErr)
    {
        mstrErr = strErr;
        return false;
    }
    bool QueryFailed(const QSqlQuery& query) { return Fail(KSqlError::OfQuery(query)); }
    bool StatementFailed(const QSqlDatabase& db, const char* pszSql)
    {
        return Fail(KSqlError::OfStatement(db, pszSql));
    }

private:
    QString mstrErr;
};
