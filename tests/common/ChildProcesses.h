#pragma once
#include <QStringList>

// The names of this process's child processes that have not been reaped yet
// (from /proc): a program a test's code started and should have ended.
QStringList ChildProcesses();
