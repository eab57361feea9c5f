#pragma once
#include <algorithm>
#include <cmath>

// The trigger currents a trigger test can wait for, in mA: every finite value
// from 0 to the top. The device catalogue names no rated current for any
// meter type, so one generous top serves all of them: 100 A, well above what
// a mains load on a bench meter draws. The start dialog, the page's start
// request and the stored start settings all hold to this one range.
namespace TriggerCurrentRange {

constexpr double kMaxMa = 100000.0;

// True for a finite value from 0 to kMaxMa.
inline bool IsAcceptableMa(double dbMa)
{
    return std::isfinite(dbMa) && dbMa >= 0.0 && dbMa <= kMaxMa;
}

// A value from a file or a page held to the range; not a number reads 0.
inline double ClampMa(double dbMa)
{
    if (std::isnan(dbMa))
        return 0.0;
    return std::min(std::max(dbMa, 0.0), kMaxMa);
}

} // namespace TriggerCurrentRange
