/*
 * Checks a bare file name against the naming rule and returns the translated reason it fails, or
 * an empty string when it passes.
 */
#include "FileNameRule.h"

#include <QCoreApplication>

namespace FileNameRule {

QString Problem(const QString& strName)
{
    bool bControl = false;
    for (const QChar c : strName)
        bControl = bControl || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    // ".." is refused anywhere in the name, so "a..b" fails as well.
    if (bControl || strName.contains(QLatin1Char('/')) || strName.contains(QLatin1Char('\\'))
        || strName.contains(QLatin1String("..")))
        return QCoreApplication::translate("ORPEX", "文件名称不能包含路径分隔符、\"..\"或控制字符");
    // A leading dot is checked only after the first test, so ".x" gets this message and "..x" gets
    // the first one.
    if (strName.startsWith(QLatin1Char('.')))
        return QCoreApplication::translate("ORPEX", "文件名称不能以\".\"开头");
    return QString();
}

} // namespace FileNameRule
