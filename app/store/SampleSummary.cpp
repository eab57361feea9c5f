#include "SampleSummary.h"

#include "SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(SampleSummary::kQuantities == TupleCount, "one summary line per quantity");

namespace {

constexpr std::size_t kBaseSize = std::size_t(1) << SampleSummary::kBaseShift;

// The first smallest and first largest value met so far, fed in sample order
// (a later equal value never replaces an earlier one).
struct Extremes
{
    bool any = false;
    double lowest = 0.0;
    double highest = 0.0;
    std::size_t lowestAt = 0;
    std::size_t highestAt = 0;

    void Add(double low, std::size_t lowAt, double high, std::size_t highAt)
    {
        if (!any || low < lowest) {
            lowest = low;
            lowestAt = lowAt;
        }
        if (!any || high > highest) {
            highest = high;
            highestAt = highAt;
        }
        any = true;
    }
};

// The places 0 to 7 of a block's samples ordered by rising value (low 24
// bits) and by falling value (the next 24 bits), 3 bits a place; equal
// values keep their order in time either way.
std::uint64_t BlockOrders(const double (&v)[8])
{
    std::uint64_t packed = 0;
    for (int descending = 0; descending < 2; ++descending) {
        int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        const auto before = [&](int a, int b) { return descending ? v[a] > v[b] : v[a] < v[b]; };
        for (int k = 1; k < 8; ++k) // insertion: stable, and no buffer to allocate
            for (int j = k; j > 0 && before(order[j], order[j - 1]); --j)
                std::swap(order[j], order[j - 1]);
        for (int k = 0; k < 8; ++k)
            packed |= std::uint64_t(order[k]) << (24 * descending + 3 * k);
    }
    return packed;
}

// The first place of the 24-bit order that lies in [from, to).
std::size_t FirstInOrder(std::uint64_t order, std::size_t from, std::size_t to)
{
    for (int k = 0; k < 8; ++k) {
        const std::size_t place = (order >> (3 * k)) & 7;
        if (place >= from && place < to)
            return place;
    }
    return from;
}

int TrailingZeros(std::size_t i)
{
    int n = 0;
    while (n < 63 && (i & 1) == 0) {
        i >>= 1;
        ++n;
    }
    return n;
}

} // namespace

void SampleSummary::Invalidate()
{
    Reset();
}

void SampleSummary::Reset()
{
    for (Line& line : mLines)
        line = Line();
    mCount = 0;
    mAscending = true;
    mMemos.clear();
}

SampleSummary::Memo& SampleSummary::FindMemo(int q, const KKeyColumns& columns)
{
    // Columns more than 2 % wider or narrower belong to another chart.
    Memo* best = nullptr;
    double nearest = 0.02;
    for (Memo& memo : mMemos) {
        const double distance = std::abs(memo.factor / columns.factor - 1.0);
        if (memo.q == q && distance <= nearest) {
            best = &memo;
            nearest = distance;
        }
    }
    if (!best) {
        if (mMemos.size() < kMemos) {
            mMemos.emplace_back();
            best = &mMemos.back();
        } else {
            best = &*std::min_element(mMemos.begin(), mMemos.end(),
                                      [](const Memo& a, const Memo& b) { return a.used < b.used; });
        }
        best->columns.clear();
    }
    best->q = q;
    best->factor = columns.factor;
    best->used = ++mUses;
    return *best;
}

void SampleSummary::Take(const SampleBlocks& samples, Line& line, int q, std::size_t i)
{
    if (std::isnan(samples[i].values[q]))
        line.hasNaN = true;
    if ((i + 1) % kBaseSize != 0)
        return;
    const std::size_t first = i + 1 - kBaseSize;
    double v[kBaseSize];
    Extremes e;
    for (std::size_t j = 0; j < kBaseSize; ++j) {
        v[j] = samples[first + j].values[q];
        e.Add(v[j], first + j, v[j], first + j);
    }
    line.orders.push_back(BlockOrders(v));
    if (line.levels.empty())
        line.levels.emplace_back();
    line.levels[0].push_back({e.lowest, e.highest, std::int32_t(e.lowestAt), std::int32_t(e.highestAt)});
    // Every fourth block of a level completes one of the next.
    constexpr std::size_t kFanOut = std::size_t(1) << SampleSummary::kLevelShift;
    for (std::size_t level = 0; line.levels[level].size() % kFanOut == 0; ++level) {
        const std::vector<Block>& below = line.levels[level];
        Block merged = below[below.size() - kFanOut];
        for (std::size_t k = below.size() - kFanOut + 1; k < below.size(); ++k) {
            if (below[k].lowest < merged.lowest) {
                merged.lowest = below[k].lowest;
                merged.lowestAt = below[k].lowestAt;
            }
            if (below[k].highest > merged.highest) {
                merged.highest = below[k].highest;
                merged.highestAt = below[k].highestAt;
            }
        }
        if (line.levels.size() == level + 1)
            line.levels.emplace_back();
        line.levels[level + 1].push_back(merged);
    }
}

