#include "KSql.h"

#include <algorithm>
#include <functional>

#include "KAppFolder.h"
#include "QtKSerialPort.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QTemporaryFile>

#include <climits>
#include <cstdio>
#include <unistd.h>

const char* const KSql::kVersionText = "1.0.5";

namespace {
const QString kConnection = QStringLiteral("ORPEXRecordFile");
const QString kCheckConnection = QStringLiteral("ORPEXRecordFileCheck");
const QString kDriver = QStringLiteral("QSQLITE");

// ---------------------------------------------------------------------------
// The file's tables, in the order they are created. Every column's
// declaration follows its name.
// ---------------------------------------------------------------------------
struct Column {
    const char* name;
    const char* declaration;
};
struct Table {
    const char* name;
    std::vector<Column> columns;
    const char* constraint;
};

const std::vector<Column>& ValueColumns()
{
    static const std::vector<Column> columns = {
        {"time", "REAL DEFAULT 0"},         {"voltage", "REAL DEFAULT 0"},
        {"current", "REAL DEFAULT 0"},      {"power", "REAL DEFAULT 0"},
        {"powerFactor", "REAL DEFAULT 0"},  {"frequency", "REAL DEFAULT 0"},
        {"EValidEnergy", "REAL DEFAULT 0"}, {"ETheoryEnergy", "REAL DEFAULT 0"},
        {"EInvalidEnergy", "REAL DEFAULT 0"}};
    return columns;
}

// Limit columns of testInfo, quantities 1 to 8, Upper then Lower.
const char* const kLimitNames[8] = {"voltage",     "current",      "power",         "powerFactor",
                                    "frequency",   "EValidEnergy", "ETheoryEnergy", "EInvalidEnergy"};

const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = [] {
        std::vector<Table> t;
        t.push_back({"deviceInfo",
                     {{"commName", "TEXT"},
                      {"baudRate", "INTEGER DEFAULT 0"},
                      {"deviceName", "TEXT"},
                      {"protocol", "INTEGER DEFAULT 0"}},
                     nullptr});
        std::vector<Column> test = {{"intervalTimeMs", "INTEGER DEFAULT 0"},
                                    {"testMode", "INTEGER DEFAULT 0"},
                                    {"triggerCurrentMa", "REAL DEFAULT 0"},
                                    {"TriggerDurationTimeMs", "INTEGER DEFAULT 0"},
                                    {"startTime", "INTEGER DEFAULT 0"},
                                    {"strStartTime", "TEXT"},
                                    {"endTime", "INTEGER DEFAULT 0"},
                                    {"strEndTime", "TEXT"}};
        static std::vector<std::string> limitColumns;
        for (const char* name : kLimitNames) {
            limitColumns.push_back(std::string(name) + "Upper");
            limitColumns.push_back(std::string(name) + "Lower");
        }
        for (const std::string& name : limitColumns)
            test.push_back({name.c_str(), "REAL DEFAULT 0"});
        test.push_back({"calcElectricEnergy", "INTEGER DEFAULT 1"});
        t.push_back({"testInfo", test, nullptr});
        t.push_back({"data", ValueColumns(), nullptr});
        std::vector<Column> peak = {{"ID", "INTEGER NOT NULL UNIQUE"}};
        peak.insert(peak.end(), ValueColumns().begin(), ValueColumns().end());
        t.push_back({"dataPeak", peak, "PRIMARY KEY([ID] COLLATE[BINARY] ASC)"});
        t.push_back({"interrupt",
                     {{"interruptStart", "REAL DEFAULT 0"},
                      {"interruptEnd", "REAL DEFAULT 0"},
                      {"interruptTime", "REAL DEFAULT 0"},
                      {"interruptIndex", "INTEGER DEFAULT 0"}},
                     nullptr});
        t.push_back({"version", {{"strVersion", "TEXT"}, {"intVersion", "INTEGER"}}, nullptr});
        return t;
    }();
    return tables;
}

QString CreateStatement(const Table& table)
{
    QStringList parts;
    for (const Column& c : table.columns)
        parts << QStringLiteral("[%1] %2").arg(QLatin1String(c.name), QLatin1String(c.declaration));
    if (table.constraint)
        parts << QLatin1String(table.constraint);
    return QStringLiteral("CREATE TABLE [%1](%2)").arg(QLatin1String(table.name), parts.join(QStringLiteral(", ")));
}

