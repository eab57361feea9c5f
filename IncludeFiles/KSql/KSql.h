#pragma once
#include <vector>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "SampleData.h"

// The record file (".ed"): an SQLite database holding one test: the device,
// the test settings and limits, every sample, every trigger record and every
// pause of a continued test. KSql owns the one open record file, writes every
// row the sample store hands it and refills the store when a file is opened.
//
// A record file from elsewhere is outside input: it is checked (a regular
// file of whole pages with regular journal files beside it, tables, version,
// no triggers or views, known test mode, an intact page structure) and read
// in full before anything of it is used, so that a file that cannot be
// opened leaves the program as it was. It is read with untrusted schema
// objects switched off. The device it names is reconnected only on a port
// QtKSerialPort lists.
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
    bool NewFile();
    bool CreateTables();
    // Opens a file as the record file without reading it; on failure the
    // file open before stays open and no signal is emitted.
    bool OpenDatabase(const QString& strFile);
    // Opens a file and reads it into the sample store. On failure nothing has
    // changed: the file open before, the store, its settings and the meter
    // connection stay as they were, and no signal is emitted.
    bool OpenFile(const QString& strFile);
    // Checks that a file can be opened as a record file, without opening it.
    bool CheckFile(const QString& strFile);
    void CloseFile();
    bool SaveAs(const QString& strTarget);
    bool ClearData();
    // Deletes the sample rows at these positions (0 = the first sample, in
    // the order they were written), all or none.
    bool RemoveDataRows(std::vector<int> indexes);
    bool IsOpen() const;
    QString GetFileName() const;
    bool IsNewFile() const { return mbNewFile; }

    // Row writers; false with the reason in GetErr when the row is not stored.
    // Every row is committed when its writer returns.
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
    bool UpdateDeviceInfo();
    bool UpdateTestInfo();

    void SetErr(const QString& strErr);
    QString GetErr() const { return mstrErr; }

signals:
    void SignalOpenStatusChanged(bool bOpen);
    void SignalOpenFile(QString strFile);
    // The first failed row write since the file was opened (or closed):
    // samples are being lost, the user must see it (a red status message).
    void SignalWriteFailed(QString strErr);
    // The device a file names could not be reconnected (the file is open).
    void SignalReconnectFailed(QString strErr);

private:
    KSql();

    enum Statement { StmtInsertData, StmtInsertDataPeak, StmtUpdateDataPeak, StmtInsertInterrupt, StmtCount };
    // What opening a file applies, read in full before any of it is.
    struct FileContent;

    QSqlDatabase GetDatabase() const;
    bool ExecuteSql(QSqlDatabase& db, const QString& strSql);
    bool Exec(const QString& strSql);
    bool InTransaction(QSqlDatabase& db, const std::function<bool()>& body);
    bool CreateTablesOn(QSqlDatabase& db);
    bool UpdateDeviceInfoOn(QSqlDatabase& db);
    bool UpdateTestInfoOn(QSqlDatabase& db);
    bool CheckPath(const QString& strFile);
    bool CheckOpenDatabase(QSqlDatabase& db, const QString& strFile);
    bool CheckPages(QSqlDatabase& db, const QString& strFile);
    bool QueryVersion(QSqlDatabase& db, QString& strVersion, int& intVersion);
    // Opens strFile on the spare connection, checks it and, with pContent,
    // reads it; bForUse readies it for writing. The connection is left open
    // only on success.
    bool OpenSpare(const QString& strFile, FileContent* pContent, bool bForUse);
    // Makes the spare connection, open on strFile, the record file's.
    void SwitchToSpare(const QString& strFile);
    bool ReadContent(QSqlDatabase& db, FileContent& content);
    bool QueryDeviceInfo(QSqlDatabase& db, FileContent& content);
    bool QueryTestInfo(QSqlDatabase& db, FileContent& content);
    bool QueryRecords(QSqlDatabase& db, const char* pszSql, std::vector<std::array<double, 9>>& out);
    bool QueryInterrupt(QSqlDatabase& db, FileContent& content);
    bool ForEachRow(QSqlDatabase& db, const char* pszSql, const std::function<void(const QSqlQuery&)>& fn);
    void Apply(FileContent& content);
    void Reconnect(const FileContent& content);
    bool RunPrepared(Statement which, std::initializer_list<QVariant> values);
    bool WriteFailed(const QString& strErr);
    bool QueryFailed(const QSqlQuery& query);
    void ReleaseStatements();
    QString SpareConnection() const;
    // Creates a filled record file under a temporary name in strFolder and
    // gives it the first free "Records_<time>.ed" name; empty on failure.
    QString CreateNewFile(const QString& strFolder);
    // Removes the temporary files of new record files that were never
    // finished (the program was killed while making one) from strFolder.
    void RemoveLeftoverTempFiles(const QString& strFolder);

    QString mstrErr;
    bool mbNewFile = false;
    QString mstrFileName;
    bool mbWriteFailReported = false;
    // File ID of trigger record 0: the records read from a file whose IDs
    // have gaps are followed by new IDs past the highest one, so that a new
    // record never lands on a stored one.
    qint64 miPeakIdBase = 0;
    // The record file's connection; a file is opened and read on the other
    // one, which takes over only once the file has been read in full.
    int miConnection = 0;
    std::array<std::unique_ptr<QSqlQuery>, StmtCount> mStatements;
};
