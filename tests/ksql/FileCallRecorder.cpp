/*
 * Records, without changing them, the sync and rename calls this program makes: defining fsync,
 * fdatasync, rename, renameat and renameat2 here makes the program's own calls reach these, and
 * each passes the call on to the next definition found by dlsym, normally the C library's. While
 * Start has turned recording on, each call that returned 0 is appended to gCalls under gMutex,
 * naming its file by device and inode. Stop turns recording off and returns a copy of what was
 * gathered.
 */
#include "FileCallRecorder.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using FileCallRecorder::Call;

namespace {
// Read without the mutex, so the wrappers skip fstat and locking while nothing is recorded.
std::atomic<bool> gRecording{false};
QMutex gMutex;
QVector<Call> gCalls;

template <typename F>
F Next(const char* name)
{
    // RTLD_NEXT skips this program's definition, so a wrapper never ends up calling itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The path as the kernel names it (the folder's links resolved).
QString PathAt(int dirFd, const char* path)
{
    const QString name = QFile::decodeName(path);
    // A relative path under dirFd is joined to the folder that the descriptor's /proc link names;
    // with AT_FDCWD it stays relative and QFileInfo resolves it from the working folder.
    const QString dir = dirFd == AT_FDCWD ? QString() : QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(dirFd)).symLinkTarget();
    const QFileInfo file(name.startsWith(QLatin1Char('/')) || dir.isEmpty() ? name : dir + QLatin1Char('/') + name);
    // Only the folder is canonicalized: after a rename the source name no longer exists, and
    // canonicalFilePath would then return an empty string.
    return QFileInfo(file.absolutePath()).canonicalFilePath() + QLatin1Char('/') + file.fileName();
}

void NoteSync(int rc, int fd)
{
    struct stat st {};
    // fstat reaches the file through the descriptor, so a file with no name yet still gets its
    // device and inode.
    if (rc != 0 || !gRecording || ::fstat(fd, &st) != 0)
        return;
    Call call;
    call.kind = Call::Sync;
    call.device = st.st_dev;
    call.inode = st.st_ino;
    call.path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    QMutexLocker lock(&gMutex);
    gCalls << call;
}

// Taken before the rename, while the name still leads to the file.
struct stat Before(int dirFd, const char* from)
{
    struct stat st {};
    // A symbolic link being renamed is recorded as the link itself; on failure the record shows
    // 0:0.
    if (gRecording && ::fstatat(dirFd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        st = {};
    return st;
}

void NoteRename(int rc, const struct stat& st, int oldFd, const char* from, int newFd, const char* to)
{
    if (rc != 0 || !gRecording)
        return;
    Call call;
    call.kind = Call::Rename;
    call.device = st.st_dev;
    call.inode = st.st_ino;
    call.path = PathAt(oldFd, from);
    call.to = PathAt(newFd, to);
    QMutexLocker lock(&gMutex);
    gCalls << call;
}
} // namespace

QString Call::Text() const
{
    const QString file = QStringLiteral("%1:%2").arg(device).arg(inode);
    return kind == Sync ? QStringLiteral("sync %1 (%2)").arg(file, path)
                        : QStringLiteral("rename %1 (%2 -> %3)").arg(file, path, to);
}

void FileCallRecorder::Start()
{
    QMutexLocker lock(&gMutex);
    gCalls.clear();
    gRecording = true;
}

QVector<Call> FileCallRecorder::Stop()
{
    gRecording = false;
    QMutexLocker lock(&gMutex);
    return gCalls;
}

// These stand in for the C library's own in this program only.
extern "C" {
int fsync(int fd)
{
    // The static is set on the first call only, so the lookup runs once.
    static const auto next = Next<int (*)(int)>("fsync");
    const int rc = next(fd);
    NoteSync(rc, fd);
    return rc;
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    const int rc = next(fd);
    NoteSync(rc, fd);
    return rc;
}

int rename(const char* from, const char* to) noexcept
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    // Must come before next(), since the rename moves the name away from the file.
    const struct stat st = Before(AT_FDCWD, from);
    const int rc = next(from, to);
    NoteRename(rc, st, AT_FDCWD, from, AT_FDCWD, to);
    return rc;
}

int renameat(int oldFd, const char* from, int newFd, const char* to) noexcept
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const struct stat st = Before(oldFd, from);
    const int rc = next(oldFd, from, newFd, to);
    NoteRename(rc, st, oldFd, from, newFd, to);
    return rc;
}

int renameat2(int oldFd, const char* from, int newFd, const char* to, unsigned int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const struct stat st = Before(oldFd, from);
    const int rc = next(oldFd, from, newFd, to, flags);
    NoteRename(rc, st, oldFd, from, newFd, to);
    return rc;
}
}