const char* const kStatements[] = {
    "insert into [data](time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
    "EInvalidEnergy) values(?,?,?,?,?,?,?,?,?)",
    "insert into [dataPeak](ID,time,voltage,current,power,powerFactor,frequency,EValidEnergy,"
    "ETheoryEnergy,EInvalidEnergy) values(?,?,?,?,?,?,?,?,?,?)",
    "update [dataPeak] set time=?,voltage=?,current=?,power=?,powerFactor=?,frequency=?,EValidEnergy=?,"
    "ETheoryEnergy=?,EInvalidEnergy=? where ID=?",
    "insert into [interrupt](interruptStart,interruptEnd,interruptTime,interruptIndex) values(?,?,?,?)"};

const char* const kTestInfoColumns =
    "intervalTimeMs, testMode, triggerCurrentMa, TriggerDurationTimeMs, startTime, strStartTime, "
    "endTime, strEndTime,voltageUpper, voltageLower, currentUpper, currentLower, powerUpper, "
    "powerLower, powerFactorUpper, powerFactorLower, frequencyUpper, frequencyLower, "
    "EValidEnergyUpper, EValidEnergyLower, ETheoryEnergyUpper, ETheoryEnergyLower, "
    "EInvalidEnergyUpper, EInvalidEnergyLower, calcElectricEnergy";

QString TimeText(const QDateTime& time)
{
    return time.isValid() ? QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("");
}

// A date-time cell: ISO 8601 text with or without milliseconds.
QDateTime TimeOfCell(const QVariant& cell)
{
    if (cell.isNull())
        return QDateTime();
    const QString text = cell.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QLocale::c().toDateTime(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time;
}

QString NonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Runs fn on a connection of its own to strFile, then removes the connection.
template <typename Fn>
bool WithConnection(const QString& strName, const QString& strFile, QString& strErr, Fn fn)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, strName);
        db.setDatabaseName(strFile);
        if (!db.open()) {
            strErr = db.lastError().text();
        } else {
            ok = fn(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(strName);
    return ok;
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}
} // namespace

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
    if (mbConnectionAdded) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
        mbConnectionAdded = false;
    }
    mstrFileName.clear();
}

QSqlDatabase KSql::GetDatabase() const
{
    if (mbConnectionAdded)
        return QSqlDatabase::database(kConnection, false);
    mbConnectionAdded = true;
    return QSqlDatabase::addDatabase(kDriver, kConnection);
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
    qDebug().noquote() << query.lastQuery() << query.lastError().text();
    SetErr(query.lastError().text());
    return false;
}

// ---------------------------------------------------------------------------
// Opening and checking
// ---------------------------------------------------------------------------

bool KSql::CheckOpenDatabase(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // Schema objects of a foreign file may not call functions behind our back.
    query.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));

    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select name from sqlite_master where type in ('trigger','view')")))
        return QueryFailed(query);
    if (query.next()) {
        SetErr(tr("记录文件含有触发器或视图，不能打开"));
        return false;
    }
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

    QString strVersion;
    int intVersion = 0;
    if (!QueryVersion(db, strVersion, intVersion))
        return false;
    if (intVersion < kVersion) {
        SetErr(tr("不支持版本[%1]的文件格式").arg(strVersion));
        return false;
    }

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

bool KSql::CheckFile(const QString& strFile)
{
    if (strFile.isEmpty() || !QFileInfo(strFile).isFile()) {
        SetErr(tr("文件不存在：%1").arg(strFile));
        return false;
    }
    QString strErr;
    const bool ok = WithConnection(kCheckConnection, strFile, strErr,
                                   [this](QSqlDatabase& db) { return CheckOpenDatabase(db); });
    if (!ok && !strErr.isEmpty())
        SetErr(strErr);
    return ok;
}

bool KSql::QueryVersion(QSqlDatabase& db, QString& strVersion, int& intVersion)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select strVersion,intVersion from [version] order by intVersion DESC")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("测试信息为空"));
        return false;
    }
    strVersion = query.value(0).toString();
    intVersion = query.value(1).toInt();
    return true;
}

