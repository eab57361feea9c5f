#pragma once
#include <QDateTime>
#include <QElapsedTimer>

// The sample store's sense of time: a monotonic clock for everything that
// measures elapsed time (sample times, trigger durations) and the wall clock
// for the start and end times written into record files. Tests put a clock of
// their own in its place (SampleData::SetClock).
class SampleClock
{
public:
    SampleClock() { mTimer.start(); }
    virtual ~SampleClock() = default;
    // Milliseconds on a clock that never jumps or runs backwards.
    virtual qint64 MonotonicMs() const { return mTimer.elapsed(); }
    // Local wall-clock time.
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer mTimer;
};
