/*
 * Lists the command names of the processes whose parent is this process by reading the stat file
 * of each directory under /proc and matching its parent pid against this process's pid.
 */
#include "ChildProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QStringList ChildProcesses()
{
    QStringList names;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('(');
        // The last ')' is used because the name itself may hold ')'. A stat file without a
        // well-formed "(name)" is skipped.
        const int close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " come the state and then the parent pid, so rest[1] is the parent. For "12 (a
        // b) S 34 ..." rest is ["S", "34", ...], and "34" is compared as text with this process's
        // pid.
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self)
            names << QString::fromLocal8Bit(text.mid(open + 1, close - open - 1));
    }
    return names;
}
