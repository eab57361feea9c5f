/*
 * Builds the statistics table from the store's MinMax and Average for each quantity except time,
 * and formats and colours the values through ModelFormat. The row count follows the size of
 * mRowLabels, so InitRowLabels must run before the view asks; the constructor does this.
 */
#include "HistoryViewMinMaxModel.h"

#include "ModelFormat.h"
#include "SampleData.h"

namespace {
constexpr int kMinimum = 0;
constexpr int kMaximum = 1;
constexpr int kAverage = 2;
} // namespace

HistoryViewMinMaxModel::HistoryViewMinMaxModel(QSharedPointer<SampleData> store, QObject* parent)
    : QAbstractTableModel(parent)
    , mStore(std::move(store))
{
    InitRowLabels();
}

void HistoryViewMinMaxModel::InitRowLabels()
{
    // Resizing only when empty keeps exactly three rows, so a later call only retranslates the
    // labels.
    if (mRowLabels.isEmpty())
        mRowLabels.resize(3);
    mRowLabels[kMinimum] = tr("最小值");
    mRowLabels[kMaximum] = tr("最大值");
    mRowLabels[kAverage] = tr("平均值");
}

int HistoryViewMinMaxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRowLabels.size();
}

int HistoryViewMinMaxModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : miColumnCount;
}

QVariant HistoryViewMinMaxModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= miColumnCount)
        return QVariant();
    const int row = index.row();
    // Column 0 shows quantity 1, skipping the time tuple; for example, column 3 reads quantity 4.
    const int q = index.column() + 1;
    const auto quantity = static_cast<SampleTupleIndex>(q);
    const QSharedPointer<SampleData>& store = mStore;
    // Without samples there are no statistics: a dash in the normal colour,
    // not a 0 that the limits would mark.
    if (store->IsEmpty()) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("-");
        case Qt::TextAlignmentRole:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return SampleData::NormalColor();
        default:
            return QVariant();
        }
    }
    // Each half of MinMaxEntry is a (time, value) pair: first belongs to the minimum, second to
    // the maximum.
    const MinMaxEntry minMax = store->MinMax(quantity);
    double value = 0.0;
    double time = 0.0;
    if (row == kMinimum) {
        value = minMax.first.second;
        time = minMax.first.first;
    } else if (row == kMaximum) {
        value = minMax.second.second;
        time = minMax.second.first;
    } else if (row == kAverage) {
        // An average has no time, so time stays 0, and that is what UserRole then returns for this
        // row.
        value = store->Average(quantity);
    }

    switch (role) {
    case Qt::DisplayRole:
        return ModelFormat::ValueText(*store, q, value);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return ModelFormat::LimitColor(*store, q, value);
    case Qt::ToolTipRole: {
        const QString title = store->TupleTitle(q, true);
        const QString text = ModelFormat::ValueText(*store, q, value);
        // The tooltips for minimum and maximum add a second line with the time at which that value
        // occurred.
        if (row == kMinimum || row == kMaximum)
            return tr("%1%2：%3\n时间：%4").arg(title, mRowLabels[row], text, SampleData::TimeToStringMs(time));
        return tr("%1%2：%3").arg(title, mRowLabels[row], text);
    }
    case Qt::UserRole:
        return time;
    default:
        return QVariant();
    }
}

QVariant HistoryViewMinMaxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Vertical && section >= 0 && section < mRowLabels.size())
        return mRowLabels[section];
    return QVariant();
}

void HistoryViewMinMaxModel::Refresh()
{
    beginResetModel();
    endResetModel();
}
