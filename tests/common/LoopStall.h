#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// How long the thread's event loop went without turning while long work ran
// beside it: a timer meant to fire every few milliseconds, and the longest
// gap between its firings (the window's clock and sample timer would have
// waited as long). From construction until LongestMs is asked. And the most
// processor time the thread itself spent between two firings: the work that
// held the loop, without the time other processes of a busy machine took.
//
// Of the longest gap it also keeps what filled it: the thread's own
// processor time, its time waiting for a processor (runnable, but others
// ran: a busy machine), the rest being time it slept in a call (a file, a
// lock) or the timer's own lateness; and what the work was doing as the gap
// began and as it ended (SetPhase).
class LoopStall : public QObject
{
public:
    explicit LoopStall(int iIntervalMs = 5);
    ~LoopStall() override;
    // The longest gap so far, the one still open included.
    qint64 LongestMs() const;
    // The most processor time of the thread between two firings, in ms.
    double LongestBusyMs() const;
    int Ticks() const { return miTicks; }

    // What filled the longest closed gap.
    struct Gap {
        qint64 ms = 0;
        double busyMs = 0.0;  // the thread's own processor time
        double queuedMs = 0.0; // runnable, waiting for a processor
        QString strBefore;    // the phase as the gap began
        QString strAfter;     // and as it ended
    };
    const Gap& LongestGap() const { return mGap; }
    // Tells what the work is doing, asked at every firing.
    void SetPhase(std::function<QString()> phase) { mPhase = std::move(phase); }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mllLast = 0;
    qint64 mllLongest = 0;
    qint64 mllLastCpuNs = 0;
    qint64 mllLongestCpuNs = 0;
    qint64 mllLastQueuedNs = 0;
    int miTicks = 0;
    int miSchedFd = -1;
    QString mstrLastPhase;
    std::function<QString()> mPhase;
    Gap mGap;
};
