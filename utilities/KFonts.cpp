/*
 * Decides once per process which family stands in for SimSun: SimSun itself when installed,
 * otherwise the first installed family from a fixed list, which is then registered as SimSun's
 * substitute.
 */
#include "KFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

QString KFonts::InstallSimSunSubstitute()
{
    // The static is set by running the lambda once; every later call returns the cached family
    // without querying the font database again.
    static const QString mapped = [] {
        QFontDatabase db;
        const QStringList families = db.families();
        if (families.contains(QStringLiteral("SimSun"), Qt::CaseInsensitive))
            return QStringLiteral("SimSun");
        const QStringList candidates = {
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("AR PL UMing CN"), QStringLiteral("Droid Sans Fallback")};
        for (const QString& c : candidates) {
            if (families.contains(c, Qt::CaseInsensitive)) {
                QFont::insertSubstitution(QStringLiteral("SimSun"), c);
                return c;
            }
        }
        // Empty when no candidate is installed; then no substitution is made.
        return QString();
    }();
    return mapped;
}