bool KSql::OpenDatabase(const QString& strFile)
{
    // The file must be usable before the open one is given up.
    if (!CheckFile(strFile))
        return false;
    const QString strPrevious = mstrFileName;
    const bool bPreviousNew = mbNewFile;
    CloseFile();
    mbNewFile = false;
    QSqlDatabase db = GetDatabase();
    db.setDatabaseName(strFile);
    if (!db.open()) {
        ReturnTo(strPrevious, bPreviousNew, db.lastError().text());
        return false;
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    // Keep the record in the one file, as this program writes it: a file from
    // elsewhere may hold its changes in a write-ahead log beside it, which a
    // copy of the file (ours or the user's) would leave behind.
    QSqlQuery journal(db);
    if (!journal.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !journal.next()
        || journal.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        const QString strErr = journal.lastError().isValid() ? journal.lastError().text()
                                                              : tr("记录文件的日志模式无法改为DELETE");
        journal.finish();
        db.close();
        ReturnTo(strPrevious, bPreviousNew, strErr);
        return false;
    }
    journal.finish();
    mstrFileName = strFile;
    mbWriteFailReported = false;
    emit SignalOpenStatusChanged(true);
    emit SignalOpenFile(strFile);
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
    mbWriteFailReported = false;
    emit SignalOpenStatusChanged(false);
}

bool KSql::OpenFile(const QString& strFile)
{
    const QString strPrevious = mstrFileName;
    const bool bPreviousNew = mbNewFile;
    if (!OpenDatabase(strFile))
        return false;
    QSqlDatabase db = GetDatabase();
    {
        // Room for every record at once: no growing copies of a large file.
        QSqlQuery count(db);
        count.setForwardOnly(true);
        qint64 samples = 0;
        qint64 peaks = 0;
        if (count.exec(QStringLiteral("select count(*) from [data]")) && count.next())
            samples = count.value(0).toLongLong();
        if (count.exec(QStringLiteral("select count(*) from [dataPeak]")) && count.next())
            peaks = count.value(0).toLongLong();
        QSharedPointer<SampleData> store = SampleData::GetInstance();
        store->Reserve(static_cast<int>(qMin<qint64>(store->Count(true) + samples, INT_MAX)),
                       static_cast<int>(qMin<qint64>(store->Count(false) + peaks, INT_MAX)));
    }
    const int iPeaksBefore = SampleData::GetInstance()->Count(false);
    if (QueryDeviceInfo() && QueryTestInfo() && QueryData() && QueryDataPeak() && QueryInterrupt()) {
        miPeakIdBase = PeakIdBase() - iPeaksBefore;
        return true;
    }
    // Leave no half-read file open; go back to the previous one.
    CloseFile();
    ReturnTo(strPrevious, bPreviousNew, mstrErr);
    return false;
}

void KSql::ReturnTo(const QString& strPrevious, bool bPreviousNew, const QString& strErr)
{
    const QString strKeep = strErr;
    if (!strPrevious.isEmpty() && OpenDatabase(strPrevious))
        mbNewFile = bPreviousNew;
    SetErr(strKeep);
}

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------

bool KSql::QueryDeviceInfo()
{
    QSqlQuery query(GetDatabase());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select commName,baudRate,deviceName,protocol from [deviceInfo]")))
        return QueryFailed(query);
    if (!query.next()) {
        SetErr(tr("设备信息为空"));
        return false;
    }
    const QString strPort = query.value(0).toString();
    const int iBaud = query.value(1).toInt();
    const QString strDevice = query.value(2).toString();
    const auto protocol = static_cast<EnumProtocolType>(query.value(3).toInt());
    query.finish();

    QSharedPointer<SampleData> store = SampleData::GetInstance();
    if (!strPort.isEmpty() && iBaud > 0 && !strDevice.isEmpty()) {
        // The meter connected now is given up either way: the file's device
        // settings are applied below, and another meter must not go on being
        // read with them.
        store->CloseSerialPort();
        QString strErr;
        if (!QtKSerialPort::AvailablePorts().contains(strPort)) {
            strErr = tr("串口%1不存在，未重新连接设备%2").arg(strPort, strDevice);
        } else {
            int iConnectBaud = iBaud;
            QString strConnectErr;
            if (!store->ConnectDevice(strPort, protocol, iConnectBaud, strDevice, strConnectErr))
                strErr = tr("重新连接设备%1失败：%2").arg(strDevice, strConnectErr);
        }
        if (!strErr.isEmpty()) {
            qWarning().noquote() << strErr;
            emit SignalReconnectFailed(strErr);
        }
    }
    if (!strDevice.isEmpty())
        store->ApplyDeviceConfig(protocol, strDevice);
    return true;
}

bool KSql::QueryTestInfo()
{
    QSqlQuery query(GetDatabase());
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
    QSharedPointer<SampleData> store = SampleData::GetInstance();
    store->SetIntervalTimeMs(query.value(0).toInt());
    store->SetTestMode(static_cast<EnumTestMode>(iMode == TestModeNone ? TestModeNormal : iMode));
    store->SetTriggerCurrentMa(query.value(2).toDouble());
    store->SetTriggerDurationTimeMs(query.value(3).toInt());
    store->SetStartTime(TimeOfCell(query.value(4)));
    store->SetEndTime(TimeOfCell(query.value(6)));
    for (int q = 1; q <= 8; ++q) {
        const double upper = query.value(6 + 2 * q).toDouble();
        const double lower = query.value(7 + 2 * q).toDouble();
        store->SetLimit(static_cast<SampleTupleIndex>(q), {lower, upper});
    }
    store->SetCalcElectricEnergy(query.value(24).toLongLong() != 0);
    return true;
}

bool KSql::ForEachRow(const char* pszSql, const std::function<void(const QSqlQuery&)>& fn)
{
    QSqlQuery query(GetDatabase());
    query.setForwardOnly(true);
    if (!query.exec(QLatin1String(pszSql)))
        return QueryFailed(query);
    while (query.next())
        fn(query);
    if (query.lastError().isValid())
        return QueryFailed(query);
    return true;
}

// The nine stored values of each row of a samples table, handed to the store.
bool KSql::QueryRecords(const char* pszSql, AddStored add)
{
    SampleData* store = SampleData::GetInstance().data();
    return ForEachRow(pszSql, [store, add](const QSqlQuery& row) {
        const auto v = [&row](int i) { return row.value(i).toDouble(); };
        (store->*add)(v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8));
    });
}

