#include "HistoryTable.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>

#include "HistoryViewModel.h"
#include "QKMarkScrollBar.h"
#include "RowWindowModel.h"

namespace {
// Stripes by record, not by the row on screen: they move with the records
// as the table scrolls, as in a table that holds them all. The view paints
// its own stripe behind each cell first; a cell whose record has the other
// parity is filled over with the record's colour.
class RecordStripes : public QStyledItemDelegate
{
public:
    RecordStripes(const RowWindowModel* window, QObject* parent)
        : QStyledItemDelegate(parent)
        , mWindow(window)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        if (!view || !view->alternatingRowColors() || option->backgroundBrush.style() != Qt::NoBrush)
            return;
        const bool bOdd = mWindow->SourceRow(index) % 2 != 0;
        if (bOdd == option->features.testFlag(QStyleOptionViewItem::Alternate))
            return;
        // The colour group the style takes for the view's stripes.
        QPalette::ColorGroup group = option->state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option->state & QStyle::State_Active))
            group = QPalette::Inactive;
        option->backgroundBrush = option->palette.brush(group, bOdd ? QPalette::AlternateBase : QPalette::Base);
    }

private:
    const RowWindowModel* mWindow;
};
} // namespace

HistoryTable::HistoryTable(QTableView* view, QKMarkScrollBar* scrollBar, HistoryViewModel* records, QObject* parent)
    : QObject(parent)
    , mView(view)
    , mScrollBar(scrollBar)
    , mRecords(records)
    , mWindow(new RowWindowModel(records, this))
{
    mView->setModel(mWindow);
    mView->setItemDelegate(new RecordStripes(mWindow, mView));
    // The window always fits: the view's own scroll bar is not shown, and
    // rows keep their height (a row resized by hand would stay with its
    // place on the screen, not with its record).
    mView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mScrollBar->setSingleStep(1);

    // The view scrolls itself to show a row clicked at its lower edge, or
    // while a mouse drags below it: the window moves by as many records.
    QScrollBar* own = mView->verticalScrollBar();
    connect(own, &QScrollBar::valueChanged, this, [this, own](int value) {
        if (value == 0)
            return;
        own->setValue(0);
        mScrollBar->setValue(mScrollBar->value() + value);
    });
    connect(mScrollBar, &QScrollBar::valueChanged, this, [this] { MoveWindow(); });
    // The current row's record, kept while it is off the screen.
    connect(mView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (mbMoving)
            return;
        miHeldRecord = RecordOf(current);
        miHeldColumn = current.column();
    });
    connect(mRecords, &QAbstractItemModel::modelReset, this, [this] {
        miHeldRecord = -1;
        Sync();
    });
    connect(mRecords, &QAbstractItemModel::rowsInserted, this, [this] { Sync(); });
    mView->installEventFilter(this);
    mView->viewport()->installEventFilter(this);
    mView->verticalHeader()->viewport()->installEventFilter(this);
    Sync();
}

int HistoryTable::PageRows() const
{
    const int rowHeight = std::max(1, mView->verticalHeader()->defaultSectionSize());
    return std::max(1, mView->viewport()->height() / rowHeight);
}

QScrollBar* HistoryTable::ScrollBar() const
{
    return mScrollBar;
}

void HistoryTable::Sync(bool bKeepBottom)
{
    const bool bAtBottom = mScrollBar->value() == mScrollBar->maximum();
    const int page = PageRows();
    mScrollBar->setPageStep(page);
    // A shorter range pulls the value back, and the window with it.
    mScrollBar->setRange(0, std::max(0, mRecords->rowCount() - page));
    if (bKeepBottom && bAtBottom)
        ScrollToBottom();
    // Shown while there is something to scroll, as Qt shows a view's own.
    mScrollBar->setHidden(mScrollBar->maximum() == 0);
    FitRowNumbers();
    MoveWindow();
}

