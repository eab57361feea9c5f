#pragma once
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "KSqlFileRead.h"
#include "LongWork.h"

class KSql;
class QThread;
class SampleData;
class StoreOfFile;

// Opening a record file into a store (the program's), in two steps: the file
// is read and checked into a store of its own (on a thread of its own with
// Start, or at once with ReadHere), then, on the window's thread, it becomes
// the record file and the store takes its test over (TakeOver).
// Until TakeOver succeeds nothing of the program has changed: the file open
// before, the store, its settings and the meter connection stay, and no
// signal is emitted; a reading that failed or was cancelled is dropped whole.
class StoreFileOpen : public LongWork
{
    Q_OBJECT

public:
    // ports: the serial ports present, where the device the file names is
    // looked for.
    StoreFileOpen(const QString& strFile, SampleData& store, KSql& file, std::function<QStringList()> ports,
                  QObject* parent = nullptr);
    // A reading still running is stopped and waited for.
    ~StoreFileOpen() override;

    // Reads on a thread of its own, and summarises the samples for the
    // charts there too: RowsRead and Progress while it runs, then Finished
    // (bOk: the file was read and checked).
    void Start() override;
    // Reads on the calling thread; true when the file was read and checked.
    // The charts summarise the samples when they first draw them.
    bool ReadHere();
    // Stops the reading: Finished follows with bOk false and Cancelled(),
    // whenever before Finished it comes.
    void Cancel() override;

    bool Cancelled() const { return mRead.bCancelled; }
    // Why the file was not read or not taken over.
    QString Error() const { return mRead.strErr; }

    // How TakeOver reconnects the device the file names: at once, waiting
    // for its answer (tests, tools); or later, while the window goes on:
    // TakeOver gives up the meter connected now and looks whether the
    // file's port is listed, and the caller connects DeviceToConnect.
    enum class Reconnect { Now, Later };
    // The file read becomes the record file and the program's store takes
    // its test over; beforeStore runs between the two (the shown test is
    // emptied). Then the device the file names is reconnected when its port
    // is listed. False, with Error(), when the file was not read or can no
    // longer become the record file: nothing changed then.
    bool TakeOver(const std::function<void()>& beforeStore = {}, Reconnect reconnect = Reconnect::Now);
    // After TakeOver with Reconnect::Later: the device to connect, or null.
    const RecordDeviceInfo* DeviceToConnect() const { return mbConnectLater ? &mConnectLater : nullptr; }
    // What a failed reconnection of the file's device says.
    static QString ReconnectFailed(const QString& strDevice, const QString& strErr);

    // How often the progress is given while the reading runs.
    static constexpr int ProgressIntervalMs = 100;

signals:
    // Samples read of the samples in the file (0 until they are counted);
    // Progress says the same in words.
    void RowsRead(qint64 iRows, qint64 iTotal);

private:
    void ShowProgress();

    const QString mstrFile;
    SampleData& mProgramStore;
    KSql& mFile;
    const std::function<QStringList()> mPorts;
    std::unique_ptr<StoreOfFile> mStore;
    RecordFileReadControl mControl;
    RecordFileRead mRead;
    QThread* mThread = nullptr;
    QTimer mProgressTimer;
    bool mbConnectLater = false;
    RecordDeviceInfo mConnectLater;
};
