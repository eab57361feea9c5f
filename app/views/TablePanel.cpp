#include "TablePanel.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QScrollBar>
#include <QTableView>

#include "CurrentValViewModel.h"
#include "HistoryTable.h"
#include "HistoryViewHeaderModel.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "QKMarkScrollBar.h"
#include "RowWindowModel.h"

namespace {
// The longest time the tables are sized for: 99 days 23:59:59.999.
constexpr double kLongestShownTime = 99 * 86400.0 + 86399.999;
// Room around a cell's text: the style's margins and the grid line.
constexpr int kCellMargin = 16;
// Column titles take up to two lines.
constexpr int kTitleLines = 2;
// The header's padding (kHeaderStyle) above and below its text.
constexpr int kHeaderPadding = 4;

// The history's column titles: a title wraps at its blanks and before its
// unit, so that a narrow column shows it on two or three lines, never cut.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }

    // The title with a break allowed before its unit's parenthesis.
    static QString Breakable(QString strTitle)
    {
        return strTitle.replace(QLatin1Char('('), QStringLiteral("\u200B("));
    }

    // The height that shows every shown title whole, at least kTitleLines.
    int TitlesHeight() const
    {
        const QFontMetrics fm(font());
        int iText = kTitleLines * fm.lineSpacing();
        for (int i = 0; i < count(); ++i) {
            if (isSectionHidden(i))
                continue;
            const QRect room(0, 0, qMax(1, sectionSize(i) - 2 * kHeaderPadding), 1 << 16);
            iText = qMax(iText, fm.boundingRect(room, kTitleFlags, Breakable(Title(i))).height());
        }
        return iText + 2 * kHeaderPadding + 2;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The section as the style draws it, then its title wrapped.
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        painter->save();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(kHeaderPadding, 0, -kHeaderPadding, 0), kTitleFlags,
                          Breakable(Title(logicalIndex)));
        painter->restore();
    }

private:
    static constexpr int kTitleFlags = Qt::AlignCenter | Qt::TextWordWrap;

    QString Title(int logicalIndex) const
    {
        return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    }
};

const char* kHeaderStyle =
    "QHeaderView::section{padding: 4px; border-style: none;border-bottom: 1px solid gray;border-right: 1px solid gray;}";

// What every table shares: read only, sorted as stored.
void SetUpTable(QTableView* view, QAbstractItemModel* model, QAbstractItemView::SelectionBehavior behavior,
                QAbstractItemView::SelectionMode mode)
{
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(behavior);
    view->setSelectionMode(mode);
    view->setSortingEnabled(false);
}
} // namespace

TablePanel::TablePanel(QTableView* current, QTableView* header, QTableView* minMax, QTableView* history,
                       QKMarkScrollBar* historyScrollBar, QSharedPointer<SampleData> store, QObject* parent)
    : QObject(parent)
    , mCurrent(current)
    , mHeader(header)
    , mMinMax(minMax)
    , mHistory(history)
    , mStore(std::move(store))
    , mModelCurrent(new CurrentValViewModel(mStore))
    , mModelHeader(new HistoryViewHeaderModel(mStore))
    , mModelMinMax(new HistoryViewMinMaxModel(mStore))
    , mModelHistory(new HistoryViewModel(mStore))
    , mHistoryTable(new HistoryTable(history, historyScrollBar, mModelHistory, this))
{
    // Current values: nothing selectable, names sized to fit, values stretched.
    SetUpTable(mCurrent, mModelCurrent, QAbstractItemView::SelectRows, QAbstractItemView::NoSelection);
    mCurrent->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    mCurrent->horizontalHeader()->hide();
    mCurrent->verticalHeader()->hide();
    mCurrent->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mCurrent->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mCurrent->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    mHeader->setHorizontalHeader(new TitleHeader(mHeader));
    SetUpTable(mHeader, mModelHeader, QAbstractItemView::SelectRows, QAbstractItemView::SingleSelection);
    mHeader->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    mHeader->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mHeader->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    SetUpTable(mMinMax, mModelMinMax, QAbstractItemView::SelectItems, QAbstractItemView::SingleSelection);
    mMinMax->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    mMinMax->setAlternatingRowColors(true);
    mMinMax->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mMinMax->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mMinMax->setContextMenuPolicy(Qt::CustomContextMenu);

    SetUpTable(mHistory, mHistoryTable->Window(), QAbstractItemView::SelectRows, QAbstractItemView::SingleSelection);
    mHistory->setAlternatingRowColors(true);
    mHistory->horizontalHeader()->hide();
    mHistory->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    mHistory->setAutoScroll(true);
    mHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    historyScrollBar->setMarkSource(mStore.data());
    // The window connects the clicks, the scroll bar and the column widths
    // to its slots, which come here.

    mHistory->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    mHistory->verticalHeader()->installEventFilter(this);
    FitToTexts();
}

bool TablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mHistory->verticalHeader()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        AlignColumn(0, mHistory->horizontalHeader()->sectionSize(0));
    return QObject::eventFilter(watched, event);
}

