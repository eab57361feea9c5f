/*
 * Supplies only headers: with zero rows, the view shows just a header row whose column titles come
 * from the store's TupleTitle, one for each tuple index. Refresh resets the model so that the view
 * asks for the titles again.
 */
#include "HistoryViewHeaderModel.h"

#include "SampleData.h"

HistoryViewHeaderModel::HistoryViewHeaderModel(QSharedPointer<SampleData> store, QObject* parent)
    : QAbstractTableModel(parent)
    , mStore(std::move(store))
{
}

int HistoryViewHeaderModel::rowCount(const QModelIndex&) const
{
    return 0;
}

int HistoryViewHeaderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : miColumnCount;
}

QVariant HistoryViewHeaderModel::data(const QModelIndex&, int) const
{
    return QVariant();
}

QVariant HistoryViewHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Vertical sections are numbered from 1; horizontal ones past the ten columns give nothing.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section >= 0 && section < miColumnCount)
        return mStore->TupleTitle(section, true);
    return QVariant();
}

void HistoryViewHeaderModel::Refresh()
{
    beginResetModel();
    endResetModel();
}