bool KSql::QueryData()
{
    return QueryRecords("select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                        "EInvalidEnergy from [data]",
                        &SampleData::AddSampleFromFile);
}

// Trigger records in the order of their IDs, whatever order a file from
// elsewhere stored them in.
bool KSql::QueryDataPeak()
{
    return QueryRecords("select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                        "EInvalidEnergy from [dataPeak] order by ID",
                        &SampleData::AddPeakFromFile);
}

// The first free ID past the stored trigger records, less their number: 0
// for a file written without gaps.
qint64 KSql::PeakIdBase()
{
    QSqlQuery query(GetDatabase());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select coalesce(max(ID) + 1, 0) - count(*) from [dataPeak]")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// The pauses of a continued test, so that the effective test time of an
// opened file leaves them out as it did while the test ran.
bool KSql::QueryInterrupt()
{
    SampleData* store = SampleData::GetInstance().data();
    return ForEachRow("select interruptStart,interruptEnd,interruptTime,interruptIndex from [interrupt]",
                      [store](const QSqlQuery& row) {
                          store->AddInterruptFromFile(row.value(0).toDouble(), row.value(1).toDouble(),
                                                      row.value(2).toDouble(), row.value(3).toInt());
                      });
}

// ---------------------------------------------------------------------------
// New files, copies, clearing
// ---------------------------------------------------------------------------

QString KSql::UniqueNewFilePath(QString& strErr) const
{
    const QDir folder(KAppFolder::FilePath(QStringLiteral("RecordFiles")));
    const QString stamp =
        QLocale::c().toString(SampleData::GetInstance()->Clock().Now(), QStringLiteral("yyyy-MM-dd-HHmmss"));
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? QStringLiteral("Records_%1.ed").arg(stamp)
                                    : QStringLiteral("Records_%1_%2.ed").arg(stamp).arg(i);
        const QString path = folder.filePath(name);
        QFile file(path);
        // Made here and now, so that no earlier record is ever reused.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists()) {
            strErr = file.errorString();
            return QString();
        }
    }
    strErr = tr("新建文件失败");
    return QString();
}

