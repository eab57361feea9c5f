#pragma once
#include <QAbstractProxyModel>

// A table model's rows [first, first + rows) as a model of their own, so that
// a view over millions of rows holds only the few it shows: Qt's views and
// headers keep state for every row of their model, and work through all of
// it after each change. Whoever shows the window moves it (SetWindow); the
// rows keep their columns, texts, row labels, check boxes and flags, and
// changes of the rows inside the window reach the view.
//
// Moving the window is a change of layout: the view's selection and current
// row stay with their source rows, and leave when those leave the window.
// Rows added to the source past the window's end change nothing here; any
// other change of the source's rows or columns reads the window again, cut
// to the rows the source still has.
class RowWindowModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit RowWindowModel(QAbstractItemModel* source, QObject* parent = nullptr);

    // Shows source rows [first, first + rows), cut to the rows the source has.
    void SetWindow(int first, int rows);
    int First() const { return miFirst; }
    // The source row of a row of this model, or -1.
    int SourceRow(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The window within the source's rows: [first, first + rows) cut to them.
    int Clamped(int first, int rows) const;
    // The window's rows move to first (the row count stays).
    void MoveTo(int first);
    void Resize(int rows);
    // Source rows [first, last] as rows of this window, false when none lie in it.
    bool InWindow(int& first, int& last) const;
    void BeginReset();
    void EndReset();

    int miFirst = 0;
    int miRows = 0;
    bool mbResetting = false;
};
