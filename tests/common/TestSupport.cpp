/*
 * Scoped test helpers for the application folder, write protection, tree copying, a comma-decimal
 * number locale and failure logs. SetReadOnly relies on SetImmutable so that a test running as
 * root is held back too. It clears the flag before changing permissions and sets it again
 * afterwards. TestAppFolder and CommaDecimalLocale change process-wide state in their
 * constructors: the KAppFolder override, LC_NUMERIC, LOCPATH and the default QLocale. Their
 * destructors put back what was there before.
 */
#include "TestSupport.h"
#include "KAppFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <clocale>
#include <cstdlib>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool SetImmutable(const QString& strPath, bool bOn)
{
    // A read-only descriptor is enough for the flags ioctls, and a folder can be opened this way
    // too.
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and every other
    // inode flag is written back as it was.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = bOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

bool SetReadOnly(const QString& strPath, bool bReadOnly)
{
    // Folders also get the execute bits, because without them their entries could not be reached
    // even for reading.
    const bool bFolder = QFileInfo(strPath).isDir();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (bFolder)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // Only the owner gets write access back; group and others stay read-only in both cases.
    if (!bReadOnly)
        permissions |= QFile::WriteOwner;
    // For the superuser the flag is cleared before the permissions change, because chmod on an
    // immutable file fails.
    if (::geteuid() == 0 && !bReadOnly && !SetImmutable(strPath, false))
        return false;
    if (!QFile::setPermissions(strPath, permissions))
        return false;
    // The flag is set only after the permissions have changed, for the same reason. For other
    // users, or when making a path writable, the result is just that of setPermissions.
    return ::geteuid() != 0 || !bReadOnly || SetImmutable(strPath, true);
}

bool CopyTree(const QString& strFrom, const QString& strTo)
{
    QDir from(strFrom);
    // A missing source fails at once. The destination root is created even when the source tree is
    // empty.
    if (!from.exists() || !QDir().mkpath(strTo))
        return false;
    QDirIterator it(strFrom, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = from.relativeFilePath(src);
        const QString dst = QDir(strTo).filePath(rel);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else {
            // Each file makes its own parent folder, so it does not depend on the iterator having
            // visited that folder first.
            QDir().mkpath(QFileInfo(dst).absolutePath());
            // QFile::copy does not overwrite an existing file, so whatever already sits at the
            // destination is removed first.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
        }
    }
    return true;
}

TestAppFolder::TestAppFolder(bool bCopyData)
    : mDir(new QTemporaryDir(QDir::temp().filePath(QStringLiteral("orpex-test-XXXXXX"))))
{
    // The installation data as the build made it, without what a run of
    // the program left beside the executable.
    if (bCopyData)
        CopyTree(QStringLiteral(ORPEX_APPDATA_DIR), mDir->path());
    // From here until destruction, every KAppFolder lookup in this process resolves to the
    // temporary folder.
    KAppFolder::SetOverride(mDir->path());
}

TestAppFolder::~TestAppFolder()
{
    // An empty path lifts the override. The temporary folder itself is removed afterwards, when
    // mDir is destroyed.
    KAppFolder::SetOverride(QString());
}

QString TestAppFolder::Path() const { return mDir->path(); }

QString TestAppFolder::FilePath(const QString& strRelative) const
{
    return QDir(mDir->path()).filePath(strRelative);
}

CommaDecimalLocale::CommaDecimalLocale()
    : mDir(new QTemporaryDir(QDir::temp().filePath(QStringLiteral("orpex-locale-XXXXXX"))))
{
    // setlocale's returned pointer may be overwritten by later calls, so the name is copied into a
    // QByteArray.
    mPrevious = std::setlocale(LC_NUMERIC, nullptr);
    // Whether LOCPATH was set is stored apart from its value, so the destructor can tell an empty
    // variable from an absent one.
    mbHadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    mPreviousLocPath = qgetenv("LOCPATH");

    const QString name = QStringLiteral("de_DE.UTF-8");
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     mDir->filePath(name)});
    // On failure mbActive stays false and nothing has been switched yet, so the destructor only
    // restores values that are unchanged.
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit) {
        mstrError = QStringLiteral("localedef did not run: ") + localedef.errorString();
        return;
    }
    // LOCPATH makes the C library look in the temporary folder, so setlocale below finds the
    // compiled locale by its name.
    qputenv("LOCPATH", mDir->path().toLocal8Bit());
    // setlocale returns null when the locale cannot be loaded, for example when localedef ended
    // normally but produced nothing usable; its stderr is kept as the reason.
    if (!std::setlocale(LC_NUMERIC, name.toLatin1().constData())) {
        mstrError = QStringLiteral("localedef could not make ") + name + QStringLiteral(": ")
                    + QString::fromLocal8Bit(localedef.readAllStandardError());
        return;
    }
    // QLocale's default does not follow LC_NUMERIC, so it is switched separately.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    mbActive = true;
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    QLocale::setDefault(mPreviousQLocale);
    std::setlocale(LC_NUMERIC, mPrevious.constData());
    if (mbHadLocPath)
        qputenv("LOCPATH", mPreviousLocPath);
    else
        qunsetenv("LOCPATH");
}

void ShowLogIfFailed(const QString& strWhat, const QString& strLog)
{
    // currentTestFailed is true only after a failed check in the running test function, so passing
    // tests print nothing.
    if (QTest::currentTestFailed())
        qInfo().noquote() << QStringLiteral("---- %1 ----\n").arg(strWhat) + strLog
                                 + QStringLiteral("\n---- end of %1 ----").arg(strWhat);
}
