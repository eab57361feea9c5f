#pragma once
#include <QPointF>
#include <QVector>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KGraphDatasInterface.h"

class SampleBlocks;

// A min/max summary of the samples, so that a chart of a long test finds
// what each pixel column keeps without walking every sample.
//
// For each quantity that has been asked for, levels of blocks of 8, 32, 128,
// ... samples hold the first smallest and the first largest value of each
// block (the first and last sample of a block are known by its place), and
// the blocks of 8 the order of their samples by value, so that the extremes
// of a part of a block are found without reading all of it. The
// summary follows the samples by itself: at each use it takes in the samples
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
    // Summarises quantity q up to the samples now, as its first use would.
    void Build(const SampleBlocks& samples, int q) { Sync(samples, q); }

    static constexpr int kQuantities = 10;
    static constexpr int kBaseShift = 3;  // the smallest blocks hold 8 samples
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

    // Brings the summary of quantity q up to the samples.
    void Sync(const SampleBlocks& samples, int q);

    struct Block
    {
        double lowest;
        double highest;
        std::int32_t lowestAt;
        std::int32_t highestAt;
    };
    struct Line
    {
        bool built = false;
        bool hasNaN = false;
        std::vector<std::vector<Block>> levels; // levels[L]: blocks of 8 << 2L samples
        std::vector<std::uint64_t> orders;     // of each block of 8: its places by value
    };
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
