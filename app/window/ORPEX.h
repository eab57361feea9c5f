#pragma once
#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QSharedPointer>
#include <memory>
#include <tuple>

#include "ChartPanel.h"
#include "CommandPath.h"
#include "PageCommands.h"
#include "StatusBarView.h"
#include "TablePanel.h"
#include "TestControl.h"
#include "WindowSeams.h"
#include "ui_ORPEX.h"

class DesktopCommands;
class FileCommands;
class KMenu;
class KSql;
class MeterPort;
class PageAddress;
class QCloseEvent;
class QMouseEvent;
class KQrCode;
class QTranslator;
class QtuHttpWebSocket;
class StoreSettings;
class WebsocketProcess;

// The program's main window, where the system comes up: it owns the form and
// its tool bar and wires the parts that do the work, each owning one concern:
// test control, the status bar, the charts, the tables, the desktop's and the
// pages' commands on one command path, and the page address. Its slots are
// the names the program and the tests know, each a forward (ORPEXSlots.cpp).
class ORPEX : public QMainWindow
{
    Q_OBJECT
public:
    explicit ORPEX(QWidget* parent = nullptr);
    // seams: what the window's parts use of the world outside the program
    // (tests give their own); members left empty are the real thing.
    explicit ORPEX(WindowSeams seams, QWidget* parent = nullptr);
    ~ORPEX() override;
    // What the window holds open, closed in order at the end of the program:
    // long work cancelled and its threads and programs ended, what waits for
    // the record file written (the lock waited out for at most
    // FinishWritingMs), the meter's port and thread, the record file, the
    // web server.
    void Shutdown();
    static constexpr int FinishWritingMs = 5000;

    // The delayed start steps: the record file named on the command line
    // (1000 ms after construction), else the last device found (500 ms).
    void OpenCommandLineFile();
    void AutoConnectLastDevice();
    // What keeps the program from keeping its files (an application folder
    // that cannot be written, no log): shown in the status bar for as long
    // as the program runs and on every page, instead of a box that would
    // hold up the start. bLogOpen: the log file could be made.
    void ShowStartProblems(bool bLogOpen);
    void ResetChartRanges();
    // The tool bar for the facts now, and the same facts to the pages.
    void UpdateToolBarState();
    void UpdateStatusBarInfo();
    void ShowOpenFileName(QString strFile);
    void UpdateIntervalLabel();
    void SetCountDown(std::tuple<int, int, int, int> countDown);
    void RefreshViewsAfterSample(); // what a new sample changes in tables and charts

