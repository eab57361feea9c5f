// The record file's writes: its tables and settings, the rows of a test
// committed together or not at all, a lock of another program told apart
// from a failure, and every failure reported.
#include "KSql.h"
#include "KSqlError.h"
#include "KSqlSchema.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

using namespace KSqlSchema;

namespace {
// SQLITE_BUSY and SQLITE_LOCKED, in the primary code of a result.
bool IsLock(const QSqlError& error)
{
    // The native code is text; an empty or non-numeric code leaves bNumber false, so it is never
    // taken for a lock.
    bool bNumber = false;
    // Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517,
    // masks to 5 and counts as busy.
    const int code = error.nativeErrorCode().toInt(&bNumber) & 0xff;
    return bNumber && (code == 5 || code == 6);
}
} // namespace

void KSql::SetBusyWait(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyWaitMs)))
        qDebug().noquote() << "PRAGMA busy_timeout:" << query.lastError().text();
}

// Always returns false, so callers can end with return WriteFailed(...). Outside WriteTogether it
// sets the error and emits the failure signal at once.
bool KSql::WriteFailed(const QString& strErr)
{
    // Inside WriteTogether the reason is kept; it reports the write once.
    if (mbInWrite) {
        mstrErr = strErr;
        return false;
    }
    SetErr(strErr);
    emit SignalWriteFailed(tr("记录文件写入失败：%1").arg(strErr));
    return false;
}

// Records whether the failure was a lock and keeps its text in mstrErr, without reporting it; it
// returns false so it can end an || chain.
bool KSql::ExecFailed(const QSqlError& error)
{
    mbLastBusy = IsLock(error);
    mstrErr = KSqlError::Of(error, KSqlError::HandleOf(GetDatabase()));
    return false;
}

bool KSql::ExecWrite(QSqlDatabase& db, const char* pszSql)
{
    QSqlQuery query(db);
    // ExecFailed runs only when exec fails, and its false becomes the result.
    return query.exec(QLatin1String(pszSql)) || ExecFailed(query.lastError());
}

// The writers must return false on their first failure. Row writers such as RunPrepared and
// UpdateTestInfoOn see mbInWrite and keep their reason instead of reporting it, so one failed
// group gives one report, and a lock gives Busy with no signal at all.
KSql::WriteOutcome KSql::WriteTogether(const std::function<bool()>& writers)
{
    // Cleared first, so a lock from an earlier call cannot turn this call into Busy.
    mbLastBusy = false;
    if (!IsOpen()) {
        WriteFailed(tr("未打开文件"));
        return WriteOutcome::Failed;
    }
    if (!mstrReadOnly.isEmpty()) {
        WriteFailed(mstrReadOnly);
        return WriteOutcome::Failed;
    }
    QSqlDatabase db = GetDatabase();
    // IMMEDIATE: another writer shows at once, before any row is written.
    mbInWrite = true;
    // The short-circuit runs the writers only after BEGIN succeeds, and COMMIT only after every
    // writer has returned true.
    const bool ok = ExecWrite(db, "BEGIN IMMEDIATE") && writers() && ExecWrite(db, "COMMIT");
    // Reset before the outcome is handled, so the WriteFailed below reports the failure instead of
    // only storing it.
    mbInWrite = false;
    if (ok)
        return WriteOutcome::Written;
    // A commit that met a reader's lock leaves the transaction open: it is
    // taken back whole, so that a later attempt starts clean.
    const QString strErr = mstrErr;
    // Both are read before the ROLLBACK, whose own result is ignored; after a failed BEGIN there
    // is nothing to roll back.
    const bool bBusy = mbLastBusy;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    mstrErr = strErr;
    // A lock is returned without a signal, and mstrErr still holds its text for a caller that
    // retries.
    if (bBusy)
        return WriteOutcome::Busy;
    WriteFailed(strErr);
    return WriteOutcome::Failed;
}

