#pragma once
#include <QLocale>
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

// Once a check of the running test has failed, the program's own log (and
// whatever else tells what it did) goes into the test's output under a
// heading, so that a failure seen once can still be read.
void ShowLogIfFailed(const QString& strWhat, const QString& strLog);

// The file system's immutable flag of a file or folder: nobody, the
// superuser included, may change it or what a folder holds. False when it
// cannot be set here.
bool SetImmutable(const QString& strPath, bool bOn);
// A file or folder that whoever runs the test may not write, or writable
// again: read-only permissions, and for the superuser (whom permissions do
// not hold back) the immutable flag too. False when it cannot be made so.
bool SetReadOnly(const QString& strPath, bool bReadOnly);

// Copies a folder tree; returns false on the first failure.
bool CopyTree(const QString& strFrom, const QString& strTo);

// Switches the number format to a comma-decimal locale (German) for its
// lifetime, the way a user's environment sets it for the whole program: the C
// library's (LC_NUMERIC) and Qt's default QLocale. The C library's locale is
// compiled into a temporary folder of its own, so the machine needs no
// generated locales.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    // False when the locale could not be made (Error() tells why).
    bool IsActive() const { return mbActive; }
    QString Error() const { return mstrError; }

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QByteArray mPrevious;
    QLocale mPreviousQLocale;
    QByteArray mPreviousLocPath;
    bool mbHadLocPath = false;
    bool mbActive = false;
    QString mstrError;
};
