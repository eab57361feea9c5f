/*
 * Formats and colours table values for the models: ValueText uses the quantity's precision from
 * the store, and LimitColor compares a value against the store's limit for that quantity.
 */
#include "ModelFormat.h"

#include "SampleData.h"

namespace ModelFormat {

QString ValueText(const SampleData& store, int iQuantity, double dbValue)
{
    return SampleData::ValueText(dbValue, store.Precision(iQuantity));
}

QColor LimitColor(const SampleData& store, int iQuantity, double dbValue)
{
    // Time and indexes outside the quantities have no limit.
    if (iQuantity <= TupleTime || iQuantity >= TupleCount)
        return SampleData::NormalColor();
    const auto quantity = static_cast<SampleTupleIndex>(iQuantity);
    const std::pair<double, double> limit = store.Limit(quantity);
    if (!SampleData::IsLimitActive(limit))
        return SampleData::NormalColor();
    // The upper bound is tested first; a value equal to either bound stays in the normal colour.
    if (dbValue > limit.second)
        return SampleData::ExceedColorUpper();
    if (dbValue < limit.first)
        return SampleData::ExceedColorLower();
    return SampleData::NormalColor();
}

} // namespace ModelFormat
