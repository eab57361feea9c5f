#include "KSql.h"
#include "KSqlError.h"
#include "KSqlFileCheck.h"
#include "KSqlFileRead.h"
#include "KSqlPageCheck.h"
#include "KSqlReader.h"
#include "KSqlSchema.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

const char* const KSql::kVersionText = "1.0.5";

using namespace KSqlSchema;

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
    if (!query.prepare(strSql) || !query.exec())
        return QueryFailed(query);
    return true;
}

bool KSql::Exec(const QString& strSql)
{
    QSqlDatabase db = GetDatabase();
    return ExecuteSql(db, strSql);
}

bool KSql::QueryFailed(const QSqlQuery& query)
{
    SetErr(KSqlError::OfQuery(query));
    return false;
}

bool KSql::RefusedWrite()
{
    if (mstrReadOnly.isEmpty())
        return false;
    SetErr(mstrReadOnly);
    return true;
}

// ---------------------------------------------------------------------------
// Opening and checking: a file is checked and read in full on the spare
// connection, which takes over only then.
// ---------------------------------------------------------------------------

bool KSql::CheckFile(const QString& strFile)
{
    if (!OpenSpare(strFile, true, false))
        return false;
    QSqlDatabase::database(SpareConnection(), false).close();
    return true;
}

bool KSql::OpenSpare(const QString& strFile, bool bPages, bool bForUse)
{
    mstrSpareReadOnly.clear();
    mSpareKeyRuns.Forget();
    const QString strName = SpareConnection();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::contains(strName) ? QSqlDatabase::database(strName, false)
                                                          : QSqlDatabase::addDatabase(kDriver, strName);
        QString strErr;
        ok = KSqlFileRead::OpenChecked(db, strFile, strErr, mstrSpareReadOnly);
        if (ok && bPages) {
            KSqlPageCheck check(strFile);
            ok = check.Passed(strErr);
        }
        if (!ok)
            SetErr(strErr);
        if (ok && bForUse && mstrSpareReadOnly.isEmpty()) {
            // Keep the record in the one file, as this program writes it: a
            // file from elsewhere may hold its changes in a write-ahead log
            // beside it, which a copy of the file (ours or the user's) would
            // leave behind.
            QSqlQuery journal(db);
            if (!journal.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !journal.next()
                || journal.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
                SetErr(journal.lastError().isValid() ? KSqlError::OfQuery(journal)
                                                     : tr("记录文件的日志模式无法改为DELETE"));
                ok = false;
            }
        }
        if (!ok)
            db.close();
    }
    return ok;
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
    if (!OpenSpare(strFile, true, true))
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
    return AdoptFile(KSqlFileRead::Read(strFile, sink));
}

bool KSql::AdoptFile(const RecordFileRead& read)
{
    if (!read.bRead) {
        SetErr(read.strErr);
        return false;
    }
    // Another program may have written the file since it was read: what
    // the store took would no longer be what the file holds.
    if (KSqlFileRead::Stamp(read.strFile) != read.strStamp) {
        SetErr(KSqlFileRead::ChangedText());
        return false;
    }
    // Its pages were checked while it was read.
    if (!OpenSpare(read.strFile, false, true))
        return false;
    mSpareKeyRuns = read.keyRuns;
    SwitchToSpare(read.strFile);
    // The file's trigger records replace those held before.
    miPeakIdBase = read.iPeakIdBase;
    return true;
}

