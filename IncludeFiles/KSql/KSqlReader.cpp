#include "KSqlReader.h"

#include "KSqlSchema.h"

#include <QSqlQuery>

#include <memory>

#include <sqlite3.h>

using namespace KSqlSchema;

namespace {
struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
} // namespace

bool KSqlReader::Read(QSqlDatabase& db, RecordFileSink& sink)
{
    RecordDeviceInfo device;
    RecordTestInfo test;
    if (!QueryDeviceInfo(db, device) || !QueryTestInfo(db, test))
        return false;
    sink.Begin(device, test);
    qint64 iSamples = 0;
    if (!QueryRecords(db,
                      "select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                      "EInvalidEnergy from [data]",
                      [&sink, &iSamples](const RecordRow& row) {
                          ++iSamples;
                          sink.AddSample(row);
                      }))
        return false;
    // Trigger records in the order of their IDs, whatever order a file from
    // elsewhere stored them in.
    if (!QueryRecords(db,
                      "select time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
                      "EInvalidEnergy from [dataPeak] order by ID",
                      [&sink](const RecordRow& row) { sink.AddTriggerRecord(row); }))
        return false;
    return QueryInterrupt(db, sink) && QueryPeakIdBase(db) && LearnKeyRuns(db, iSamples);
}

bool KSqlReader::QueryDeviceInfo(QSqlDatabase& db, RecordDeviceInfo& device)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select commName,baudRate,deviceName,protocol from [deviceInfo]")))
        return QueryFailed(query);
    if (!query.next())
        return Fail(KSql::tr("设备信息为空"));
    device.strPort = query.value(0).toString();
    device.iBaud = query.value(1).toInt();
    device.strDevice = query.value(2).toString();
    device.protocol = static_cast<EnumProtocolType>(query.value(3).toInt());
    return true;
}

bool KSqlReader::QueryTestInfo(QSqlDatabase& db, RecordTestInfo& test)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from [testInfo]").arg(QLatin1String(kTestInfoColumns))))
        return QueryFailed(query);
    if (!query.next())
        return Fail(KSql::tr("测试信息为空"));
    const int iMode = query.value(1).toInt();
    if (iMode < TestModeNone || iMode > TestModeCurrentSum)
        return Fail(KSql::tr("不支持的测试模式[%1]").arg(iMode));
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

// The nine stored values of each row of a samples table. A file holds a
// million rows and more: they are read on the connection's SQLite handle,
// each value as a double where it lies, not as a QVariant of Qt's driver.
// A cell that holds no number reads 0, as SQLite converts it.
bool KSqlReader::QueryRecords(QSqlDatabase& db, const char* pszSql,
                              const std::function<void(const RecordRow&)>& fn)
{
    sqlite3* handle = KSqlError::HandleOf(db);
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
bool KSqlReader::QueryInterrupt(QSqlDatabase& db, RecordFileSink& sink)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "select interruptStart,interruptEnd,interruptTime,interruptIndex from [interrupt]")))
        return QueryFailed(query);
    while (query.next()) {
        InterruptRecord rec;
        rec.dbStart = query.value(0).toDouble();
        rec.dbEnd = query.value(1).toDouble();
        rec.dbGap = query.value(2).toDouble();
        rec.iIndex = query.value(3).toInt();
        sink.AddInterrupt(rec);
    }
    if (query.lastError().isValid())
        return QueryFailed(query);
    return true;
}

// The first free ID past the stored trigger records, less their number: 0
// for a file written without gaps.
bool KSqlReader::QueryPeakIdBase(QSqlDatabase& db)
{
    QSqlQuery ids(db);
    ids.setForwardOnly(true);
    if (!ids.exec(QStringLiteral("select coalesce(max(ID) + 1, 0) - count(*) from [dataPeak]")) || !ids.next())
        return QueryFailed(ids);
    miPeakIdBase = ids.value(0).toLongLong();
    return true;
}

// A file whose sample rows' keys follow one another (as this program writes
// them) has its keys known at once; others are read at the first removal.
bool KSqlReader::LearnKeyRuns(QSqlDatabase& db, qint64 iSamples)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!QueryKeyRange(query))
        return QueryFailed(query);
    const qint64 first = query.value(0).toLongLong();
    if (iSamples == 0)
        mKeyRuns.SetRange(1, 0);
    else if (query.value(1).toLongLong() - first + 1 == iSamples)
        mKeyRuns.SetRange(first, iSamples);
    return true;
}
