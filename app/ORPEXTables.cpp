// The four tables, their interactions, the context menus and the About box.
#include "ORPEX.h"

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
}

void ORPEX::SlotCustomContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos);
}

void ORPEX::SlotAbout()
{
}

void ORPEX::SlotTableHorizontalHeaderSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(logicalIndex);
    Q_UNUSED(oldSize);
    Q_UNUSED(newSize);
}

void ORPEX::SlotClickedHistory(QModelIndex index)
{
    Q_UNUSED(index);
}

void ORPEX::SlotClickedMinMax(QModelIndex index)
{
    Q_UNUSED(index);
}

void ORPEX::SlotRemoveHistoryCheckRow()
{
}

void ORPEX::SlotClear()
{
}

void ORPEX::SlotRefresh()
{
}

void ORPEX::SlotUnitChanged()
{
}
