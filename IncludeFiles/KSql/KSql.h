#pragma once
#include <vector>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "KSqlKeyRuns.h"
#include "SampleTypes.h"

struct RecordFileRead;

// The device a record file names (its deviceInfo row).
struct RecordDeviceInfo {
    QString strPort;
    int iBaud = 0;
    QString strDevice;
    EnumProtocolType protocol = ProtocolType1;
};

// The settings of the test a record file holds (its testInfo row).
struct RecordTestInfo {
    int iIntervalMs = 0;
    EnumTestMode mode = TestModeNone;
    double dbTriggerCurrentMa = 0.0;
    int iTriggerDurationMs = 0;
    QDateTime start;
    QDateTime end;
    // (lower, upper) of quantities 1 to 8 in internal units; (0, 0) for a
    // quantity without a limit.
    std::array<std::pair<double, double>, 8> limits{};
    bool bCalcElectricEnergy = false;
};

// One stored row of the samples or trigger records: time to reactive energy.
using RecordRow = std::array<double, kStoredQuantities>;

// Receives a record file while it is read (KSqlFileRead::Read), in this
// order: the device and test settings, every sample, every trigger record (in
// the order of their IDs), every pause; each row once, straight from the
// file. A file that turns out unreadable part way has been handed over in
// part: the receiver keeps what it got apart until the reading succeeded.
// A file another program changed while it was read is read again from its
// start: Restart comes first, and what was handed over before is dropped.
class RecordFileSink
{
public:
    virtual ~RecordFileSink() = default;
    virtual void Begin(const RecordDeviceInfo& device, const RecordTestInfo& test) = 0;
    virtual void AddSample(const RecordRow& row) = 0;
    virtual void AddTriggerRecord(const RecordRow& row) = 0;
    virtual void AddInterrupt(const InterruptRecord& rec) = 0;
    virtual void Restart() = 0;
};

// The record file (".ed"): an SQLite database holding one test: the device,
// the test settings and limits, every sample, every trigger record and every
// pause of a continued test. KSql owns the one open record file and writes
// the rows and settings it is handed; opening a file hands what it holds to
// a RecordFileSink.
//
// A record file from elsewhere is outside input: it is checked (a regular
// file of whole pages with regular journal files beside it, tables, version,
// no triggers or views, known test mode, an intact page structure) and read
// in full before it becomes the record file, so that a file that cannot be
// opened leaves the program as it was. It is read with untrusted schema
// objects switched off.
class KSql : public QObject
{
    Q_OBJECT

public:
    static constexpr int kVersion = 10005;
    static const char* const kVersionText; // "1.0.5"

    static KSql* GetInstance();
    ~KSql() override;

    // Closes the file and removes the connection (done before the application
    // object goes away).
    void Shutdown();

    // Files: at most one is open.
    // Makes a new record file named after now in the record folder, holding
    // the device and test settings given, and opens it. The file it replaces
    // is removed when this program made it and nothing was written into it
    // (no sample, trigger record or pause).
    bool NewFile(const RecordDeviceInfo& device, const RecordTestInfo& test, const QDateTime& now);
    bool CreateTables(const RecordDeviceInfo& device, const RecordTestInfo& test);
    // Opens a file as the record file without reading it; on failure the
    // file open before stays open and no signal is emitted.
    bool OpenDatabase(const QString& strFile);
    // Opens a file and hands what it holds to sink; the file becomes the
    // record file only once all of it was read. On failure the file open
    // before stays open and no signal is emitted; sink may have been handed
    // part of the file.
    bool OpenFile(const QString& strFile, RecordFileSink& sink);
    // Makes a file that KSqlFileRead has read in full (on any thread) the
    // record file, as it was read: a file changed since is refused, and on
    // failure the file open before stays open and no signal is emitted.
    bool AdoptFile(const RecordFileRead& read);
    // Checks that a file can be opened as a record file, without opening it.
    bool CheckFile(const QString& strFile);
    void CloseFile();
    // Copies the open file to strTarget and goes on with the copy; on failure
    // the last error names the reason (a missing folder, a folder in the way,
    // no name, a name too long, no space left, ...).
    bool SaveAs(const QString& strTarget);
    // Deletes every sample, trigger record and pause, all or none.
    bool ClearData();
    // Deletes the sample rows at these positions (0 = the first sample, in
    // the order they were written), all or none.
    bool RemoveDataRows(std::vector<int> indexes);
    bool IsOpen() const;
    // Why the open file must not be written (a newer version); empty when it
    // may be.
    QString ReadOnlyReason() const { return mstrReadOnly; }
    QString GetFileName() const;
    bool IsNewFile() const { return mbNewFile; }

    // How a write went: committed; not done because another program holds
    // the file locked for the moment (nothing was written, try again); or
    // failed (disk full, file gone, replaced or read-only, I/O error), with
    // the reason in GetErr.
    enum class WriteOutcome { Written, Busy, Failed };
    // How long a write waits for another program's lock before it gives up
    // as Busy: a lock held for a moment (that program's own commit) is
    // waited out; a longer one is the caller's to try again later, so that
    // the window's thread is never held up for seconds.
    static constexpr int kBusyWaitMs = 20;