bool KSql::NewFile()
{
    const QString strFolder = KAppFolder::FilePath(QStringLiteral("RecordFiles"));
    if (!QDir().mkpath(strFolder)) {
        SetErr(tr("新建文件夹失败"));
        return false;
    }
    QString strErr;
    const QString strPath = UniqueNewFilePath(strErr);
    if (strPath.isEmpty()) {
        SetErr(strErr);
        return false;
    }
    const bool bMade = WithConnection(kCheckConnection, strPath, strErr,
                                      [this](QSqlDatabase& db) { return CreateTablesOn(db); });
    if (!bMade) {
        if (!strErr.isEmpty())
            SetErr(strErr);
        const QString strKeep = mstrErr;
        QFile::remove(strPath);
        mstrErr = strKeep;
        return false;
    }
    if (!OpenDatabase(strPath)) {
        QFile::remove(strPath);
        return false;
    }
    mbNewFile = true;
    miPeakIdBase = 0;
    return true;
}

bool KSql::CreateTables()
{
    QSqlDatabase db = GetDatabase();
    return CreateTablesOn(db);
}

bool KSql::InTransaction(QSqlDatabase& db, const std::function<bool()>& body)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    if (!db.transaction()) {
        SetErr(db.lastError().text());
        return false;
    }
    const bool ok = body();
    if (ok && db.commit())
        return true;
    if (ok)
        SetErr(db.lastError().text());
    db.rollback();
    return false;
}

bool KSql::CreateTablesOn(QSqlDatabase& db)
{
    return InTransaction(db, [&] {
        bool ok = true;
        for (const Table& table : Tables())
            ok = ok && ExecuteSql(db, CreateStatement(table));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [deviceInfo] values('',0,'',0);"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into testInfo(strStartTime,strEndTime) values('','');"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [version](strVersion,intVersion) values('1.0.5',10005);"));
        return ok && UpdateDeviceInfoOn(db) && UpdateTestInfoOn(db);
    });
}

