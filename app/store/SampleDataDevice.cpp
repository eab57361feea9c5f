// The sample store's connected device: the connection of the shared serial
// port to a meter (MeterPort runs it on the meter's thread), the device
// catalogue's units and precisions, and the reaction to the port closing.
#include "SampleData.h"

#include "KSql.h"
#include "MeterPort.h"

namespace {
QString NoMeter()
{
    return SampleData::tr("没有连接设备");
}

QString ConnectGivenUp()
{
    return SampleData::tr("连接设备已取消");
}
} // namespace

void SampleData::SetMeter(MeterPort* meter)
{
    // A connection on its way goes with the meter it was asked of.
    if (meter != mMeter)
        EndConnecting(NoMeter());
    disconnect(mPortLost);
    disconnect(mConnectAnswered);
    mMeter = meter;
    if (!meter)
        return;
    mConnectAnswered = connect(meter, &MeterPort::ConnectAnswered, this, &SampleData::ConnectAnswered);
    // A port that closes by itself (device gone) ends the connection, unless
    // the store has connected or closed it again since.
    mPortLost = connect(meter, &MeterPort::PortLost, this, [this, meter](quint64 llConnection) {
        if (meter == mMeter && llConnection == meter->Connection())
            SlotSerialStateChanged(false);
    });
}

bool SampleData::GetElectircData(std::vector<double>& values, QString& err)
{
    if (!mMeter) {
        err = NoMeter();
        return false;
    }
    return mMeter->Read(mProtocolType, values, err);
}

const DeviceConfig* SampleData::FindDeviceConfig(EnumProtocolType protocol, const QString& strDeviceName) const
{
    for (const DeviceConfig& c : mDeviceConfigs) {
        if (c.strDisplayName == strDeviceName && c.protocolType == protocol)
            return &c;
    }
    return nullptr;
}

bool SampleData::ApplyCatalogueEntry(EnumProtocolType protocol, const QString& strDeviceName)
{
    const DeviceConfig* c = FindDeviceConfig(protocol, strDeviceName);
    if (!c)
        return false;
    const auto units = mUnits;
    const auto precisions = mPrecisions;
    for (int index = TupleVoltage; index <= TuplePower; ++index)
        SetAutoUnit(index, false);
    SetVoltageUnit(c->iVoltageUnit);
    SetCurrentUnit(c->iCurrentUnit);
    SetPowerUnit(c->iPowerUnit);
    for (int i = 0; i < 8; ++i)
        SetPrecision(TupleVoltage + i, c->precisions[size_t(i)]);
    return units != mUnits || precisions != mPrecisions;
}

void SampleData::UpdateDeviceNames(bool bEnglish)
{
    for (DeviceConfig& c : mDeviceConfigs)
        c.strDisplayName = bEnglish ? c.strNameEN : c.strName;
}

bool SampleData::ConnectDevice(QString strPort, EnumProtocolType protocol, int& iBaud, QString strDeviceName,
                               QString& err)
{
    EndConnecting(ConnectGivenUp());
    // On failure the scaling of the device the store knew stays.
    if (!mMeter) {
        err = NoMeter();
        return false;
    }
    if (!mMeter->Connect(strPort, iBaud, protocol, err))
        return false;
    TakeDevice(RecordDeviceInfo{strPort, iBaud, strDeviceName, protocol});
    return true;
}

void SampleData::TakeDevice(const RecordDeviceInfo& device)
{
    const bool bUnitsChanged = ApplyCatalogueEntry(device.protocol, device.strDevice);
    mstrPortName = device.strPort;
    mProtocolType = device.protocol;
    miBaudRate = device.iBaud;
    mstrDeviceName = device.strDevice;
    // The device's units are shown at once, whatever comes after the
    // connection (a search whose record file cannot be made ends here).
    if (bUnitsChanged)
        emit SignalUnitChanged();
    emit SignalSerialPortStatusChanged(true);
}

quint64 SampleData::BeginConnectDevice(QString strPort, EnumProtocolType protocol, int iBaud,
                                       QString strDeviceName)
{
    EndConnecting(ConnectGivenUp());
    // The device connected now is not read while another is looked for.
    if (!mstrPortName.isEmpty())
        CloseSerialPort();
    const quint64 llTicket = ++mllConnectTickets;
    if (!mMeter) {
        // Answered later all the same, as a meter answers.
        QMetaObject::invokeMethod(
            this, [this, llTicket] { emit SignalDeviceConnected(llTicket, false, NoMeter()); },
            Qt::QueuedConnection);
        return llTicket;
    }
    mllConnecting = llTicket;
    mConnecting = std::make_unique<RecordDeviceInfo>(RecordDeviceInfo{strPort, iBaud, strDeviceName, protocol});
    mMeter->RequestConnect(llTicket, strPort, iBaud, protocol);
    return llTicket;
}

void SampleData::ConnectAnswered(quint64 llTicket, bool bOk, const QString& strErr)
{
    // An answer to a connection given up meanwhile is no answer.
    if (llTicket == 0 || llTicket != mllConnecting)
        return;
    mllConnecting = 0;
    if (bOk)
        TakeDevice(*mConnecting);
    emit SignalDeviceConnected(llTicket, bOk, strErr);
}

void SampleData::CancelConnectDevice()
{
    EndConnecting(ConnectGivenUp());
}

void SampleData::EndConnecting(const QString& strWhy)
{
    if (mllConnecting == 0)
        return;
    const quint64 llTicket = mllConnecting;
    mllConnecting = 0;
    // Ends the connection under way on the meter's thread and leaves the
    // port closed; its answer, still on the way, is passed over.
    if (mMeter)
        mMeter->Close();
    emit SignalDeviceConnected(llTicket, false, strWhy);
}

void SampleData::ApplyDeviceConfig(EnumProtocolType protocol, QString strDeviceName)
{
    ApplyCatalogueEntry(protocol, strDeviceName);
    mProtocolType = protocol;
    mstrDeviceName = strDeviceName;
}

void SampleData::CloseSerialPort()
{
    EndConnecting(ConnectGivenUp());
    if (mMeter)
        mMeter->Close();
    mstrPortName.clear();
    emit SignalSerialPortStatusChanged(false);
}

void SampleData::SlotSerialStateChanged(bool bOpen)
{
    if (bOpen)
        return;
    // The port has closed by itself already; the connection ends here.
    mstrPortName.clear();
    emit SignalSerialPortStatusChanged(false);
}
