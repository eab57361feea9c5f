#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Gives a test a fresh application folder of its own: a temporary folder
// with the installation data (the build's bin/ data files) copied in, made
// the application folder for this process.
class TestAppFolder
{
public:
    // bCopyData: copy the XML configuration, wwwRoot, reporterTemplate, logo.
    explicit TestAppFolder(bool bCopyData = true);
    ~TestAppFolder();
    QString Path() const;
    QString FilePath(const QString& strRelative) const;

private:
    std::unique_ptr<QTemporaryDir> mDir;
};

// Copies a folder tree; returns false on the first failure.
bool CopyTree(const QString& strFrom, const QString& strTo);
