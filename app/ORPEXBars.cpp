// Tool bar, action states, status bar and status messages.
#include "ORPEX.h"

#include <QDebug>
#include <QLabel>

void ORPEX::InitToolBar()
{
}

void ORPEX::UpdateToolBarState()
{
}

void ORPEX::InitStatusBar()
{
}

void ORPEX::UpdateStatusBarInfo()
{
}

void ORPEX::ShowOpenFileName(QString strFile)
{
    Q_UNUSED(strFile);
}

void ORPEX::SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel, int iTimeoutMs)
{
    qInfo() << strMessage;
    Q_UNUSED(iLevel);
    ui.statusBar->showMessage(strMessage, iTimeoutMs);
}
