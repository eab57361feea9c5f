// A test's readings on their way into the record file and onto the screen.
#include "RecordQueue.h"

#include <QDebug>
#include <QThread>

#include "StoreFile.h"

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// The times of the test settings, as the log names them.
QString SettingsText(const RecordTestInfo& info)
{
    return QStringLiteral("start %1, end %2")
        .arg(info.start.toString(kTimeFormat),
             info.end.isValid() ? info.end.toString(kTimeFormat) : QStringLiteral("none"));
}
} // namespace

RecordQueue::RecordQueue(SampleData& store, KSql& file, QObject* parent)
    : QObject(parent)
    , mStore(store)
    , mFile(file)
{
    // Both timers are single-shot and retry the same Flush. mRetry waits for a locked file.
    // mSettingsRetry waits for settings the file refused, and its interval grows between failures.
    mRetry.setSingleShot(true);
    mRetry.setInterval(kRetryMs);
    connect(&mRetry, &QTimer::timeout, this, [this] { Flush(); });
    mSettingsRetry.setSingleShot(true);
    mSettingsRetry.setInterval(kSettingsRetryMs);
    connect(&mSettingsRetry, &QTimer::timeout, this, [this] { Flush(); });
}

void RecordQueue::AddReading(const SampleReading& reading)
{
    Item item;
    item.reading = reading;
    mItems.push_back(item);
    // The file name is noted at each addition, so the logs name the file the waiting items were
    // meant for even after it is closed.
    mstrFile = mFile.GetFileName();
    Flush();
}

void RecordQueue::AddInterrupt(const InterruptRecord& rec)
{
    Item item;
    item.bInterrupt = true;
    item.interrupt = rec;
    mItems.push_back(item);
    mstrFile = mFile.GetFileName();
    Flush();
}

void RecordQueue::UpdateTestInfo()
{
    // Without a record file there is nothing to write them into; the next
    // file opened brings its own.
    if (!mFile.IsOpen())
        return;
    // The settings are only marked as owed here; Flush writes them after every queued item has
    // been written.
    mbTestInfo = true;
    mstrFile = mFile.GetFileName();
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
    // The step is computed again on each attempt, and the store takes it only once the write
    // succeeded. A busy or failed write therefore leaves the store as it was.
    const SampleStep step = mStore.ComputeSample(item.reading);
    const KSql::WriteOutcome outcome = mFile.WriteTogether([&] { return SampleData::WriteStep(mFile, step); });
    if (outcome == KSql::WriteOutcome::Written)
        mStore.TakeStep(step);
    return outcome;
}

