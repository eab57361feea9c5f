#include "KSqlError.h"

#include "KSql.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace KSqlError {

sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString OfCode(const QString& strCode, const QString& strText)
{
    // SQLITE_CORRUPT, SQLITE_NOTADB: say what it means for the user.
    if (strCode == QLatin1String("11") || strCode == QLatin1String("26"))
        return KSql::tr("记录文件已损坏：%1").arg(strText);
    return strText;
}

QString OfQuery(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    qDebug().noquote() << query.lastQuery() << error.text();
    return OfCode(error.nativeErrorCode(), error.text());
}

QString OfStatement(const QSqlDatabase& db, const char* pszSql)
{
    sqlite3* handle = HandleOf(db);
    const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : KSql::tr("记录文件的连接不可用");
    qDebug().noquote() << pszSql << text;
    return OfCode(handle ? QString::number(sqlite3_errcode(handle) & 0xff) : QString(), text);
}

} // namespace KSqlError
