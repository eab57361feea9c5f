#pragma once
#include <QString>

// The charts and reports ask for "SimSun". On Linux it is usually missing:
// map it to an installed CJK family so Chinese text renders everywhere.
namespace KFonts {
// Installs the substitution once; returns the family SimSun maps to.
QString InstallSimSunSubstitute();
}
