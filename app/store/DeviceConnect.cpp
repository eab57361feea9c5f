#include "DeviceConnect.h"

#include "SampleData.h"

DeviceConnect::DeviceConnect(SampleData& store, QString strPort, EnumProtocolType protocol, int iBaud,
                             QString strDeviceName, QObject* parent)
    : LongWork(parent)
    , mStore(store)
    , mstrPort(std::move(strPort))
    , mProtocol(protocol)
    , miBaud(iBaud)
    , mstrDeviceName(std::move(strDeviceName))
{
    connect(&mStore, &SampleData::SignalDeviceConnected, this, &DeviceConnect::Answered);
}

DeviceConnect::~DeviceConnect()
{
    Cancel();
}

void DeviceConnect::Start()
{
    if (mllTicket != 0)
        return;
    emit Progress(0, tr("正在连接设备%1（%2）……").arg(mstrDeviceName, mstrPort));
    mllTicket = mStore.BeginConnectDevice(mstrPort, mProtocol, miBaud, mstrDeviceName);
}

void DeviceConnect::Cancel()
{
    if (mllTicket == 0 || mbFinished)
        return;
    mbCancelled = true;
    // The store answers at once.
    mStore.CancelConnectDevice();
}

void DeviceConnect::Answered(quint64 llTicket, bool bOk, const QString& strErr)
{
    if (llTicket != mllTicket || mbFinished)
        return;
    mbFinished = true;
    if (bOk)
        emit Progress(100, QString());
    emit Finished(bOk, !bOk && mbCancelled, bOk || mbCancelled ? QString() : strErr);
}
