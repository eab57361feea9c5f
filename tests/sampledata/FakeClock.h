#pragma once
#include "SampleClock.h"

// A clock the test moves by hand: Advance moves both clocks, JumpWall moves
// only the wall clock (a clock change of the system).
class FakeClock : public SampleClock
{
public:
    explicit FakeClock(const QDateTime& wall = QDateTime(QDate(2026, 3, 1), QTime(8, 0)))
        : mWall(wall) {}
    qint64 MonotonicMs() const override { return mMono; }
    QDateTime Now() const override { return mWall; }
    void Advance(qint64 ms) { mMono += ms; mWall = mWall.addMSecs(ms); }
    void JumpWall(qint64 ms) { mWall = mWall.addMSecs(ms); }

private:
    qint64 mMono = 1000000;
    QDateTime mWall;
};
