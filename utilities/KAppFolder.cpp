/*
 * Resolves the application folder in this order: the process-wide override, then ORPEX_APP_DIR,
 * then the executable's folder, and finally the working directory when no QCoreApplication exists
 * yet. Only the override is guarded by the mutex, which SetOverride and Path share.
 */
#include "KAppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
QMutex g_mutex;
QString g_override;
}

QString KAppFolder::Path()
{
    {
        // The lock covers only the read of the override; the environment and application lookups
        // run without it.
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString env = qEnvironmentVariable("ORPEX_APP_DIR");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString KAppFolder::FilePath(const QString& strRelative)
{
    return QDir(Path()).filePath(strRelative);
}

void KAppFolder::SetOverride(const QString& strFolder)
{
    QMutexLocker lock(&g_mutex);
    // A relative folder is made absolute against the working directory at the time of this call,
    // not at a later Path().
    g_override = strFolder.isEmpty() ? QString() : QDir(strFolder).absolutePath();
}
