#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "SampleTypes.h"

// Unmaps the blocks (each blockBytes long) on a thread of its own, in the
// order given: the kernel takes its time over a long list (60 ms for the
// blocks of ten million samples), which the window emptying its store need
// not wait for.
void UnmapAside(std::vector<void*> blocks, std::size_t blockBytes);
// Returns once every block handed to UnmapAside so far is unmapped (for a
// measurement that wants the memory back before it begins).
void WaitUnmapped();

// Items in blocks of a fixed size (2^Shift items a block): an append never
// moves the items before it, so a list of weeks of samples (2^21 and more)
// goes on growing at the same cost per item, with no room left over from
// doubling, and an item found by its index is one shift and one mask away.
//
// Each block is a mapping of its own, so that only the pages written take
// memory and a cleared list gives all of its memory back at once. A new
// block comes from Ready() whenever that has one (null: none), else it is
// mapped there and then.
template <typename T>
T* NoReadyBlock()
{
    return nullptr;
}

template <typename T, std::size_t Shift, T* (*Ready)() = &NoReadyBlock<T>>
class MappedBlocks
{
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "items are copied into raw block memory and never destroyed one by one");

public:
    static constexpr std::size_t kBlockShift = Shift;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockShift; // items a block holds
    static constexpr std::size_t kBlockBytes = kBlockSize * sizeof(T);

    MappedBlocks() = default;
    ~MappedBlocks() { clear(); }
    MappedBlocks(const MappedBlocks&) = delete;
    MappedBlocks& operator=(const MappedBlocks&) = delete;
    MappedBlocks(MappedBlocks&& other) noexcept { swap(other); }
    MappedBlocks& operator=(MappedBlocks&& other) noexcept
    {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const T& operator[](std::size_t i) const { return mBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
    T& operator[](std::size_t i) { return mBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
    const T& back() const { return (*this)[mSize - 1]; }
    T& back() { return (*this)[mSize - 1]; }

    void push_back(const T& item)
    {
        if ((mSize & (kBlockSize - 1)) == 0 && (mSize >> kBlockShift) == mBlocks.size())
            AddBlock();
        ::new (&(*this)[mSize]) T(item);
        ++mSize;
    }

    // Calls fn(items, count) for the items [begin, end), in order, one
    // block's part at a time: a long run read without an index per item.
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

    // Removes every item whose index pred picks; the others keep their
    // order. Blocks left empty are given back.
    template <typename Pred>
    std::size_t RemoveIf(Pred pred)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mSize; ++i) {
            if (pred(i))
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

    // Gives every block back (unmapped aside: UnmapAside).
    void clear()
    {
        mSize = 0;
        if (mBlocks.empty())
            return;
        std::vector<void*> blocks(mBlocks.begin(), mBlocks.end());
        std::vector<T*>().swap(mBlocks);
        UnmapAside(std::move(blocks), kBlockBytes);
    }

    void swap(MappedBlocks& other) noexcept
    {
        mBlocks.swap(other.mBlocks);
        std::swap(mSize, other.mSize);
    }

    // Bytes the blocks hold (their capacity, not their use).
    std::size_t HeldBytes() const { return mBlocks.size() * kBlockBytes + mBlocks.capacity() * sizeof(T*); }

    // A block's memory: mapped, or given back.
    static T* MapBlock()
    {
        void* block = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    static void Release(T* block) { ::munmap(block, kBlockBytes); }

private:
    void AddBlock()
    {
        // Room for the pointers of 64 blocks at once, so that even this
        // small list seldom moves at a new block.
        if (mBlocks.empty())
            mBlocks.reserve(64);
        T* block = Ready();
        mBlocks.push_back(block ? block : MapBlock());
    }

    std::vector<T*> mBlocks;
    std::size_t mSize = 0;
};

// A block of samples made ready ahead of need (its pages faulted in on a
// thread of its own), or null when none is ready.
SampleTuple* ReadySampleBlock();

// The records of a test (samples or trigger records) in blocks of 65,536: a
// record file of a million samples goes on growing at the same cost per
// record. A new block comes ready from BlockSupply whenever one is there, so
// that no append waits for the page faults of a new block.
class SampleBlocks : public MappedBlocks<SampleTuple, 16, &ReadySampleBlock>
{
public:
    SampleBlocks();
};