void SampleSummary::Sync(const SampleBlocks& samples, int q)
{
    // Fewer samples than taken in, or another one where the last taken in
    // was: they were removed or replaced, so start afresh.
    if (samples.size() < mCount
        || (mCount > 0 && std::memcmp(samples[mCount - 1].values.data(), mLast.data(), sizeof mLast) != 0))
        Reset();
    for (std::size_t i = mCount; i < samples.size(); ++i) {
        const double t = samples[i].values[TupleTime];
        if (std::isnan(t) || (i > 0 && t < samples[i - 1].values[TupleTime]))
            mAscending = false;
        for (int k = 0; k < kQuantities; ++k)
            if (mLines[k].built)
                Take(samples, mLines[k], k, i);
    }
    mCount = samples.size();
    if (mCount > 0)
        std::memcpy(mLast.data(), samples[mCount - 1].values.data(), sizeof mLast);
    Line& line = mLines[q];
    if (!line.built) {
        line.built = true;
        for (std::size_t i = 0; i < mCount; ++i)
            Take(samples, line, q, i);
    }
}

std::pair<std::size_t, std::size_t> SampleSummary::MinMax(const SampleBlocks& samples, int q,
                                                          std::size_t begin, std::size_t end)
{
    const std::vector<std::vector<Block>>& levels = mLines[q].levels;
    Extremes e;
    std::size_t i = begin;
    const std::vector<std::uint64_t>& orders = mLines[q].orders;
    while (i < end) {
        if (i % kBaseSize != 0 || i + kBaseSize > end || levels.empty()) {
            // Part of a block: its orders name the part's extremes, unless the
            // block is still being filled.
            const std::size_t block = i / kBaseSize;
            const std::size_t partEnd = std::min(end, (block + 1) * kBaseSize);
            if (block >= orders.size()) {
                for (; i < partEnd; ++i) {
                    const double v = samples[i].values[q];
                    e.Add(v, i, v, i);
                }
                continue;
            }
            const std::size_t base = block * kBaseSize;
            const std::uint64_t order = orders[block];
            const std::size_t low = base + FirstInOrder(order, i - base, partEnd - base);
            const std::size_t high = base + FirstInOrder(order >> 24, i - base, partEnd - base);
            e.Add(samples[low].values[q], low, samples[high].values[q], high);
            i = partEnd;
            continue;
        }
        // The largest whole block that starts here and ends by the end.
        std::size_t level = std::min<std::size_t>((TrailingZeros(i) - kBaseShift) / kLevelShift, levels.size() - 1);
        while (level > 0 && i + (kBaseSize << (kLevelShift * level)) > end)
            --level;
        const Block& b = levels[level][i >> (kBaseShift + kLevelShift * level)];
        e.Add(b.lowest, std::size_t(b.lowestAt), b.highest, std::size_t(b.highestAt));
        i += kBaseSize << (kLevelShift * level);
    }
    return {e.lowestAt, e.highestAt};
}

void SampleSummary::Prefetch(const SampleBlocks& samples, int q, std::size_t i) const
{
    // Both sides of the border at i: the samples there, the orders of the
    // block of 8 and the few smallest levels' blocks (a column uses little
    // else, and the larger levels are few).
    const Line& line = mLines[q];
    if (i >= mCount)
        return;
    __builtin_prefetch(&samples[i].values[q]);
    if (i > 0)
        __builtin_prefetch(&samples[i - 1].values[q]);
    const std::size_t block = i >> kBaseShift;
    if (block < line.orders.size())
        __builtin_prefetch(&line.orders[block]);
    constexpr std::size_t kLevels = 4;
    for (std::size_t level = 0; level < std::min(kLevels, line.levels.size()); ++level) {
        const std::size_t at = i >> (kBaseShift + kLevelShift * level);
        const std::vector<Block>& blocks = line.levels[level];
        if (at < blocks.size())
            __builtin_prefetch(&blocks[at]);
        if (at > 0 && at - 1 < blocks.size())
            __builtin_prefetch(&blocks[at - 1]);
    }
}