// Tests writability with a real insert that is always rolled back, so the file is left as it was.
// Unlike WriteTogether it only sets the error and never emits the signal.
KSql::WriteOutcome KSql::CheckWritable()
{
    mbLastBusy = false;
    if (!IsOpen()) {
        SetErr(tr("未打开文件"));
        return WriteOutcome::Failed;
    }
    if (RefusedWrite())
        return WriteOutcome::Failed;
    QSqlDatabase db = GetDatabase();
    // A row written opens the journal beside the file, as every commit does:
    // a read-only file or folder, a file deleted or replaced, a full disk
    // show here, before a test counts on the file.
    const bool ok = ExecWrite(db, "BEGIN IMMEDIATE")
                    && ExecWrite(db, "insert into [version](strVersion,intVersion) values(NULL,NULL)");
    const QString strErr = mstrErr;
    const bool bBusy = mbLastBusy;
    // Runs on success too: it undoes the probe row.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    if (ok)
        return WriteOutcome::Written;
    SetErr(strErr);
    // Set again after SetErr, so the caller reads the lock state together with the error.
    mbLastBusy = bBusy;
    return bBusy ? WriteOutcome::Busy : WriteOutcome::Failed;
}

// ---------------------------------------------------------------------------
// Tables and settings
// ---------------------------------------------------------------------------

bool KSql::CreateTables(const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return CreateTablesOn(db, device, test);
}

// If the body fails, the error it set is kept; if only the commit fails, the commit's error is
// set. Both cases roll back and return false.
bool KSql::InTransaction(QSqlDatabase& db, const std::function<bool()>& body)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    if (!db.transaction()) {
        SetErr(KSqlError::OfDatabase(db));
        return false;
    }
    const bool ok = body();
    if (ok && db.commit())
        return true;
    // Only a failed commit sets the error here, so a body's own reason is not overwritten.
    if (ok)
        SetErr(KSqlError::OfDatabase(db));
    db.rollback();
    return false;
}

bool KSql::CreateTablesOn(QSqlDatabase& db, const RecordDeviceInfo& device, const RecordTestInfo& test)
{
    // The tables, the seed rows and both info updates form one transaction, so a failure at any
    // step leaves none of them behind.
    return InTransaction(db, [&] {
        bool ok = true;
        for (const Table& table : Tables())
            ok = ok && ExecuteSql(db, CreateStatement(table));
        // The info updates have no where clause and change every row, so each table gets exactly
        // one row here for them to fill.
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [deviceInfo] values('',0,'',0);"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into testInfo(strStartTime,strEndTime) values('','');"));
        ok = ok && ExecuteSql(db, QStringLiteral("insert into [version](strVersion,intVersion) values('1.0.5',10005);"));
        return ok && UpdateDeviceInfoOn(db, device) && UpdateTestInfoOn(db, test);
    });
}

// ---------------------------------------------------------------------------
// Row writers
// ---------------------------------------------------------------------------

bool KSql::Prepare(Statement which, QString& strErr)
{
    // The statement is stored only after it prepares, so a failed prepare is tried again on the
    // next call.
    auto query = std::make_unique<QSqlQuery>(GetDatabase());
    if (!query->prepare(QLatin1String(kStatements[which]))) {
        strErr = KSqlError::OfQuery(*query);
        return false;
    }
    mStatements[which] = std::move(query);
    return true;
}

// Statements are prepared on first use and then reused. Values are bound by position in list
// order, so each list must match the placeholders of kStatements[which].
bool KSql::RunPrepared(Statement which, std::initializer_list<QVariant> values)
{
    if (!mstrReadOnly.isEmpty())
        return WriteFailed(mstrReadOnly);
    std::unique_ptr<QSqlQuery>& query = mStatements[which];
    if (!query) {
        if (!IsOpen())
            return WriteFailed(tr("未打开文件"));
        QString strErr;
        if (!Prepare(which, strErr))
            return WriteFailed(strErr);
    }
    int i = 0;
    for (const QVariant& value : values)
        query->bindValue(i++, value);
    if (!query->exec()) {
        ExecFailed(query->lastError());
        // Finishing before the report, as on success, leaves the statement free to be bound and
        // run again.
        query->finish();
        return WriteFailed(mstrErr);
    }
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
    // Peak ids are offset by miPeakIdBase: with a base of 100, iID 3 writes id 103.
    return RunPrepared(StmtInsertDataPeak, {miPeakIdBase + iID, dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                            dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy});
}

