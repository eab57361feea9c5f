#include "KSql.h"
#include "KSqlSchema.h"

#include <algorithm>
#include <functional>

#include "KAppFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char* const KSql::kVersionText = "1.0.5";

using namespace KSqlSchema;

// The version row that decides: its text and its number as the file holds
// them, and how the number stands to this program's.
struct KSql::FileVersion {
    QString strText;
    QString strNumber;
    int iOrder = 0; // below 0 older than ours, 0 ours, above 0 newer
};

// ---------------------------------------------------------------------------
// Instance and connection
// ---------------------------------------------------------------------------

KSql* KSql::GetInstance()
{
    static KSql* instance = [] {
        static KSql sql;
        // The connection must be gone before the application object is.
        qAddPostRoutine([] { KSql::GetInstance()->Shutdown(); });
        return &sql;
    }();
    return instance;
}

KSql::KSql() = default;

KSql::~KSql()
{
    // Normally shut down with the application object; without one the SQL
    // module may already be gone here, so nothing of it is touched.
    for (auto& statement : mStatements)
        statement.release();
}

void KSql::Shutdown()
{
    ReleaseStatements();
    for (const char* name : kConnections) {
        const QString strName = QLatin1String(name);
        if (!QSqlDatabase::contains(strName))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(strName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(strName);
    }
    mstrFileName.clear();
}

QSqlDatabase KSql::GetDatabase() const
{
    const QString strName = QLatin1String(kConnections[miConnection]);
    if (QSqlDatabase::contains(strName))
        return QSqlDatabase::database(strName, false);
    return QSqlDatabase::addDatabase(kDriver, strName);
}

QString KSql::SpareConnection() const
{
    return QLatin1String(kConnections[1 - miConnection]);
}

bool KSql::IsOpen() const
{
    return !mstrFileName.isEmpty();
}

QString KSql::GetFileName() const
{
    return mstrFileName;
}

void KSql::SetErr(const QString& strErr)
{
    qDebug().noquote() << strErr;
    mstrErr = strErr;
}

bool KSql::ExecuteSql(QSqlDatabase& db, const QString& strSql)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(strSql) || !query.exec()) {
        qDebug().noquote() << "Error: Fail to execute statement." << query.lastError().text();
        SetErr(query.lastError().text());
        return false;
    }
    return true;
}

bool KSql::Exec(const QString& strSql)
{
    QSqlDatabase db = GetDatabase();
    return ExecuteSql(db, strSql);
}

bool KSql::QueryFailed(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    qDebug().noquote() << query.lastQuery() << error.text();
    // SQLITE_CORRUPT, SQLITE_NOTADB: say what it means for the user.
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("11") || code == QLatin1String("26"))
        SetErr(tr("记录文件已损坏：%1").arg(error.text()));
    else
        SetErr(error.text());
    return false;
}

// ---------------------------------------------------------------------------
// Opening and checking
// ---------------------------------------------------------------------------

bool KSql::CheckPath(const QString& strFile)
{
    const QFileInfo info(strFile);
    if (strFile.isEmpty() || !info.exists()) {
        SetErr(tr("文件不存在：%1").arg(strFile));
        return false;
    }
    if (!info.isFile()) {
        SetErr(tr("不是普通文件：%1").arg(strFile));
        return false;
    }
    // SQLite opens a journal it finds beside the file and waits on it for
    // ever when it is a pipe or a device.
    for (const char* suffix : {"-journal", "-wal"}) {
        const QFileInfo side(strFile + QLatin1String(suffix));
        if (side.exists() && !side.isFile()) {
            SetErr(tr("记录文件旁的%1不是普通文件，不能打开").arg(side.fileName()));
            return false;
        }
    }
    return true;
}

// A file cut short (or grown) reads its missing part as zeros without an
// error: its size must be its pages exactly.
bool KSql::CheckPages(QSqlDatabase& db, const QString& strFile)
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
        strDamage = tr("文件大小%1字节不是页大小%2字节的整数倍").arg(size).arg(pageSize);
    } else if (strJournal.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        // Pages still in the write-ahead log are not in the file yet.
        if (size > pageCount * pageSize)
            strDamage = tr("文件大小%1字节与%2页×%3字节不符").arg(size).arg(pageCount).arg(pageSize);
    } else if (size != pageCount * pageSize) {
        strDamage = tr("文件大小%1字节与%2页×%3字节不符").arg(size).arg(pageCount).arg(pageSize);
    }
    if (!strDamage.isEmpty()) {
        SetErr(tr("记录文件已损坏：%1").arg(strDamage));
        return false;
    }
    return true;
}

