// A test's readings on their way into the record file and onto the screen.
#include "RecordQueue.h"

#include <QDebug>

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
        emit WriteFailed(strReason);
        return false;
    }
    if (mBusyFor.isValid()) {
        qInfo().noquote() << QStringLiteral("record file free again after %1 ms; the waiting readings are written")
                                 .arg(mBusyFor.elapsed());
        mBusyFor.invalidate();
    }
    mRetry.stop();
    return !mbTestInfo;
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
}
