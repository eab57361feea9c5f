// The main chart and its previews, as the window's slots reach them.
#include "ORPEX.h"

#include "KCurveChart.h"

void ORPEX::InitCharts()
{
    // The main chart comes first in the list and the five previews follow it; the scale action and
    // the store go to the panel along with them.
    mCharts = new ChartPanel({ui.mChartMain2, ui.mChartPreview1, ui.mChartPreview2, ui.mChartPreview3,
                              ui.mChartPreview4, ui.mChartPreview5},
                             ui.actionAutoScaleY, SampleData::GetInstance(), this);
    ui.mChartMain2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.mChartMain2, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);
    // Marks and history scrolling from the tables reach the charts directly, without passing
    // through the window.
    connect(mTables, &TablePanel::MarkRequested, mCharts, &ChartPanel::MarkAndBringIntoView);
    connect(mTables, &TablePanel::HistoryScrolled, mCharts, &ChartPanel::FollowHistory);
}

void ORPEX::SlotMouseLeftButtonClicked(QMouseEvent* event)
{
    Q_UNUSED(event);
    // The sender's position in the panel's chart list chooses which chart goes on the main chart;
    // a sender that is not a KCurveChart, or is not in the list, gives -1.
    mCharts->ShowOnMain(mCharts->Charts().indexOf(qobject_cast<KCurveChart*>(sender())));
}

void ORPEX::SlotXAxisRangeChanged(std::pair<double, double> newRange)
{
    mCharts->FollowTimeRange(newRange);
}

void ORPEX::SlotYAxisRangeChanged(std::pair<double, double> newRange)
{
    mCharts->FollowValueRange(newRange);
}

void ORPEX::SlotTableVerticalScrollBarValueChanged(int value)
{
    mCharts->FollowHistory(value, mTables->HistoryScrollMaximum());
}

void ORPEX::RefreshViewsAfterSample()
{
    // The tables take the sample first, and what they return is handed to the charts.
    mCharts->ShowNewSample(mTables->ShowNewSample());
}
