#pragma once
#include <QSqlDatabase>
#include <QString>

#include "KSqlError.h"

// Whether a file may become the record file: a regular file with regular
// journal files beside it, then, once open, no triggers or views, its size
// its pages exactly, every table and column, a version this program reads
// and a known test mode. A file of a newer version passes, to be shown only
// (ReadOnlyReason).
class KSqlFileCheck : public KSqlFailing
{
public:
    // Before the file is opened.
    bool CheckPath(const QString& strFile);
    // The file opened on db. Its first read also rolls back what a hot
    // journal beside it holds.
    bool CheckDatabase(QSqlDatabase& db, const QString& strFile);
    // Why the file checked must not be written; empty when it may be.
    QString ReadOnlyReason() const { return mstrReadOnly; }

private:
    struct FileVersion;
    bool CheckPages(QSqlDatabase& db, const QString& strFile);
    bool CheckTables(QSqlDatabase& db);
    bool QueryVersion(QSqlDatabase& db, FileVersion& version);

    QString mstrReadOnly;
};
