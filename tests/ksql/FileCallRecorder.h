#pragma once
#include <QString>
#include <QVector>

#include <sys/types.h>

// Records the calls that make a file durable or put it in place, as this
// test program makes them: fsync and fdatasync, and the renames. The calls
// go on to the C library unchanged; while a recording runs, each one that
// succeeded is noted with the file it concerned, named by its inode (a
// temporary file may have no name yet when it is synced).
namespace FileCallRecorder {

struct Call {
    enum Kind { Sync, Rename } kind = Sync;
    dev_t device = 0;
    ino_t inode = 0;
    QString path; // the file's name at the call, or the name renamed from
    QString to;   // the name renamed to
    QString Text() const;
};

void Start();
// The calls since Start, in the order they returned; recording stops.
QVector<Call> Stop();

} // namespace FileCallRecorder
