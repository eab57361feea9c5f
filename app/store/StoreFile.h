#pragma once
#include <QCoreApplication>
#include <QString>

#include "KSql.h"

class SampleData;

// The sample store and the record file together: what a record file is
// given of the store (its device and test settings) and what opening a file
// does to the program's store (StoreFileOpen, here in one step on the
// calling thread).
class StoreFile
{
    Q_DECLARE_TR_FUNCTIONS(StoreFile)

public:
    static RecordDeviceInfo DeviceInfo(const SampleData& store);
    static RecordTestInfo TestInfo(const SampleData& store);

    // The record file's operations with the program store's settings; the
    // reason of a failure is KSql::GetErr.
    static bool NewFile();
    static bool UpdateTestInfo();
    // Opens strFile as the record file and makes its test the program
    // store's. On failure nothing has changed: the file open before, the
    // store, its settings and the meter connection stay as they were, and no
    // signal is emitted.
    static bool OpenFile(const QString& strFile);
};
