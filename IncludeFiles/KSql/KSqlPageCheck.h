#pragma once
#include <QByteArray>
#include <QString>

#include <thread>

// PRAGMA quick_check of a record file (every page of every table) on a
// connection and a thread of its own, so that it runs while the file's rows
// are read: they are used only once it has passed. It starts once the
// file's first read (on the connection that will keep it) has rolled back
// what a hot journal held, and ends before that connection may write.
class KSqlPageCheck
{
public:
    explicit KSqlPageCheck(const QString& strFile);
    ~KSqlPageCheck();
    KSqlPageCheck(const KSqlPageCheck&) = delete;
    KSqlPageCheck& operator=(const KSqlPageCheck&) = delete;

    // Waits for the check: "ok", or what is wrong with the file.
    QString Result();

private:
    void Run();

    const QByteArray mFile;
    QString mResult;
    std::thread mThread; // last: it starts once the rest stands
};
