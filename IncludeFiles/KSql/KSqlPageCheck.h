#pragma once
#include <QString>

#include <thread>

struct sqlite3;

// PRAGMA quick_check of a record file (every page of every table) on a
// connection and a thread of its own, so that it runs while the file's rows
// are read: they are used only once it has passed. It starts once the
// file's first read (on the connection that will keep it) has rolled back
// what a hot journal held, and ends before that connection may write.
//
// Its read transaction begins on the constructing thread, before the check
// goes on on its own. A reading that holds a read lock meanwhile has the
// pages of the state it reads checked, and another program's commit, which
// waits for both to end, never stands in the check's way.
class KSqlPageCheck
{
public:
    explicit KSqlPageCheck(const QString& strFile);
    ~KSqlPageCheck();
    KSqlPageCheck(const KSqlPageCheck&) = delete;
    KSqlPageCheck& operator=(const KSqlPageCheck&) = delete;

    // Waits for the check: true when every page passed, else strErr says
    // what is wrong with the file, or why it could not be checked (a page
    // that could not be read is an I/O error, not damage).
    bool Passed(QString& strErr);

private:
    void Run();
    // Keeps why the check could not run, and ends the connection.
    void Failed();

    const QString mstrFile;
    sqlite3* mDb = nullptr;
    QString mResult; // the check's first row: "ok" or the damage found
    int miCode = 0;  // SQLite's result code where the check could not run
    QString mstrText;
    std::thread mThread;
};
