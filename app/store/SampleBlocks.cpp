// New blocks for the records of a test, made ready ahead of need.
#include "SampleBlocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

// The thread that unmaps the blocks of emptied lists. It lives as long as
// the process: lists emptied as the program ends go with it.
class Unmapper
{
public:
    // Null when no thread could be started.
    static Unmapper* Instance()
    {
        static Unmapper* const unmapper = Start();
        return unmapper;
    }

    void Add(std::vector<void*> blocks, std::size_t blockBytes)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mJobs.push_back({std::move(blocks), blockBytes});
            ++mPending;
        }
        mWake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [this] { return mPending == 0; });
    }

private:
    struct Job {
        std::vector<void*> blocks;
        std::size_t blockBytes;
    };

    static Unmapper* Start()
    {
        auto* unmapper = new Unmapper;
        try {
            std::thread([unmapper] { unmapper->Run(); }).detach();
        } catch (const std::system_error&) {
            delete unmapper;
            return nullptr;
        }
        return unmapper;
    }

    [[noreturn]] void Run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [this] { return !mJobs.empty(); });
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            // The pages are freed first, under the kernel's shared lock of
            // the address space, while the window's own page faults go on;
            // the unmap, which holds that lock alone, then has nothing left
            // to free and is short.
            for (void* block : job.blocks) {
                ::madvise(block, job.blockBytes, MADV_DONTNEED);
                ::munmap(block, job.blockBytes);
            }
            {
                std::lock_guard<std::mutex> lock(mMutex);
                --mPending;
            }
            mWake.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Job> mJobs;
    int mPending = 0; // jobs added and not yet done
};

// Blocks made ready on a thread of its own: mapped, and every page written
// once, so that the page faults of a new block (each one costly, in a
// virtual machine many microseconds) fall on that thread and not on the
// appends that fill the block. Two blocks stand ready, so that a busy
// machine may hold this thread back for the time a whole block takes to
// fill. Taking one is an atomic exchange: an append neither waits for this
// thread nor wakes it (a wake is a system call, itself a stall in a virtual
// machine); the thread looks for a taken block on its own, often while
// blocks are being taken, seldom while none is. An append that finds no
// block ready maps its own.
class BlockSupply
{
public:
    static BlockSupply& Instance()
    {
        static BlockSupply supply;
        return supply;
    }

    // A ready block, or null when there is none.
    SampleTuple* Take()
    {
        for (std::atomic<SampleTuple*>& ready : mReady) {
            if (SampleTuple* block = ready.exchange(nullptr))
                return block;
        }
        return nullptr;
    }

    ~BlockSupply()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mbStop = true;
        }
        mWake.notify_one();
        mThread.join();
        while (SampleTuple* block = Take())
            SampleBlocks::Release(block);
    }

private:
    // How soon the thread looks again after finding the block still there:
    // soon after a block was taken, less often the longer none is.
    static constexpr int kFirstLookMs = 1;
    static constexpr int kLastLookMs = 200;

    BlockSupply()
        : mThread([this] { Run(); })
    {
    }

    void Run()
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        int iLookMs = kFirstLookMs;
        for (;;) {
            std::atomic<SampleTuple*>* empty = nullptr;
            for (std::atomic<SampleTuple*>& ready : mReady) {
                if (!empty && ready.load() == nullptr)
                    empty = &ready;
            }
            if (empty) {
                iLookMs = kFirstLookMs;
                Make(*empty, static_cast<std::size_t>(page));
            } else {
                iLookMs = std::min(2 * iLookMs, kLastLookMs);
            }
            std::unique_lock<std::mutex> lock(mMutex);
            if (mWake.wait_for(lock, std::chrono::milliseconds(iLookMs), [this] { return mbStop; }))
                return;
        }
    }

    void Make(std::atomic<SampleTuple*>& slot, std::size_t page)
    {
        SampleTuple* block = nullptr;
        try {
            block = SampleBlocks::MapBlock();
        } catch (const std::bad_alloc&) {
            return; // the appends map their own
        }
        auto* bytes = reinterpret_cast<volatile char*>(block);
        for (std::size_t at = 0; at < SampleBlocks::kBlockBytes; at += page)
            bytes[at] = 0;
        SampleTuple* none = nullptr;
        if (!slot.compare_exchange_strong(none, block))
            SampleBlocks::Release(block);
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mbStop = false;
    std::array<std::atomic<SampleTuple*>, 2> mReady{};
    std::thread mThread; // last: it starts once the rest stands
};

} // namespace

SampleBlocks::SampleBlocks()
{
    // The supply starts with the first list, so that a block stands ready
    // before the first record comes.
    BlockSupply::Instance();
}

void UnmapAside(std::vector<void*> blocks, std::size_t blockBytes)
{
    if (Unmapper* unmapper = Unmapper::Instance()) {
        unmapper->Add(std::move(blocks), blockBytes);
        return;
    }
    for (void* block : blocks)
        ::munmap(block, blockBytes);
}

void WaitUnmapped()
{
    if (Unmapper* unmapper = Unmapper::Instance())
        unmapper->WaitIdle();
}

SampleTuple* ReadySampleBlock()
{
    return BlockSupply::Instance().Take();
}
