/*
 * Makes Save As: the open record file is copied to a hidden, locked temporary file beside the
 * target, and that copy is then renamed over the target, so the target changes only once a
 * complete copy is on disk. Copy first turns away names that are too long, a folder in the way and
 * a missing folder, each with an errno-based reason. CopyInto then copies the bytes and permission
 * bits and syncs the copy. SaveAs then opens the target as the record file, keeping the key runs
 * it had.
 */
#include "KSqlFileCopy.h"

#include "KSql.h"
#include "KSqlError.h"
#include "KSqlSchema.h"

#include "KLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace KSqlSchema;

namespace {

// Copies the file from into the existing file to, with from's permissions,
// synced; 0 or the errno of the failure.
int CopyInto(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        const int iErrno = errno;
        ::close(in);
        return iErrno;
    }
    int iErrno = 0;
    // The file is moved in 1 MiB chunks, so a large record file never has to fit in memory.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is end of file, which ends the loop with success; a negative read keeps its
        // errno.
        if (n <= 0) {
            iErrno = n < 0 ? errno : 0;
            break;
        }
        // A write may take fewer bytes than asked, so this loop writes until all n bytes are out;
        // EINTR is retried.
        for (ssize_t done = 0; done < n && iErrno == 0;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                iErrno = errno;
            else if (w > 0)
                done += w;
        }
        if (iErrno != 0)
            break;
    }
    // The copy is a file like the record, not a private temporary one.
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    if (iErrno == 0 && ::fstat(in, &st) == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        iErrno = errno;
    if (iErrno == 0 && ::fsync(out) != 0)
        iErrno = errno;
    // An error from close is reported only when nothing failed before it.
    if (::close(out) != 0 && iErrno == 0)
        iErrno = errno;
    ::close(in);
    return iErrno;
}

} // namespace

QString KSqlFileCopy::Copy(const QString& strFrom, const QString& strTarget)
{
    // The reasons the user can act on are found before anything is written.
    const QFileInfo target(strTarget);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    // Both limits are checked on the encoded bytes; PATH_MAX counts the terminating zero, hence
    // >=.
    if (QFile::encodeName(target.fileName()).size() > NAME_MAX || targetPath.size() >= PATH_MAX)
        return KSqlError::OfErrno(ENAMETOOLONG, strTarget);
    if (target.isDir())
        return KSqlError::OfErrno(EISDIR, strTarget);
    if (!target.absoluteDir().exists())
        return KSqlError::OfErrno(ENOENT, target.absoluteFilePath());

    // Its name keeps the start of the target's, short enough for any name
    // the target may have.
    const QString strStem = target.fileName().left(40);
    // The temporary file is named like ".run.ed.0123abcd.tmp" for a target "run.ed".
    const KLeftovers::LockedFile copy = KLeftovers::CreateLocked([&] {
        return target.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(strStem).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    });
    if (!copy.IsValid())
        return KSqlError::OfErrno(copy.Error(), target.absoluteFilePath());
    const QByteArray copyPath = QFile::encodeName(copy.Path());
    int iErrno = CopyInto(QFile::encodeName(strFrom), copyPath);
    // Rename replaces the target in one step, and only after the copy has been fully written and
    // synced.
    if (iErrno == 0 && std::rename(copyPath.constData(), targetPath.constData()) != 0)
        iErrno = errno;
    if (iErrno != 0) {
        ::unlink(copyPath.constData());
        return KSqlError::OfErrno(iErrno, target.absoluteFilePath());
    }
    SyncFolder(target.absolutePath());
    return QString();
}

bool KSql::SaveAs(const QString& strTarget)
{
    if (!IsOpen()) {
        SetErr(tr("没有打开文件"));
        return false;
    }
    const auto fail = [this](const QString& strReason) {
        SetErr(tr("写入文件数据失败：%1").arg(strReason));
        return false;
    };
    if (strTarget.trimmed().isEmpty())
        return fail(tr("文件名为空"));
    // Saving onto the file already open has nothing to copy.
    if (SameFile(strTarget, mstrFileName))
        return true;
    const QString strReason = KSqlFileCopy::Copy(mstrFileName, strTarget);
    if (!strReason.isEmpty())
        return fail(strReason);
    const bool bWasNew = mbNewFile;
    // The copy holds the same rows under the same keys, so the runs are put back after
    // OpenDatabase.
    const KSqlKeyRuns runs = mKeyRuns; // the copy's rows are the file's
    if (!OpenDatabase(strTarget)) {
        mbNewFile = bWasNew;
        return false;
    }
    mKeyRuns = runs;
    return true;
}
