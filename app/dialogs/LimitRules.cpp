/*
 * Reads, checks, compares and writes back the limit dialog's bounds. The bounds are a Bounds array
 * indexed by quantity, and a named set holds the same bounds as a flat list of lower/upper pairs.
 * InForce and Apply connect the dialog with the store, while SetBounds and FromSet convert between
 * the two forms.
 */
#include "LimitRules.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace {
// Two bounds closer than this count as equal, so values that went through unit conversion still
// match.
constexpr double kSameBound = 1e-7;

// Compares only up to the shorter length; Preselected checks the sizes itself first.
bool SameBounds(const QVector<double>& a, const QVector<double>& b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (std::fabs(a[i] - b[i]) > kSameBound)
            return false;
    }
    return true;
}
} // namespace

namespace LimitRules {

Bounds InForce(const SampleData& store)
{
    Bounds bounds{};
    // Fills every quantity up to TupleCount, not only the dialog's, so callers keep the others as
    // they are in force.
    for (int q = TupleVoltage; q < TupleCount; ++q)
        bounds[q] = store.Limit(static_cast<SampleTupleIndex>(q));
    return bounds;
}

int LowerAboveUpper(const Bounds& bounds)
{
    // Equal bounds pass. E.g. voltage (250, 200) returns the voltage index; (200, 200) does not.
    for (int q = kFirst; q <= kLast; ++q) {
        if (bounds[q].first > bounds[q].second)
            return q;
    }
    return 0;
}

QString LowerAboveUpperText(const SampleData& store, int q)
{
    return QCoreApplication::translate("QObject", "%1 下限值不能大于上限值！").arg(store.TupleTitle(q, false));
}

bool Differ(const SampleData& store, const Bounds& bounds)
{
    for (int q = kFirst; q <= kLast; ++q) {
        if (bounds[q] != store.Limit(static_cast<SampleTupleIndex>(q)))
            return true;
    }
    return false;
}

void Apply(SampleData& store, const Bounds& bounds)
{
    const bool bEnergy = store.IsCalcElectricEnergy();
    for (int q = kFirst; q <= kLast; ++q) {
        const auto index = static_cast<SampleTupleIndex>(q);
        // Relies on the energies being the quantities from TupleEValidEnergy to kLast.
        if (!bEnergy && q >= TupleEValidEnergy)
            store.SetLimit(index, {0.0, 0.0});
        else
            store.SetLimit(index, {store.FromDisplayUnit(bounds[q].first, q), store.FromDisplayUnit(bounds[q].second, q)});
    }
}

QVector<double> SetBounds(const SampleData& store, const Bounds& bounds)
{
    QVector<double> out;
    // Lower then upper for each quantity, in index order: eight quantities give sixteen values.
    for (int q = kFirst; q <= kLast; ++q) {
        out.push_back(store.FromDisplayUnit(bounds[q].first, q));
        out.push_back(store.FromDisplayUnit(bounds[q].second, q));
    }
    return out;
}

Bounds FromSet(const SampleData& store, const QVector<double>& setBounds)
{
    Bounds bounds{};
    for (int q = kFirst; q <= kLast; ++q) {
        // Quantity kFirst + 2 reads values 4 and 5. With five values only the first two quantities
        // are filled; the rest stay (0, 0).
        const int i = 2 * (q - kFirst);
        if (i + 1 >= setBounds.size())
            break;
        bounds[q] = {store.ToDisplayUnit(setBounds[i], q), store.ToDisplayUnit(setBounds[i + 1], q)};
    }
    return bounds;
}

bool SameSets(const QVector<ProductLimit>& a, const QVector<ProductLimit>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || !SameBounds(a[i].second, b[i].second))
            return false;
    }
    return true;
}

int Preselected(const QVector<ProductLimit>& sets, const QVector<double>& inForce)
{
    const bool bFirst = !sets.isEmpty() && sets.first().second.size() == inForce.size()
                        && SameBounds(sets.first().second, inForce);
    return bFirst ? 0 : -1;
}

QVector<ProductLimit> SavedSets(const QVector<ProductLimit>& sets, const QString& strProduct,
                                const QVector<double>& productBounds, const QStringList& kept)
{
    QVector<ProductLimit> list;
    if (!strProduct.isEmpty())
        list.push_back(ProductLimit(strProduct, productBounds));
    bool bReplaced = false;
    for (const ProductLimit& set : sets) {
        // Only the first set of that name is replaced. E.g. sets (A, B, C), product B, kept {A,
        // B}: the result is (B with new bounds, A).
        if (!strProduct.isEmpty() && !bReplaced && set.first == strProduct) {
            bReplaced = true;
            continue;
        }
        if (!kept.contains(set.first))
            continue;
        list.push_back(set);
    }
    return list;
}

} // namespace LimitRules
