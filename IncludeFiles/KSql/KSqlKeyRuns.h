#pragma once
#include <QtGlobal>

#include <utility>
#include <vector>

// Where the keys (rowid) of a record file's sample rows lie, so that a row's
// key follows from its position without stepping over the rows before it:
// runs of consecutive keys in ascending order, the rows counted along them.
// A file this program writes has one run; every removal of rows from the
// middle splits one. New rows get the key after the highest (SQLite's rule
// for a table without its own key column), so they lengthen the last run.
class KSqlKeyRuns
{
public:
    using Run = std::pair<qint64, qint64>; // first key, number of keys

    bool IsKnown() const { return mbKnown; }
    void Forget();
    // The rows are the keys given, in ascending order (from a scan of the
    // table), or first to first + count - 1.
    void SetKeys(const std::vector<qint64>& keys);
    void SetRange(qint64 first, qint64 count);

    // Brings the runs up to the table's lowest and highest key now: rows
    // added since lengthen the last run. False (and forgotten) when the table
    // does not fit: its lowest key moved, or its highest is below the last
    // run's end (rows went that were not removed through Remove).
    bool Follow(qint64 lowest, qint64 highest);
    // The key ranges between the runs, which must hold no row.
    std::vector<Run> Gaps() const;

    // The keys of the rows at these positions (ascending, from 0); false,
    // with the first position past the rows, when one is.
    bool KeysOf(const std::vector<int>& positions, std::vector<qint64>& keys, int& iPastEnd) const;
    // The rows of these keys (ascending, each in a run) are gone.
    void Remove(const std::vector<qint64>& keys);

    const std::vector<Run>& Runs() const { return mRuns; }

private:
    bool mbKnown = false;
    std::vector<Run> mRuns;
};
