// The sample store and the record file together.
#include "StoreFile.h"

#include "SampleData.h"
#include "StoreFileOpen.h"

// Copies the store's port, baud rate, device name and protocol into the device part of a record
// file.
RecordDeviceInfo StoreFile::DeviceInfo(const SampleData& store)
{
    RecordDeviceInfo device;
    device.strPort = store.PortName();
    device.iBaud = store.BaudRate();
    device.strDevice = store.DeviceName();
    device.protocol = store.ProtocolType();
    return device;
}

// Gathers the store's interval, mode, trigger settings, start and end times, the limits of
// quantities 1 to 8 (into limits[0] to limits[7]) and the energy flag.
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

bool StoreFile::NewFile(const SampleData& store, KSql& file)
{
    // The new file is stamped with the store's clock time.
    return file.NewFile(DeviceInfo(store), TestInfo(store), store.Clock().Now());
}

bool StoreFile::UpdateTestInfo(const SampleData& store, KSql& file)
{
    return file.UpdateTestInfo(TestInfo(store));
}

bool StoreFile::OpenFile(SampleData& store, KSql& file, const QString& strFile,
                         const std::function<QStringList()>& ports)
{
    StoreFileOpen open(strFile, store, file, ports);
    // TakeOver runs only after a successful read on the calling thread, so a failed read leaves
    // the file and store untouched.
    if (open.ReadHere() && open.TakeOver())
        return true;
    // The open's reason is put into the file, where callers read it with GetErr().
    file.SetErr(open.Error());
    return false;
}
