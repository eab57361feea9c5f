#pragma once
#include <QDateTime>
#include <QString>

#include "KLeftovers.h"
#include "KSqlError.h"

// A new record file on its way into the record folder: made under a
// temporary name, locked while its tables are made, then given the first
// free "Records_<time>.ed" name, so that a file bearing a record's name is
// always complete, even after a crash. What is not finished is removed.
class KSqlNewFile : public KSqlFailing
{
public:
    KSqlNewFile() = default;
    ~KSqlNewFile();
    KSqlNewFile(const KSqlNewFile&) = delete;
    KSqlNewFile& operator=(const KSqlNewFile&) = delete;

    // Makes the temporary file in strFolder, named after now.
    bool Begin(const QString& strFolder, const QDateTime& now);
    QString TempPath() const { return mLock.Path(); }
    // Gives the temporary file its name; the path, or empty on failure (the
    // temporary file is gone then). An existing record is never replaced.
    QString Finish();

    // Removes the temporary files of new record files that were never
    // finished (the program was killed while making one) from strFolder.
    static void RemoveLeftoverTempFiles(const QString& strFolder);

private:
    void RemoveTemp();

    QString mstrFolder;
    QString mstrStamp;
    KLeftovers::LockedFile mLock;
    bool mbDone = false;
};
