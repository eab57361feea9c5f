/*
 * Shows a contiguous window of the source model's rows as a flat table with all of the source's
 * columns: miRows rows, starting at source row miFirst. SetWindow moves and resizes the window
 * through row inserts, removals and layout changes, so that views keep their selections. Cell and
 * header changes in the source are forwarded, mapped to window rows, when they touch the window.
 * Any structural change that could shift its rows becomes a model reset, which BeginReset and
 * EndReset bracket. EndReset then clamps the window to the source's new row count.
 */
#include "RowWindowModel.h"

#include <algorithm>

RowWindowModel::RowWindowModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractProxyModel(parent)
{
    setSourceModel(source);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles) {
                // InWindow turns these source rows into window rows, or rejects a range that lies
                // outside the window.
                int first = topLeft.row();
                int last = bottomRight.row();
                if (InWindow(first, last))
                    emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                // Horizontal headers belong to every row and pass through unchanged; vertical
                // sections are clipped and shifted like rows.
                if (orientation == Qt::Horizontal || InWindow(first, last))
                    emit headerDataChanged(orientation, first, last);
            });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &RowWindowModel::BeginReset);
    connect(source, &QAbstractItemModel::modelReset, this, &RowWindowModel::EndReset);
    // Rows that come or go at or past the window's end leave its rows as
    // they are; anywhere else they move the rows under it.
    const auto rowsAboutToChange = [this](const QModelIndex&, int first, int) {
        // Example: for a window at source rows 100 to 149, an insert at row 150 or later passes
        // unseen, while one at row 120 shifts the window's rows and resets it.
        if (first < miFirst + miRows)
            BeginReset();
    };
    const auto rowsChanged = [this] {
        // This ends only a reset that its about-to signal began. The window keeps its size after
        // inserts past its end until SetWindow changes it.
        if (mbResetting)
            EndReset();
    };
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, rowsAboutToChange);
    connect(source, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsAboutToChange);
    connect(source, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    for (auto signal : {&QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsAboutToBeRemoved})
        connect(source, signal, this, &RowWindowModel::BeginReset);
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(source, signal, this, &RowWindowModel::EndReset);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, &RowWindowModel::BeginReset);
    connect(source, &QAbstractItemModel::rowsMoved, this, &RowWindowModel::EndReset);
    connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, &RowWindowModel::BeginReset);
    connect(source, &QAbstractItemModel::columnsMoved, this, &RowWindowModel::EndReset);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowWindowModel::BeginReset);
    connect(source, &QAbstractItemModel::layoutChanged, this, &RowWindowModel::EndReset);
}

// Limits rows to the source rows from first on, and never goes below 0. Example: with 120 source
// rows, first 100 and rows 50, the result is 20.
int RowWindowModel::Clamped(int first, int rows) const
{
    return std::max(0, std::min(rows, sourceModel()->rowCount() - first));
}

void RowWindowModel::SetWindow(int first, int rows)
{
    // first may equal the source's row count, which gives an empty window at the end.
    first = std::max(0, std::min(first, sourceModel()->rowCount()));
    rows = Clamped(first, rows);
    // The window moves at its larger size where that stays within the
    // source's rows at both places, so that every record in both keeps its
    // selection; otherwise at its smaller size.
    const int wide = std::max(rows, miRows);
    // Example: with 200 source rows, a move from 0 to 100 at 50 rows passes this test (100 + 50 ≤
    // 200) and moves at size 50. A move of an 80-row window to 150, clamped to 50 rows, fails it
    // (150 + 80 > 200), so the window shrinks first and then moves.
    if (std::max(first, miFirst) + wide <= sourceModel()->rowCount()) {
        Resize(wide);
        MoveTo(first);
        Resize(rows);
        return;
    }
    if (rows < miRows)
        Resize(rows);
    MoveTo(first);
    Resize(rows);
}

void RowWindowModel::MoveTo(int first)
{
    if (first == miFirst)
        return;
    // Persistent indexes, such as the selection and the current item, are remapped by the shift of
    // the window. Those that fall outside it become invalid.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        // Example: on a move from miFirst 100 to 110, window row 15 becomes row 5, while row 5
        // would become -5 and is dropped.
        const int row = i.row() + miFirst - first;
        to.append(row >= 0 && row < miRows ? createIndex(row, i.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    miFirst = first;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RowWindowModel::Resize(int rows)
{
    // Rows are always added or removed at the window's end.
    if (rows > miRows) {
        beginInsertRows(QModelIndex(), miRows, rows - 1);
        miRows = rows;
        endInsertRows();
    } else if (rows < miRows) {
        beginRemoveRows(QModelIndex(), rows, miRows - 1);
        miRows = rows;
        endRemoveRows();
    }
}

bool RowWindowModel::InWindow(int& first, int& last) const
{
    // Example: with miFirst 100 and miRows 50, source rows 90 to 120 become window rows 0 to 20. A
    // range entirely outside the window gives first > last.
    first = std::max(first, miFirst) - miFirst;
    last = std::min(last, miFirst + miRows - 1) - miFirst;
    return first <= last;
}

void RowWindowModel::BeginReset()
{
    // mbResetting makes sure each begin is matched by exactly one end: a second begin is ignored,
    // and so is an end with no begin.
    if (mbResetting)
        return;
    mbResetting = true;
    beginResetModel();
}

void RowWindowModel::EndReset()
{
    if (!mbResetting)
        return;
    // The source may have lost rows during the reset, so both the start and the size are clamped
    // to what remains.
    miFirst = std::max(0, std::min(miFirst, sourceModel()->rowCount()));
    miRows = Clamped(miFirst, miRows);
    mbResetting = false;
    endResetModel();
}

int RowWindowModel::SourceRow(const QModelIndex& index) const
{
    // Gives -1 for an invalid index or one from another model.
    return index.isValid() && index.model() == this ? miFirst + index.row() : -1;
}

QModelIndex RowWindowModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= miRows || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex RowWindowModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

// The model is flat, so a sibling is simply the index at that row and column.
QModelIndex RowWindowModel::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

bool RowWindowModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && miRows > 0 && columnCount() > 0;
}

int RowWindowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : miRows;
}

int RowWindowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : sourceModel()->columnCount();
}

QModelIndex RowWindowModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    return sourceModel()->index(miFirst + proxyIndex.row(), proxyIndex.column());
}

QModelIndex RowWindowModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    // A source row outside the window gives an invalid index through index()'s range checks.
    return index(sourceIndex.row() - miFirst, sourceIndex.column());
}

QVariant RowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= miRows)
            return QVariant();
        // Vertical sections are shifted to source rows, so the source's row numbers show in the
        // header.
        section += miFirst;
    }
    return sourceModel()->headerData(section, orientation, role);
}
