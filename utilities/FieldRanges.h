#pragma once
#include <QString>

#include <cmath>

#include "TriggerCurrentRange.h"

// What every number field of the settings dialogs takes: one table for the
// desktop's dialogs, for the page commands that carry out the pages' dialogs,
// and for the pages' forms, which get these numbers with each dialog's data.
// A bound changed here is changed on all three.
namespace FieldRanges {

// Whole numbers from iMin to iMax.
struct IntRange
{
    int iMin;
    int iMax;
    constexpr bool Holds(long long value) const { return value >= iMin && value <= iMax; }
    constexpr int Clamp(int value) const { return value < iMin ? iMin : value > iMax ? iMax : value; }
};

// Finite numbers from dbMin to dbMax, typed with at most iDecimals decimals.
struct DoubleRange
{
    double dbMin;
    double dbMax;
    int iDecimals;
    bool Holds(double value) const { return std::isfinite(value) && value >= dbMin && value <= dbMax; }
};

// Sampling interval of a normal or current-sum test, whole seconds; 0 samples
// as often as a test samples at all (every 100 ms).
constexpr IntRange kIntervalS{0, 3600};
// How long a trigger test follows the current once it rose, whole seconds.
constexpr IntRange kTriggerDurationS{0, 3600};
// The trigger current, mA; typed with the current's decimals, at least these.
constexpr int kTriggerCurrentMinDecimals = 2;
constexpr double kTriggerCurrentMinMa = 0.0;
constexpr double kTriggerCurrentMaxMa = TriggerCurrentRange::kMaxMa;
// The count-down's parts.
constexpr IntRange kCountDownDays{0, 99};
constexpr IntRange kCountDownHours{0, 23};
constexpr IntRange kCountDownMinutes{0, 59};
constexpr IntRange kCountDownSeconds{0, 59};
// Decimals a quantity is shown with.
constexpr IntRange kPrecision{0, 6};
// A limit, in the quantity's display unit: finite, and at most nine whole
// digits, so that the limit fields and the tables show it whole (with its
// decimals) and it stays exact in every unit it is kept in.
constexpr double kLimitMagnitude = 999999999.0;
// Rows of one history page.
constexpr IntRange kRowsPerPage{1, 10000};

// The trigger currents in the display unit the current is shown in
// (dbDisplayMax: the top converted to it), typed with its decimals.
inline DoubleRange TriggerCurrent(double dbDisplayMax, int iPrecision)
{
    return {kTriggerCurrentMinMa, dbDisplayMax,
            iPrecision > kTriggerCurrentMinDecimals ? kPrecision.Clamp(iPrecision) : kTriggerCurrentMinDecimals};
}

// A quantity's limits, typed with the quantity's decimals.
inline DoubleRange Limit(int iPrecision)
{
    return {-kLimitMagnitude, kLimitMagnitude, kPrecision.Clamp(iPrecision)};
}

// Why a typed number cannot be used, in the words the desktop's dialogs use
// (and the pages, which get them from the program), in the language in force.
QString NotANumber();
QString NotWhole();
QString TooManyDecimals(int iDecimals);
QString OutOfRange(const IntRange& range);
QString OutOfRange(const DoubleRange& range);

} // namespace FieldRanges
