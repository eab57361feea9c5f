#pragma once
#include <QString>

#include "KSql.h"
#include "LongWork.h"

class SampleData;

// Connecting the store's meter as long work, so that the window goes on
// while a meter that does not answer is waited for (up to the meter's
// time-out): the meter's thread opens the port and takes one reading, and
// the store takes the device when the answer comes
// (SampleData::BeginConnectDevice). Cancel gives the connection up at once
// and leaves the port closed. Finished tells the outcome with the
// connection's own reason.
class DeviceConnect : public LongWork
{
    Q_OBJECT
public:
    DeviceConnect(SampleData& store, RecordDeviceInfo device, QObject* parent = nullptr);
    // A connection still on its way is given up, and Finished says so, so
    // that whoever runs it is never left waiting.
    ~DeviceConnect() override;

    void Start() override;
    void Cancel() override;

    const RecordDeviceInfo& Device() const { return mDevice; }

private:
    void Answered(quint64 llTicket, bool bOk, const QString& strErr);

    SampleData& mStore;
    const RecordDeviceInfo mDevice;
    quint64 mllTicket = 0;
    bool mbCancelled = false;
    bool mbFinished = false;
};
