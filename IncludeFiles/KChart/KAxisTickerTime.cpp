/*
 * Turns elapsed seconds into time-axis ticks: it picks steps that read as whole time units, gives
 * sub-tick counts for them, and writes each label by putting unit values into a format of unit
 * patterns. setTimeFormat scans the format for the smallest and biggest unit it uses and for each
 * unit's segment. getTickStep uses the smallest unit to limit its candidate steps. getTickLabel
 * uses both units to split a tick and uses the segments to drop leading zero hours and days. The
 * constructor must fill the patterns and widths before its setTimeFormat call, because that call
 * reads them.
 */
#include "KAxisTickerTime.h"

#include <cmath>

namespace {
// Milliseconds in one unit.
constexpr qint64 kUnitMs[] = {1, 1000, 60 * 1000, 60 * 60 * 1000, 24LL * 60 * 60 * 1000};
// Ticks up to this many milliseconds are split in exact 64-bit arithmetic.
constexpr double kMaxExactMs = 9.0e18;
} // namespace

KAxisTickerTime::KAxisTickerTime(int axisType, QWidget* owner)
    : KAxisTicker(axisType, owner)
{
    mFieldWidth[tuMilliseconds] = 3;
    mFieldWidth[tuSeconds] = 2;
    mFieldWidth[tuMinutes] = 2;
    mFieldWidth[tuHours] = 2;
    mFieldWidth[tuDays] = 1;
    mFormatPattern[tuMilliseconds] = QStringLiteral("%z");
    mFormatPattern[tuSeconds] = QStringLiteral("%s");
    mFormatPattern[tuMinutes] = QStringLiteral("%m");
    mFormatPattern[tuHours] = QStringLiteral("%h");
    mFormatPattern[tuDays] = QStringLiteral("%d");
    // The segments start as the bare patterns, indexed by unit value, so that setTimeFormat can
    // find each one in the format.
    for (int unit = tuMilliseconds; unit <= tuDays; ++unit)
        mUnitSegments.append(mFormatPattern[static_cast<TimeUnit>(unit)]);
    setTimeFormat(QStringLiteral("%h:%m:%s"));
}

QString KAxisTickerTime::timeFormat() const
{
    return mTimeFormat;
}

int KAxisTickerTime::fieldWidth(TimeUnit unit) const
{
    return mFieldWidth.value(unit, 0);
}

void KAxisTickerTime::setFieldWidth(TimeUnit unit, int width)
{
    // Widths below 1 become 1. The width is the minimum number of digits, padded with zeros.
    mFieldWidth[unit] = qMax(width, 1);
    settingsChanged();
}

void KAxisTickerTime::setTimeFormat(const QString& format)
{
    settingsChanged();
    mTimeFormat = format;
    mSmallestUnit = tuMilliseconds;
    mBiggestUnit = tuMilliseconds;
    bool foundSmallest = false;
    for (int u = tuMilliseconds; u <= tuDays; ++u) {
        const TimeUnit unit = static_cast<TimeUnit>(u);
        if (format.contains(mFormatPattern.value(unit))) {
            if (!foundSmallest) {
                mSmallestUnit = unit;
                foundSmallest = true;
            }
            mBiggestUnit = unit;
        }
        // The segment of a unit runs from its pattern up to the next pattern:
        // it is what disappears from a label when the unit is left out.
        const int at = format.indexOf(mUnitSegments[u]);
        // For "%h:%m:%s", the hours segment is "%h:", the minutes segment "%m:" and the seconds
        // segment "%s".
        if (at >= 0) {
            const int next = format.indexOf(QLatin1Char('%'), at + 1);
            mUnitSegments[u] = next < 0 ? format.mid(at) : format.mid(at, next - at);
        }
    }
}

double KAxisTickerTime::getTickStep(const Range& range)
{
    // The tiny addend keeps a tick count of zero from dividing by zero. For example, 0 to 120 s
    // with 5 ticks gives 24, which is then matched against 1, 2, 5, 10, 15, 30, 60, 150, 300, …
    // for a format whose smallest unit is seconds.
    const double exactStep = (range.second - range.first) / (mTickCount + 1e-10);
    // Only a format that shows milliseconds gets sub-second steps, and never below 1 ms; otherwise
    // the step is one second.
    if (exactStep < 1.0) {
        if (mSmallestUnit == tuMilliseconds)
            return qMax(cleanMantissa(exactStep), 0.001);
        return 1.0;
    }
    if (exactStep < 86400.0) {
        QVector<double> candidates;
        if (mSmallestUnit <= tuSeconds)
            candidates << 1;
        if (mSmallestUnit == tuMilliseconds)
            candidates << 2.5;
        else if (mSmallestUnit == tuSeconds)
            candidates << 2;
        if (mSmallestUnit <= tuSeconds)
            candidates << 5 << 10 << 15 << 30;
        if (mSmallestUnit <= tuMinutes)
            candidates << 60;
        if (mSmallestUnit <= tuSeconds)
            candidates << 150;
        else if (mSmallestUnit == tuMinutes)
            candidates << 120;
        if (mSmallestUnit <= tuMinutes)
            candidates << 300 << 600 << 900 << 1800;
        if (mSmallestUnit <= tuHours)
            candidates << 3600 << 7200 << 10800 << 21600 << 43200 << 86400;
        return pickClosest(exactStep, candidates);
    }
    // A day or more becomes a cleaned number of whole days.
    return cleanMantissa(exactStep / 86400.0) * 86400.0;
}

