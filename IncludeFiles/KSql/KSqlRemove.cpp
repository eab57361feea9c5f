// Taking rows out of the record file: all of them, or samples by position.
#include "KSql.h"
#include "KSqlSchema.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace KSqlSchema;

bool KSql::ClearData()
{
    if (RefusedWrite())
        return false;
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
    if (RefusedWrite())
        return false;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(indexes.begin(), std::lower_bound(indexes.begin(), indexes.end(), 0));
    if (indexes.empty())
        return true;
    QSqlDatabase db = GetDatabase();
    std::vector<qint64> keys;
    const bool ok = InTransaction(db, [&] {
        if (!FollowKeyRuns(db))
            return false;
        int iPastEnd = 0;
        if (!mKeyRuns.KeysOf(indexes, keys, iPastEnd)) {
            SetErr(tr("记录文件中没有第%1条数据").arg(iPastEnd + 1));
            return false;
        }
        return DeleteDataRows(db, keys);
    });
    if (ok)
        mKeyRuns.Remove(keys);
    return ok;
}

// The rows of a file are in the order they were written, which is the order
// of their keys. The runs of keys known for the open file are checked against
// it first (rows added since, rows gone some other way); when they do not
// fit, they are read from the file again.
bool KSql::FollowKeyRuns(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!QueryKeyRange(query))
        return QueryFailed(query);
    if (query.value(0).isNull()) {
        mKeyRuns.SetRange(1, 0);
        return true;
    }
    bool bFits = mKeyRuns.Follow(query.value(0).toLongLong(), query.value(1).toLongLong());
    query.finish();
    if (bFits) {
        if (!query.prepare(QStringLiteral("select 1 from [data] where rowid between ? and ? limit 1")))
            return QueryFailed(query);
        for (const KSqlKeyRuns::Run& gap : mKeyRuns.Gaps()) {
            query.bindValue(0, gap.first);
            query.bindValue(1, gap.first + gap.second - 1);
            if (!query.exec())
                return QueryFailed(query);
            bFits = !query.next();
            query.finish();
            if (!bFits)
                break;
        }
    }
    if (bFits)
        return true;
    std::vector<qint64> keys;
    if (!query.exec(QStringLiteral("select rowid from [data] order by rowid")))
        return QueryFailed(query);
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    if (query.lastError().isValid())
        return QueryFailed(query);
    mKeyRuns.SetKeys(keys);
    return true;
}

// One statement per batch of keys; every key must name a row.
bool KSql::DeleteDataRows(QSqlDatabase& db, const std::vector<qint64>& keys)
{
    constexpr size_t kBatch = 500;
    QSqlQuery query(db);
    size_t prepared = 0;
    for (size_t at = 0; at < keys.size(); at += kBatch) {
        const size_t n = std::min(kBatch, keys.size() - at);
        if (n != prepared) {
            QStringList marks;
            for (size_t i = 0; i < n; ++i)
                marks << QStringLiteral("?");
            if (!query.prepare(QStringLiteral("delete from [data] where rowid in (%1)").arg(marks.join(QLatin1Char(',')))))
                return QueryFailed(query);
            prepared = n;
        }
        for (size_t i = 0; i < n; ++i)
            query.bindValue(int(i), keys[at + i]);
        if (!query.exec())
            return QueryFailed(query);
        if (size_t(query.numRowsAffected()) != n) {
            SetErr(tr("记录文件中的数据在删除时被改动"));
            return false;
        }
    }
    return true;
}
