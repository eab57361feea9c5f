/*
 * Measures event-loop stalls with a precise timer whose handler records the wall-clock gap since
 * the previous firing, along with the thread's processor time and run-queue time over that gap.
 * The constructor takes the first processor and queue samples before starting the clock and timer,
 * so the first gap counts from construction. LongestMs and LongestBusyMs also weigh the gap still
 * open since the last firing. The schedstat descriptor is opened once, reread at every firing and
 * closed in the destructor.
 */
#include "LoopStall.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {
qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The thread's time on a run queue, waiting for a processor (the second
// figure of its schedstat); 0 where the kernel does not keep it.
qint64 QueuedNs(int fd)
{
    if (fd < 0)
        return 0;
    char buffer[96];
    // Reading at offset 0 gets fresh figures each time without seeking. One byte is kept back for
    // the terminator.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    unsigned long long run = 0;
    unsigned long long wait = 0;
    return std::sscanf(buffer, "%llu %llu", &run, &wait) == 2 ? qint64(wait) : 0;
}
} // namespace

LoopStall::LoopStall(int iIntervalMs)
    : miSchedFd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
{
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(iIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        const qint64 now = mClock.elapsed();
        const qint64 cpu = ThreadCpuNs();
        const qint64 queued = QueuedNs(miSchedFd);
        const QString phase = mPhase ? mPhase() : QString();
        // Only a new longest gap replaces mGap. Its "before" phase is the one stored at the
        // previous firing, and its busy and queued figures are the differences from that firing's
        // samples.
        if (now - mllLast > mllLongest) {
            mllLongest = now - mllLast;
            mGap = Gap{mllLongest, double(cpu - mllLastCpuNs) / 1e6, double(queued - mllLastQueuedNs) / 1e6,
                       mstrLastPhase, phase};
        }
        mllLast = now;
        // The busiest interval is tracked apart from the longest wall-clock gap, so the two maxima
        // may come from different gaps.
        mllLongestCpuNs = std::max(mllLongestCpuNs, cpu - mllLastCpuNs);
        mllLastCpuNs = cpu;
        mllLastQueuedNs = queued;
        mstrLastPhase = phase;
        ++miTicks;
    });
    mllLastCpuNs = ThreadCpuNs();
    mllLastQueuedNs = QueuedNs(miSchedFd);
    mClock.start();
    mTimer.start();
}

LoopStall::~LoopStall()
{
    if (miSchedFd >= 0)
        ::close(miSchedFd);
}

qint64 LoopStall::LongestMs() const
{
    return std::max(mllLongest, mClock.elapsed() - mllLast);
}

double LoopStall::LongestBusyMs() const
{
    return static_cast<double>(std::max(mllLongestCpuNs, ThreadCpuNs() - mllLastCpuNs)) / 1e6;
}
