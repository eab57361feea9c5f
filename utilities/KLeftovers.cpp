#include "KLeftovers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the open file fd is still the one the path names.
bool StillNamed(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// Removes the regular file at path when its lock can be taken and it is
// still the file under that name.
bool RemoveIfUnlocked(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool bRemoved = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
                          && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)
                          && ::unlink(path.constData()) == 0;
    ::close(fd);
    return bRemoved;
}

bool ProcessGone(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

namespace KLeftovers {

LockedFile::LockedFile(LockedFile&& other) noexcept
    : mPath(std::move(other.mPath))
    , mFd(other.mFd)
    , mError(other.mError)
{
    other.mFd = -1;
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        if (mFd >= 0)
            ::close(mFd);
        mPath = std::move(other.mPath);
        mFd = other.mFd;
        mError = other.mError;
        other.mFd = -1;
    }
    return *this;
}

LockedFile::~LockedFile()
{
    if (mFd >= 0)
        ::close(mFd);
}

LockedFile CreateLocked(const std::function<QString()>& nextName)
{
    LockedFile file;
    file.mError = EEXIST;
    for (int i = 0; i < 100; ++i) {
        const QString candidate = nextName();
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            file.mError = errno;
            if (errno == EEXIST)
                continue;
            return file;
        }
        // Another program's clean-up may have taken the file between its
        // creation and the lock: then a new name is tried. A file system
        // without locks leaves the file unlocked, and no clean-up removes it.
        const bool bLocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((bLocked || errno != EWOULDBLOCK) && StillNamed(fd, name)) {
            file.mPath = candidate;
            file.mFd = fd;
            file.mError = 0;
            return file;
        }
        ::close(fd);
    }
    file.mError = EEXIST;
    return file;
}

QStringList RemoveUnlocked(const QString& strFolder, const QRegularExpression& pattern)
{
    const QDir folder(strFolder);
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (pattern.match(name).hasMatch() && RemoveIfUnlocked(QFile::encodeName(folder.filePath(name))))
            removed << name;
    }
    return removed;
}

QStringList RemoveExcelTemporaries(const QString& strFolder)
{
    // The workbook's name, then a random number in base 36 (ExcelWorkbook).
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[xX][lL][sS][xX]\\.[0-9a-z]{1,7}\\.tmp$"));
    const QStringList removed = RemoveUnlocked(strFolder, pattern);
    for (const QString& name : removed)
        qInfo().noquote() << "removed what an interrupted Excel export left:" << QDir(strFolder).filePath(name);
    return removed;
}

QStringList RemoveReportTemporaries(const QString& strFolder)
{
    // The report's name, then the converting process and a count (KPdf).
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.[pP][dD][fF]\\.([0-9]{1,10})-[0-9]{1,3}\\.part$"));
    const QDir folder(strFolder);
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if ((pid == ::getpid() || ProcessGone(pid)) && RemoveIfUnlocked(QFile::encodeName(folder.filePath(name)))) {
            qInfo().noquote() << "removed what an interrupted report left:" << folder.filePath(name);
            removed << name;
        }
    }
    return removed;
}

} // namespace KLeftovers