bool KSql::SaveAs(const QString& strTarget)
{
    if (!IsOpen()) {
        SetErr(tr("没有打开文件"));
        return false;
    }
    if (SameFile(strTarget, mstrFileName))
        return true;

    // Copy to a temporary file beside the target, then put it in place: the
    // target is never lost before a complete copy exists.
    const QFileInfo target(strTarget);
    QFile source(mstrFileName);
    QTemporaryFile copy(QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    bool ok = target.absoluteDir().exists() && source.open(QIODevice::ReadOnly) && copy.open();
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    // A temporary file is private to its owner; the copy gets the record's own
    // permissions.
    ok = ok && copy.flush() && ::fsync(copy.handle()) == 0 && copy.setPermissions(source.permissions());
    if (ok) {
        copy.close();
        copy.setAutoRemove(false);
        ok = std::rename(QFile::encodeName(copy.fileName()).constData(),
                         QFile::encodeName(target.absoluteFilePath()).constData())
             == 0;
        if (!ok)
            QFile::remove(copy.fileName());
    }
    if (!ok) {
        SetErr(tr("写入文件数据失败"));
        return false;
    }
    const bool bWasNew = mbNewFile;
    if (!OpenDatabase(strTarget)) {
        mbNewFile = bWasNew;
        return false;
    }
    return true;
}

bool KSql::ClearData()
{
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
    // Highest position first, so the positions still to go keep their place.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QSqlDatabase db = GetDatabase();
    return InTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral(
                "delete from [data] where rowid = (select rowid from [data] order by rowid limit 1 offset ?)")))
            return QueryFailed(query);
        for (int index : indexes) {
            if (index < 0)
                continue;
            query.bindValue(0, index);
            if (!query.exec())
                return QueryFailed(query);
            if (query.numRowsAffected() != 1) {
                SetErr(tr("记录文件中没有第%1条数据").arg(index + 1));
                return false;
            }
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

bool KSql::WriteFailed(const QString& strErr)
{
    SetErr(strErr);
    if (!mbWriteFailReported) {
        mbWriteFailReported = true;
        emit SignalWriteFailed(tr("记录文件写入失败：%1").arg(strErr));
    }
    return false;
}

bool KSql::RunPrepared(Statement which, std::initializer_list<QVariant> values)
{
    std::unique_ptr<QSqlQuery>& query = mStatements[which];
    if (!query) {
        if (!IsOpen())
            return WriteFailed(tr("未打开文件"));
        query = std::make_unique<QSqlQuery>(GetDatabase());
        if (!query->prepare(QLatin1String(kStatements[which]))) {
            const QString strErr = query->lastError().text();
            query.reset();
            return WriteFailed(strErr);
        }
    }
    int i = 0;
    for (const QVariant& value : values)
        query->bindValue(i++, value);
    if (!query->exec())
        return WriteFailed(query->lastError().text());
    query->finish();
    return true;
}

bool KSql::InsertData(double dbTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                      double dbFrequency, double dbEValidEnergy, double dbETheoryEnergy, double dbEInvalidEnergy)
{
    return RunPrepared(StmtInsertData, {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                                        dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::InsertDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
    return RunPrepared(StmtInsertDataPeak, {miPeakIdBase + iID, dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                            dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
    return RunPrepared(StmtUpdateDataPeak, {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                                            dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy, miPeakIdBase + iID});
}

bool KSql::InsertInterrupt(double dbInterruptStart, double dbInterruptEnd, double dbInterruptTime,
                           int iInterruptIndex)
{
    return RunPrepared(StmtInsertInterrupt, {dbInterruptStart, dbInterruptEnd, dbInterruptTime, iInterruptIndex});
}

bool KSql::UpdateDeviceInfo()
{
    QSqlDatabase db = GetDatabase();
    return UpdateDeviceInfoOn(db);
}

bool KSql::UpdateTestInfo()
{
    QSqlDatabase db = GetDatabase();
    return UpdateTestInfoOn(db);
}

bool KSql::UpdateDeviceInfoOn(QSqlDatabase& db)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=?, deviceName=?, protocol=?"));
    query.addBindValue(NonNull(store->PortName()));
    query.addBindValue(store->BaudRate());
    query.addBindValue(NonNull(store->DeviceName()));
    query.addBindValue(static_cast<int>(store->ProtocolType()));
    if (!query.exec()) {
        SetErr(query.lastError().text());
        return false;
    }
    return true;
}

bool KSql::UpdateTestInfoOn(QSqlDatabase& db)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "update [testInfo] set intervalTimeMs=?, testMode=?, triggerCurrentMa=?, TriggerDurationTimeMs=?, "
        "startTime=?, strStartTime=?, endTime=?, strEndTime=?,voltageUpper=?, voltageLower=?, currentUpper=?, "
        "currentLower=?, powerUpper=?, powerLower=?, powerFactorUpper=?, powerFactorLower=?, frequencyUpper=?, "
        "frequencyLower=?,EValidEnergyUpper=?, EValidEnergyLower=?,ETheoryEnergyUpper=?, ETheoryEnergyLower=?,"
        "EInvalidEnergyUpper=?, EInvalidEnergyLower=?,calcElectricEnergy=?"));
    query.addBindValue(store->IntervalTimeMs());
    query.addBindValue(static_cast<int>(store->TestMode()));
    query.addBindValue(store->TriggerCurrentMa());
    query.addBindValue(store->TriggerDurationTimeMs());
    query.addBindValue(store->StartTime());
    query.addBindValue(TimeText(store->StartTime()));
    query.addBindValue(store->EndTime());
    query.addBindValue(TimeText(store->EndTime()));
    for (int q = 1; q <= 8; ++q) {
        std::pair<double, double> limit{0.0, 0.0};
        store->Limit(static_cast<SampleTupleIndex>(q), limit);
        query.addBindValue(limit.second);
        query.addBindValue(limit.first);
    }
    query.addBindValue(store->IsCalcElectricEnergy() ? 1 : 0);
    if (!query.exec()) {
        SetErr(query.lastError().text());
        return false;
    }
    return true;
}
