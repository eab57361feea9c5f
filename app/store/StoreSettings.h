#pragma once
#include <QCoreApplication>
#include <QString>
#include <QVector>

#include "SampleData.h"

// The sample store's configuration and settings files in the application
// folder: the device catalogue ("deviceConfig.xml", merged into the store's
// catalogue), the limit sets ("limit.xml"), and the small settings files
// "startTestConfig.xml" (the store's test settings), "languageIndex.xml",
// "LastSaveFile.xml" and "soft.xml". Errors of the catalogue and the limit
// sets go to the store's SetErr; the settings files fail silently.
class StoreSettings
{
    Q_DECLARE_TR_FUNCTIONS(StoreSettings)

public:
    // Settings read into and written from store; the window holds the
    // program's, tests hold their own.
    explicit StoreSettings(SampleData& store);

    // Merges "deviceConfig.xml" into the store's catalogue (entries replaced
    // by name).
    bool ReadDeviceConfig();
    QVector<ProductLimit> ReadLimitXml();
    bool SaveLimitXml(QVector<ProductLimit> sets);
    // "startTestConfig.xml": interval, trigger duration, trigger current and
    // the energy flag of the store; values are held to the start-test
    // dialog's ranges.
    void ReadStartTestConfig();
    void SaveStartTestConfig();
    // "languageIndex.xml": 0 Chinese, 1 English, -1 unknown.
    int ReadLanguageIndex();
    void SaveLanguageIndex(int iIndex);
    // "LastSaveFile.xml": the folder of the last saved file, when it exists.
    QString ReadLastSaveFolder();
    void SaveLastSaveFile(QString strPath);
    // "soft.xml": the showCompany flag (IsShowCompany).
    void ReadSoftConfig();
    bool IsShowCompany() const { return mbShowCompany; }

private:
    SampleData& mStore;
    bool mbShowCompany = false;
};
