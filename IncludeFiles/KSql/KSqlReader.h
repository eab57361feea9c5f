#pragma once
#include <QSqlDatabase>

#include <functional>

#include "KSql.h"
#include "KSqlError.h"
#include "KSqlKeyRuns.h"

// Reads a checked record file in full into a RecordFileSink, in the order
// the sink expects, and learns what writing on in it needs: the IDs of its
// trigger records and the keys of its sample rows.
class KSqlReader : public KSqlFailing
{
public:
    bool Read(QSqlDatabase& db, RecordFileSink& sink);

    // File ID of trigger record 0: the records read from a file whose IDs
    // have gaps are followed by new IDs past the highest one, so that a new
    // record never lands on a stored one.
    qint64 PeakIdBase() const { return miPeakIdBase; }
    // Where the keys of the sample rows lie, when they follow one another.
    const KSqlKeyRuns& KeyRuns() const { return mKeyRuns; }

private:
    bool QueryDeviceInfo(QSqlDatabase& db, RecordDeviceInfo& device);
    bool QueryTestInfo(QSqlDatabase& db, RecordTestInfo& test);
    bool QueryRecords(QSqlDatabase& db, const char* pszSql, const std::function<void(const RecordRow&)>& fn);
    bool QueryInterrupt(QSqlDatabase& db, RecordFileSink& sink);
    bool QueryPeakIdBase(QSqlDatabase& db);
    bool LearnKeyRuns(QSqlDatabase& db, qint64 iSamples);

    qint64 miPeakIdBase = 0;
    KSqlKeyRuns mKeyRuns;
};