int KAxisTickerTime::getSubTickCount(double tickStep)
{
    // The step is rounded to whole seconds so that candidate steps match these cases exactly. Any
    // other step falls back to the base ticker.
    switch (qRound64(tickStep)) {
    case 300: return 4;
    case 600: return 1;
    case 900: return 2;
    case 1800: return 1;
    case 3600: return 3;
    case 7200: return 3;
    case 10800: return 2;
    case 21600: return 1;
    case 43200: return 3;
    case 86400: return 3;
    default: return KAxisTicker::getSubTickCount(tickStep);
    }
}

QString KAxisTickerTime::getTickLabel(double tick, const QLocale&, QChar, int)
{
    // The units are split from the magnitude, so a single '-' leads the whole label.
    const bool negative = tick < 0;
    if (negative)
        tick = -tick;

    // Each unit's value; the biggest unit of the format takes all the rest.
    // The tick is rounded to its smallest unit first, so a tick a hair below
    // a whole second never reads as "1000" milliseconds.
    qint64 values[tuDays + 1] = {0, 0, 0, 0, 0};
    QString hugeBiggest; // digits of a biggest-unit value beyond 64 bits
    const double unitMs = static_cast<double>(kUnitMs[mSmallestUnit]);
    // Example: tick 59.9996 with seconds as the smallest unit gives 60 units, so 60000 ms, which
    // reads as 1 minute 0 seconds.
    const double roundedUnits = std::round(tick * 1000.0 / unitMs);
    // The bound keeps the cast to qint64 in range. Infinite or NaN ticks take the other branch.
    if (std::isfinite(roundedUnits) && roundedUnits * unitMs < kMaxExactMs) {
        qint64 rest = static_cast<qint64>(roundedUnits) * kUnitMs[mSmallestUnit];
        for (int u = tuDays; u >= tuMilliseconds; --u) {
            // Units above the biggest are skipped, so the biggest keeps the remainder. For
            // example, 90000 s under "%h:%m:%s" gives 25 hours.
            if (u > mBiggestUnit)
                continue;
            values[u] = rest / kUnitMs[u];
            rest -= values[u] * kUnitMs[u];
        }
    } else {
        // Far beyond any test's length: the lower units lose their meaning in
        // doubles, the biggest unit is written in scientific notation.
        hugeBiggest = QString::number(tick / static_cast<double>(kUnitMs[mBiggestUnit]) * 1000.0, 'g', 15);
    }

    QString result = mTimeFormat;
    bool seen = false;
    // From the biggest unit down, units above minutes are removed with their segment while they
    // are zero, until a non-zero unit is met. With "%h:%m:%s", tick 75 loses "%h:" and reads
    // "01:15".
    for (int u = mBiggestUnit; u >= mSmallestUnit; --u) {
        const TimeUnit unit = static_cast<TimeUnit>(u);
        if (!seen && u > mAlwaysShownUnit) {
            // A huge value removes nothing.
            if (values[u] == 0 && hugeBiggest.isEmpty()) {
                result.remove(mUnitSegments[u], Qt::CaseSensitive);
                continue;
            }
        }
        seen = true;
        if (!hugeBiggest.isEmpty() && u == mBiggestUnit)
            replaceUnitText(result, unit, hugeBiggest);
        else
            replaceUnit(result, unit, values[u]);
    }
    if (negative)
        result.prepend(QLatin1Char('-'));
    return result;
}

void KAxisTickerTime::replaceUnit(QString& text, TimeUnit unit, qint64 value) const
{
    replaceUnitText(text, unit, QString::number(value));
}

void KAxisTickerTime::replaceUnitText(QString& text, TimeUnit unit, const QString& digits) const
{
    // Padding only lengthens the text and never cuts it: seconds 5 becomes "05" and milliseconds 7
    // becomes "007".
    const QString padded = digits.rightJustified(fieldWidth(unit), QLatin1Char('0'));
    text.replace(mFormatPattern.value(unit), padded, Qt::CaseSensitive);
}
