// The window's slots and operations under the names the rest of the program
// knows, each a forward to the part that does the work.
#include "ORPEX.h"

#include <QCursor>
#include <QEventLoop>
#include <QPointer>

#include <memory>

#include "DesktopCommands.h"
#include "FileCommands.h"
#include "KMenu.h"
#include "KModal.h"
#include "KSql.h"
#include "PageAddress.h"
#include "WebsocketProcess.h"

// ---- Test control -----------------------------------------------------------

void ORPEX::TimerSample()
{
    // Each sample tick only asks test control for a reading; the reading itself comes back later
    // through NewSample.
    mTest->TakeReading();
}

void ORPEX::NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                      double dbFrequency)
{
    // The meter's values go unchanged to test control, which stores them and updates the views.
    mTest->AddSample(iTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
}

void ORPEX::SlotActionStart()
{
    // Tool bar actions go to the desktop commands, while the plain-named operations (StartTest,
    // OneShot, NewFile) call the working part directly.
    mDesktop->Start();
}

void ORPEX::StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond, int TriggerDurationTimeMs,
                      double TriggerCurrent, std::tuple<int, int, int, int> timeCountdownTuple,
                      bool bCalcElectricEnergy)
{
    mTest->Start(iSelectedTestType, testMode, IntervalSecond, TriggerDurationTimeMs, TriggerCurrent,
                 timeCountdownTuple, bCalcElectricEnergy);
}

void ORPEX::SlotActionStop()
{
    // A user stop takes the same path as any other stop, with the reason passed as the int of
    // TestControl::StopReason, as SignalStop also carries it.
    SlotStop(int(TestControl::StopReason::User));
}

void ORPEX::SlotStop(int iType)
{
    mTest->Stop(iType);
}

void ORPEX::SlotOneShot()
{
    mDesktop->OneShot();
}

void ORPEX::OneShot()
{
    mTest->OneShot();
}

void ORPEX::SlotTestTimerCountDown()
{
    mDesktop->CountDown();
}

void ORPEX::SetCountDown(std::tuple<int, int, int, int> countDown)
{
    mTest->SetCountDown(countDown);
}

void ORPEX::TimerCurrentTime()
{
    // Called once per clock tick: the status bar shows the store's clock, then the test countdown
    // advances by that tick.
    mStatusView->ShowClock(mStore->Clock().Now());
    mTest->TickCountDown();
}

void ORPEX::SlotTestModeChanged(EnumTestMode mode)
{
    // The pages learn of the new mode first, then the charts and tables show that mode's
    // quantities.
    mPusher->SendModeChanged();
    mCharts->ShowTestMode(mode);
    mTables->ShowQuantitiesOfMode(mode);
}

void ORPEX::SlotCalcElectricEnergyChanged(bool bCalc)
{
    mCharts->ShowEnergy(bCalc);
    mTables->ShowEnergy(bCalc);
    // Without energy calculation the energies have no limits.
    if (!bCalc) {
        auto store = mStore;
        for (int q : {TupleEValidEnergy, TupleETheoryEnergy, TupleEInvalidEnergy})
            store->SetLimit(SampleTupleIndex(q), {0.0, 0.0});
    }
    mPusher->SendCalcElectricEnergyChanged();
}

void ORPEX::SlotSerialPortStatusChanged(bool bOpen)
{
    // Only a port that closes during a test stops it, with the reason PortLost; a port closing
    // while idle changes just the tool bar and status bar.
    if (!bOpen && IsOnTest())
        emit SignalStop(int(TestControl::StopReason::PortLost));
    // A meter connected again: the lost port's message no longer holds,
    // here nor on the pages.
    if (bOpen && mStatusView->TakeBackMessage(TestControl::PortLostMessage()))
        mPusher->SendStatusBarMsg(QString(), MsgColorBlack, 0);
    UpdateToolBarState();
    UpdateStatusBarInfo();
}

// ---- Record file, export, settings and search --------------------------------

void ORPEX::SlotActionNewFile()
{
    mDesktop->NewFile();
}

void ORPEX::NewFile()
{
    mFiles->NewFile();
}

void ORPEX::SlotActionOpenFile()
{
    mDesktop->OpenFile();
}

void ORPEX::SlotActionSave()
{
    // Writes nothing itself; it reports success for 8000 ms on the status bar and, through
    // SlotStatusBarMessage, on the pages.
    SlotStatusBarMessage(tr("保存文件成功"), MsgColorGreen, 8000);
}

void ORPEX::SlotActionSaveAs()
{
    // The slot drops SaveAs's result; callers that need to know whether it was saved call SaveAs.
    SaveAs();
}

bool ORPEX::SaveAs()
{
    return mDesktop->SaveAs();
}

void ORPEX::SlotExportExcel()
{
    mDesktop->ExportExcel();
}

