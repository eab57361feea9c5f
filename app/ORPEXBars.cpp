// Tool bar, action states, status bar and status messages.
#include "ORPEX.h"


#include "ActionStates.h"
#include "KSql.h"
#include "WebsocketProcess.h"
#include "WidgetSearchDevice.h"

// Each tool-bar action's triggered signal is tied to one window slot; the two language actions
// ignore the checked flag and pass index 0 (Chinese) or 1 (English) to SlotLanguageChanged.
void ORPEX::InitToolBar()
{
    connect(ui.action_QrCode, &QAction::triggered, this, &ORPEX::SlotActionQrCode);
    connect(ui.action_Start, &QAction::triggered, this, &ORPEX::SlotActionStart);
    connect(ui.action_Stop, &QAction::triggered, this, &ORPEX::SlotActionStop);
    connect(ui.action_New, &QAction::triggered, this, &ORPEX::SlotActionNewFile);
    connect(ui.action_Open, &QAction::triggered, this, &ORPEX::SlotActionOpenFile);
    connect(ui.action_Save, &QAction::triggered, this, &ORPEX::SlotActionSave);
    connect(ui.action_SaveAs, &QAction::triggered, this, &ORPEX::SlotActionSaveAs);
    connect(ui.action_ExportExcel, &QAction::triggered, this, &ORPEX::SlotExportExcel);
    connect(ui.action_SetLimit, &QAction::triggered, this, &ORPEX::SlotActionSetLimit);
    connect(ui.action_Search, &QAction::triggered, this, &ORPEX::SlotSearchDevice);
    connect(ui.action_SetUnit, &QAction::triggered, this, &ORPEX::SlotSetUnit);
    connect(ui.action_About, &QAction::triggered, this, &ORPEX::SlotAbout);
    connect(ui.action_OneShot, &QAction::triggered, this, &ORPEX::SlotOneShot);
    connect(ui.action_Timer, &QAction::triggered, this, &ORPEX::SlotTestTimerCountDown);
    connect(ui.action_Print, &QAction::triggered, this, &ORPEX::SlotPrint);
    connect(ui.action_ch, &QAction::triggered, this, [this](bool) { SlotLanguageChanged(0); });
    connect(ui.action_en, &QAction::triggered, this, [this](bool) { SlotLanguageChanged(1); });

    // Samples reach the record file as they arrive: there is nothing to save
    // (a hidden action is disabled, so Ctrl+S does nothing either).
    ui.action_Save->setVisible(false);
    // The window starts in Chinese.
    ui.action_ch->setVisible(false);
    // Only the action of the language not shown now is offered, so English is the one visible at
    // start.
    ui.action_en->setVisible(true);
    // The About action stays only while the store says the company may be shown.
    if (!SampleData::GetInstance()->IsShowCompany())
        ui.action_About->setVisible(false);
}

// A meter counts as connected whenever the store holds a port name; whether the port is actually
// open is not checked here.
bool ORPEX::HasPort() const
{
    return !SampleData::GetInstance()->PortName().isEmpty();
}

// A record file counts as open exactly when KSql reports it open.
bool ORPEX::HasFile() const
{
    return KSql::GetInstance()->IsOpen();
}

ActionStates ORPEX::CurrentActionStates() const
{
    return ActionStates::For(HasPort(), IsOnTest(), HasFile());
}

void ORPEX::UpdateToolBarState()
{
    // The running state is read once, so both search dialogs and the action states below see the
    // same value.
    const bool bRun = IsOnTest();
    // A test that starts while a page's device search runs ends the search;
    // the desktop's search dialog, open beside a test a page started, stops
    // its search and offers none until the test has ended.
    if (mPageSession.pWebSearchDialog && bRun)
        mPageSession.pWebSearchDialog->SetTestRunning(true);
    if (mDesktopSearchDialog)
        mDesktopSearchDialog->SetTestRunning(bRun);
    ApplyToolBarState(HasPort(), bRun, HasFile());
}

// The three facts become one set of action states; Start and Stop swap by visibility, while the
// other actions only turn on or off.
void ORPEX::ApplyToolBarState(bool bPort, bool bRun, bool bFile)
{
    const ActionStates s = ActionStates::For(bPort, bRun, bFile);
    ui.action_New->setEnabled(s.bNew);
    ui.action_Open->setEnabled(s.bOpen);
    ui.action_Save->setEnabled(s.bSave);
    ui.action_SaveAs->setEnabled(s.bSaveAs);
    ui.action_ExportExcel->setEnabled(s.bExportExcel);
    ui.action_Print->setEnabled(s.bPrint);
    ui.action_Search->setEnabled(s.bSearch);
    ui.action_Start->setVisible(s.bStartVisible);
    ui.action_Start->setEnabled(s.bStartEnabled);
    ui.action_Stop->setVisible(s.bStopVisible);
    ui.action_OneShot->setEnabled(s.bOneShot);
    ui.action_Timer->setEnabled(s.bTimer);
    ui.action_SetLimit->setEnabled(s.bSetLimit);
    ui.action_SetUnit->setEnabled(s.bSetUnit);
    // The pages receive the three raw facts rather than the derived states, so they work out their
    // own buttons from the same inputs.
    WebsocketProcess::Instance()->SendStatus(bPort, bRun, bFile);
}

void ORPEX::InitStatusBar()
{
    // The status bar view reads the store for its information, and its clock tick drives
    // TimerCurrentTime.
    mStatusView = new StatusBarView(ui.statusBar, SampleData::GetInstance(), this);
    connect(mStatusView, &StatusBarView::ClockTicked, this, &ORPEX::TimerCurrentTime);

    // Failures of the record file that the user must see.
    KSql* sql = KSql::GetInstance();
    // Write and reconnect failures of the record file go through SlotStatusBarMessage, so they
    // show in red for 8000 ms on the desktop and on the pages alike.
    connect(sql, &KSql::SignalWriteFailed, this,
            [this](QString strErr) { SlotStatusBarMessage(strErr, MsgColorRed, 8000); });
    connect(sql, &KSql::SignalReconnectFailed, this,
            [this](QString strErr) { SlotStatusBarMessage(strErr, MsgColorRed, 8000); });
}

void ORPEX::UpdateStatusBarInfo()
{
    mStatusView->UpdateInfo();
}

void ORPEX::ShowOpenFileName(QString strFile)
{
    mStatusView->ShowFileName(strFile);
}

// Every status message is shown locally and then forwarded with the same colour and timeout, so
// the pages mirror the desktop status bar.
void ORPEX::SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel, int iTimeoutMs)
{
    mStatusView->ShowMessage(strMessage, iLevel, iTimeoutMs);
    WebsocketProcess::Instance()->SendStatusBarMsg(strMessage, iLevel, iTimeoutMs);
}
