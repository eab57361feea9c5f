/*
 * Builds the translated reasons a typed number is refused, all in the "DialogSupport" context,
 * with a range shown as "min - max".
 */
#include "FieldRanges.h"

#include <QCoreApplication>

namespace FieldRanges {

// The dialogs' own texts: translated in their context.
QString NotANumber()
{
    return QCoreApplication::translate("DialogSupport", "请输入数值");
}

QString NotWhole()
{
    return QCoreApplication::translate("DialogSupport", "请输入整数");
}

QString TooManyDecimals(int iDecimals)
{
    // Zero allowed decimals means the value must be a whole number, so the NotWhole text is
    // reused.
    return iDecimals == 0 ? NotWhole() : QCoreApplication::translate("DialogSupport", "最多 %1 位小数").arg(iDecimals);
}

QString OutOfRange(const IntRange& range)
{
    return QCoreApplication::translate("DialogSupport", "请输入 %1 范围内的数值")
        .arg(QStringLiteral("%1 - %2").arg(range.iMin).arg(range.iMax));
}

QString OutOfRange(const DoubleRange& range)
{
    // The bounds are printed with the range's decimals: {0, 5, 2} gives "0.00 - 5.00".
    return QCoreApplication::translate("DialogSupport", "请输入 %1 范围内的数值")
        .arg(QStringLiteral("%1 - %2")
                 .arg(QString::number(range.dbMin, 'f', range.iDecimals),
                      QString::number(range.dbMax, 'f', range.iDecimals)));
}

} // namespace FieldRanges
