#include "SampleSummary.h"

#include "SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(SampleSummary::kQuantities == TupleCount, "one summary line per quantity");

namespace {

constexpr std::size_t kBaseSize = std::size_t(1) << SampleSummary::kBaseShift;
static_assert(kBaseSize == 16, "a block's ranks take 4 bits a sample in one 64-bit word");

// The rank of each of a block's 16 samples by value, 4 bits a place: how
// many of the block's samples are smaller. Equal values share their rank, so
// that of any part of the block the first place of the part's smallest
// (largest) rank is the first smallest (largest) sample, as a walk finds it.
std::uint64_t BlockRanks(const double (&v)[kBaseSize])
{
    // Two samples at a time: a comparison gives all ones (-1) where true.
    using Pair = double __attribute__((vector_size(16)));
    using Counts = long long __attribute__((vector_size(16)));
    Pair pairs[kBaseSize / 2];
    std::memcpy(pairs, v, sizeof pairs);
    std::uint64_t ranks = 0;
    for (std::size_t p = 0; p < kBaseSize; ++p) {
        const Pair at = {v[p], v[p]};
        Counts below = {0, 0};
        for (const Pair& pair : pairs)
            below += pair < at;
        ranks |= std::uint64_t(-(below[0] + below[1])) << (4 * p);
    }
    return ranks;
}

// Of the places [from, to) of a block of 16 with these ranks: the first
// place of the smallest rank and the first of the largest.
std::pair<std::size_t, std::size_t> RankPlaces(std::uint64_t ranks, std::size_t from, std::size_t to)
{
    ranks >>= 4 * from;
    std::uint64_t lowRank = ranks & 15;
    std::uint64_t highRank = lowRank;
    std::size_t lowAt = from;
    std::size_t highAt = from;
    for (std::size_t p = from + 1; p < to; ++p) {
        ranks >>= 4;
        const std::uint64_t rank = ranks & 15;
        const bool lower = rank < lowRank;
        const bool higher = rank > highRank;
        lowRank = lower ? rank : lowRank;
        lowAt = lower ? p : lowAt;
        highRank = higher ? rank : highRank;
        highAt = higher ? p : highAt;
    }
    return {lowAt, highAt};
}

// The first place of a whole block of 16 holding its smallest (largest)
// value: the first rank 0 (the first rank 15, when its largest value is
// there once).
std::size_t WholePlace(std::uint64_t ranks, bool high)
{
    constexpr std::uint64_t kOnes = 0x1111111111111111;
    constexpr std::uint64_t kTops = 0x8888888888888888;
    const std::uint64_t nibbles = high ? ~ranks : ranks;
    // The lowest zero nibble sets its top bit first (a borrow only runs up).
    const std::uint64_t zeros = (nibbles - kOnes) & ~nibbles & kTops;
    if (zeros != 0)
        return std::size_t(__builtin_ctzll(zeros)) / 4;
    return RankPlaces(ranks, 0, 16).second;
}

int TrailingZeros(std::size_t i)
{
    return i != 0 ? __builtin_ctzll(i) : 63;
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
    Extremes carry;
    for (std::size_t j = 0; j < kBaseSize; ++j) {
        v[j] = samples[first + j].values[q];
        carry.Add(v[j], first + j, v[j], first + j);
    }
    line.ranks.push_back(BlockRanks(v));
    // Each block of 64 ranks its four blocks of 16 by their smallest (low
    // byte) and by their largest value (high byte), 2 bits a block: how many
    // of the four have a smaller (larger) one.
    const std::size_t child = (line.ranks.size() - 1) % 4;
    line.childLowest[child] = carry.lowest;
    line.childHighest[child] = carry.highest;
    if (child == 3) {
        unsigned childRanks = 0;
        for (unsigned c = 0; c < 4; ++c) {
            unsigned below = 0;
            unsigned above = 0;
            for (unsigned k = 0; k < 4; ++k) {
                below += line.childLowest[k] < line.childLowest[c] ? 1 : 0;
                above += line.childHighest[k] > line.childHighest[c] ? 1 : 0;
            }
            childRanks |= (below << (2 * c)) | (above << (8 + 2 * c));
        }
        line.childRanks.push_back(std::uint16_t(childRanks));
    }
    // The block goes into the block of 64 being filled; each 4th completes
    // that one, which goes into the block of 256 being filled, and so on.
    constexpr std::size_t kFanOut = std::size_t(1) << kLevelShift;
    std::size_t blocks = line.ranks.size();
    for (std::size_t level = 0;; ++level) {
        if (line.filling.size() == level) {
            line.filling.emplace_back();
            line.levels.emplace_back();
        }
        Extremes& e = line.filling[level];
        e.Add(carry.lowest, carry.lowestAt, carry.highest, carry.highestAt);
        if (blocks % kFanOut != 0)
            break;
        blocks /= kFanOut;
        line.levels[level].push_back(
            {e.lowest, e.highest, std::uint32_t(e.lowestAt), std::uint32_t(e.highestAt)});
        carry = e;
        e = Extremes();
    }
}

void SampleSummary::Sync(const SampleBlocks& samples, int first, int last)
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
    // The quantities asked for the first time: all of them in one pass.
    std::array<int, kQuantities> fresh{};
    int freshCount = 0;
    for (int q = std::max(first, 0); q <= std::min(last, kQuantities - 1); ++q) {
        if (!mLines[q].built) {
            mLines[q].built = true;
            fresh[freshCount++] = q;
        }
    }
    if (freshCount > 0) {
        for (std::size_t i = 0; i < mCount; ++i)
            for (int k = 0; k < freshCount; ++k)
                Take(samples, mLines[fresh[k]], fresh[k], i);
    }
}

