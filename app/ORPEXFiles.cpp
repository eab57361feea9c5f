// Record-file, export, limit, unit, device search and print actions.
#include "ORPEX.h"

void ORPEX::SlotActionNewFile()
{
}

void ORPEX::NewFile()
{
}

void ORPEX::SlotActionOpenFile()
{
}

void ORPEX::SlotActionSave()
{
}

void ORPEX::SlotActionSaveAs()
{
}

bool ORPEX::SaveAs()
{
    return false;
}

void ORPEX::SlotExportExcel()
{
}

bool ORPEX::ExportExcel(QString fileName)
{
    Q_UNUSED(fileName);
    return false;
}

void ORPEX::SlotActionSetLimit()
{
}

void ORPEX::SlotSearchDevice()
{
}

void ORPEX::SlotSetUnit()
{
}

void ORPEX::SlotPrint()
{
}

void ORPEX::SlotSqlOpenStatusChanged(bool bOpen)
{
    Q_UNUSED(bOpen);
}
