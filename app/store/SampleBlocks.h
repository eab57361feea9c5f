#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "SampleTypes.h"

// The records of a test (samples or trigger records) in blocks of a fixed
// size: an append never moves the records before it, so a test of weeks
// (2^21 samples and more) and a record file of a million samples go on
// growing at the same cost per record, and a record found by its index is
// one shift and one mask away.
//
// Each block is a mapping of its own, so that a cleared list gives all of
// its memory back at once. A new block comes ready from BlockSupply (its
// pages already faulted in on a thread of its own) whenever one is there.
class SampleBlocks
{
    static_assert(std::is_trivially_copyable<SampleTuple>::value && std::is_trivially_destructible<SampleTuple>::value,
                  "records are copied into raw block memory and never destroyed one by one");

public:
    static constexpr std::size_t kBlockShift = 16;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockShift; // records a block holds
    static constexpr std::size_t kBlockBytes = kBlockSize * sizeof(SampleTuple);

    SampleBlocks();
    ~SampleBlocks() { clear(); }
    SampleBlocks(const SampleBlocks&) = delete;
    SampleBlocks& operator=(const SampleBlocks&) = delete;

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const SampleTuple& operator[](std::size_t i) const { return mBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
    SampleTuple& operator[](std::size_t i) { return mBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
    const SampleTuple& back() const { return (*this)[mSize - 1]; }
    SampleTuple& back() { return (*this)[mSize - 1]; }

    void push_back(const SampleTuple& record)
    {
        if ((mSize & (kBlockSize - 1)) == 0 && (mSize >> kBlockShift) == mBlocks.size())
            AddBlock();
        ::new (&(*this)[mSize]) SampleTuple(record);
        ++mSize;
    }

    // Calls fn(records, count) for the records [begin, end), in order, one
    // block's part at a time: a long run read without an index per record.
    template <typename Fn>
    void ForEachRun(std::size_t begin, std::size_t end, Fn fn) const
    {
        while (begin < end) {
            const std::size_t at = begin & (kBlockSize - 1);
            const std::size_t count = end - begin < kBlockSize - at ? end - begin : kBlockSize - at;
            fn(mBlocks[begin >> kBlockShift] + at, count);
            begin += count;
        }
    }

    // Removes every record pred picks; the others keep their order. Blocks
    // left empty are given back.
    template <typename Pred>
    std::size_t RemoveIf(Pred pred)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mSize; ++i) {
            if (pred((*this)[i]))
                continue;
            if (kept != i)
                (*this)[kept] = (*this)[i];
            ++kept;
        }
        const std::size_t removed = mSize - kept;
        mSize = kept;
        while (mBlocks.size() > (mSize + kBlockSize - 1) / kBlockSize) {
            Release(mBlocks.back());
            mBlocks.pop_back();
        }
        return removed;
    }

    // Gives every block back.
    void clear()
    {
        for (SampleTuple* block : mBlocks)
            Release(block);
        std::vector<SampleTuple*>().swap(mBlocks);
        mSize = 0;
    }

    void swap(SampleBlocks& other) noexcept
    {
        mBlocks.swap(other.mBlocks);
        std::swap(mSize, other.mSize);
    }

    // Bytes the blocks hold (their capacity, not their use).
    std::size_t HeldBytes() const { return mBlocks.size() * kBlockBytes + mBlocks.capacity() * sizeof(SampleTuple*); }

    // A block's memory: mapped, or given back.
    static SampleTuple* MapBlock();
    static void Release(SampleTuple* block) { ::munmap(block, kBlockBytes); }

private:
    void AddBlock();

    std::vector<SampleTuple*> mBlocks;
    std::size_t mSize = 0;
};
