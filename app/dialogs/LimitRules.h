#pragma once
#include <QString>
#include <QVector>

#include <array>
#include <utility>

#include "SampleData.h"

// The rules of the limit dialog, the desktop's and the pages' alike: which
// quantities it sets, which limits it refuses, how the named limit sets of
// "limit.xml" ("products") are chosen and kept, and how the limits reach
// the store. Both sides call these; neither keeps a copy.
namespace LimitRules {

// The quantities the dialog sets: voltage to reactive energy.
constexpr int kFirst = TupleVoltage;
constexpr int kLast = TupleEInvalidEnergy;

// (lower, upper) by quantity index, in the display units.
using Bounds = std::array<std::pair<double, double>, TupleCount>;

// The limits in force, display units.
Bounds InForce(const SampleData& store);
// The first of the dialog's quantities whose lower limit is above its upper
// one (equal is allowed: no limit), or 0 when none is.
int LowerAboveUpper(const Bounds& bounds);
// The reason for that quantity, in the language in force.
QString LowerAboveUpperText(const SampleData& store, int q);
// True when a limit of the dialog's quantities differs from the one in
// force (exactly, as shown).
bool Differ(const SampleData& store, const Bounds& bounds);
// Puts the dialog's quantities' limits into the store. Without energy
// calculation the energies are 0 and have no limits: a limit would count
// every sample as a violation.
void Apply(SampleData& store, const Bounds& bounds);

// A named set's sixteen bounds (internal units, the file's order) from the
// display-unit bounds, and back.
QVector<double> SetBounds(const SampleData& store, const Bounds& bounds);
Bounds FromSet(const SampleData& store, const QVector<double>& setBounds);
// The sets are the same: names in order, bounds within 1e-7.
bool SameSets(const QVector<ProductLimit>& a, const QVector<ProductLimit>& b);
// The set the dialog shows as chosen when it opens: the first (the one
// saved last) when its bounds are the limits in force; else -1.
int Preselected(const QVector<ProductLimit>& sets, const QVector<double>& inForce);
// The sets "save" leaves: the current set first (when named), then the
// others in order but the first of that name and those no longer among the
// names kept (a set deleted from the list).
QVector<ProductLimit> SavedSets(const QVector<ProductLimit>& sets, const QString& strProduct,
                                const QVector<double>& productBounds, const QStringList& kept);

} // namespace LimitRules