    // Runs the row writers that writers calls in one transaction: their rows
    // are committed together or not at all. A failure other than Busy is
    // reported (SignalWriteFailed).
    WriteOutcome WriteTogether(const std::function<bool()>& writers);
    // Whether the open file takes a write now: a trial write, rolled back.
    // Reports nothing itself; Failed says why in GetErr.
    WriteOutcome CheckWritable();

    // Row writers; false with the reason in GetErr when the row is not stored.
    // Outside WriteTogether every row is committed when its writer returns,
    // and every failure is reported.
    bool InsertData(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                    double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                    double dbETheoryEnergy, double dbEInvalidEnergy);
    bool InsertDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                        double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                        double dbETheoryEnergy, double dbEInvalidEnergy);
    bool UpdateDataPeak(int iID, double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                        double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                        double dbETheoryEnergy, double dbEInvalidEnergy);
    bool InsertInterrupt(double dbInterruptStart, double dbInterruptEnd, double dbInterruptTime,
                         int iInterruptIndex);
    bool UpdateDeviceInfo(const RecordDeviceInfo& device);
    bool UpdateTestInfo(const RecordTestInfo& test);

    void SetErr(const QString& strErr);
    QString GetErr() const { return mstrErr; }

signals:
    void SignalOpenStatusChanged(bool bOpen);
    void SignalOpenFile(QString strFile);
    // A row write failed (each time, also logged): the rows are not in the
    // file. A lock of another program (Busy) is no failure.
    void SignalWriteFailed(QString strErr);

private:
    KSql();

    enum Statement { StmtInsertData, StmtInsertDataPeak, StmtUpdateDataPeak, StmtInsertInterrupt, StmtCount };

    QSqlDatabase GetDatabase() const;
    bool ExecuteSql(QSqlDatabase& db, const QString& strSql);
    bool Exec(const QString& strSql);
    bool InTransaction(QSqlDatabase& db, const std::function<bool()>& body);
    bool CreateTablesOn(QSqlDatabase& db, const RecordDeviceInfo& device, const RecordTestInfo& test);
    bool UpdateDeviceInfoOn(QSqlDatabase& db, const RecordDeviceInfo& device);
    bool UpdateTestInfoOn(QSqlDatabase& db, const RecordTestInfo& test);
    // True, with the reason as the last error, when the open file must not
    // be written.
    bool RefusedWrite();
    // Opens strFile on the spare connection and checks it, its pages with
    // bPages; bForUse readies it for writing. The connection is left open
    // only on success.
    bool OpenSpare(const QString& strFile, bool bPages, bool bForUse);
    // Makes the spare connection, open on strFile, the record file's.
    void SwitchToSpare(const QString& strFile);
    bool Prepare(Statement which, QString& strErr);
    bool RunPrepared(Statement which, std::initializer_list<QVariant> values);
    bool WriteFailed(const QString& strErr);
    // A statement of a write failed: its reason becomes the last error, and
    // whether it was another program's lock is kept for WriteTogether.
    bool ExecFailed(const QSqlError& error);
    bool ExecWrite(QSqlDatabase& db, const char* pszSql);
    // A lock held by another program, waited for kBusyWaitMs (SwitchToSpare).
    static void SetBusyWait(QSqlDatabase& db);
    // The last error as the user reads it: a damaged file says so.
    bool QueryFailed(const QSqlQuery& query);
    void ReleaseStatements();
    QString SpareConnection() const;
    // Creates a filled record file under a temporary name in strFolder and
    // gives it the first free "Records_<time>.ed" name; empty on failure.
    QString CreateNewFile(const QString& strFolder, const RecordDeviceInfo& device, const RecordTestInfo& test,
                          const QDateTime& now);
    // The open file when NewFile made it and it holds nothing yet, to be
    // removed once another file replaced it.
    struct UnusedFile;
    UnusedFile UnusedNewFile();
    bool FollowKeyRuns(QSqlDatabase& db);
    bool DeleteDataRows(QSqlDatabase& db, const std::vector<qint64>& keys);

    QString mstrErr;
    bool mbNewFile = false;
    QString mstrFileName;
    // Why the open file, and the file being opened on the spare connection,
    // must not be written; empty when they may be.
    QString mstrReadOnly;
    QString mstrSpareReadOnly;
    // Inside WriteTogether: its writers' failures are reported by it, once.
    bool mbInWrite = false;
    // The last failed write statement met another program's lock.
    bool mbLastBusy = false;
    // File ID of trigger record 0: the records read from a file whose IDs
    // have gaps are followed by new IDs past the highest one, so that a new
    // record never lands on a stored one.
    qint64 miPeakIdBase = 0;
    // Where the keys of the sample rows lie in the open file and in the file
    // being opened (RemoveDataRows).
    KSqlKeyRuns mKeyRuns;
    KSqlKeyRuns mSpareKeyRuns;
    // The record file's connection; a file is opened on the other one, which
    // takes over only once the file has been checked (and read in full, on
    // a connection of the reading's own).
    int miConnection = 0;
    std::array<std::unique_ptr<QSqlQuery>, StmtCount> mStatements;
};