bool ORPEX::ExportExcel(QString fileName)
{
    // A large workbook is written between the window's events: its outcome
    // is waited for here in an event loop of its own, as a modal dialog
    // waits, so the window is never held up. The outcome outlives this call
    // should the loop be ended by the program's end.
    auto written = std::make_shared<int>(-1);
    // The loop is a child of the window, and the QPointer turns null if the loop is destroyed
    // first, so the callback's quit and the delete below are then skipped.
    QPointer<QEventLoop> loop = new QEventLoop(this);
    const bool bStarted = mFiles->ExportExcel(fileName, [written, loop](bool bWritten) {
        *written = bWritten ? 1 : 0;
        if (loop)
            loop->quit();
    });
    // The written value is -1 while pending, 1 when written and 0 when it failed. For example, a
    // callback that ran before ExportExcel returned leaves 1 here, so no loop is entered; a
    // refused start leaves -1, and the call returns false.
    if (bStarted && *written < 0)
        loop->exec();
    delete loop;
    return *written == 1;
}

void ORPEX::SlotActionSetLimit()
{
    mDesktop->SetLimits();
}

void ORPEX::SlotSearchDevice()
{
    mDesktop->SearchDevice();
}

void ORPEX::SlotSetUnit()
{
    mDesktop->SetUnits();
}

void ORPEX::SlotPrint()
{
    mDesktop->Print();
}

void ORPEX::SlotAbout()
{
    mDesktop->About();
}

void ORPEX::SlotSqlOpenStatusChanged(bool bOpen)
{
    UpdateToolBarState();
    UpdateStatusBarInfo();
    // Only a closed file hides the name; an open one keeps it until ShowOpenFileName replaces it.
    if (!bOpen)
        mStatusView->HideFileName();
}

void ORPEX::SlotRemoveHistoryCheckRow()
{
    mFiles->RemoveCheckedRows();
}

// ---- Views ------------------------------------------------------------------

void ORPEX::UpdateStatusBarInfo()
{
    mStatusView->UpdateInfo();
}

void ORPEX::ShowOpenFileName(QString strFile)
{
    mStatusView->ShowFileName(strFile);
}

void ORPEX::UpdateIntervalLabel()
{
    mStatusView->ShowInterval();
}

void ORPEX::SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel, int iTimeoutMs)
{
    const QString strShown = mStatusView->ShowMessage(strMessage, iLevel, iTimeoutMs);
    // The pages get the text the status bar actually shows, not strMessage, so both sides show the
    // same words.
    mPusher->SendStatusBarMsg(strShown, iLevel, iTimeoutMs);
}

void ORPEX::SlotClear()
{
    // Order: the time ranges reset, the store is emptied, the models are refreshed from the empty
    // store, the mark lines are hidden, and the pages are told last.
    mCharts->ResetTimeRanges();
    mStore->Clear();
    mTables->RefreshModels();
    mCharts->HideMarkLines();
    mPusher->SendClearData();
}

void ORPEX::SlotRefresh()
{
    mTables->Refresh();
}

void ORPEX::SlotUnitChanged()
{
    mCharts->ShowUnits();
    mTables->RefreshModels();
    // Units change the cell texts, so the columns are fitted only after the models are refreshed.
    mTables->FitToTexts();
    mPusher->SendUnitPrecision();
}

void ORPEX::ResetChartRanges()
{
    mCharts->ResetTimeRanges();
}

void ORPEX::RefreshViewsAfterSample()
{
    // What the tables report about the new sample is what the charts are given.
    mCharts->ShowNewSample(mTables->ShowNewSample());
}

void ORPEX::SlotCustomContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos);
    // The chart's menu: automatic Y range; the mark lines stay.
    if (sender() == ui.mChartMain2) {
        KModal::ExecMenu(mMenuChart, QCursor::pos());
        return;
    }
    // Any sender other than the chart hides the mark lines, even when no menu follows.
    mCharts->HideMarkLines();
    // Checked rows are removed from single shots only.
    if (sender() == ui.mtableWidgetHistory && mStore->TestMode() == TestModeOneShot)
        KModal::ExecMenu(mMenuHistory, QCursor::pos());
}

void ORPEX::SlotTableVerticalScrollBarValueChanged(int value)
{
    mCharts->FollowHistory(value, mTables->HistoryScrollMaximum());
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

void ORPEX::SlotXAxisRangeChanged(std::pair<double, double> newRange)
{
    mCharts->FollowTimeRange(newRange);
}

void ORPEX::SlotYAxisRangeChanged(std::pair<double, double> newRange)
{
    mCharts->FollowValueRange(newRange);
}

void ORPEX::SlotMouseLeftButtonClicked(QMouseEvent* event)
{
    Q_UNUSED(event);
    // The main chart shows the sender's position in the chart list; a sender that is not a
    // KCurveChart in that list gives -1.
    mCharts->ShowOnMain(mCharts->Charts().indexOf(qobject_cast<KCurveChart*>(sender())));
}

// ---- Pages ------------------------------------------------------------------

void ORPEX::SlotWebMsg(QString strMsg, quint64 page)
{
    // Each page message goes, with the id of the page it came from, to the page commands.
    mPages->Receive(strMsg, page);
}

void ORPEX::OnWebPrintDialogFinished(int result, QString strFileName)
{
    mPages->PrintFinished(result, strFileName);
}

void ORPEX::OnWebSearchDialogFinished(int result)
{
    mPages->SearchFinished(result);
}

void ORPEX::CreateQrCode()
{
    mAddress->ShowOnAction();
}

void ORPEX::SlotActionQrCode()
{
    mAddress->ShowDialog();
}
