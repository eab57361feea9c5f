/*
 * Runs one device connection as long work. Start asks the store to begin connecting and keeps the
 * ticket it returns. The store's SignalDeviceConnected answers are matched against that ticket,
 * and Finished reports the first matching answer once.
 */
#include "DeviceConnect.h"

#include "SampleData.h"

DeviceConnect::DeviceConnect(SampleData& store, RecordDeviceInfo device, QObject* parent)
    : LongWork(parent)
    , mStore(store)
    , mDevice(std::move(device))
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
    emit Progress(0, tr("正在连接设备%1（%2）……").arg(mDevice.strDevice, mDevice.strPort));
    mllTicket = mStore.BeginConnectDevice(mDevice.strPort, mDevice.protocol, mDevice.iBaud, mDevice.strDevice);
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
    // A failure that follows Cancel is reported as cancelled and carries no error text. A success
    // is reported as a success even if Cancel came first.
    emit Finished(bOk, !bOk && mbCancelled, bOk || mbCancelled ? QString() : strErr);
}