bool KSql::UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                          double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                          double dbETheoryEnergy, double dbEInvalidEnergy)
{
    // Here the id comes last, after the nine values, unlike the insert, where it comes first.
    return RunPrepared(StmtUpdateDataPeak, {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                                            dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy, miPeakIdBase + iID});
}

bool KSql::InsertInterrupt(double dbInterruptStart, double dbInterruptEnd, double dbInterruptTime,
                           int iInterruptIndex)
{
    return RunPrepared(StmtInsertInterrupt, {dbInterruptStart, dbInterruptEnd, dbInterruptTime, iInterruptIndex});
}

bool KSql::UpdateDeviceInfo(const RecordDeviceInfo& device)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return UpdateDeviceInfoOn(db, device);
}

bool KSql::UpdateTestInfo(const RecordTestInfo& test)
{
    if (RefusedWrite())
        return false;
    QSqlDatabase db = GetDatabase();
    return UpdateTestInfoOn(db, test);
}

bool KSql::UpdateDeviceInfoOn(QSqlDatabase& db, const RecordDeviceInfo& device)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    QSqlQuery query(db);
    // With no where clause, every deviceInfo row is updated; CreateTablesOn seeds exactly one.
    query.prepare(QStringLiteral("update [deviceInfo] set commName=?, baudRate=?, deviceName=?, protocol=?"));
    query.addBindValue(NonNull(device.strPort));
    query.addBindValue(device.iBaud);
    query.addBindValue(NonNull(device.strDevice));
    query.addBindValue(static_cast<int>(device.protocol));
    if (!query.exec())
        return QueryFailed(query);
    return true;
}

bool KSql::UpdateTestInfoOn(QSqlDatabase& db, const RecordTestInfo& test)
{
    if (!db.isOpen()) {
        SetErr(tr("未打开文件"));
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "update [testInfo] set intervalTimeMs=?, testMode=?, triggerCurrentMa=?, TriggerDurationTimeMs=?, "
        "startTime=?, strStartTime=?, endTime=?, strEndTime=?,voltageUpper=?, voltageLower=?, currentUpper=?, "
        "currentLower=?, powerUpper=?, powerLower=?, powerFactorUpper=?, powerFactorLower=?, frequencyUpper=?, "
        "frequencyLower=?,EValidEnergyUpper=?, EValidEnergyLower=?,ETheoryEnergyUpper=?, ETheoryEnergyLower=?,"
        "EInvalidEnergyUpper=?, EInvalidEnergyLower=?,calcElectricEnergy=?"));
    query.addBindValue(test.iIntervalMs);
    query.addBindValue(static_cast<int>(test.mode));
    query.addBindValue(test.dbTriggerCurrentMa);
    query.addBindValue(test.iTriggerDurationMs);
    query.addBindValue(test.start);
    query.addBindValue(TimeText(test.start));
    query.addBindValue(test.end);
    query.addBindValue(TimeText(test.end));
    // Each pair is bound second then first, as the upper then lower columns. The statement has 25
    // placeholders, so limits must yield exactly eight pairs between the eight leading values and
    // the energy flag.
    for (const std::pair<double, double>& limit : test.limits) {
        query.addBindValue(limit.second);
        query.addBindValue(limit.first);
    }
    query.addBindValue(test.bCalcElectricEnergy ? 1 : 0);
    if (!query.exec()) {
        // Unlike UpdateDeviceInfoOn, this records whether the failure was a lock, so WriteTogether
        // can return Busy.
        ExecFailed(query.lastError());
        // Inside WriteTogether the write is reported (or retried) there.
        if (!mbInWrite)
            SetErr(mstrErr);
        return false;
    }
    return true;
}