void HistoryTable::MoveWindow()
{
    // One row more than fit whole: the row cut by the lower edge.
    mbMoving = true;
    mWindow->SetWindow(mScrollBar->value(), PageRows() + 1);
    mbMoving = false;
    // The current row's record, back on the screen, is current again (and
    // selected, as a click leaves it); the view is not to scroll to it.
    if (miHeldRecord < 0 || mView->currentIndex().isValid())
        return;
    const QModelIndex index = mWindow->index(miHeldRecord - mWindow->First(), miHeldColumn);
    if (!index.isValid())
        return;
    const bool bAutoScroll = mView->hasAutoScroll();
    mView->setAutoScroll(false);
    mbMoving = true;
    mView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mbMoving = false;
    mView->setAutoScroll(bAutoScroll);
}

bool HistoryTable::ShowNewRecords()
{
    // Read before the new rows arrive: a user who scrolled up keeps the view.
    const bool bFollow = mScrollBar->value() == mScrollBar->maximum();
    mRecords->RefreshNewRecords();
    if (bFollow)
        ScrollToBottom();
    mScrollBar->update(); // the limit marks
    return bFollow;
}

int HistoryTable::RecordOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    if (index.model() == mWindow)
        return mWindow->SourceRow(index);
    if (index.model() == mRecords)
        return index.row();
    return -1;
}

void HistoryTable::ScrollTo(int record)
{
    const int first = mScrollBar->value();
    const int page = PageRows();
    if (record < first)
        mScrollBar->setValue(record);
    else if (record >= first + page)
        mScrollBar->setValue(record - page + 1);
}

void HistoryTable::ScrollToBottom()
{
    mScrollBar->setValue(mScrollBar->maximum());
}

void HistoryTable::FitRowNumbers()
{
    // The view widens its row numbers to fit those on screen; the column is
    // made as wide as the largest record number needs at once, so that it
    // does not change with the scrolling.
    const int count = mRecords->rowCount();
    const int digits = count > 0 ? QString::number(count).size() : 0;
    if (digits == miNumberDigits)
        return;
    miNumberDigits = digits;
    QHeaderView* numbers = mView->verticalHeader();
    if (digits == 0) {
        numbers->setMinimumWidth(0); // no rows, no numbers
        mView->doItemsLayout();
        return;
    }
    QStyleOptionHeader option;
    option.initFrom(numbers);
    option.orientation = Qt::Vertical;
    option.text = QString(digits, QLatin1Char('0'));
    QFont font = numbers->font();
    font.setBold(true); // as the header measures its sections
    option.fontMetrics = QFontMetrics(font);
    numbers->setMinimumWidth(
        numbers->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), numbers).width());
    mView->doItemsLayout();
}

bool HistoryTable::MoveCurrent(int key, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = mView->currentIndex();
    const int record = RecordOf(current);
    const int count = mRecords->rowCount();
    const bool bCtrl = modifiers & Qt::ControlModifier;
    int to = 0;
    switch (key) {
    case Qt::Key_Up:
        to = record - 1;
        break;
    case Qt::Key_Down:
        to = record + 1;
        break;
    case Qt::Key_PageUp:
        to = record - PageRows();
        break;
    case Qt::Key_PageDown:
        to = record + PageRows();
        break;
    case Qt::Key_Home:
        if (!bCtrl)
            return false;
        to = 0;
        break;
    case Qt::Key_End:
        if (!bCtrl)
            return false;
        to = count - 1;
        break;
    default:
        return false;
    }
    if (count == 0)
        return true;
    if (record < 0)
        to = mScrollBar->value(); // no current row yet: the top one
    to = std::max(0, std::min(to, count - 1));
    ScrollTo(to);
    mView->setCurrentIndex(mWindow->index(to - mWindow->First(), std::max(current.column(), 0)));
    return true;
}

bool HistoryTable::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == mView->viewport())
            Sync(true);
        break;
    case QEvent::Wheel:
        // Over the rows or their numbers the wheel turns the scroll bar.
        if (watched != mView && static_cast<QWheelEvent*>(event)->angleDelta().y() != 0) {
            QCoreApplication::sendEvent(mScrollBar, event);
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == mView) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (MoveCurrent(key->key(), key->modifiers()))
                return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