// Returns true only when nothing is left to write, the settings included. Any false result has
// already restarted a retry, reported the failure, or left the settings owed.
bool RecordQueue::Flush()
{
    // A sample shown may lead to more to write (the settings of a single
    // shot): it waits for the end of this round.
    if (mbFlushing)
        return false;
    mbFlushing = true;
    KSql::WriteOutcome outcome = KSql::WriteOutcome::Written;
    while (!mItems.empty()) {
        // The item is copied and popped only after it is written. A busy file leaves it at the
        // front, so items keep their order across retries.
        const Item item = mItems.front();
        outcome = Commit(item);
        if (outcome != KSql::WriteOutcome::Written)
            break;
        mItems.pop_front();
        if (!item.bInterrupt)
            emit SampleShown();
    }
    // The settings are no sample: the test goes on without them.
    bool bSettingsWritten = false;
    // The settings are tried only after every item was written. A settings write that fails does
    // not make outcome Failed, so the queued items are not dropped for it; only a busy file makes
    // the round Busy.
    if (outcome == KSql::WriteOutcome::Written && mbTestInfo) {
        const KSql::WriteOutcome settings = CommitSettings();
        bSettingsWritten = settings == KSql::WriteOutcome::Written;
        if (settings == KSql::WriteOutcome::Busy)
            outcome = KSql::WriteOutcome::Busy;
    }
    mbFlushing = false;

    if (outcome == KSql::WriteOutcome::Busy) {
        Busy();
        TellWaiting();
        return false;
    }
    // A failed write drops every waiting item after logging each one. The owed settings stay owed
    // and mSettingsRetry keeps running.
    if (outcome == KSql::WriteOutcome::Failed) {
        const QString strReason = mFile.GetErr();
        LogWaiting(QStringLiteral("the record file failed: %1").arg(strReason), false);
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
    if (bSettingsWritten)
        emit SettingsWritten();
    // After a written round the queue is empty, so the result depends only on whether the settings
    // are still owed.
    return !mbTestInfo;
}

KSql::WriteOutcome RecordQueue::CommitSettings()
{
    const RecordTestInfo info = StoreFile::TestInfo(mStore);
    const KSql::WriteOutcome outcome = mFile.WriteTogether([&] { return mFile.UpdateTestInfo(info); });
    if (outcome == KSql::WriteOutcome::Written) {
        mbTestInfo = false;
        mSettingsRetry.stop();
        // Success resets the back-off, so the next refusal starts again from the shortest wait.
        mSettingsRetry.setInterval(kSettingsRetryMs);
        if (mbSettingsRefused)
            qInfo().noquote() << "record file: the test settings are written after all";
        mbSettingsRefused = false;
    } else if (outcome == KSql::WriteOutcome::Failed) {
        // Owed, not forgotten: a full disk may have room again later, and
        // every write tries them too.
        if (!mbSettingsRefused) {
            qWarning().noquote() << QStringLiteral("record file: the test settings (%1) not written, tried again "
                                                   "later: %2")
                                        .arg(SettingsText(info), mFile.GetErr());
        } else {
            mSettingsRetry.setInterval(qMin(2 * mSettingsRetry.interval(), kSettingsRetryMaxMs));
        }
        mbSettingsRefused = true;
        mSettingsRetry.start();
    }
    return outcome;
}

bool RecordQueue::FlushWithin(int iMs)
{
    QElapsedTimer timer;
    timer.start();
    for (bool bFirst = true;; bFirst = false) {
        // The count is taken before Flush so that the first log line names how many items waited
        // when the wait began.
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
        // Time is checked only after a try, so even iMs of 0 gets one Flush. Between tries the
        // calling thread sleeps kRetryMs without serving events.
        if (timer.elapsed() >= iMs) {
            qWarning().noquote() << QStringLiteral("record file still locked by another program after %1 ms (%2)")
                                        .arg(timer.elapsed())
                                        .arg(mFile.GetErr());
            break;
        }
        QThread::msleep(kRetryMs);
    }
    // The program ends: what is left will never be written.
    LogWaiting(QString(), true);
    Forget();
    return false;
}

void RecordQueue::LogWaiting(const QString& strWhy, bool bSettings) const
{
    // The settings are listed only when asked for and actually still owed. Nothing is logged when
    // no item and no settings wait.
    bSettings = bSettings && mbTestInfo;
    if (mItems.empty() && !bSettings)
        return;
    qWarning().noquote() << QStringLiteral("%1 reading(s) not written to %2%3%4")
                                .arg(mItems.size())
                                .arg(mstrFile, bSettings ? QStringLiteral(", nor the test settings") : QString(),
                                     strWhy.isEmpty() ? QString() : QStringLiteral("; ") + strWhy);
    // Items are numbered from 1 in queue order, which is the order they would have been written
    // in.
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
                                    .arg(item.reading.at.toString(kTimeFormat))
                                    .arg(v[0], 0, 'g', 12)
                                    .arg(v[1], 0, 'g', 12)
                                    .arg(v[2], 0, 'g', 12)
                                    .arg(v[3], 0, 'g', 12)
                                    .arg(v[4], 0, 'g', 12);
    }
    if (bSettings) {
        qWarning().noquote()
            << QStringLiteral("not written: the test settings, %1").arg(SettingsText(StoreFile::TestInfo(mStore)));
    }
}

void RecordQueue::TellWaiting()
{
    // WaitingChanged is emitted only when the count differs from the last one told, so repeated
    // retries of a locked file do not repeat the signal.
    const int waiting = Waiting();
    if (waiting == miToldWaiting)
        return;
    miToldWaiting = waiting;
    emit WaitingChanged(waiting);
}

void RecordQueue::Busy()
{
    // The lock's start is noted and logged only on the first busy round, so mBusyFor.elapsed()
    // measures the whole lock. The retry timer is restarted on every busy round.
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
    // Drop logs everything still waiting, settings included, before Forget discards it.
    LogWaiting(QStringLiteral("the record file was closed"), true);
    Forget();
}

// Clears every pending item and the owed settings, stops both retries, and resets the settings
// back-off and the lock timer, so the next file starts with an empty queue.
void RecordQueue::Forget()
{
    mItems.clear();
    mbTestInfo = false;
    mbSettingsRefused = false;
    mRetry.stop();
    mSettingsRetry.stop();
    mSettingsRetry.setInterval(kSettingsRetryMs);
    mBusyFor.invalidate();
    TellWaiting();
}
