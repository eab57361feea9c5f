#include "FailingReads.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sqlite3.h>

namespace {

QMutex gMutex;
QByteArray gPath;     // the file whose reads fail; empty: none
qint64 gFrom = 0;     // the bytes whose reads fail
qint64 gTo = 0;
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

// What SQLite allocates for an open file of this VFS: ours, then the real
// VFS's file right after it.
struct File {
    sqlite3_file base;
    const char* pszName; // SQLite keeps the name while the file is open
    bool bMainDb;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

bool Failing(File* f, sqlite3_int64 iOffset, int iAmount)
{
    if (!f->bMainDb || !f->pszName)
        return false;
    QMutexLocker lock(&gMutex);
    return !gPath.isEmpty() && gPath == f->pszName && iOffset + iAmount > gFrom && iOffset < gTo;
}

int Read(sqlite3_file* file, void* pBuffer, int iAmount, sqlite3_int64 iOffset)
{
    File* f = Of(file);
    if (Failing(f, iOffset, iAmount))
        return SQLITE_IOERR_READ;
    return f->Real()->pMethods->xRead(f->Real(), pBuffer, iAmount, iOffset);
}

int Fetch(sqlite3_file* file, sqlite3_int64 iOffset, int iAmount, void** pp)
{
    File* f = Of(file);
    // Mapped pages would pass the reads by: none is given, so SQLite reads.
    if (Failing(f, iOffset, iAmount)) {
        *pp = nullptr;
        return SQLITE_OK;
    }
    return f->Real()->pMethods->xFetch(f->Real(), iOffset, iAmount, pp);
}

// The remaining methods pass the call on to the real file.
sqlite3_file* R(sqlite3_file* file)
{
    return Of(file)->Real();
}
const sqlite3_io_methods& M(sqlite3_file* file)
{
    return *R(file)->pMethods;
}
int Close(sqlite3_file* f) { return M(f).xClose(R(f)); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) { return M(f).xWrite(R(f), p, n, at); }
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return M(f).xTruncate(R(f), size); }
int Sync(sqlite3_file* f, int flags) { return M(f).xSync(R(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* pSize) { return M(f).xFileSize(R(f), pSize); }
int Lock(sqlite3_file* f, int level) { return M(f).xLock(R(f), level); }
int Unlock(sqlite3_file* f, int level) { return M(f).xUnlock(R(f), level); }
int CheckReservedLock(sqlite3_file* f, int* pOut) { return M(f).xCheckReservedLock(R(f), pOut); }
int FileControl(sqlite3_file* f, int op, void* pArg) { return M(f).xFileControl(R(f), op, pArg); }
int SectorSize(sqlite3_file* f) { return M(f).xSectorSize(R(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f).xDeviceCharacteristics(R(f)); }
int ShmMap(sqlite3_file* f, int i, int n, int b, void volatile** pp) { return M(f).xShmMap(R(f), i, n, b, pp); }
int ShmLock(sqlite3_file* f, int at, int n, int flags) { return M(f).xShmLock(R(f), at, n, flags); }
void ShmBarrier(sqlite3_file* f) { M(f).xShmBarrier(R(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return M(f).xShmUnmap(R(f), deleteFlag); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return M(f).xUnfetch(R(f), at, p); }

int Open(sqlite3_vfs*, const char* zName, sqlite3_file* file, int flags, int* pOutFlags)
{
    File* f = Of(file);
    f->pszName = zName;
    f->bMainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, zName, f->Real(), flags, pOutFlags);
    if (f->Real()->pMethods)
        f->base.pMethods = &gMethods;
    return rc;
}

// Made the default VFS once, in front of the one that was.
void Install()
{
    if (gReal)
        return;
    gReal = sqlite3_vfs_find(nullptr);
    gVfs = *gReal;
    gVfs.zName = "failing-reads";
    gVfs.szOsFile = int(sizeof(File)) + gReal->szOsFile;
    gVfs.xOpen = &Open;
    gMethods = sqlite3_io_methods{3,        &Close,       &Read,       &Write,     &Truncate,    &Sync,
                                  &FileSize, &Lock,        &Unlock,     &CheckReservedLock,
                                  &FileControl, &SectorSize, &DeviceCharacteristics, &ShmMap, &ShmLock,
                                  &ShmBarrier, &ShmUnmap,  &Fetch,      &Unfetch};
    sqlite3_vfs_register(&gVfs, 1);
}

} // namespace

void FailingReads::Fail(const QString& strPath, qint64 iFrom, qint64 iTo)
{
    Install();
    QMutexLocker lock(&gMutex);
    // SQLite names a file by its path with every link resolved.
    gPath = QFile::encodeName(QFileInfo(strPath).canonicalFilePath());
    gFrom = iFrom;
    gTo = iTo;
}

void FailingReads::Heal()
{
    QMutexLocker lock(&gMutex);
    gPath.clear();
}
