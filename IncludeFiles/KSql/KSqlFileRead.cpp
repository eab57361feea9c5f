#include "KSqlFileRead.h"

#include "KSqlError.h"
#include "KSqlFileCheck.h"
#include "KSqlPageCheck.h"
#include "KSqlReader.h"
#include "KSqlSchema.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {
// Hands the file on to the sink and counts its samples for the one who
// follows the reading.
class CountingSink : public RecordFileSink
{
public:
    CountingSink(RecordFileSink& sink, RecordFileReadControl& control)
        : mSink(sink)
        , mControl(control)
    {
    }
    void Begin(const RecordDeviceInfo& device, const RecordTestInfo& test) override { mSink.Begin(device, test); }
    void AddSample(const RecordRow& row) override
    {
        mSink.AddSample(row);
        mControl.iRows.store(++miRows, std::memory_order_relaxed);
    }
    void AddTriggerRecord(const RecordRow& row) override { mSink.AddTriggerRecord(row); }
    void AddInterrupt(const InterruptRecord& rec) override { mSink.AddInterrupt(rec); }
    void Restart() override
    {
        mSink.Restart();
        miRows = 0;
        mControl.iRows.store(0, std::memory_order_relaxed);
    }

private:
    RecordFileSink& mSink;
    RecordFileReadControl& mControl;
    qint64 miRows = 0;
};

// SQLite asks this every few hundred steps of a statement; a request to stop
// ends the statement with SQLITE_INTERRUPT.
int StopRequested(void* pControl)
{
    return static_cast<RecordFileReadControl*>(pControl)->bCancel.load() ? 1 : 0;
}

// What a reading waits for other programs: their locks, and the commits
// that make it read again, all within KSqlFileRead::kLockWaitMs from its
// start, unless it is stopped.
struct ReadingWait {
    RecordFileReadControl& control;
    QElapsedTimer since;
    bool Over() const { return control.bCancel.load() || since.elapsed() >= KSqlFileRead::kLockWaitMs; }
};

// Another program writing the file holds it locked for a moment: the reading
// waits for it (on its own thread, nobody waits with it).
int WaitForLock(void* pWait, int)
{
    constexpr int kStepMs = 10;
    if (static_cast<ReadingWait*>(pWait)->Over())
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    return 1;
}

// The samples in the file, so that the reading's progress has a whole.
bool CountSamples(QSqlDatabase& db, qint64& iCount, QString& strErr)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select count(*) from [data]")) || !query.next()) {
        strErr = KSqlError::OfQuery(query);
        return false;
    }
    iCount = query.value(0).toLongLong();
    return true;
}

// Begins the one transaction the whole file is read in, with its first read
// (the samples counted), and takes the file's stamp in it. Nobody commits to
// the file while it lasts: in a rollback journal the read lock holds other
// programs' commits off; in a write-ahead log, where readers hold off nobody,
// the write lock is taken. A connection that may not write only reads there,
// and a commit it cannot hold off shows in the stamp. A stamp that moved
// around the first read (another program committed just then, or the lock
// waited for ended in a commit) is taken again, as long as the wait lasts.
bool BeginSnapshot(QSqlDatabase& db, const QString& strFile, const ReadingWait& wait, qint64& iTotal,
                   QString& strStamp, QString& strErr)
{
    sqlite3* handle = KSqlError::HandleOf(db);
    QSqlQuery mode(db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode")) || !mode.next()) {
        strErr = KSqlError::OfQuery(mode);
        return false;
    }
    const bool bWriteLock = mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
                            && handle && sqlite3_db_readonly(handle, "main") == 0;
    mode.finish();
    do {
        const QString before = KSqlFileRead::Stamp(strFile);
        QSqlQuery begin(db);
        if (!begin.exec(bWriteLock ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
            strErr = KSqlError::OfQuery(begin);
            return false;
        }
        if (!CountSamples(db, iTotal, strErr)) {
            db.rollback();
            return false;
        }
        strStamp = KSqlFileRead::Stamp(strFile);
        if (strStamp == before)
            return true;
        db.rollback();
    } while (!wait.Over());
    strErr = KSqlFileRead::ChangedText();
    return false;
}

// One reading of the whole file, in one transaction: false, with the
// reason in read.strErr, when it was not read; bChanged: because another
// program changed the file while it was read.
bool ReadOnce(QSqlDatabase& db, const QString& strFile, RecordFileSink& sink, const ReadingWait& wait,
              RecordFileRead& read, bool& bChanged)
{
    bChanged = false;
    qint64 iTotal = 0;
    if (!BeginSnapshot(db, strFile, wait, iTotal, read.strStamp, read.strErr)) {
        bChanged = read.strErr == KSqlFileRead::ChangedText();
        return false;
    }
    wait.control.iTotal = iTotal;
    // The pages are checked on a thread of their own while the rows are
    // read; the rows count only once it has passed.
    KSqlPageCheck check(strFile);
    KSqlReader reader;
    bool ok = reader.Read(db, sink);
    if (ok) {
        read.iPeakIdBase = reader.PeakIdBase();
        read.keyRuns = reader.KeyRuns();
    } else {
        read.strErr = reader.Error();
    }
    // A damaged page says what the file is, whatever the reading met.
    if (!check.Passed(read.strErr))
        ok = false;
    // A commit the transaction could not hold off (a connection that may
    // not write, a file kept in a write-ahead log), or the file's journal
    // files made, copied back or removed meanwhile.
    if (ok && KSqlFileRead::Stamp(strFile) != read.strStamp) {
        read.strErr = KSqlFileRead::ChangedText();
        bChanged = true;
        ok = false;
    }
    db.rollback();
    return ok;
}

// A connection name of its own for each reading, whichever thread runs it.
QString ReadingConnection()
{
    static std::atomic<quint64> next{0};
    return QStringLiteral("ORPEXRecordFileRead%1").arg(++next);
}
} // namespace