bool SampleSummary::Columns(const SampleBlocks& samples, int q, std::size_t begin, std::size_t end,
                            const KKeyColumns& columns, double divisor, QVector<QPointF>& out)
{
    if (q < 0 || q >= kQuantities || begin >= end || end > samples.size())
        return false;
    if (!(columns.factor > 0.0) || !std::isfinite(columns.factor) || !std::isfinite(columns.origin)
        || !std::isfinite(columns.pixel0))
        return false;
    // A few samples a column are cheaper read one by one than found in the
    // summary column by column.
    const double pixels = std::abs(columns.Pixel(samples[end - 1].values[TupleTime])
                                   - columns.Pixel(samples[begin].values[TupleTime]));
    if (double(end - begin) < kWalkBelow * (pixels + 1.0))
        return Walk(samples, q, begin, end, columns, divisor, out);
    Sync(samples, q);
    if (!mAscending || mLines[q].hasNaN)
        return false;

    const auto key = [&samples](std::size_t j) { return samples[j].values[TupleTime]; };
    const auto column = [&](std::size_t j) { return columns.Column(key(j)); };
    const auto point = [&](std::size_t j) { return QPointF(key(j), samples[j].values[q] / divisor); };

    // The first sample past the run of column c that starts at i: probed
    // where a run as long as the previous one would end, then bracketed by
    // steps doubling away from there and narrowed by halving.
    const auto runEnd = [&](std::size_t i, double c, std::size_t hint) {
        std::size_t lo = i; // in column c
        std::size_t hi = end; // past it (the end or another column)
        const std::size_t guess = std::min(i + std::max<std::size_t>(hint, 1) - 1, end - 1);
        if (guess > i && column(guess) != c) {
            hi = guess;
            for (std::size_t step = 1;; step *= 2) {
                if (hi - i <= step) {
                    lo = i;
                    break;
                }
                const std::size_t probe = hi - step;
                if (column(probe) == c) {
                    lo = probe;
                    break;
                }
                hi = probe;
            }
        } else {
            lo = guess;
            for (std::size_t step = 1;; step *= 2) {
                if (end - lo <= step) {
                    hi = end;
                    break;
                }
                const std::size_t probe = lo + step;
                if (column(probe) != c) {
                    hi = probe;
                    break;
                }
                lo = probe;
            }
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (column(mid) == c)
                lo = mid;
            else
                hi = mid;
        }
        return hi;
    };

    // A remembered column takes its extremes from what it kept when its
    // borders moved by at most this many samples and its extremes are still
    // inside: only the samples gained at either border are read.
    constexpr std::size_t kNear = 64;
    Memo& memo = FindMemo(q, columns);
    const std::vector<Kept>& old = memo.columns;

    // First every column's end, then each column's extremes, then the
    // points: the reads of one pass do not wait on each other, so the
    // processor overlaps their trips to memory.
    mEnds.clear();
    mFrom.clear();
    std::size_t hint = 1;
    std::size_t cursor = 0; // the first remembered column ending past i
    for (std::size_t i = begin; i < end;) {
        while (cursor < old.size() && old[cursor].end <= i)
            ++cursor;
        // The remembered column starting nearest to i: the one holding i, or
        // the next when the columns start earlier now.
        std::size_t pick = cursor;
        if (pick + 1 < old.size() && old[pick].begin <= i && old[pick + 1].begin - i < i - old[pick].begin)
            ++pick;
        const bool near = pick < old.size() && old[pick].begin <= i + kNear;
        const std::size_t next = runEnd(i, column(i), near ? old[pick].end - i : hint);
        int from = -1;
        if (near) {
            const Kept& k = old[pick];
            const auto within = [](std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) <= kNear; };
            if (within(i, k.begin) && within(next, k.end) && std::min(k.low, k.high) >= i
                && std::max(k.low, k.high) < next)
                from = static_cast<int>(pick);
        }
        hint = next - i;
        mEnds.push_back(next);
        mFrom.push_back(from);
        i = next;
    }
    mFresh.clear();
    std::size_t from = begin;
    for (std::size_t k = 0; k < mEnds.size(); ++k) {
        const std::size_t to = mEnds[k];
        // The blocks a column a few ahead will read are fetched meanwhile:
        // one column's reads are too few to keep the memory busy.
        constexpr std::size_t kAhead = 4;
        if (k + kAhead < mEnds.size() && mFrom[k + kAhead] < 0)
            Prefetch(samples, q, mEnds[k + kAhead]);
        Kept kept{from, to, 0, 0, 0.0, 0.0, 0.0, 0.0};
        if (mFrom[k] >= 0) {
            // In sample order: those gained before, the remembered
            // extremes, those gained after.
            const Kept& was = old[std::size_t(mFrom[k])];
            Extremes e;
            for (std::size_t j = from; j < was.begin; ++j)
                e.Add(samples[j].values[q], j, samples[j].values[q], j);
            e.Add(was.lowValue, was.low, was.highValue, was.high);
            for (std::size_t j = was.end; j < to; ++j)
                e.Add(samples[j].values[q], j, samples[j].values[q], j);
            kept.low = e.lowestAt;
            kept.high = e.highestAt;
            kept.lowKey = kept.low == was.low ? was.lowKey : key(kept.low);
            kept.lowValue = e.lowest;
            kept.highKey = kept.high == was.high ? was.highKey : key(kept.high);
            kept.highValue = e.highest;
        } else {
            const std::pair<std::size_t, std::size_t> mm = MinMax(samples, q, from, to);
            kept.low = mm.first;
            kept.high = mm.second;
            kept.lowKey = key(kept.low);
            kept.lowValue = samples[kept.low].values[q];
            kept.highKey = key(kept.high);
            kept.highValue = samples[kept.high].values[q];
        }
        mFresh.push_back(kept);
        from = to;
    }
    const int oldSize = out.size();
    out.resize(oldSize + 4 * static_cast<int>(mFresh.size()));
    QPointF* o = out.data() + oldSize;
    for (const Kept& c : mFresh) {
        const bool lowFirst = c.low <= c.high;
        const std::size_t low = lowFirst ? c.low : c.high;
        const std::size_t high = lowFirst ? c.high : c.low;
        *o++ = point(c.begin);
        if (low != c.begin)
            *o++ = lowFirst ? QPointF(c.lowKey, c.lowValue / divisor) : QPointF(c.highKey, c.highValue / divisor);
        if (high != low)
            *o++ = lowFirst ? QPointF(c.highKey, c.highValue / divisor) : QPointF(c.lowKey, c.lowValue / divisor);
        if (c.end - 1 != high)
            *o++ = point(c.end - 1);
    }
    out.resize(static_cast<int>(o - out.data()));
    memo.columns.swap(mFresh);
    return true;
}