    bool IsOnTest() const { return mTest->IsRunning(); }
    TestControl& Test() { return *mTest; }
    StatusBarView& StatusView() { return *mStatusView; }
    ChartPanel& Charts() { return *mCharts; }
    TablePanel& Tables() { return *mTables; }
    PageSession& WebSession() { return mPages->Session(); }
    Ui_ORPEXClass& Ui() { return ui; }

signals:
    void SignalStop(int iType);

public slots:
    void CreateQrCode();
    void SlotActionQrCode();
    void TimerSample();
    void NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                   double dbFrequency);
    void SlotActionStart();
    void StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond, int TriggerDurationTimeMs,
                   double TriggerCurrent, std::tuple<int, int, int, int> timeCountdownTuple, bool bCalcElectricEnergy);
    void SlotActionStop();
    void SlotStop(int iType);
    void SlotOneShot();
    void OneShot();
    void SlotTestTimerCountDown();
    void SlotActionNewFile();
    void NewFile();
    void SlotActionOpenFile();
    void SlotActionSave();
    void SlotActionSaveAs();
    bool SaveAs();
    void SlotExportExcel();
    // Writes the workbook as the export action does and returns whether it
    // was written. The export runs in slices while the window goes on (its
    // events, clock and pages keep moving); this call returns when it ended.
    bool ExportExcel(QString fileName);
    void SlotActionSetLimit();
    void SlotSearchDevice();
    void SlotSetUnit();
    void SlotUnitChanged();
    void SlotAbout();
    void SlotPrint();
    void SlotLanguageChanged(int index);
    void SlotClear();
    void SlotRefresh();
    void SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel = MsgColorBlack, int iTimeoutMs = 8000);
    void TimerCurrentTime();
    void SlotTableVerticalScrollBarValueChanged(int value);
    void SlotTableHorizontalHeaderSectionResized(int logicalIndex, int oldSize, int newSize);
    void SlotClickedHistory(QModelIndex index);
    void SlotClickedMinMax(QModelIndex index);
    void SlotCustomContextMenuRequested(QPoint pos);
    void SlotRemoveHistoryCheckRow();
    void SlotXAxisRangeChanged(std::pair<double, double> newRange);
    void SlotYAxisRangeChanged(std::pair<double, double> newRange);
    void SlotMouseLeftButtonClicked(QMouseEvent* event);
    void SlotTestModeChanged(EnumTestMode mode);
    void SlotCalcElectricEnergyChanged(bool bCalc);
    void SlotWebMsg(QString strMsg, quint64 page);
    // A page's print dialog (writing strFileName in the report folder) or
    // device search has ended with the dialog's result.
    void OnWebPrintDialogFinished(int result, QString strFileName);
    void OnWebSearchDialogFinished(int result);
    void SlotSerialPortStatusChanged(bool bOpen);
    void SlotSqlOpenStatusChanged(bool bOpen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction steps, in order (ORPEX.cpp).
    void InitTables();
    void InitToolBar();
    void InitStatusBar();
    void CreateContextMenus();
    void InitCharts();
    void InitCommands();
    void InitWebServer(KQrCode& qr);
    // The window and the pages show the store that replaced the last one;
    // the one place every such change, from either side, ends in.
    void ShowReplacedStore(CommandPath::StoreChange change);
    void ShowNewLimits(); // violations counted again, shown everywhere
    void ShowNewSample(); // the store took a sample: pages and views
    void ShowStartedTest(EnumTestMode mode);
    // The tool bar for the four facts, and the same facts to the pages.
    void ApplyToolBarState(bool bPort, bool bRun, bool bFile, bool bBusy);
    CommandPath::Facts FactsOfNow() const;
    // Shows a problem that lasts (of the start, or a log that cannot be
    // written) in the status bar and to every page, also to those that
    // greet later.
    void ShowProblem(const QString& strProblem);
    // What waits for the record file written (for at most FinishWritingMs),
    // then the file closed.
    void CloseRecordFile();
    // Readings wait for a record file another program holds locked: said on
    // both sides while they wait, taken back once they are written.
    void ShowWaitingReadings(int iWaiting);
    // Tests reach the window's own menus and dialogs through this.
    friend struct ORPEXProbe;

    Ui_ORPEXClass ui;
    // What the parts are given: the program's store and record file, the
    // meter the store reads, the settings files, the pages' pusher and the
    // seams.
    QSharedPointer<SampleData> mStore;
    KSql* mFile = nullptr;
    std::unique_ptr<MeterPort> mMeter;
    std::unique_ptr<StoreSettings> mSettings;
    QSharedPointer<WebsocketProcess> mPusher;
    QtuHttpWebSocket* mServer = nullptr;
    WindowSeams mSeams;
    TestControl* mTest = nullptr;
    StatusBarView* mStatusView = nullptr;
    TablePanel* mTables = nullptr;
    ChartPanel* mCharts = nullptr;
    CommandPath* mPath = nullptr;
    FileCommands* mFiles = nullptr;
    DesktopCommands* mDesktop = nullptr;
    PageCommands* mPages = nullptr;
    PageAddress* mAddress = nullptr;
    QTranslator* mTranslator = nullptr;
    KMenu* mMenuHistory = nullptr;
    KMenu* mMenuChart = nullptr;
    QString mstrStartProblem;
    // Why the delayed start step left the program without meter and record
    // file; told to pages that greet later, until either comes.
    QString mstrStartStepProblem;
    // The waiting readings' message as shown last (to take it back).
    QString mstrWaitingShown;
};
