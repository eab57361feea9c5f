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

#include <QSqlDriver>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <thread>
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
    SetQueryErr(error.nativeErrorCode(), error.text());
    return false;
}

void KSql::SetQueryErr(const QString& strCode, const QString& strText)
{
    // SQLITE_CORRUPT, SQLITE_NOTADB: say what it means for the user.
    if (strCode == QLatin1String("11") || strCode == QLatin1String("26"))
        SetErr(tr("记录文件已损坏：%1").arg(strText));
    else
        SetErr(strText);
}

namespace {
// The SQLite connection under a connection of Qt's SQLite driver.
sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
} // namespace

bool KSql::StatementFailed(const QSqlDatabase& db, const char* pszSql)
{
    sqlite3* handle = HandleOf(db);
    const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : tr("记录文件的连接不可用");
    qDebug().noquote() << pszSql << text;
    SetQueryErr(handle ? QString::number(sqlite3_errcode(handle) & 0xff) : QString(), text);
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
    return true;
}

namespace {
// PRAGMA quick_check of a record file (every page of every table) on a
// connection and a thread of its own, so that it runs while the file's rows
// are read: they are used only once it has passed. It starts once the
// file's first read (on the connection that will keep it) has rolled back
// what a hot journal held, and ends before that connection may write.
class PageCheck
{
public:
    explicit PageCheck(const QString& strFile)
        : mFile(strFile.toUtf8())
        , mThread([this] { Run(); })
    {
    }
    ~PageCheck()
    {
        if (mThread.joinable())
            mThread.join();
    }
    PageCheck(const PageCheck&) = delete;
    PageCheck& operator=(const PageCheck&) = delete;

    // Waits for the check: "ok", or what is wrong with the file.
    QString Result()
    {
        if (mThread.joinable())
            mThread.join();
        return mResult;
    }

private:
    void Run()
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

    const QByteArray mFile;
    QString mResult;
    std::thread mThread; // last: it starts once the rest stands
};
} // namespace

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
    void Begin(const RecordDeviceInfo& device, const RecordTestInfo& test) override { mSink.Begin(device, test); }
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
        if (ok) {
            PageCheck check(strFile);
            if (pSink) {
                CountingSink counted(*pSink);
                ok = ReadContent(db, counted) && LearnKeyRuns(db, counted.Samples());
            }
            // A damaged page says what the file is, whatever the reading met.
            const QString strCheck = check.Result();
            if (strCheck != QLatin1String("ok")) {
                SetErr(tr("记录文件已损坏：%1").arg(strCheck));
                ok = false;
            }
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
    // The row statements are made now, so that the first row written costs
    // what every row costs; one that cannot be made is tried again (and
    // reported) at its first row.
    for (int which = 0; which < StmtCount; ++which) {
        QString strErr;
        Prepare(static_cast<Statement>(which), strErr);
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
    sink.Begin(device, test);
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

// The nine stored values of each row of a samples table. A file holds a
// million rows and more: they are read on the connection's SQLite handle,
// each value as a double where it lies, not as a QVariant of Qt's driver.
// A cell that holds no number reads 0, as SQLite converts it.
bool KSql::QueryRecords(QSqlDatabase& db, const char* pszSql, const std::function<void(const RecordRow&)>& fn)
{
    sqlite3* handle = HandleOf(db);
    sqlite3_stmt* raw = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, pszSql, -1, &raw, nullptr) != SQLITE_OK)
        return StatementFailed(db, pszSql);
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(raw);
    RecordRow row;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < kStoredQuantities; ++i)
            row[size_t(i)] = sqlite3_column_double(raw, i);
        fn(row);
    }
    return rc == SQLITE_DONE || StatementFailed(db, pszSql);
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
