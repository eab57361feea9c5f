#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Looks into a record file beside the program's own connection: each call
// opens the file on a connection of the test's own and removes it again.

// Runs fn on the open file; false when the file cannot be opened.
bool OnFile(const QString& strFile, const std::function<void(QSqlDatabase&)>& fn);
// One statement; a failure is logged as a warning.
bool Run(QSqlDatabase& db, const QString& strSql);
// The first column of every row a query gives.
QStringList Column(const QString& strFile, const QString& strSql);
// The rows of a table, -1 when it cannot be counted.
int Rows(const QString& strFile, const QString& strTable);

// Another program writing a record file through SQLite itself, from any
// thread: sql (statements separated by ';') committed as one transaction,
// waiting up to iBusyWaitMs for the locks of others. bKeepLog: the program
// leaves what it wrote in the file's write-ahead log when it closes the
// file, never copying it into the file. False, with the reason logged, when
// it was not committed.
bool WriteAsOtherProgram(const QString& strFile, const QString& strSql, int iBusyWaitMs = 0, bool bKeepLog = false);

// Another program reading a record file: a read transaction held open on a
// connection of its own, so that a writer's commit meets a lock until
// Release (or the end of the object). bWriting: another program writing it,
// which holds off a writer from its first row on.
class RecordFileReader
{
public:
    explicit RecordFileReader(const QString& strFile, bool bWriting = false);
    ~RecordFileReader();
    bool IsHolding() const { return mbHolding; }
    void Release();

private:
    QString mConnection;
    bool mbHolding = false;
};