bool KSql::CheckOpenDatabase(QSqlDatabase& db, const QString& strFile)
{
    QSqlQuery query(db);
    // Schema objects of a foreign file may not call functions behind our back.
    query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));

    // The first read also rolls back what a hot journal beside the file holds.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select name from sqlite_master where type in ('trigger','view')")))
        return QueryFailed(query);
    if (query.next()) {
        SetErr(tr("记录文件含有触发器或视图，不能打开"));
        return false;
    }
    query.finish();
    if (!CheckPages(db, strFile))
        return false;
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
        if (present.isEmpty()) {
            SetErr(tr("记录文件缺少表[%1]").arg(QLatin1String(table.name)));
            return false;
        }
        for (const Column& c : table.columns) {
            if (!present.contains(QLatin1String(c.name))) {
                SetErr(tr("记录文件的表[%1]缺少列[%2]").arg(QLatin1String(table.name), QLatin1String(c.name)));
                return false;
            }
        }
    }

    FileVersion version;
    if (!QueryVersion(db, version))
        return false;
    const QString strName = VersionName(version.strText, version.strNumber);
    if (version.iOrder < 0) {
        SetErr(tr("不支持版本[%1]的文件格式").arg(strName));
        return false;
    }
    // A newer program may have written what this one does not know of: the
    // file is shown, never written.
    mstrSpareReadOnly = version.iOrder > 0
                            ? tr("记录文件的版本[%1]比本程序的版本[%2]新，只能查看，不能写入").arg(strName, QLatin1String(kVersionText))
                            : QString();

    if (!query.exec(QStringLiteral("select protocol from [deviceInfo]")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("设备信息为空"));
        return false;
    }
    if (!query.exec(QStringLiteral("select testMode from [testInfo]")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("测试信息为空"));
        return false;
    }
    const QVariant mode = query.value(0);
    bool bNumber = false;
    const qlonglong iMode = mode.toLongLong(&bNumber);
    if (!bNumber || iMode < TestModeNone || iMode > TestModeCurrentSum) {
        SetErr(tr("不支持的测试模式[%1]").arg(mode.toString()));
        return false;
    }

    // Every page of every table, before a row of it is used.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next()) {
        SetErr(tr("记录文件已损坏：%1").arg(query.lastError().text()));
        return false;
    }
    const QString strCheck = query.value(0).toString();
    if (strCheck != QLatin1String("ok")) {
        SetErr(tr("记录文件已损坏：%1").arg(strCheck));
        return false;
    }
    return true;
}

bool KSql::CheckFile(const QString& strFile)
{
    if (!OpenSpare(strFile, nullptr, false))
        return false;
    QSqlDatabase::database(SpareConnection(), false).close();
    return true;
}

bool KSql::QueryVersion(QSqlDatabase& db, FileVersion& version)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "select strVersion,intVersion,typeof(intVersion) from [version] order by intVersion DESC")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("测试信息为空"));
        return false;
    }
    version.strText = query.value(0).toString();
    const QVariant number = query.value(1);
    const QString type = query.value(2).toString();
    // Compared in the type the file stores, so that no value is cut to fit
    // another: any 64-bit integer, any finite or infinite real.
    if (type == QLatin1String("integer")) {
        const qlonglong n = number.toLongLong();
        version.strNumber = QString::number(n);
        version.iOrder = n < kVersion ? -1 : n > kVersion ? 1 : 0;
        return true;
    }
    if (type == QLatin1String("real")) {
        const double d = number.toDouble();
        version.strNumber = QString::number(d, 'g', QLocale::FloatingPointShortest);
        version.iOrder = d < kVersion ? -1 : d > kVersion ? 1 : 0;
        return true;
    }
    SetErr(tr("记录文件的版本号[%1]不是数字").arg(number.toString()));
    return false;
}

bool KSql::RefusedWrite()
{
    if (mstrReadOnly.isEmpty())
        return false;
    SetErr(mstrReadOnly);
    return true;
}

namespace {
// Hands a file on to the sink and counts its samples.
class CountingSink : public RecordFileSink
{
public:
    explicit CountingSink(RecordFileSink& sink)
        : mSink(sink)
    {
    }
    void Begin(const RecordDeviceInfo& device, const RecordTestInfo& test, qint64 iSamples,
               qint64 iTriggerRecords) override
    {
        mSink.Begin(device, test, iSamples, iTriggerRecords);
    }
    void AddSample(const RecordRow& row) override
    {
        ++miSamples;
        mSink.AddSample(row);
    }
    void AddTriggerRecord(const RecordRow& row) override { mSink.AddTriggerRecord(row); }
    void AddInterrupt(const InterruptRecord& rec) override { mSink.AddInterrupt(rec); }
    qint64 Samples() const { return miSamples; }

private:
    RecordFileSink& mSink;
    qint64 miSamples = 0;
};
} // namespace

