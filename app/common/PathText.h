#pragma once
#include <QString>

#include <algorithm>

// A path as a user or another system wrote it, taken apart as text: a path
// stored on Windows has backslashes, which QFileInfo does not take for
// separators here.
namespace PathText {
// The last "/" or "\"; -1 without one.
inline int LastSeparator(const QString& strPath)
{
    return std::max(strPath.lastIndexOf(QLatin1Char('/')), strPath.lastIndexOf(QLatin1Char('\\')));
}
// The file's name: the text after the last separator (all of it without one).
inline QString FileName(const QString& strPath)
{
    return strPath.mid(LastSeparator(strPath) + 1);
}
} // namespace PathText
