#pragma once
#include <QColor>
#include <QString>

class SampleData;

// How the table models write and colour the store's values: display units,
// each quantity's number of decimals, the limit colours.
namespace ModelFormat {

// The value in fixed-point notation with the quantity's number of decimals
// (SampleData::ValueText: never a negative zero).
QString ValueText(const SampleData& store, int iQuantity, double dbValue);
// The store's colour for a display-unit value of a quantity: the exceed
// colours outside a limit in force, the normal colour otherwise.
QColor LimitColor(const SampleData& store, int iQuantity, double dbValue);

} // namespace ModelFormat