void SampleSummary::AddGroupPart(const SampleBlocks& samples, int q, const Line& line, std::size_t group,
                                 std::size_t begin, std::size_t end, bool high, Extremes& e)
{
    // Of the blocks of 16 wholly inside [begin, end), the first with the
    // best rank among the four holds the best extreme of them all, found
    // without reading a sample. The first and the last block may be cut by
    // begin or end: one whose extreme lies in its part may be the best; one
    // whose extreme lies outside may hold a better one in its part (or an
    // equal one earlier), unless its own extreme ranks worse than the best.
    const unsigned childRanks = unsigned(line.childRanks[group]) >> (high ? 8 : 0);
    const auto rankOf = [childRanks](std::size_t c) { return (childRanks >> (2 * (c & 3))) & 3; };
    const std::size_t first = begin >> kBaseShift;
    const std::size_t last = (end - 1) >> kBaseShift;
    const auto whole = [&](std::size_t c) {
        return begin <= (c << kBaseShift) && ((c + 1) << kBaseShift) <= end;
    };
    constexpr std::size_t kNone = ~std::size_t(0);
    unsigned bestRank = 4;
    std::size_t bestChild = kNone;
    std::size_t bestAt = kNone;
    for (std::size_t c = first; c <= last; ++c) {
        if (whole(c) && rankOf(c) < bestRank) {
            bestRank = rankOf(c);
            bestChild = c;
        }
    }
    std::size_t read[2]; // the cut parts' extremes, in sample order
    std::size_t reads = 0;
    for (std::size_t c : {first, last}) {
        if (whole(c))
            continue;
        const unsigned rank = rankOf(c);
        if (bestChild != kNone && (c < bestChild ? rank > bestRank : rank >= bestRank))
            continue;
        const std::size_t base = c << kBaseShift;
        const std::uint64_t ranks = line.ranks[c];
        const std::size_t place = base + WholePlace(ranks, high);
        const std::size_t from = std::max(begin, base);
        const std::size_t to = std::min(end, base + kBaseSize);
        if (place >= from && place < to) {
            bestRank = rank;
            bestChild = c;
            bestAt = place;
        } else {
            const std::pair<std::size_t, std::size_t> part = RankPlaces(ranks, from - base, to - base);
            read[reads++] = base + (high ? part.second : part.first);
        }
        if (first == last)
            break;
    }
    if (bestChild != kNone && bestAt == kNone)
        bestAt = (bestChild << kBaseShift) + WholePlace(line.ranks[bestChild], high);
    const auto add = [&](std::size_t at) {
        const double v = samples[at].values[q];
        if (high)
            e.AddHigh(v, at);
        else
            e.AddLow(v, at);
    };
    std::size_t k = 0;
    for (; k < reads && (bestAt == kNone || read[k] < bestAt); ++k)
        add(read[k]);
    if (bestAt != kNone)
        add(bestAt);
    for (; k < reads; ++k)
        add(read[k]);
}

