// The four tables, their interactions, the context menus and the About box.
#include "ORPEX.h"

#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>

#include "KCurveChart.h"
#include "KMenu.h"
#include "KModal.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetAbout.h"
#include "CurrentValViewModel.h"
#include "HistoryViewHeaderModel.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"

void ORPEX::RefreshModels()
{
    mModelCurrent->Refresh();
    mModelHeader->Refresh();
    mModelMinMax->Refresh();
    mModelHistory->Refresh();
}

void ORPEX::CreateContextMenus()
{
    mMenuHistory = new KMenu;
    mMenuHistory->addAction(ui.actionRemoveHistoryCheckRow);
    connect(ui.actionRemoveHistoryCheckRow, &QAction::triggered, this, &ORPEX::SlotRemoveHistoryCheckRow);
    mMenuChart = new KMenu;
    mMenuChart->addAction(ui.actionAutoScaleY);
}

void ORPEX::SlotCustomContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos);
    // The chart's menu: automatic Y range; the mark lines stay.
    if (sender() == ui.mChartMain2) {
        if (mMenuChart)
            KModal::ExecMenu(mMenuChart, QCursor::pos());
        return;
    }
    HideMarkLines();
    if (sender() == ui.mtableWidgetHistory && SampleData::GetInstance()->TestMode() == TestModeOneShot
        && mMenuHistory)
        KModal::ExecMenu(mMenuHistory, QCursor::pos());
}

void ORPEX::SlotAbout()
{
    WidgetAbout about(this);
    KModal::Exec(&about);
}

void ORPEX::HideMarkLines()
{
    for (KCurveChart* chart : qAsConst(mCharts)) {
        chart->setMarkLine(false, 0.0);
        chart->update();
    }
}

std::pair<double, double> ORPEX::RangeBringingIntoView(std::pair<double, double> range, double t)
{
    if (t >= range.first && t <= range.second)
        return range;
    const double w = range.second - range.first;
    double lower = std::trunc(t - w / 2);
    if (lower < 0)
        lower = 0;
    return {lower, lower + w};
}

void ORPEX::MarkAndBringIntoView(double t)
{
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->setMarkLine(true, t);
    if (!mCharts.isEmpty()) {
        auto ticker = mCharts[0]->keyTicker();
        const auto range = ticker->range();
        const auto wanted = RangeBringingIntoView(range, t);
        if (wanted != range)
            ticker->setRange(wanted);
    }
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->update();
}

void ORPEX::SlotTableHorizontalHeaderSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (logicalIndex == 0) {
        int w = newSize;
        QHeaderView* rows = ui.mtableWidgetHistory->verticalHeader();
        if (rows->isVisible())
            w += rows->width();
        ui.mtableWidgetMinMax->verticalHeader()->setFixedWidth(w);
        ui.mtableWidgetHeader->setColumnWidth(0, w);
        return;
    }
    ui.mtableWidgetMinMax->setColumnWidth(logicalIndex - 1, newSize);
    ui.mtableWidgetHeader->setColumnWidth(logicalIndex, newSize);
}

void ORPEX::SlotClickedHistory(QModelIndex index)
{
    auto store = SampleData::GetInstance();
    const int mode = store->TestMode();
    if ((mode != TestModeNormal && mode != TestModeTrigger) || !index.isValid())
        return;
    const bool bSamples = mode == TestModeNormal;
    if (index.row() >= store->Count(bSamples))
        return;
    MarkAndBringIntoView(store->RecordTime(index.row(), bSamples));
}

void ORPEX::SlotClickedMinMax(QModelIndex index)
{
    const int mode = SampleData::GetInstance()->TestMode();
    if ((mode != TestModeNormal && mode != TestModeTrigger) || !index.isValid() || index.row() > 1)
        return;
    bool bOk = false;
    const double t = index.data(Qt::UserRole).toDouble(&bOk);
    if (!bOk || !(t >= 0))
        return;
    MarkAndBringIntoView(t);
}

void ORPEX::SlotRemoveHistoryCheckRow()
{
    if (IsOnTest())
        return;
    auto store = SampleData::GetInstance();
    std::vector<int> checked;
    for (int i = 0; i < store->Count(); ++i) {
        if (store->IsChecked(i))
            checked.push_back(i);
    }
    if (checked.empty())
        return;
    // The same rows leave the record file (in one transaction) first, so a
    // reopened file shows what the window shows; when the file refuses,
    // nothing is removed.
    KSql* sql = KSql::GetInstance();
    if (sql->IsOpen() && !sql->RemoveDataRows(checked)) {
        SlotStatusBarMessage(tr("删除勾选数据失败：%1").arg(sql->GetErr()), MsgColorRed, 8000);
        return;
    }
    if (store->RemoveCheckedRecords() > 0) {
        SlotRefresh();
        UpdateToolBarState();
        UpdateStatusBarInfo();
    }
}

void ORPEX::SlotClear()
{
    ResetChartRanges();
    SampleData::GetInstance()->Clear();
    RefreshModels();
    HideMarkLines();
    WebsocketProcess::Instance()->SendClearData();
}

void ORPEX::SlotRefresh()
{
    RefreshModels();
    ui.mtableWidgetHistory->verticalScrollBar()->update();
}

void ORPEX::SlotUnitChanged()
{
    for (int i = 0; i < mCharts.size() && i < 4; ++i) {
        KCurveChart* chart = mCharts[i];
        chart->rescaleValueAxis(true);
        chart->setTitle(ChartTitle(chart->graphId()));
        chart->update();
    }
    RefreshModels();
    WebsocketProcess::Instance()->SendUnitPrecision();
}
