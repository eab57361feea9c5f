#pragma once
// How the record file's sources say what went wrong: a failed query or SQLite
// statement as the user reads it (a damaged file says so), logged with what
// was run. Private to the KSql sources.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

struct sqlite3;

namespace KSqlError {
// The SQLite connection under a connection of Qt's SQLite driver.
sqlite3* HandleOf(const QSqlDatabase& db);
// The reason for an SQLite result code and its text.
QString OfCode(const QString& strCode, const QString& strText);
QString OfQuery(const QSqlQuery& query);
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
