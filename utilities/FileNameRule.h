#pragma once
#include <QString>

// The one rule for the name of every file the program writes where the user
// names it, on the desktop (Save As, the Excel export, the report) and for
// the pages (the export and the report they download): the name, without
// its folder, holds no path separator, no ".." and no control or format
// character, and does not begin with "." (a hidden file, which the pages'
// server does not offer and a desktop's file chooser does not show).
namespace FileNameRule {

// Why the name cannot be used, in the language in force; empty when it can.
// An empty name is for the caller to refuse with its own words.
QString Problem(const QString& strName);

} // namespace FileNameRule
