#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the thread's event loop went without turning while long work ran
// beside it: a timer meant to fire every few milliseconds, and the longest
// gap between its firings (the window's clock and sample timer would have
// waited as long). From construction until LongestMs is asked. And the most
// processor time the thread itself spent between two firings: the work that
// held the loop, without the time other processes of a busy machine took.
class LoopStall : public QObject
{
public:
    explicit LoopStall(int iIntervalMs = 5);
    // The longest gap so far, the one still open included.
    qint64 LongestMs() const;
    // The most processor time of the thread between two firings, in ms.
    double LongestBusyMs() const;
    int Ticks() const { return miTicks; }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mllLast = 0;
    qint64 mllLongest = 0;
    qint64 mllLastCpuNs = 0;
    qint64 mllLongestCpuNs = 0;
    int miTicks = 0;
};
