#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// One run of the converter's program as a child process, its standard
// output and error read together as they come.
//
// The child is started without a copy of the caller's memory (posix_spawn,
// which the C library makes without fork): a fork would first copy the
// page tables of the whole program and leave every page of it to be copied
// again on its next write, and while a fork copies, the program's other
// threads (the window's) wait for their memory. It takes the calling
// thread's priority and scheduling along (the converter's thread is batch
// work, KPdf).
class KPdfProgram
{
public:
    KPdfProgram() = default;
    KPdfProgram(const KPdfProgram&) = delete;
    KPdfProgram& operator=(const KPdfProgram&) = delete;
    // A program still running is killed and waited for.
    ~KPdfProgram();

    // Starts strProgram (looked up on the PATH when it holds no slash) with
    // the arguments and the caller's environment, where `environment`
    // ("NAME=value") adds or replaces variables; standard input is empty.
    // False with the reason when it cannot be started.
    bool Start(const QString& strProgram, const QStringList& args, const QStringList& environment, QString& strErr);
    // Waits up to iWaitMs for output or the program's end and appends what
    // came to out. False once the program has ended and its output has all
    // been read.
    bool Read(QByteArray& out, int iWaitMs);
    // Ends the program at once.
    void Kill();
    // The program ended by itself with exit code 0.
    bool Succeeded() const { return mbExited && miExitCode == 0; }
    int ExitCode() const { return miExitCode; }
    // The program's id while it runs (or has not been waited for); 0 before.
    pid_t Pid() const { return mPid; }

private:
    // Collects the ended program; bWait: until it has ended.
    void Reap(bool bWait);

    pid_t mPid = 0;
    int miOutput = -1; // the reading end of its output
    bool mbReaped = true;
    bool mbExited = false;
    int miExitCode = -1;
};