bool KSql::OpenSpare(const QString& strFile, RecordFileSink* pSink, bool bForUse)
{
    mstrSpareReadOnly.clear();
    mSpareKeyRuns.Forget();
    if (!CheckPath(strFile))
        return false;
    const QString strName = SpareConnection();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::contains(strName) ? QSqlDatabase::database(strName, false)
                                                          : QSqlDatabase::addDatabase(kDriver, strName);
        db.close();
        db.setConnectOptions();
        db.setDatabaseName(strFile);
        if (!db.open()) {
            SetErr(db.lastError().text());
            return false;
        }
        ok = CheckOpenDatabase(db, strFile);
        if (ok && !mstrSpareReadOnly.isEmpty()) {
            // Nothing can write a file opened read-only, whatever asks.
            db.close();
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ok = db.open();
            if (!ok)
                SetErr(db.lastError().text());
        }
        if (ok && pSink) {
            CountingSink counted(*pSink);
            ok = ReadContent(db, counted) && LearnKeyRuns(db, counted.Samples());
        }
        if (ok && bForUse && mstrSpareReadOnly.isEmpty()) {
            // Keep the record in the one file, as this program writes it: a
            // file from elsewhere may hold its changes in a write-ahead log
            // beside it, which a copy of the file (ours or the user's) would
            // leave behind.
            QSqlQuery journal(db);
            if (!journal.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !journal.next()
                || journal.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
                SetErr(journal.lastError().isValid() ? journal.lastError().text()
                                                     : tr("记录文件的日志模式无法改为DELETE"));
                ok = false;
            }
        }
        if (!ok)
            db.close();
    }
    return ok;
}

// A file whose sample rows' keys follow one another (as this program writes
// them) has its keys known at once; others are read at the first removal.
bool KSql::LearnKeyRuns(QSqlDatabase& db, qint64 iSamples)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select (select min(rowid) from [data]), (select max(rowid) from [data])"))
        || !query.next())
        return QueryFailed(query);
    const qint64 first = query.value(0).toLongLong();
    if (iSamples == 0)
        mSpareKeyRuns.SetRange(1, 0);
    else if (query.value(1).toLongLong() - first + 1 == iSamples)
        mSpareKeyRuns.SetRange(first, iSamples);
    return true;
}

void KSql::SwitchToSpare(const QString& strFile)
{
    const bool bWasOpen = IsOpen();
    ReleaseStatements();
    GetDatabase().close();
    miConnection = 1 - miConnection;
    mstrFileName = strFile;
    mstrReadOnly = mstrSpareReadOnly;
    mKeyRuns = mSpareKeyRuns;
    mbNewFile = false;
    {
        QSqlDatabase db = GetDatabase();
        SetBusyWait(db);
    }
    if (bWasOpen)
        emit SignalOpenStatusChanged(false);
    emit SignalOpenStatusChanged(true);
    emit SignalOpenFile(strFile);
}

bool KSql::OpenDatabase(const QString& strFile)
{
    if (!OpenSpare(strFile, nullptr, true))
        return false;
    SwitchToSpare(strFile);
    return true;
}

void KSql::ReleaseStatements()
{
    for (auto& statement : mStatements)
        statement.reset();
}

void KSql::CloseFile()
{
    if (!IsOpen())
        return;
    ReleaseStatements();
    GetDatabase().close();
    mstrFileName.clear();
    mstrReadOnly.clear();
    mKeyRuns.Forget();
    emit SignalOpenStatusChanged(false);
}

bool KSql::OpenFile(const QString& strFile, RecordFileSink& sink)
{
    if (!OpenSpare(strFile, &sink, true))
        return false;
    SwitchToSpare(strFile);
    // The file's trigger records replace those held before.
    miPeakIdBase = miSparePeakIdBase;
    return true;
}

// ---------------------------------------------------------------------------
// Readers: the whole file, handed to a sink
// ---------------------------------------------------------------------------

