/*
 * Shows the newest record of the shared sample store as a two-column table: each quantity's name
 * with its unit in column 0 and its formatted value in column 1. Nothing is cached, and every data
 * call asks the store for its last record again, so Refresh only has to reset the model for the
 * view to read everything anew.
 */
#include "CurrentValViewModel.h"

#include "ModelFormat.h"
#include "SampleData.h"

namespace {
// One row for each tuple index, including the time row (TupleTime).
constexpr int kRows = TupleCount;
constexpr int kColumns = 2;
} // namespace

CurrentValViewModel::CurrentValViewModel(QSharedPointer<SampleData> store, QObject* parent)
    : QAbstractTableModel(parent)
    , mStore(std::move(store))
{
}

int CurrentValViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kRows;
}

int CurrentValViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CurrentValViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= kRows || index.column() >= kColumns)
        return QVariant();
    const int row = index.row();
    const QSharedPointer<SampleData>& store = mStore;
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() == 0)
            return store->TupleTitle(row, true);
        // With no last record, the value column stays blank while the names still show.
        int last = 0;
        SampleTuple record;
        if (!store->LastRecord(last, record, true))
            return QString();
        // The time row shows the record's time instead of a number, and ForegroundRole below keeps
        // it in the normal colour.
        if (row == TupleTime)
            return SampleData::TimeToStringMs(SampleData::TimeOf(record));
        return ModelFormat::ValueText(*store, row, store->RecordValue(record, row));
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        int last = 0;
        SampleTuple record;
        // Names, the time row and a store with no last record are never coloured by the limits.
        if (index.column() == 0 || row == TupleTime || !store->LastRecord(last, record, true))
            return SampleData::NormalColor();
        return ModelFormat::LimitColor(*store, row, store->RecordValue(record, row));
    }
    default:
        return QVariant();
    }
}

// Both orientations have empty headers.
QVariant CurrentValViewModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

void CurrentValViewModel::Refresh()
{
    beginResetModel();
    endResetModel();
}