std::pair<std::size_t, std::size_t> SampleSummary::MinMax(const SampleBlocks& samples, int q,
                                                          std::size_t begin, std::size_t end)
{
    const Line& line = mLines[q];
    constexpr std::size_t kGroupShift = kBaseShift + kLevelShift; // blocks of 64
    Extremes e;
    std::size_t i = begin;
    while (i < end) {
        // The largest whole block of a level that starts here and ends by
        // the end.
        std::size_t height = (i & (kBaseSize - 1)) == 0
                                 ? std::min<std::size_t>((TrailingZeros(i) - kBaseShift) / kLevelShift, line.levels.size())
                                 : 0;
        while (height > 0 && i + (kBaseSize << (kLevelShift * height)) > end)
            --height;
        if (height > 0) {
            const Block& b = line.levels[height - 1][i >> (kBaseShift + kLevelShift * height)];
            e.Add(b.lowest, b.lowestAt, b.highest, b.highestAt);
            i += kBaseSize << (kLevelShift * height);
            continue;
        }
        // Else the part up to the end of the block of 64 holding i (or up to
        // the end). When that block's first smallest (largest) sample lies in
        // the part, it is the part's; else the ranks of its blocks of 16 name
        // theirs.
        const std::size_t group = i >> kGroupShift;
        const std::size_t groupEnd = std::min(end, (group + 1) << kGroupShift);
        if (group < line.childRanks.size()) {
            const Block& b = line.levels[0][group];
            if (b.lowestAt >= i && b.lowestAt < groupEnd)
                e.AddLow(b.lowest, b.lowestAt);
            else
                AddGroupPart(samples, q, line, group, i, groupEnd, false, e);
            if (b.highestAt >= i && b.highestAt < groupEnd)
                e.AddHigh(b.highest, b.highestAt);
            else
                AddGroupPart(samples, q, line, group, i, groupEnd, true, e);
        } else {
            // The block of 64 still being filled: its whole blocks of 16 by
            // their ranks, the one being filled read.
            for (; i < groupEnd;) {
                const std::size_t block = i >> kBaseShift;
                const std::size_t partEnd = std::min(groupEnd, (block + 1) << kBaseShift);
                if (block < line.ranks.size()) {
                    const std::pair<std::size_t, std::size_t> part =
                        RankPlaces(line.ranks[block], i - (block << kBaseShift), partEnd - (block << kBaseShift));
                    const std::size_t low = (block << kBaseShift) + part.first;
                    const std::size_t high = (block << kBaseShift) + part.second;
                    e.Add(samples[low].values[q], low, samples[high].values[q], high);
                } else {
                    for (std::size_t j = i; j < partEnd; ++j) {
                        const double v = samples[j].values[q];
                        e.Add(v, j, v, j);
                    }
                }
                i = partEnd;
            }
        }
        i = groupEnd;
    }
    return {e.lowestAt, e.highestAt};
}

void SampleSummary::Prefetch(const SampleBlocks& samples, int q, std::size_t i) const
{
    // Both sides of the border at i: the samples there, the ranks of the
    // block of 16 and the few smallest levels' blocks (a column uses little
    // else, and the larger levels are few).
    const Line& line = mLines[q];
    if (i >= mCount)
        return;
    __builtin_prefetch(&samples[i].values[q]);
    if (i > 0)
        __builtin_prefetch(&samples[i - 1].values[q]);
    const std::size_t block = i >> kBaseShift;
    if (block < line.ranks.size())
        __builtin_prefetch(&line.ranks[block]);
    if ((block >> kLevelShift) < line.childRanks.size())
        __builtin_prefetch(&line.childRanks[block >> kLevelShift]);
    constexpr std::size_t kLevels = 3;
    for (std::size_t level = 0; level < std::min(kLevels, line.levels.size()); ++level) {
        const std::size_t at = i >> (kBaseShift + kLevelShift * (level + 1));
        const Chunks<Block>& blocks = line.levels[level];
        if (at < blocks.size())
            __builtin_prefetch(&blocks[at]);
        if (at > 0 && at - 1 < blocks.size())
            __builtin_prefetch(&blocks[at - 1]);
    }
}

std::size_t SampleSummary::HeldBytes() const
{
    std::size_t bytes = 0;
    for (const Line& line : mLines) {
        bytes += line.ranks.size() * sizeof(std::uint64_t);
        bytes += line.childRanks.size() * sizeof(std::uint16_t);
        for (const Chunks<Block>& level : line.levels)
            bytes += level.size() * sizeof(Block);
    }
    return bytes;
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
    Sync(samples, q, q);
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
    // The column in hand: its first, first smallest and first largest
    // sample's index, and the two values; its last is the one before the
    // next column's first. The points are made when the column is done, from
    // samples just read.
    std::size_t first = 0, low = 0, high = 0;
    double lowest = 0.0, highest = 0.0;
    const auto point = [&samples, q, divisor](std::size_t at) {
        return QPointF(samples[at].values[TupleTime], samples[at].values[q] / divisor);
    };
    const auto flush = [&](std::size_t last) {
        const std::size_t a = std::min(low, high);
        const std::size_t b = std::max(low, high);
        *o++ = point(first);
        if (a != first)
            *o++ = point(a);
        if (b != a)
            *o++ = point(b);
        if (last != b)
            *o++ = point(last);
    };
    double column = 0.0;
    bool any = false;
    bool ok = true;
    std::size_t j = begin;
    samples.ForEachRun(begin, end, [&](const SampleTuple* records, std::size_t count) {
        for (const SampleTuple* r = records; ok && r != records + count; ++r, ++j) {
            const double value = r->values[q];
            const double c = columns.Column(r->values[TupleTime]);
            if (std::isnan(value) || std::isnan(c)) {
                ok = false;
            } else if (any && c == column) {
                if (value < lowest) {
                    lowest = value;
                    low = j;
                } else if (value > highest) {
                    highest = value;
                    high = j;
                }
            } else if (!any || c > column) {
                if (any)
                    flush(j - 1);
                column = c;
                first = low = high = j;
                lowest = highest = value;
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
        flush(end - 1);
    out.resize(static_cast<int>(o - out.data()));
    return true;
}