bool KSqlFileRead::OpenChecked(QSqlDatabase& db, const QString& strFile, QString& strErr, QString& strReadOnly,
                               const std::function<void(QSqlDatabase&)>& opened)
{
    KSqlFileCheck checker;
    strReadOnly.clear();
    if (!checker.CheckPath(strFile)) {
        strErr = checker.Error();
        return false;
    }
    db.close();
    db.setConnectOptions();
    db.setDatabaseName(strFile);
    if (!db.open()) {
        strErr = KSqlError::OfDatabase(db);
        return false;
    }
    if (opened)
        opened(db);
    bool ok = checker.CheckDatabase(db, strFile);
    if (!ok)
        strErr = checker.Error();
    strReadOnly = checker.ReadOnlyReason();
    if (ok && !strReadOnly.isEmpty()) {
        // Nothing can write a file opened read-only, whatever asks.
        db.close();
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ok = db.open();
        if (!ok)
            strErr = KSqlError::OfDatabase(db);
        else if (opened)
            opened(db);
    }
    if (!ok)
        db.close();
    return ok;
}

RecordFileRead KSqlFileRead::Read(const QString& strFile, RecordFileSink& sink, RecordFileReadControl* pControl)
{
    RecordFileReadControl ownControl;
    RecordFileReadControl& control = pControl ? *pControl : ownControl;
    RecordFileRead read;
    read.strFile = strFile;
    ReadingWait wait{control, {}};
    wait.since.start();
    const QString strName = ReadingConnection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(KSqlSchema::kDriver, strName);
        const auto followed = [&control, &wait](QSqlDatabase& opened) {
            if (sqlite3* handle = KSqlError::HandleOf(opened)) {
                sqlite3_busy_handler(handle, &WaitForLock, &wait);
                sqlite3_progress_handler(handle, 1000, &StopRequested, &control);
            }
        };
        bool ok = OpenChecked(db, strFile, read.strErr, read.strReadOnly, followed);
        if (ok) {
            // The whole file is read in one transaction: settings, samples,
            // trigger records and pauses are of one moment, the one the
            // stamp was taken at. A file another program changed meanwhile
            // is read again from its start, as committed now, while the
            // wait lasts: what was handed over before is dropped.
            CountingSink counted(sink, control);
            bool bChanged = false;
            ok = ReadOnce(db, strFile, counted, wait, read, bChanged);
            while (!ok && bChanged && !wait.Over()) {
                qDebug().noquote() << QStringLiteral("record file changed while it was read; read again: %1")
                                          .arg(strFile);
                counted.Restart();
                ok = ReadOnce(db, strFile, counted, wait, read, bChanged);
            }
            if (sqlite3* handle = KSqlError::HandleOf(db)) {
                sqlite3_busy_handler(handle, nullptr, nullptr);
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
                // Closing the last connection to a file kept in a write-ahead
                // log copies the log into the file: a file read stays as its
                // stamp says until it is taken over. One that will not be is
                // left as SQLite leaves it (a log this reading made goes again).
                if (ok && !control.bCancel.load())
                    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
            db.close();
        }
        // A reading stopped part way, or while it waited for a lock, failed
        // for that reason alone.
        read.bCancelled = control.bCancel.load();
        read.bRead = ok && !read.bCancelled;
    }
    QSqlDatabase::removeDatabase(strName);
    return read;
}

QString KSqlFileRead::ChangedText()
{
    return KSql::tr("记录文件在读取后被改动，请重新打开");
}

QString KSqlFileRead::Stamp(const QString& strFile)
{
    QStringList parts;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        const QFileInfo info(strFile + QLatin1String(suffix));
        if (!info.exists()) {
            parts << QStringLiteral("-");
            continue;
        }
        parts << QString::number(info.size())
              << QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    const auto bytes = [&parts](const QString& strPath, qint64 iAt, qint64 iCount) {
        QFile file(strPath);
        if (file.open(QIODevice::ReadOnly) && file.seek(iAt))
            parts << QString::fromLatin1(file.read(iCount).toHex());
    };
    // SQLite counts every change committed to the file in its header, also
    // one within the same millisecond that left the size as it was; a
    // write-ahead log that starts over from its beginning gets new salts in
    // its header.
    bytes(strFile, 24, 4);
    bytes(strFile + QLatin1String("-wal"), 0, 32);
    return parts.join(QLatin1Char(' '));
}
