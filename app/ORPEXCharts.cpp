// The main chart and its five previews.
#include "ORPEX.h"

#include <QMouseEvent>
#include <QScrollBar>

#include "ChartWindow.h"
#include "CurrentValViewModel.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "KCurveChart.h"
#include "QKMarkScrollBar.h"

namespace {

using RangeSignal = void (KAxisTicker::*)(std::pair<double, double>);

constexpr int kEnergyGraph = 6;

// Graph ids of the main chart (like the voltage preview) and the previews.
const int kGraphIds[] = {TupleVoltage, TupleVoltage, TupleCurrent, TuplePower, TuplePowerFactor, kEnergyGraph};

} // namespace

QString ORPEX::ChartTitle(int iGraph) const
{
    if (iGraph == kEnergyGraph)
        return tr("电能量(kW·h)") + tr("曲线");
    return SampleData::GetInstance()->TupleTitle(iGraph, true) + tr("曲线");
}

void ORPEX::InitCharts()
{
    mCharts = {ui.mChartMain2,    ui.mChartPreview1, ui.mChartPreview2,
               ui.mChartPreview3, ui.mChartPreview4, ui.mChartPreview5};
    const QSharedPointer<KGraphDatasInterface> store = SampleData::GetInstance();
    for (int i = 0; i < mCharts.size(); ++i) {
        KCurveChart* chart = mCharts[i];
        const bool bMain = i == 0;
        chart->setGraphDatas(store);
        chart->setGraphId(kGraphIds[i]);
        chart->setTitle(ChartTitle(kGraphIds[i]));
        chart->setDragEnabled(bMain);
        chart->setZoomEnabled(bMain);
        chart->setScrollEnabled(bMain);
        chart->setClickEnabled(bMain);
        chart->keyTicker()->setTickLabels(bMain);
        chart->valueTicker()->setSubTicks(bMain);
        connect(chart, &KCurveChart::mouseLeftButtonClicked, this, &ORPEX::SlotMouseLeftButtonClicked);
        chart->setFramePen(Qt::NoPen);
        chart->setLocaleC();
        chart->keyTicker()->setRange(std::make_pair(0.0, 60.0));
        chart->setShowLegend(false);
    }
    KCurveChart* main = mCharts[0];
    connect(main->keyTicker().data(), static_cast<RangeSignal>(&KAxisTicker::rangeChanged), this,
            &ORPEX::SlotXAxisRangeChanged, Qt::DirectConnection);
    connect(main->valueTicker().data(), static_cast<RangeSignal>(&KAxisTicker::rangeChanged), this,
            &ORPEX::SlotYAxisRangeChanged, Qt::DirectConnection);
}

void ORPEX::SlotMouseLeftButtonClicked(QMouseEvent* event)
{
    Q_UNUSED(event);
    const int index = mCharts.indexOf(qobject_cast<KCurveChart*>(sender()));
    if (index < 1)
        return; // the main chart itself, or no chart of ours
    const KCurveChart* preview = mCharts[index];
    const auto keyRange = preview->keyTicker()->range();
    const auto valueRange = preview->valueTicker()->range();
    KCurveChart* main = mCharts[0];
    main->setShowLegend(preview->graphId() == kEnergyGraph);
    main->setGraphId(preview->graphId());
    main->setTitle(preview->title());
    main->keyTicker()->setRange(keyRange);
    main->valueTicker()->setRange(valueRange);
    main->update();
}

void ORPEX::SlotXAxisRangeChanged(std::pair<double, double> newRange)
{
    for (int i = 1; i < mCharts.size(); ++i) {
        mCharts[i]->keyTicker()->setRange(newRange);
        mCharts[i]->update();
    }
}

void ORPEX::SlotYAxisRangeChanged(std::pair<double, double> newRange)
{
    const int graph = mCharts[0]->graphId();
    for (int i = 1; i < mCharts.size(); ++i) {
        if (mCharts[i]->graphId() == graph) {
            mCharts[i]->valueTicker()->setRange(newRange);
            mCharts[i]->update();
            return;
        }
    }
}

void ORPEX::SlotTableVerticalScrollBarValueChanged(int value)
{
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    if (store->TestMode() == TestModeTrigger)
        return; // the window follows the newest sample instead
    const int n = store->Count(true);
    if (value + 1 >= n)
        return;
    KCurveChart* main = mCharts[0];
    const ChartWindow::Range window = ChartWindow::ForScrollPosition(
        value, ui.mtableWidgetHistory->verticalScrollBar()->maximum(), store->RecordTime(value + 1, true),
        store->RecordTime(n - 1, true), main->keyTicker()->range());
    main->keyTicker()->setRange(window);
    main->update();
}

void ORPEX::RefreshViewsAfterSample()
{
    QScrollBar* scrollBar = ui.mtableWidgetHistory->verticalScrollBar();
    // Read before the new rows arrive: a user who scrolled up keeps the view.
    const bool bFollow = scrollBar->value() == scrollBar->maximum();

    const int rowsBefore = mModelHistory->rowCount();
    mModelCurrent->Refresh();
    mModelMinMax->Refresh();
    mModelHistory->RefreshNewRecords();
    if (bFollow)
        FollowNewestHistoryRow(mModelHistory->rowCount() - rowsBefore);
    scrollBar->update(); // the limit marks

    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    const EnumTestMode mode = store->TestMode();
    if (mode != TestModeNormal && mode != TestModeTrigger && mode != TestModeCurrentSum)
        return;
    // In a trigger test the history rows are trigger records, so the window
    // follows the newest sample. In the other tests the scroll position moves
    // it, but a table whose rows all fit gives no scroll signal: there too the
    // newest sample is kept at 95 % while the table follows.
    const int n = store->Count(true);
    if (n > 2 && (mode == TestModeTrigger || bFollow)) {
        const auto ticker = mCharts[0]->keyTicker();
        ticker->setRange(ChartWindow::Follow(store->RecordTime(n - 1, true), ticker->range()));
    }
    const bool bAutoScale = ui.actionAutoScaleY->isChecked();
    for (KCurveChart* chart : qAsConst(mCharts)) {
        if (bAutoScale)
            chart->rescaleValueAxis(true);
        chart->update();
    }
}

void ORPEX::FollowNewestHistoryRow(int iAdded)
{
    QTableView* view = ui.mtableWidgetHistory;
    QScrollBar* scrollBar = view->verticalScrollBar();
    // After rows were inserted the view lays itself out and puts its row
    // header at the scroll bar's value. Unless that value is the maximum, the
    // header first recomputes the position of every one of its rows (Qt does
    // that after each insertion), so one sample cost time in proportion to
    // the rows shown. At the maximum the header is simply aligned to its end.
    // The scroll bar is therefore moved to where the new rows put its maximum
    // before the layout runs (all rows are equally high, so each new row adds
    // one step); should that be too far, the layout pulls it back to the
    // maximum, which is where it belongs anyway.
    if (iAdded > 0 && scrollBar->maximum() > 0) {
        scrollBar->setMaximum(scrollBar->maximum() + iAdded);
        scrollBar->setValue(scrollBar->maximum());
    }
    view->scrollToBottom();
}
