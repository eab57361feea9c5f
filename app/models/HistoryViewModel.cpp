/*
 * Presents the store's records as a table whose row count is cached in miRows, so the view learns
 * of new records only when RefreshNewRecords or Refresh runs. The cached test mode chooses between
 * samples and trigger records. It turns on the check box column in single-shot mode and the
 * coloured trigger row header in trigger mode. Refresh resets everything. RefreshNewRecords
 * appends rows and redraws only the trigger rows, and falls back to Refresh when the mode has
 * changed or the store has shrunk.
 */
#include "HistoryViewModel.h"

#include <QBrush>

#include "ModelFormat.h"

namespace {
// Row-header backgrounds: the trigger row is green in trigger state 1 and red in state 2; every
// other header is grey.
const QColor kHeaderGrey(224, 224, 224);
const QColor kHeaderTriggered(0, 170, 0);
const QColor kHeaderFinished(255, 0, 0);
} // namespace

HistoryViewModel::HistoryViewModel(QSharedPointer<SampleData> store, QObject* parent)
    : QAbstractTableModel(parent)
    , mStore(std::move(store))
{
    // Mode and row count are taken here, so rowCount already matches the store before any Refresh.
    mMode = mStore->TestMode();
    miRows = StoreRows();
}

int HistoryViewModel::StoreRows() const
{
    return mStore->Count(ShowsSamples());
}

int HistoryViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : miRows;
}

int HistoryViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : miColumnCount;
}

QVariant HistoryViewModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond miRows are refused even when the store already holds them, until the view has
    // been told of them.
    if (!index.isValid() || index.row() >= miRows || index.column() >= miColumnCount)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const QSharedPointer<SampleData>& store = mStore;
    const bool bSamples = ShowsSamples();
    switch (role) {
    case Qt::DisplayRole:
        if (column == TupleTime)
            return SampleData::TimeToStringMs(store->RecordTime(row, bSamples));
        return ModelFormat::ValueText(*store, column, store->Value(row, column, bSamples));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column == TupleTime)
            return SampleData::NormalColor();
        return ModelFormat::LimitColor(*store, column, store->Value(row, column, bSamples));
    case Qt::CheckStateRole:
        if (column == TupleTime && mMode == TestModeOneShot)
            return store->IsChecked(row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool HistoryViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the time column's check box in single-shot mode accepts a value; every other edit
    // returns false.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != TupleTime || mMode != TestModeOneShot)
        return false;
    const QSharedPointer<SampleData>& store = mStore;
    // The store's current mode is checked as well, because it may have changed since the cached
    // mMode. The row must also exist among the store's samples.
    if (store->TestMode() != TestModeOneShot || index.row() >= miRows || index.row() >= store->Count(true))
        return false;
    // A PartiallyChecked value, or any value other than Checked, is stored as unchecked.
    store->SetChecked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant HistoryViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (orientation == Qt::Vertical)
            return section + 1;
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QSharedPointer<SampleData>& store = mStore;
        // The trigger row is compared against the store's live index and state, not against the
        // cached copies.
        if (orientation == Qt::Vertical && mMode == TestModeTrigger && section == store->TriggerIndex()) {
            if (store->TriggerState() == 1)
                return QBrush(kHeaderTriggered);
            if (store->TriggerState() == 2)
                return QBrush(kHeaderFinished);
        }
        return QBrush(kHeaderGrey);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags HistoryViewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    if (index.column() == TupleTime && mMode == TestModeOneShot)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void HistoryViewModel::Refresh()
{
    const QSharedPointer<SampleData>& store = mStore;
    beginResetModel();
    mMode = store->TestMode();
    miRows = StoreRows();
    miHeaderTriggerIndex = store->TriggerIndex();
    miHeaderTriggerState = store->TriggerState();
    endResetModel();
}

void HistoryViewModel::RefreshNewRecords()
{
    const QSharedPointer<SampleData>& store = mStore;
    // A store that shrank or changed mode cannot be expressed as row inserts, so the whole model
    // resets.
    if (store->TestMode() != mMode || StoreRows() < miRows) {
        Refresh();
        return;
    }
    const int oldRows = miRows;
    const int rows = StoreRows();
    if (rows > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, rows - 1);
        miRows = rows;
        endInsertRows();
    }
    if (mMode != TestModeTrigger)
        return; // a sample, once shown, never changes
    // The trigger record being filled changes with every sample, and so can
    // the colour of its row header.
    const int triggerIndex = store->TriggerIndex();
    // Example: with 5 old rows and trigger index 3, rows 3 to 4 are redrawn; with index 7, first
    // becomes 4 and only the last old row is redrawn; with index -1, or no old rows, nothing is
    // redrawn.
    const int first = std::min(triggerIndex, oldRows - 1);
    if (first >= 0 && first < oldRows)
        emit dataChanged(index(first, 0), index(oldRows - 1, miColumnCount - 1));
    // Both the old and the new header row are repainted, so that the colour moves from one to the
    // other. HeaderRowChanged ignores -1 and rows not yet shown.
    if (triggerIndex != miHeaderTriggerIndex || store->TriggerState() != miHeaderTriggerState) {
        HeaderRowChanged(miHeaderTriggerIndex);
        HeaderRowChanged(triggerIndex);
        miHeaderTriggerIndex = triggerIndex;
        miHeaderTriggerState = store->TriggerState();
    }
}

void HistoryViewModel::HeaderRowChanged(int iRow)
{
    // Rows outside the shown range have no header to repaint.
    if (iRow >= 0 && iRow < miRows)
        emit headerDataChanged(Qt::Vertical, iRow, iRow);
}