bool KSql::ReadContent(QSqlDatabase& db, RecordFileSink& sink)
{
    RecordDeviceInfo device;
    RecordTestInfo test;
    if (!QueryDeviceInfo(db, device) || !QueryTestInfo(db, test))
        return false;
    qint64 counts[2] = {0, 0};
    {
        QSqlQuery count(db);
        count.setForwardOnly(true);
        if (count.exec(QStringLiteral("select count(*) from [data]")) && count.next())
            counts[0] = qMax<qint64>(0, count.value(0).toLongLong());
        if (count.exec(QStringLiteral("select count(*) from [dataPeak]")) && count.next())
            counts[1] = qMax<qint64>(0, count.value(0).toLongLong());
    }
    sink.Begin(device, test, counts[0], counts[1]);
    if (!QueryRecords(db,
                      "select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                      "EInvalidEnergy from [data]",
                      [&sink](const RecordRow& row) { sink.AddSample(row); }))
        return false;
    // Trigger records in the order of their IDs, whatever order a file from
    // elsewhere stored them in.
    if (!QueryRecords(db,
                      "select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                      "EInvalidEnergy from [dataPeak] order by ID",
                      [&sink](const RecordRow& row) { sink.AddTriggerRecord(row); }))
        return false;
    if (!QueryInterrupt(db, sink))
        return false;
    // The first free ID past the stored trigger records, less their number:
    // 0 for a file written without gaps.
    QSqlQuery ids(db);
    ids.setForwardOnly(true);
    if (!ids.exec(QStringLiteral("select coalesce(max(ID) + 1, 0) - count(*) from [dataPeak]")) || !ids.next())
        return QueryFailed(ids);
    miSparePeakIdBase = ids.value(0).toLongLong();
    return true;
}

bool KSql::QueryDeviceInfo(QSqlDatabase& db, RecordDeviceInfo& device)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select commName,baudRate,deviceName,protocol from [deviceInfo]")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("设备信息为空"));
        return false;
    }
    device.strPort = query.value(0).toString();
    device.iBaud = query.value(1).toInt();
    device.strDevice = query.value(2).toString();
    device.protocol = static_cast<EnumProtocolType>(query.value(3).toInt());
    return true;
}

bool KSql::QueryTestInfo(QSqlDatabase& db, RecordTestInfo& test)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from [testInfo]").arg(QLatin1String(kTestInfoColumns))))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("测试信息为空"));
        return false;
    }
    const int iMode = query.value(1).toInt();
    if (iMode < TestModeNone || iMode > TestModeCurrentSum) {
        SetErr(tr("不支持的测试模式[%1]").arg(iMode));
        return false;
    }
    test.iIntervalMs = query.value(0).toInt();
    test.mode = static_cast<EnumTestMode>(iMode == TestModeNone ? TestModeNormal : iMode);
    test.dbTriggerCurrentMa = query.value(2).toDouble();
    test.iTriggerDurationMs = query.value(3).toInt();
    test.start = TimeOfCell(query.value(4));
    test.end = TimeOfCell(query.value(6));
    for (int q = 1; q <= 8; ++q) {
        const double upper = query.value(6 + 2 * q).toDouble();
        const double lower = query.value(7 + 2 * q).toDouble();
        test.limits[size_t(q - 1)] = {lower, upper};
    }
    test.bCalcElectricEnergy = query.value(24).toLongLong() != 0;
    return true;
}

bool KSql::ForEachRow(QSqlDatabase& db, const char* pszSql, const std::function<void(const QSqlQuery&)>& fn)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1String(pszSql)))
        return QueryFailed(query);
    while (query.next())
        fn(query);
    if (query.lastError().isValid())
        return QueryFailed(query);
    return true;
}

// The nine stored values of each row of a samples table.
bool KSql::QueryRecords(QSqlDatabase& db, const char* pszSql, const std::function<void(const RecordRow&)>& fn)
{
    return ForEachRow(db, pszSql, [&fn](const QSqlQuery& query) {
        RecordRow row;
        for (int i = 0; i < kStoredQuantities; ++i)
            row[size_t(i)] = query.value(i).toDouble();
        fn(row);
    });
}

// The pauses of a continued test, so that the effective test time of an
// opened file leaves them out as it did while the test ran.
bool KSql::QueryInterrupt(QSqlDatabase& db, RecordFileSink& sink)
{
    return ForEachRow(db, "select interruptStart,interruptEnd,interruptTime,interruptIndex from [interrupt]",
                      [&sink](const QSqlQuery& row) {
                          InterruptRecord rec;
                          rec.dbStart = row.value(0).toDouble();
                          rec.dbEnd = row.value(1).toDouble();
                          rec.dbGap = row.value(2).toDouble();
                          rec.iIndex = row.value(3).toInt();
                          sink.AddInterrupt(rec);
                      });
}
