/*
 * Keeps the record file's sample keys as ascending runs (first key, count). SetKeys and SetRange
 * build the runs, and Follow lengthens the last run for appended rows. KeysOf turns row positions
 * into keys, Remove splits runs around deleted keys, and Gaps lists the empty ranges between runs.
 */
#include "KSqlKeyRuns.h"

void KSqlKeyRuns::Forget()
{
    mbKnown = false;
    mRuns.clear();
}

void KSqlKeyRuns::SetKeys(const std::vector<qint64>& keys)
{
    mRuns.clear();
    // Keys 3,4,5,9 give the runs (3,3) and (9,1).
    for (qint64 key : keys) {
        if (!mRuns.empty() && mRuns.back().first + mRuns.back().second == key)
            ++mRuns.back().second;
        else
            mRuns.emplace_back(key, 1);
    }
    mbKnown = true;
}

void KSqlKeyRuns::SetRange(qint64 first, qint64 count)
{
    mRuns.clear();
    if (count > 0)
        mRuns.emplace_back(first, count);
    mbKnown = true;
}

bool KSqlKeyRuns::Follow(qint64 lowest, qint64 highest)
{
    if (!mbKnown)
        return false;
    if (mRuns.empty()) {
        // Rows added to an empty table take the keys from 1 up, one after
        // the other.
        SetRange(lowest, highest - lowest + 1);
        return true;
    }
    Run& last = mRuns.back();
    const qint64 lastKey = last.first + last.second - 1;
    // With the runs (1,5), Follow(1,8) gives (1,8); Follow(2,8) or Follow(1,4) forgets the runs.
    if (lowest != mRuns.front().first || highest < lastKey) {
        Forget();
        return false;
    }
    last.second += highest - lastKey;
    return true;
}

std::vector<KSqlKeyRuns::Run> KSqlKeyRuns::Gaps() const
{
    std::vector<Run> gaps;
    for (size_t i = 1; i < mRuns.size(); ++i) {
        const qint64 from = mRuns[i - 1].first + mRuns[i - 1].second;
        gaps.emplace_back(from, mRuns[i].first - from);
    }
    return gaps;
}

bool KSqlKeyRuns::KeysOf(const std::vector<int>& positions, std::vector<qint64>& keys, int& iPastEnd) const
{
    keys.clear();
    keys.reserve(positions.size());
    size_t run = 0;
    qint64 before = 0; // rows in the runs before `run`
    // The positions must ascend, since the run index only moves forward. With the runs (3,3) and
    // (9,1), positions 0 and 3 give keys 3 and 9, and position 4 is past the end.
    for (int position : positions) {
        while (run < mRuns.size() && position >= before + mRuns[run].second) {
            before += mRuns[run].second;
            ++run;
        }
        if (run == mRuns.size()) {
            iPastEnd = position;
            return false;
        }
        keys.push_back(mRuns[run].first + (position - before));
    }
    return true;
}

void KSqlKeyRuns::Remove(const std::vector<qint64>& keys)
{
    std::vector<Run> kept;
    auto key = keys.begin();
    for (const Run& r : mRuns) {
        qint64 from = r.first;
        const qint64 end = r.first + r.second;
        // Removing key 4 from the run (1,10) leaves (1,3) and (5,6).
        for (; key != keys.end() && *key < end; ++key) {
            if (*key > from)
                kept.emplace_back(from, *key - from);
            from = *key + 1;
        }
        if (end > from)
            kept.emplace_back(from, end - from);
    }
    mRuns.swap(kept);
}
