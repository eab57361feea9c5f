// The sample store's connected device: the connection of the shared serial
// port to a meter (MeterPort runs it on the meter's thread), the device
// catalogue's units and precisions, and the reaction to the port closing.
#include "SampleData.h"

#include "MeterPort.h"

namespace {
QString NoMeter()
{
    return SampleData::tr("没有连接设备");
}
} // namespace

void SampleData::SetMeter(MeterPort* meter)
{
    disconnect(mPortLost);
    mMeter = meter;
    if (!meter)
        return;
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
    // On failure the scaling of the device the store knew stays.
    if (!mMeter) {
        err = NoMeter();
        return false;
    }
    if (!mMeter->Connect(strPort, iBaud, protocol, err))
        return false;
    const bool bUnitsChanged = ApplyCatalogueEntry(protocol, strDeviceName);
    mstrPortName = strPort;
    mProtocolType = protocol;
    miBaudRate = iBaud;
    mstrDeviceName = strDeviceName;
    // The device's units are shown at once, whatever comes after the
    // connection (a search whose record file cannot be made ends here).
    if (bUnitsChanged)
        emit SignalUnitChanged();
    emit SignalSerialPortStatusChanged(true);
    return true;
}

void SampleData::ApplyDeviceConfig(EnumProtocolType protocol, QString strDeviceName)
{
    ApplyCatalogueEntry(protocol, strDeviceName);
    mProtocolType = protocol;
    mstrDeviceName = strDeviceName;
}

void SampleData::CloseSerialPort()
{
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
