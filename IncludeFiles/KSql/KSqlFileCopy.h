#pragma once
#include <QString>

// Save As: a copy of the record file put in place under the user's name.
// The copy is made under a temporary name beside the target and renamed
// over it, so that the target is never lost before a complete copy exists.
namespace KSqlFileCopy {
// Copies strFrom to strTarget, synced; empty, or the reason the user can act
// on (a missing folder, a folder in the way, a name too long, no space
// left, ...).
QString Copy(const QString& strFrom, const QString& strTarget);
} // namespace KSqlFileCopy