void TablePanel::FitToTexts()
{
    // The widest value a row of the newest sample may show: a time, or six
    // digits before the decimals of any quantity.
    const QFontMetrics values(mCurrent->font());
    int iValue = values.horizontalAdvance(SampleData::TimeToString(kLongestShownTime, true));
    for (int q = TupleVoltage; q < TupleCount; ++q) {
        const int iDecimals = mStore->Precision(q);
        const QString strWidest =
            QStringLiteral("-888888") + (iDecimals > 0 ? QStringLiteral(".") + QString(iDecimals, QLatin1Char('8')) : QString());
        iValue = qMax(iValue, values.horizontalAdvance(strWidest));
    }
    int iName = 0;
    for (int row = 0; row < mModelCurrent->rowCount(); ++row)
        iName = qMax(iName, values.horizontalAdvance(mModelCurrent->index(row, 0).data().toString()));
    const int iWidth = iName + iValue + 2 * kCellMargin + 2 * mCurrent->frameWidth();
    mCurrent->setMinimumWidth(iWidth);
    mCurrent->setMaximumWidth(iWidth);

    const QFontMetrics history(mHistory->font());
    mHistory->horizontalHeader()->resizeSection(
        0, history.horizontalAdvance(SampleData::TimeToString(kLongestShownTime, true)) + kCellMargin);
    AlignAllColumns();
}

void TablePanel::FitTitles()
{
    const int iTitles = static_cast<TitleHeader*>(mHeader->horizontalHeader())->TitlesHeight();
    if (mHeader->horizontalHeader()->height() == iTitles && mHeader->height() == iTitles + 2 * mHeader->frameWidth())
        return;
    mHeader->horizontalHeader()->setFixedHeight(iTitles);
    mHeader->setFixedHeight(iTitles + 2 * mHeader->frameWidth());
}

void TablePanel::RefreshModels()
{
    mModelCurrent->Refresh();
    mModelHeader->Refresh();
    mModelMinMax->Refresh();
    mModelHistory->Refresh();
}

void TablePanel::Refresh()
{
    RefreshModels();
    mHistoryTable->ScrollBar()->update();
}

bool TablePanel::ShowNewSample()
{
    mModelCurrent->Refresh();
    mModelMinMax->Refresh();
    return mHistoryTable->ShowNewRecords();
}

int TablePanel::HistoryScrollMaximum() const
{
    return mHistoryTable->ScrollBar()->maximum();
}

void TablePanel::SetQuantityShown(int q, bool bShow)
{
    // Row q of the current values, column q of the header and history
    // tables, column q - 1 of the statistics (it has no time column).
    mCurrent->setRowHidden(q, !bShow);
    mHeader->setColumnHidden(q, !bShow);
    mMinMax->setColumnHidden(q - 1, !bShow);
    mHistory->setColumnHidden(q, !bShow);
}

void TablePanel::AlignAllColumns()
{
    QHeaderView* header = mHistory->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        FollowColumn(i, header->sectionSize(i));
    FitTitles();
}

void TablePanel::ShowQuantitiesOfMode(EnumTestMode mode)
{
    mShownMode = mode;
    ShowQuantities();
}

void TablePanel::ShowEnergy(bool bCalc)
{
    mbShownEnergy = bCalc;
    ShowQuantities();
}

void TablePanel::ShowQuantities()
{
    // The rule the pages get with the mode (IsQuantityShown).
    for (int q = TupleVoltage; q < TupleCount; ++q)
        SetQuantityShown(q, IsQuantityShown(mShownMode, mbShownEnergy, q));
    AlignAllColumns();
}

void TablePanel::Retranslate()
{
    mModelMinMax->InitRowLabels();
    // The quantity names of the current values, the column titles and the
    // statistics' row labels.
    emit mModelCurrent->dataChanged(mModelCurrent->index(0, 0),
                                    mModelCurrent->index(mModelCurrent->rowCount() - 1, 0));
    emit mModelHeader->headerDataChanged(Qt::Horizontal, 0, mModelHeader->columnCount() - 1);
    emit mModelMinMax->headerDataChanged(Qt::Vertical, 0, mModelMinMax->rowCount() - 1);
    FitToTexts();
}

void TablePanel::AlignColumn(int logicalIndex, int newSize)
{
    FollowColumn(logicalIndex, newSize);
    if (logicalIndex != 0)
        FitTitles();
}

void TablePanel::FollowColumn(int logicalIndex, int newSize)
{
    if (logicalIndex == 0) {
        int w = newSize;
        QHeaderView* rows = mHistory->verticalHeader();
        if (rows->isVisible())
            w += rows->width();
        mMinMax->verticalHeader()->setFixedWidth(w);
        mHeader->setColumnWidth(0, w);
        return;
    }
    mMinMax->setColumnWidth(logicalIndex - 1, newSize);
    mHeader->setColumnWidth(logicalIndex, newSize);
}

void TablePanel::ClickHistory(const QModelIndex& index)
{
    const int mode = mStore->TestMode();
    if ((mode != TestModeNormal && mode != TestModeTrigger) || !index.isValid())
        return;
    const bool bSamples = mode == TestModeNormal;
    const int record = mHistoryTable->RecordOf(index);
    if (record < 0 || record >= mStore->Count(bSamples))
        return;
    emit MarkRequested(mStore->RecordTime(record, bSamples));
}

void TablePanel::ClickMinMax(const QModelIndex& index)
{
    const int mode = mStore->TestMode();
    if ((mode != TestModeNormal && mode != TestModeTrigger) || !index.isValid() || index.row() > 1)
        return;
    bool bOk = false;
    const double t = index.data(Qt::UserRole).toDouble(&bOk);
    if (!bOk || !(t >= 0))
        return;
    emit MarkRequested(t);
}