bool SampleSummary::Walk(const SampleBlocks& samples, int q, std::size_t begin, std::size_t end,
                         const KKeyColumns& columns, double divisor, QVector<QPointF>& out)
{
    const int oldSize = out.size();
    out.resize(oldSize + static_cast<int>(end - begin));
    QPointF* o = out.data() + oldSize;
    // The column in hand: its first, first smallest, first largest and last
    // sample, as points with their indices.
    struct Kept
    {
        std::size_t at;
        double key, value;
    };
    Kept first{}, low{}, high{}, last{};
    double column = 0.0;
    bool any = false;
    const auto flush = [&] {
        const bool lowFirst = low.at <= high.at;
        const Kept& a = lowFirst ? low : high;
        const Kept& b = lowFirst ? high : low;
        *o++ = QPointF(first.key, first.value / divisor);
        if (a.at != first.at)
            *o++ = QPointF(a.key, a.value / divisor);
        if (b.at != a.at)
            *o++ = QPointF(b.key, b.value / divisor);
        if (last.at != b.at)
            *o++ = QPointF(last.key, last.value / divisor);
    };
    bool ok = true;
    std::size_t j = begin;
    samples.ForEachRun(begin, end, [&](const SampleTuple* records, std::size_t count) {
        for (const SampleTuple* r = records; ok && r != records + count; ++r, ++j) {
            const Kept k{j, r->values[TupleTime], r->values[q]};
            const double c = columns.Column(k.key);
            if (std::isnan(k.value) || std::isnan(c)) {
                ok = false;
            } else if (any && c == column) {
                if (k.value < low.value)
                    low = k;
                else if (k.value > high.value)
                    high = k;
                last = k;
            } else if (!any || c > column) {
                if (any)
                    flush();
                column = c;
                first = low = high = last = k;
                any = true;
            } else {
                ok = false; // the columns do not ascend
            }
        }
    });
    if (!ok) {
        out.resize(oldSize);
        return false;
    }
    if (any)
        flush();
    out.resize(static_cast<int>(o - out.data()));
    return true;
}
