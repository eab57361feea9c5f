#pragma once
#include <string>
#include <vector>

#include "FieldRanges.h"

class SampleData;

// The number fields of the pages' dialogs and what each takes, by the name of
// the message member the page answers with: the ranges every dialog shares
// (FieldRanges), in the units the store shows now. The pusher sends them
// with each dialog's data, so that the page's form checks them, and the page
// commands check the answer by the same list. A whole-number field has no
// decimals.
struct RangedField
{
    std::string name;
    FieldRanges::DoubleRange range;
};
using RangedFields = std::vector<RangedField>;

namespace PageRanges {

// "day", "hour", "minute", "second".
RangedFields CountDown();
// "interval", "triggerDuration", "triggerCurrent" (display unit), and the
// count-down's.
RangedFields Start(const SampleData& store);
// "<key>-lower" and "<key>-upper" of the quantities 1 to 9, display units.
RangedFields Limits(const SampleData& store);
// "<key>-precision" of the quantities 1 to 9.
RangedFields Units();
// "RowsPerPage" of the history's pager.
RangedFields Pager();

// The range of the named field of the list (an empty range when none).
FieldRanges::DoubleRange Of(const RangedFields& fields, const std::string& strName);

} // namespace PageRanges
