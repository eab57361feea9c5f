#pragma once
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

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

    // The record file's operations with the store's settings; the reason of
    // a failure is file.GetErr().
    static bool NewFile(const SampleData& store, KSql& file);
    static bool UpdateTestInfo(const SampleData& store, KSql& file);
    // Opens strFile as the record file and makes its test the store's; the
    // device it names is reconnected when ports lists its port. On failure
    // nothing has changed: the file open before, the store, its settings and
    // the meter connection stay as they were, and no signal is emitted.
    static bool OpenFile(SampleData& store, KSql& file, const QString& strFile,
                         const std::function<QStringList()>& ports);
};
