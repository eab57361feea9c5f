#pragma once
#include <QPointF>
#include <QVector>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KGraphDatasInterface.h"
#include "SampleBlocks.h"

// A min/max summary of the samples, so that a chart of a long test finds
// what each pixel column keeps without walking every sample.
//
// For each quantity that has been asked for, each block of 16 samples holds
// the rank of each of its samples by value (in one 64-bit word), so that the
// first smallest and first largest sample of any part of it are found
// without reading the samples; and levels of blocks of 64, 256, 1,024, ...
// samples hold the first smallest and the first largest value of each block
// and their indexes (the first and last sample of a block are known by its
// place). That is 1 byte a sample and quantity, in chunks that an append
// never moves. The summary follows the samples by itself: at each use it takes in the samples
// appended since the last one (constant work per sample, amortised), and it
// starts afresh when samples went away or were replaced. Invalidate() makes
// the next use start afresh whatever it finds.
//
// The columns each chart line last asked for are remembered too: a chart
// showing the whole test asks again after every new sample with columns a
// hair narrower, and most columns then hold the same samples, or a few more
// or fewer at their borders. Such a column takes its extremes from the
// remembered ones and the few samples that changed, instead of searching the
// summary again.
class SampleSummary
{
public:
    void Invalidate();

    // The points of samples [begin, end) for quantity q that the reduction
    // per pixel column keeps: of each column, the first sample, the first
    // with the smallest value, the first with the largest value and the
    // last, each once, in order; values divided by divisor. False, with
    // nothing appended, when the summary cannot stand for the samples (their
    // times do not ascend, a value of q is not a number, the columns do not
    // ascend with the key).
    bool Columns(const SampleBlocks& samples, int q, std::size_t begin, std::size_t end,
                 const KKeyColumns& columns, double divisor, QVector<QPointF>& out);
    // Summarises quantities first to last up to the samples now, as their
    // first use would, in one pass over the samples.
    void Build(const SampleBlocks& samples, int first, int last) { Sync(samples, first, last); }

    // Bytes the summary holds (what its chunks hold written).
    std::size_t HeldBytes() const;

    static constexpr int kQuantities = 10;
    static constexpr int kBaseShift = 4;  // the smallest blocks hold 16 samples
    static constexpr int kLevelShift = 2; // each level's blocks are 4 of the one below

private:
    // Below this many samples a column on average, Columns reads the
    // samples one by one instead of the summary.
    static constexpr double kWalkBelow = 12.0;
    // Columns by reading every sample of [begin, end) once.
    static bool Walk(const SampleBlocks& samples, int q, std::size_t begin, std::size_t end,
                     const KKeyColumns& columns, double divisor, QVector<QPointF>& out);

    // The first smallest and the first largest value's index in
    // [begin, end) of quantity q (begin < end <= the summarised count).
    std::pair<std::size_t, std::size_t> MinMax(const SampleBlocks& samples, int q,
                                               std::size_t begin, std::size_t end);

    // Asks the processor to fetch what MinMax will read near sample i.
    void Prefetch(const SampleBlocks& samples, int q, std::size_t i) const;

    // Brings the summary of quantities first to last up to the samples.
    void Sync(const SampleBlocks& samples, int first, int last);

    // The summary's lists grow by blocks of 32,768 items.
    template <typename T>
    using Chunks = MappedBlocks<T, 15>;

    struct Block
    {
        double lowest;
        double highest;
        std::uint32_t lowestAt;
        std::uint32_t highestAt;
    };
    // The first smallest and first largest value met so far, fed in sample
    // order (a later equal value never replaces an earlier one).
    struct Extremes
    {
        bool anyLow = false;
        bool anyHigh = false;
        double lowest = 0.0;
        double highest = 0.0;
        std::size_t lowestAt = 0;
        std::size_t highestAt = 0;

        void AddLow(double low, std::size_t lowAt)
        {
            if (!anyLow || low < lowest) {
                lowest = low;
                lowestAt = lowAt;
            }
            anyLow = true;
        }
        void AddHigh(double high, std::size_t highAt)
        {
            if (!anyHigh || high > highest) {
                highest = high;
                highestAt = highAt;
            }
            anyHigh = true;
        }
        void Add(double low, std::size_t lowAt, double high, std::size_t highAt)
        {
            AddLow(low, lowAt);
            AddHigh(high, highAt);
        }
    };
    struct Line
    {
        bool built = false;
        bool hasNaN = false;
        Chunks<std::uint64_t> ranks;       // of each block of 16: its samples' ranks by value
        Chunks<std::uint16_t> childRanks;  // of each block of 64: its blocks of 16's ranks by extremes
        std::vector<Chunks<Block>> levels; // levels[L]: blocks of 64 << 2L samples
        std::vector<Extremes> filling;     // levels[L]'s block being filled
        std::array<double, 4> childLowest{}, childHighest{}; // of the blocks of 16 of the block of 64 being filled
    };
    // Of the samples [begin, end) of quantity q inside the summarised block
    // of 64 group: the first smallest (high false) or first largest (high
    // true), found by the ranks of its blocks of 16 and of their samples.
    static void AddGroupPart(const SampleBlocks& samples, int q, const Line& line, std::size_t group,
                             std::size_t begin, std::size_t end, bool high, Extremes& e);
    // One column of a remembered answer: samples [begin, end), the first
    // smallest and first largest value's index, key and value.
    struct Kept
    {
        std::size_t begin;
        std::size_t end;
        std::size_t low;
        std::size_t high;
        double lowKey, lowValue, highKey, highValue;
    };
    // The columns one line last asked for.
    struct Memo
    {
        int q = -1;
        double factor = 0.0;
        std::uint64_t used = 0; // when last used, to drop the one unused longest
        std::vector<Kept> columns;
    };
    // The remembered answer for quantity q nearest to the columns, or a slot
    // to fill (then with no columns).
    Memo& FindMemo(int q, const KKeyColumns& columns);

    void Reset();
    void Take(const SampleBlocks& samples, Line& line, int q, std::size_t i);

    std::array<Line, kQuantities> mLines;
    std::size_t mCount = 0;        // samples taken in
    bool mAscending = true;        // their times never go down
    std::array<double, kQuantities> mLast{}; // the last one taken in, to notice a replacement
    std::vector<std::size_t> mEnds; // working space of Columns
    std::vector<int> mFrom;         // for each column the remembered one it takes from, or -1
    std::vector<Kept> mFresh;
    // A chart line's columns, for the few lines of the few charts a window
    // shows at a time.
    static constexpr std::size_t kMemos = 12;
    std::vector<Memo> mMemos;
    std::uint64_t mUses = 0;
};
