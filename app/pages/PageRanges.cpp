/*
 * Builds, for each page dialog, the list of its number fields and their ranges. The bounds come
 * from FieldRanges, and where they depend on display units or precision, from the SampleData
 * store. Of looks a field up by name in any such list.
 */
#include "PageRanges.h"

#include "SampleData.h"

namespace {

FieldRanges::DoubleRange Whole(const FieldRanges::IntRange& range)
{
    // An integer range becomes a DoubleRange with 0 as its third member, as every whole-number
    // field here has.
    return {double(range.iMin), double(range.iMax), 0};
}

std::string Key(int q, const char* suffix)
{
    return SampleData::TupleKey(q).toStdString() + suffix;
}

} // namespace

namespace PageRanges {

RangedFields CountDown()
{
    return {{"day", Whole(FieldRanges::kCountDownDays)},
            {"hour", Whole(FieldRanges::kCountDownHours)},
            {"minute", Whole(FieldRanges::kCountDownMinutes)},
            {"second", Whole(FieldRanges::kCountDownSeconds)}};
}

RangedFields Start(const SampleData& store)
{
    RangedFields fields{
        {"interval", Whole(FieldRanges::kIntervalS)},
        {"triggerDuration", Whole(FieldRanges::kTriggerDurationS)},
        {"triggerCurrent", FieldRanges::TriggerCurrent(
                               store.ToDisplayUnit(FieldRanges::kTriggerCurrentMaxMa, TupleCurrent),
                               store.Precision(TupleCurrent))},
    };
    const RangedFields countDown = CountDown();
    fields.insert(fields.end(), countDown.begin(), countDown.end());
    return fields;
}

RangedFields Limits(const SampleData& store)
{
    RangedFields fields;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        // A quantity's lower and upper bounds share one range, set by that quantity's precision.
        const FieldRanges::DoubleRange range = FieldRanges::Limit(store.Precision(q));
        fields.push_back({Key(q, "-lower"), range});
        fields.push_back({Key(q, "-upper"), range});
    }
    return fields;
}

RangedFields Units()
{
    RangedFields fields;
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q)
        fields.push_back({Key(q, "-precision"), Whole(FieldRanges::kPrecision)});
    return fields;
}

RangedFields Pager()
{
    return {{"RowsPerPage", Whole(FieldRanges::kRowsPerPage)}};
}

FieldRanges::DoubleRange Of(const RangedFields& fields, const std::string& strName)
{
    for (const RangedField& field : fields) {
        // The first match wins; a name missing from the list falls through to the empty range
        // below.
        if (field.name == strName)
            return field.range;
    }
    return {0.0, 0.0, 0};
}

} // namespace PageRanges
