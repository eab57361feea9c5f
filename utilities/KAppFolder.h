#pragma once
#include <QString>

// The folder every file "beside the executable" lives in: settings XML,
// RecordFiles, log, wwwRoot, reporterTemplate, logo.png.
// It is the executable's folder unless ORPEX_APP_DIR names another one
// (tests run each in a temporary folder of their own).
namespace KAppFolder {
QString Path();
// Path() joined with a relative name ("log", "RecordFiles/x.ed", ...).
QString FilePath(const QString& strRelative);
// Overrides the folder for this process (tests); an empty text removes it.
void SetOverride(const QString& strFolder);
}
