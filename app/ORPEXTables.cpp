// The four tables, their interactions, the context menus and the About box.
#include "ORPEX.h"

#include <QCursor>

#include "KMenu.h"
#include "KModal.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetAbout.h"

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
    mCharts->HideMarkLines();
    if (sender() == ui.mtableWidgetHistory && SampleData::GetInstance()->TestMode() == TestModeOneShot
        && mMenuHistory)
        KModal::ExecMenu(mMenuHistory, QCursor::pos());
}

void ORPEX::SlotAbout()
{
    WidgetAbout about(this);
    KModal::Exec(&about);
}

void ORPEX::SlotTableHorizontalHeaderSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    mTables->AlignColumn(logicalIndex, newSize);
}

void ORPEX::SlotClickedHistory(QModelIndex index)
{
    mTables->ClickHistory(index);
}

void ORPEX::SlotClickedMinMax(QModelIndex index)
{
    mTables->ClickMinMax(index);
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
    mCharts->ResetTimeRanges();
    SampleData::GetInstance()->Clear();
    mTables->RefreshModels();
    mCharts->HideMarkLines();
    WebsocketProcess::Instance()->SendClearData();
}

void ORPEX::SlotRefresh()
{
    mTables->Refresh();
}

void ORPEX::SlotUnitChanged()
{
    mCharts->ShowUnits();
    mTables->RefreshModels();
    WebsocketProcess::Instance()->SendUnitPrecision();
}
