#include "LoopStall.h"

#include <algorithm>

#include <time.h>

namespace {
qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

LoopStall::LoopStall(int iIntervalMs)
{
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(iIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        const qint64 now = mClock.elapsed();
        mllLongest = std::max(mllLongest, now - mllLast);
        mllLast = now;
        const qint64 cpu = ThreadCpuNs();
        mllLongestCpuNs = std::max(mllLongestCpuNs, cpu - mllLastCpuNs);
        mllLastCpuNs = cpu;
        ++miTicks;
    });
    mllLastCpuNs = ThreadCpuNs();
    mClock.start();
    mTimer.start();
}

qint64 LoopStall::LongestMs() const
{
    return std::max(mllLongest, mClock.elapsed() - mllLast);
}

double LoopStall::LongestBusyMs() const
{
    return static_cast<double>(std::max(mllLongestCpuNs, ThreadCpuNs() - mllLastCpuNs)) / 1e6;
}
