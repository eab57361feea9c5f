// Opening a record file into the program's store: read apart, taken over whole.
#include "StoreFileOpen.h"

#include <QDebug>
#include <QThread>

#include "KSql.h"
#include "QtKLog.h"
#include "SampleData.h"
#include "StoreFile.h"

// A record file read into a store of its own, set up as the program's store
// is, so that the records make the same statistics, units and trigger state
// they would make there. Made on the window's thread, filled on the reading
// thread (nothing else touches it meanwhile), taken over on the window's.
class StoreOfFile : public RecordFileSink
{
public:
    explicit StoreOfFile(const SampleData& program)
        : mEmpty(program.NewEmptyStore())
        , mStore(program.NewEmptyStore())
    {
    }

    void Begin(const RecordDeviceInfo& device, const RecordTestInfo& test) override
    {
        mDevice = device;
        SampleData& s = *mStore;
        if (!device.strDevice.isEmpty())
            s.ApplyDeviceConfig(device.protocol, device.strDevice);
        s.SetIntervalTimeMs(test.iIntervalMs);
        s.SetTestMode(test.mode);
        s.SetTriggerCurrentMa(test.dbTriggerCurrentMa);
        s.SetTriggerDurationTimeMs(test.iTriggerDurationMs);
        s.SetStartTime(test.start);
        s.SetEndTime(test.end);
        for (int q = 1; q <= 8; ++q)
            s.SetLimit(static_cast<SampleTupleIndex>(q), test.limits[size_t(q - 1)]);
        s.SetCalcElectricEnergy(test.bCalcElectricEnergy);
    }
    void AddSample(const RecordRow& v) override
    {
        mStore->AddSampleFromFile(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
    void AddTriggerRecord(const RecordRow& v) override
    {
        mStore->AddPeakFromFile(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
    void AddInterrupt(const InterruptRecord& rec) override
    {
        mStore->AddInterruptFromFile(rec.dbStart, rec.dbEnd, rec.dbGap, rec.iIndex);
    }
    // The file is read again: a store as it was before the first reading,
    // made on the reading thread and handed to the window's, as the first.
    void Restart() override
    {
        mStore = mEmpty->NewEmptyStore();
        mStore->moveToThread(mEmpty->thread());
        mDevice = RecordDeviceInfo();
    }

    const RecordDeviceInfo& Device() const { return mDevice; }
    SampleData& Store() { return *mStore; }

private:
    // The program's store as it was when the opening began, never filled.
    std::unique_ptr<SampleData> mEmpty;
    std::unique_ptr<SampleData> mStore;
    RecordDeviceInfo mDevice;
};

namespace {
// The device a file names is reconnected when its port is listed: at once
// (bNow), or it is returned to be connected later. False: nothing to connect.
bool Reconnect(SampleData& store, const RecordDeviceInfo& device, const std::function<QStringList()>& ports,
               bool bNow)
{
    // A file that names a device has its device settings applied next: the
    // meter connected now is given up, whether or not the file's device is
    // reconnected, so that another meter does not go on being read with them.
    if (device.strDevice.isEmpty())
        return false;
    store.CloseSerialPort();
    if (device.strPort.isEmpty() || device.iBaud <= 0)
        return false;
    QString strErr;
    if (!ports || !ports().contains(device.strPort)) {
        strErr = StoreFile::tr("串口%1不存在，未重新连接设备%2").arg(device.strPort, device.strDevice);
    } else if (!bNow) {
        return true;
    } else {
        int iConnectBaud = device.iBaud;
        QString strConnectErr;
        if (!store.ConnectDevice(device.strPort, device.protocol, iConnectBaud, device.strDevice, strConnectErr))
            strErr = StoreFileOpen::ReconnectFailed(device.strDevice, strConnectErr);
    }
    if (!strErr.isEmpty()) {
        qWarning().noquote() << QtKLog::Excerpt(strErr);
        emit store.SignalReconnectFailed(strErr);
    }
    return false;
}
} // namespace

QString StoreFileOpen::ReconnectFailed(const QString& strDevice, const QString& strErr)
{
    return StoreFile::tr("重新连接设备%1失败：%2").arg(strDevice, strErr);
}

StoreFileOpen::StoreFileOpen(const QString& strFile, SampleData& store, KSql& file,
                             std::function<QStringList()> ports, QObject* parent)
    : LongWork(parent)
    , mstrFile(strFile)
    , mProgramStore(store)
    , mFile(file)
    , mPorts(std::move(ports))
    , mStore(std::make_unique<StoreOfFile>(store))
{
    mRead.strFile = strFile;
    mProgressTimer.setInterval(ProgressIntervalMs);
    connect(&mProgressTimer, &QTimer::timeout, this, &StoreFileOpen::ShowProgress);
}

StoreFileOpen::~StoreFileOpen()
{
    if (mThread) {
        mControl.bCancel = true;
        mThread->wait();
        delete mThread;
    }
}

void StoreFileOpen::Start()
{
    if (mThread)
        return;
    // The reading owns mRead and the store of the file until it ends; the
    // window's thread reads them only once the thread has finished.
    mThread = QThread::create([this] {
        mRead = KSqlFileRead::Read(mstrFile, *mStore, &mControl);
        // The charts' summary of a million samples is made here too, not on
        // the window's thread when the file is first drawn.
        if (mRead.bRead)
            mStore->Store().SummariseForCharts();
    });
    mThread->setObjectName(QStringLiteral("record file open"));
    connect(mThread, &QThread::finished, this, [this] {
        mProgressTimer.stop();
        ShowProgress();
        // A Cancel that came while the end was on its way still counts: the
        // user asked for nothing to change.
        if (mControl.bCancel) {
            mRead.bRead = false;
            mRead.bCancelled = true;
        }
        emit Finished(mRead.bRead, mRead.bCancelled, mRead.bRead ? QString() : mRead.strErr);
    });
    mProgressTimer.start();
    mThread->start();
}

bool StoreFileOpen::ReadHere()
{
    if (mThread)
        return false;
    mRead = KSqlFileRead::Read(mstrFile, *mStore, &mControl);
    return mRead.bRead;
}

void StoreFileOpen::Cancel()
{
    mControl.bCancel = true;
}

void StoreFileOpen::ShowProgress()
{
    const qint64 iRows = mControl.iRows.load();
    const qint64 iTotal = mControl.iTotal.load();
    emit RowsRead(iRows, iTotal);
    if (iTotal <= 0 || iRows >= iTotal)
        emit Progress(iTotal > 0 ? 100 : 0, tr("正在打开记录文件……"));
    else
        emit Progress(int(iRows * 100 / iTotal), tr("正在打开记录文件：第 %1 行，共 %2 行").arg(iRows).arg(iTotal));
}

bool StoreFileOpen::TakeOver(const std::function<void()>& beforeStore, Reconnect reconnect)
{
    if (!mRead.bRead || (mThread && !mThread->isFinished()))
        return false;
    KSql& file = mFile;
    if (!file.AdoptFile(mRead)) {
        mRead.bRead = false;
        mRead.strErr = file.GetErr();
        return false;
    }
    mRead.bRead = false; // taken over once
    if (beforeStore)
        beforeStore();
    SampleData& store = mProgramStore;
    mConnectLater = mStore->Device();
    mbConnectLater = ::Reconnect(store, mConnectLater, mPorts, reconnect == Reconnect::Now);
    store.TakeTestOf(mStore->Store());
    return true;
}
