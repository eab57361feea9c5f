// A test's readings on their way into the record file and onto the screen.
#include "RecordQueue.h"

#include <QDebug>
#include <QThread>

#include "StoreFile.h"

RecordQueue::RecordQueue(SampleData& store, KSql& file, QObject* parent)
    : QObject(parent)
    , mStore(store)
    , mFile(file)
{
    mRetry.setSingleShot(true);
    mRetry.setInterval(kRetryMs);
    connect(&mRetry, &QTimer::timeout, this, [this] { Flush(); });
}

void RecordQueue::AddReading(const SampleReading& reading)
{
    Item item;
    item.reading = reading;
    mItems.push_back(item);
    Flush();
}

void RecordQueue::AddInterrupt(const InterruptRecord& rec)
{
    Item item;
    item.bInterrupt = true;
    item.interrupt = rec;
    mItems.push_back(item);
    Flush();
}

void RecordQueue::UpdateTestInfo()
{
    mbTestInfo = true;
    Flush();
}

KSql::WriteOutcome RecordQueue::Commit(const Item& item)
{
    if (item.bInterrupt) {
        const KSql::WriteOutcome outcome =
            mFile.WriteTogether([&] { return SampleData::WriteInterrupt(mFile, item.interrupt); });
        if (outcome == KSql::WriteOutcome::Written)
            mStore.TakeInterrupt(item.interrupt);
        return outcome;
    }
    const SampleStep step = mStore.ComputeSample(item.reading);
    const KSql::WriteOutcome outcome = mFile.WriteTogether([&] { return SampleData::WriteStep(mFile, step); });
    if (outcome == KSql::WriteOutcome::Written)
        mStore.TakeStep(step);
    return outcome;
}

bool RecordQueue::Flush()
{
    // A sample shown may lead to more to write (the settings of a single
    // shot): it waits for the end of this round.
    if (mbFlushing)
        return false;
    mbFlushing = true;
    KSql::WriteOutcome outcome = KSql::WriteOutcome::Written;
    while (!mItems.empty()) {
        const Item item = mItems.front();
        outcome = Commit(item);
        if (outcome != KSql::WriteOutcome::Written)
            break;
        mItems.pop_front();
        if (!item.bInterrupt)
            emit SampleShown();
    }
    if (outcome == KSql::WriteOutcome::Written && mbTestInfo) {
        const RecordTestInfo info = StoreFile::TestInfo(mStore);
        // The settings are no sample: a failure is reported by the file and
        // logged, and the test goes on.
        if (mFile.WriteTogether([&] { return mFile.UpdateTestInfo(info); }) == KSql::WriteOutcome::Busy)
            outcome = KSql::WriteOutcome::Busy;
        else
            mbTestInfo = false;
    }
    mbFlushing = false;

    if (outcome == KSql::WriteOutcome::Busy) {
        Busy();
        TellWaiting();
        return false;
    }
    if (outcome == KSql::WriteOutcome::Failed) {
        const QString strReason = mFile.GetErr();
        qWarning().noquote() << QStringLiteral("record file: %1 reading(s) not written, the test stops: %2")
                                    .arg(mItems.size())
                                    .arg(strReason);
        mItems.clear();
        mRetry.stop();
        mBusyFor.invalidate();
        TellWaiting();
        emit WriteFailed(strReason);
        return false;
    }
    if (mBusyFor.isValid()) {
        qInfo().noquote() << QStringLiteral("record file free again after %1 ms; the waiting readings are written")
                                 .arg(mBusyFor.elapsed());
        mBusyFor.invalidate();
    }
    mRetry.stop();
    TellWaiting();
    return !mbTestInfo;
}

bool RecordQueue::FlushWithin(int iMs)
{
    QElapsedTimer timer;
    timer.start();
    for (bool bFirst = true;; bFirst = false) {
        const int waiting = Waiting();
        if (Flush())
            return true;
        // Only a lock is worth waiting for; any other failure has said why.
        if (!mBusyFor.isValid())
            break;
        if (bFirst) {
            qInfo().noquote() << QStringLiteral("%1 reading(s) wait for the record file; waiting up to %2 ms for it")
                                     .arg(waiting)
                                     .arg(iMs);
        }
        if (timer.elapsed() >= iMs) {
            qWarning().noquote() << QStringLiteral("record file still locked by another program after %1 ms (%2)")
                                        .arg(timer.elapsed())
                                        .arg(mFile.GetErr());
            break;
        }
        QThread::msleep(kRetryMs);
    }
    LogWaiting();
    return false;
}

void RecordQueue::LogWaiting() const
{
    if (mItems.empty() && !mbTestInfo)
        return;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    const QString file = mFile.GetFileName();
    qWarning().noquote() << QStringLiteral("%1 reading(s) not written to %2%3")
                                .arg(mItems.size())
                                .arg(file, mbTestInfo ? QStringLiteral(", nor the test settings") : QString());
    int i = 0;
    for (const Item& item : mItems) {
        ++i;
        if (item.bInterrupt) {
            qWarning().noquote() << QStringLiteral("not written %1: the pause after sample %2, from %3 s to %4 s")
                                        .arg(i)
                                        .arg(item.interrupt.iIndex)
                                        .arg(item.interrupt.dbStart, 0, 'g', 12)
                                        .arg(item.interrupt.dbEnd, 0, 'g', 12);
            continue;
        }
        const std::array<double, 5>& v = item.reading.values;
        qWarning().noquote() << QStringLiteral("not written %1: reading of %2: %3 mV, %4 mA, %5 W, power factor %6, %7 Hz")
                                    .arg(i)
                                    .arg(item.reading.at.toString(format))
                                    .arg(v[0], 0, 'g', 12)
                                    .arg(v[1], 0, 'g', 12)
                                    .arg(v[2], 0, 'g', 12)
                                    .arg(v[3], 0, 'g', 12)
                                    .arg(v[4], 0, 'g', 12);
    }
    if (mbTestInfo) {
        const RecordTestInfo info = StoreFile::TestInfo(mStore);
        qWarning().noquote() << QStringLiteral("not written: the test settings, start %1, end %2")
                                    .arg(info.start.toString(format),
                                         info.end.isValid() ? info.end.toString(format) : QStringLiteral("none"));
    }
}

void RecordQueue::TellWaiting()
{
    const int waiting = Waiting();
    if (waiting == miToldWaiting)
        return;
    miToldWaiting = waiting;
    emit WaitingChanged(waiting);
}

void RecordQueue::Busy()
{
    if (!mBusyFor.isValid()) {
        mBusyFor.start();
        qInfo().noquote() << QStringLiteral("record file locked by another program (%1); %2 reading(s) wait")
                                 .arg(mFile.GetErr())
                                 .arg(mItems.size());
    }
    mRetry.start();
}

void RecordQueue::Drop()
{
    if (!mItems.empty())
        qWarning().noquote()
            << QStringLiteral("record file closed: %1 waiting reading(s) not written").arg(mItems.size());
    mItems.clear();
    mbTestInfo = false;
    mRetry.stop();
    mBusyFor.invalidate();
    TellWaiting();
}
