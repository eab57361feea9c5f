#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QRegularExpression;

// Files that are written under a hidden temporary name beside their final
// one and renamed into place once complete (new record files, Excel
// workbooks, reports), and the leftovers of such files that a killed
// program left behind.
//
// A writer keeps its temporary file locked (flock) from its creation until
// it is renamed or removed; the kernel drops the lock with the process, so a
// killed writer leaves it free. A leftover is removed only when its lock can
// be taken and it is still the file under that name, so a file that a
// running writer (of this or another program) is making is never touched.
namespace KLeftovers {

// A new file, locked for as long as this object holds it.
class LockedFile
{
public:
    LockedFile() = default;
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile(); // the lock goes; the file stays

    bool IsValid() const { return mFd >= 0; }
    const QString& Path() const { return mPath; }
    // The errno of a failed creation.
    int Error() const { return mError; }

private:
    friend LockedFile CreateLocked(const std::function<QString()>& nextName);
    QString mPath;
    int mFd = -1;
    int mError = 0;
};

// Creates a new, empty file under the first free name nextName gives (up to
// 100 tries), made like any new file of the user's (0666 less the umask),
// and locks it. Invalid, with the errno, when none could be made (EEXIST:
// no free name was found).
LockedFile CreateLocked(const std::function<QString()>& nextName);

// The files of strFolder (not of its sub-folders; no links) whose names match
// pattern and that nobody holds locked are removed; returns their names.
QStringList RemoveUnlocked(const QString& strFolder, const QRegularExpression& pattern);

// What an interrupted Excel export left in strFolder: its workbooks'
// temporary files ".<name>.xlsx.<random>.tmp".
QStringList RemoveExcelTemporaries(const QString& strFolder);

// What an interrupted report left in strFolder: its temporary files
// ".<name>.pdf.<process id>-<n>.part", whose process is no longer running. Such
// files are not locked: called before this process makes a report.
QStringList RemoveReportTemporaries(const QString& strFolder);

} // namespace KLeftovers
