#pragma once
#include <QString>

#include <atomic>
#include <functional>

#include "KSql.h"
#include "KSqlKeyRuns.h"

class QSqlDatabase;

// A record file read in full and checked apart from the record file, on any
// thread, to become the record file afterwards on KSql's own
// (KSql::AdoptFile): what the reading found and what writing on needs.
struct RecordFileRead {
    QString strFile;
    bool bRead = false;      // read in full, and every check passed
    bool bCancelled = false; // stopped on request (RecordFileReadControl)
    QString strErr;          // why it was not read
    // Why the file must not be written (a newer version); empty when it may.
    QString strReadOnly;
    // File ID of trigger record 0 and where the sample rows' keys lie.
    qint64 iPeakIdBase = 0;
    KSqlKeyRuns keyRuns;
    // The file and its journal files as they stood while it was read: one
    // changed since is not taken over unread.
    QString strStamp;
};

// A reading followed and stopped from another thread.
struct RecordFileReadControl {
    std::atomic<qint64> iRows{0};  // samples handed to the sink so far
    std::atomic<qint64> iTotal{0}; // samples in the file, once counted
    std::atomic<bool> bCancel{false};
};

// Reads a record file on the calling thread through a database connection
// of its own, made and removed there, so that a large file is read while the
// window goes on. It touches nothing of KSql's: the file becomes the record
// file only through KSql::AdoptFile. The checks are those of KSql::OpenFile;
// a lock another program holds on the file is waited out (kLockWaitMs), and
// a Cancel stops the reading at its next rows or during that wait (the page
// check, on a thread of its own, is waited for). The whole file is read in
// one transaction that keeps other programs from committing to it meanwhile;
// a file changed all the same is refused.
class KSqlFileRead
{
public:
    static RecordFileRead Read(const QString& strFile, RecordFileSink& sink, RecordFileReadControl* pControl = nullptr);
    // The sizes and times of the file and of the journal files beside it,
    // SQLite's count of the changes committed to it and the header of its
    // write-ahead log.
    static QString Stamp(const QString& strFile);
    // Why a file changed while or since it was read is refused.
    static QString ChangedText();

    // How long a reading waits for another program's lock on the file
    // before it gives up (it can be cancelled meanwhile).
    static constexpr int kLockWaitMs = 30000;

    // Opens strFile on db (read-only when it is of a newer version, with the
    // reason in strReadOnly) and checks it, all but its pages; opened is
    // given the connection each time it was opened, before it is used. db
    // is left open only on success, else strErr says why.
    static bool OpenChecked(QSqlDatabase& db, const QString& strFile, QString& strErr, QString& strReadOnly,
                            const std::function<void(QSqlDatabase&)>& opened = {});
};
