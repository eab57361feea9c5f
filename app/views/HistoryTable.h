#pragma once
#include <QModelIndex>
#include <QObject>

class HistoryViewModel;
class QKMarkScrollBar;
class QScrollBar;
class QTableView;
class RowWindowModel;

// The history table over any number of records at the cost of a screenful.
// Qt's table view keeps state for every row of its model and walks all of it
// after each added row, so here it holds only the rows that fit on its
// screen (a RowWindowModel over the records); the mark scroll bar beside it
// spans every record and moves that window. Its value is the record at the
// top of the table (the first visible row), its page the rows that fit
// whole; rows are all equally high.
//
// The table otherwise behaves as a table of every record: row labels are the
// record numbers, stripes alternate by record, the current (and selected)
// row stays with its record, also while that is off the screen, the wheel
// and the keys (arrows, page up and down, Ctrl+Home and Ctrl+End) move
// through all records, and a row clicked at the table's lower edge scrolls
// into view.
class HistoryTable : public QObject
{
    Q_OBJECT
public:
    HistoryTable(QTableView* view, QKMarkScrollBar* scrollBar, HistoryViewModel* records,
                 QObject* parent = nullptr);

    // After new samples: the records' new rows; standing at its bottom the
    // table moves on to show the newest. True when it did.
    bool ShowNewRecords();
    // The record of an index of the view's model (or of the records' own
    // model); -1 for none.
    int RecordOf(const QModelIndex& index) const;
    // The least scrolling that shows record whole.
    void ScrollTo(int record);
    void ScrollToBottom();
    QScrollBar* ScrollBar() const;
    // The view's model: the records on screen.
    RowWindowModel* Window() const { return mWindow; }
    // The rows that fit whole on the screen.
    int PageRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scroll bar's range and page from the records and the screen, the
    // window after it; bKeepBottom keeps a table at its bottom there.
    void Sync(bool bKeepBottom = false);
    // The window follows the scroll bar; the current row's record becomes
    // current again when it comes back on screen.
    void MoveWindow();
    // A navigation key moves the current row through all records; false for
    // any other key.
    bool MoveCurrent(int key, Qt::KeyboardModifiers modifiers);
    // The row numbers' column fits the largest record number.
    void FitRowNumbers();

    QTableView* mView;
    QKMarkScrollBar* mScrollBar;
    HistoryViewModel* mRecords;
    RowWindowModel* mWindow;
    int miNumberDigits = 0;
    // The record of the current row and its column, -1 for none; it stays
    // while the window moves.
    int miHeldRecord = -1;
    int miHeldColumn = 0;
    bool mbMoving = false;
};
