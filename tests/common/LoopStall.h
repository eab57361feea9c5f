#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the thread's event loop went without turning while long work ran
// beside it: a timer meant to fire every few milliseconds, and the longest
// gap between its firings (the window's clock and sample timer would have
// waited as long). From construction until LongestMs is asked.
class LoopStall : public QObject
{
public:
    explicit LoopStall(int iIntervalMs = 5);
    // The longest gap so far, the one still open included.
    qint64 LongestMs() const;
    int Ticks() const { return miTicks; }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mllLast = 0;
    qint64 mllLongest = 0;
    int miTicks = 0;
};
