#include "KSqlFileCheck.h"

#include "KSql.h"
#include "KSqlSchema.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

using namespace KSqlSchema;

// The version row that decides: its text and its number as the file holds
// them, and how the number stands to this program's.
struct KSqlFileCheck::FileVersion {
    QString strText;
    QString strNumber;
    int iOrder = 0; // below 0 older than ours, 0 ours, above 0 newer
};

bool KSqlFileCheck::CheckPath(const QString& strFile)
{
    const QFileInfo info(strFile);
    if (strFile.isEmpty() || !info.exists())
        return Fail(KSql::tr("文件不存在：%1").arg(strFile));
    if (!info.isFile())
        return Fail(KSql::tr("不是普通文件：%1").arg(strFile));
    // SQLite opens a journal it finds beside the file and waits on it for
    // ever when it is a pipe or a device.
    for (const char* suffix : {"-journal", "-wal"}) {
        const QFileInfo side(strFile + QLatin1String(suffix));
        if (side.exists() && !side.isFile())
            return Fail(KSql::tr("记录文件旁的%1不是普通文件，不能打开").arg(side.fileName()));
    }
    return true;
}

// A file cut short (or grown) reads its missing part as zeros without an
// error: its size must be its pages exactly.
bool KSqlFileCheck::CheckPages(QSqlDatabase& db, const QString& strFile)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    QString strJournal;
    if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next())
        return QueryFailed(query);
    pageSize = query.value(0).toLongLong();
    if (!query.exec(QStringLiteral("PRAGMA page_count")) || !query.next())
        return QueryFailed(query);
    pageCount = query.value(0).toLongLong();
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next())
        return QueryFailed(query);
    strJournal = query.value(0).toString();
    query.finish();

    const qint64 size = QFileInfo(strFile).size();
    QString strDamage;
    if (pageSize <= 0 || size % pageSize != 0) {
        strDamage = KSql::tr("文件大小%1字节不是页大小%2字节的整数倍").arg(size).arg(pageSize);
    } else if (strJournal.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        // Pages still in the write-ahead log are not in the file yet.
        if (size > pageCount * pageSize)
            strDamage = KSql::tr("文件大小%1字节与%2页×%3字节不符").arg(size).arg(pageCount).arg(pageSize);
    } else if (size != pageCount * pageSize) {
        strDamage = KSql::tr("文件大小%1字节与%2页×%3字节不符").arg(size).arg(pageCount).arg(pageSize);
    }
    if (!strDamage.isEmpty())
        return Fail(KSql::tr("记录文件已损坏：%1").arg(strDamage));
    return true;
}

bool KSqlFileCheck::CheckTables(QSqlDatabase& db)
{
    for (const Table& table : Tables()) {
        QSqlQuery columns(db);
        columns.setForwardOnly(true);
        columns.prepare(QStringLiteral("select name from pragma_table_info(?)"));
        columns.addBindValue(QString::fromLatin1(table.name));
        if (!columns.exec())
            return QueryFailed(columns);
        QSet<QString> present;
        while (columns.next())
            present.insert(columns.value(0).toString());
        if (present.isEmpty())
            return Fail(KSql::tr("记录文件缺少表[%1]").arg(QLatin1String(table.name)));
        for (const Column& c : table.columns) {
            if (!present.contains(QLatin1String(c.name)))
                return Fail(
                    KSql::tr("记录文件的表[%1]缺少列[%2]").arg(QLatin1String(table.name), QLatin1String(c.name)));
        }
    }
    return true;
}

bool KSqlFileCheck::CheckDatabase(QSqlDatabase& db, const QString& strFile)
{
    mstrReadOnly.clear();
    QSqlQuery query(db);
    // Schema objects of a foreign file may not call functions behind our back.
    query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));

    // The first read also rolls back what a hot journal beside the file holds.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select name from sqlite_master where type in ('trigger','view')")))
        return QueryFailed(query);
    if (query.next())
        return Fail(KSql::tr("记录文件含有触发器或视图，不能打开"));
    query.finish();
    if (!CheckPages(db, strFile) || !CheckTables(db))
        return false;

    FileVersion version;
    if (!QueryVersion(db, version))
        return false;
    const QString strName = VersionName(version.strText, version.strNumber);
    if (version.iOrder < 0)
        return Fail(KSql::tr("不支持版本[%1]的文件格式").arg(strName));
    // A newer program may have written what this one does not know of: the
    // file is shown, never written.
    mstrReadOnly = version.iOrder > 0 ? KSql::tr("记录文件的版本[%1]比本程序的版本[%2]新，只能查看，不能写入")
                                            .arg(strName, QLatin1String(KSql::kVersionText))
                                      : QString();

    if (!query.exec(QStringLiteral("select protocol from [deviceInfo]")))
        return QueryFailed(query);
    if (!query.next())
        return Fail(KSql::tr("设备信息为空"));
    if (!query.exec(QStringLiteral("select testMode from [testInfo]")))
        return QueryFailed(query);
    if (!query.next())
        return Fail(KSql::tr("测试信息为空"));
    const QVariant mode = query.value(0);
    bool bNumber = false;
    const qlonglong iMode = mode.toLongLong(&bNumber);
    if (!bNumber || iMode < TestModeNone || iMode > TestModeCurrentSum)
        return Fail(KSql::tr("不支持的测试模式[%1]").arg(mode.toString()));
    return true;
}

bool KSqlFileCheck::QueryVersion(QSqlDatabase& db, FileVersion& version)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "select strVersion,intVersion,typeof(intVersion) from [version] order by intVersion DESC")))
        return QueryFailed(query);
    if (!query.next())
        return Fail(KSql::tr("测试信息为空"));
    version.strText = query.value(0).toString();
    const QVariant number = query.value(1);
    const QString type = query.value(2).toString();
    // Compared in the type the file stores, so that no value is cut to fit
    // another: any 64-bit integer, any finite or infinite real.
    if (type == QLatin1String("integer")) {
        const qlonglong n = number.toLongLong();
        version.strNumber = QString::number(n);
        version.iOrder = n < KSql::kVersion ? -1 : n > KSql::kVersion ? 1 : 0;
        return true;
    }
    if (type == QLatin1String("real")) {
        const double d = number.toDouble();
        version.strNumber = QString::number(d, 'g', QLocale::FloatingPointShortest);
        version.iOrder = d < KSql::kVersion ? -1 : d > KSql::kVersion ? 1 : 0;
        return true;
    }
    return Fail(KSql::tr("记录文件的版本号[%1]不是数字").arg(number.toString()));
}
