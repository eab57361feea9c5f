#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

#include "KSql.h"
#include "SampleData.h"

// The way of a test's readings into the record file and onto the screen: a
// reading becomes a sample of the store (and is shown) only once its rows
// are committed. While another program holds the record file locked, the
// readings wait here in order, with the times they were taken at, and are
// committed and shown as soon as the lock is gone (tried again every
// kRetryMs and with every new reading). Any other failure drops what waits,
// none of it shown, logs every reading of it and says why.
//
// The test's settings (its start and end time) are owed to the file until
// it has taken them: a file that refuses them (a full disk) is tried again
// with every write and on a timer while it stays open; what is still owed
// when the file is closed or the program ends is logged.
//
// Each waiting reading is worked out by the store only when its turn to be
// written comes, after the one before it was taken, so that energy, current
// sum and trigger records continue from what the store shows.
class RecordQueue : public QObject
{
    Q_OBJECT
public:
    // Often enough that a sample waits hardly longer than the lock; seldom
    // enough that the window, which waits KSql::kBusyWaitMs each time, stays
    // free.
    static constexpr int kRetryMs = 100;
    // Settings the file refused are tried again after this long, twice as
    // long after each further refusal, up to kSettingsRetryMaxMs.
    static constexpr int kSettingsRetryMs = 1000;
    static constexpr int kSettingsRetryMaxMs = 30000;

    RecordQueue(SampleData& store, KSql& file, QObject* parent = nullptr);

    void AddReading(const SampleReading& reading);
    // The pause before a continued test, computed when the test went on.
    void AddInterrupt(const InterruptRecord& rec);
    // The store's test settings, written now or with the next commit.
    void UpdateTestInfo();

    // Commits what waits, in order; true when nothing waits any more.
    bool Flush();
    // Commits what waits, trying again while the lock lasts, for at most
    // iMs (the program's end, when no timer fires any more); true when
    // nothing waits any more. What still waits then is logged, every
    // reading and the test settings (LogWaiting), and given up.
    bool FlushWithin(int iMs);
    // Readings waiting for the record file.
    int Waiting() const { return int(mItems.size()); }
    // The test settings are not in the file yet (locked, or refused).
    bool SettingsWaiting() const { return mbTestInfo; }
    // Another program holds the record file locked.
    bool Locked() const { return mBusyFor.isValid(); }
    // Forgets what waits, every reading and setting of it logged (the
    // record file it was for is no longer open).
    void Drop();

signals:
    // One sample was committed and taken by the store.
    void SampleShown();
    // A write failed for another reason than a lock; what waited is gone.
    void WriteFailed(QString strReason);
    // The number of readings waiting for the record file has changed
    // (another program holds it locked; 0: all written, or dropped).
    void WaitingChanged(int iWaiting);
    // The test settings were committed.
    void SettingsWritten();

private:
    struct Item {
        bool bInterrupt = false;
        SampleReading reading;
        InterruptRecord interrupt;
    };

    KSql::WriteOutcome Commit(const Item& item);
    // The settings written, or why not.
    KSql::WriteOutcome CommitSettings();
    void Busy();
    // WaitingChanged, when the number differs from the one told last.
    void TellWaiting();
    // Every reading still waiting, and with bSettings the settings, one log
    // line each; strWhy: why they will not be written.
    void LogWaiting(const QString& strWhy, bool bSettings) const;
    void Forget();

    SampleData& mStore;
    KSql& mFile;
    std::deque<Item> mItems;
    bool mbTestInfo = false; // the test settings wait to be written
    bool mbFlushing = false;
    int miToldWaiting = 0;
    QElapsedTimer mBusyFor; // valid while the file is locked
    QTimer mRetry;
    // The file where what waits is to go: the record file may be another by
    // the time what waits is given up.
    QString mstrFile;
    bool mbSettingsRefused = false; // the file refused the settings last time
    QTimer mSettingsRetry;
};
