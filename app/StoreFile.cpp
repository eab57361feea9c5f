// The sample store and the record file together.
#include "StoreFile.h"

#include "QtKSerialPort.h"
#include "SampleData.h"
#include "QtKLog.h"

#include <QDebug>

#include <memory>

namespace {

// A record file read into a store of its own, set up as the program's store
// is, so that the records make the same statistics, units and trigger state
// they would make there.
class StoreOfFile : public RecordFileSink
{
public:
    explicit StoreOfFile(const SampleData& program)
        : mStore(program.NewEmptyStore())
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

    const RecordDeviceInfo& Device() const { return mDevice; }
    SampleData& Store() { return *mStore; }

private:
    std::unique_ptr<SampleData> mStore;
    RecordDeviceInfo mDevice;
};

// The device a file names is reconnected when its port is listed.
void Reconnect(SampleData& store, const RecordDeviceInfo& device)
{
    if (device.strPort.isEmpty() || device.iBaud <= 0 || device.strDevice.isEmpty())
        return;
    // The meter connected now is given up either way: the file's device
    // settings are applied next, and another meter must not go on being
    // read with them.
    store.CloseSerialPort();
    QString strErr;
    if (!QtKSerialPort::AvailablePorts().contains(device.strPort)) {
        strErr = StoreFile::tr("串口%1不存在，未重新连接设备%2").arg(device.strPort, device.strDevice);
    } else {
        int iConnectBaud = device.iBaud;
        QString strConnectErr;
        if (!store.ConnectDevice(device.strPort, device.protocol, iConnectBaud, device.strDevice, strConnectErr))
            strErr = StoreFile::tr("重新连接设备%1失败：%2").arg(device.strDevice, strConnectErr);
    }
    if (!strErr.isEmpty()) {
        qWarning().noquote() << QtKLog::Excerpt(strErr);
        emit store.SignalReconnectFailed(strErr);
    }
}

} // namespace

RecordDeviceInfo StoreFile::DeviceInfo(const SampleData& store)
{
    RecordDeviceInfo device;
    device.strPort = store.PortName();
    device.iBaud = store.BaudRate();
    device.strDevice = store.DeviceName();
    device.protocol = store.ProtocolType();
    return device;
}

RecordTestInfo StoreFile::TestInfo(const SampleData& store)
{
    RecordTestInfo test;
    test.iIntervalMs = store.IntervalTimeMs();
    test.mode = store.TestMode();
    test.dbTriggerCurrentMa = store.TriggerCurrentMa();
    test.iTriggerDurationMs = store.TriggerDurationTimeMs();
    test.start = store.StartTime();
    test.end = store.EndTime();
    // A limit that is not in force is stored as (0, 0).
    for (int q = 1; q <= 8; ++q)
        store.Limit(static_cast<SampleTupleIndex>(q), test.limits[size_t(q - 1)]);
    test.bCalcElectricEnergy = store.IsCalcElectricEnergy();
    return test;
}

bool StoreFile::NewFile()
{
    const SampleData& store = *SampleData::GetInstance();
    return KSql::GetInstance()->NewFile(DeviceInfo(store), TestInfo(store), store.Clock().Now());
}

bool StoreFile::UpdateTestInfo()
{
    return KSql::GetInstance()->UpdateTestInfo(TestInfo(*SampleData::GetInstance()));
}

bool StoreFile::OpenFile(const QString& strFile)
{
    SampleData& store = *SampleData::GetInstance();
    StoreOfFile read(store);
    if (!KSql::GetInstance()->OpenFile(strFile, read))
        return false;
    Reconnect(store, read.Device());
    store.TakeTestOf(read.Store());
    return true;
}
