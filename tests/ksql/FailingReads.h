#pragma once
#include <QString>

// A disk that fails to read part of one file, as a failing disk does: every
// read SQLite makes of the database file at a path that touches the bytes
// from iFrom up to (not including) iTo ends in an I/O error, on every
// connection of this process and every thread, until Heal. The file's bytes
// themselves are sound.
namespace FailingReads {

void Fail(const QString& strPath, qint64 iFrom, qint64 iTo);
void Heal();

} // namespace FailingReads
