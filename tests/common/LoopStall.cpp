#include "LoopStall.h"

#include <algorithm>

LoopStall::LoopStall(int iIntervalMs)
{
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(iIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        const qint64 now = mClock.elapsed();
        mllLongest = std::max(mllLongest, now - mllLast);
        mllLast = now;
        ++miTicks;
    });
    mClock.start();
    mTimer.start();
}

qint64 LoopStall::LongestMs() const
{
    return std::max(mllLongest, mClock.elapsed() - mllLast);
}
