#pragma once
#include <QSharedPointer>

#include "MeterPort.h"
#include "QtKSerialPort.h"
#include "SampleData.h"

// The store's meter for tests without a window: the shared serial port on a
// meter thread of the test's own, given to the store for as long as it lives
// (as the window gives its own).
struct StoreMeter
{
    explicit StoreMeter(QSharedPointer<SampleData> store = SampleData::GetInstance())
        : mStore(std::move(store))
        , meter(QtKSerialPort::GetInstance())
    {
        mStore->SetMeter(&meter);
    }
    ~StoreMeter()
    {
        mStore->CloseSerialPort();
        mStore->SetMeter(nullptr);
    }
    StoreMeter(const StoreMeter&) = delete;
    StoreMeter& operator=(const StoreMeter&) = delete;

    QSharedPointer<SampleData> mStore;
    MeterPort meter;
};
