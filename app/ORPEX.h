#pragma once
#include <QDateTime>
#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ActionStates.h"
#include "ChartPanel.h"
#include "PageSession.h"
#include "SampleData.h"
#include "StatusBarMsgColor.h"
#include "StatusBarView.h"
#include "TablePanel.h"
#include "TestControl.h"
#include "ui_ORPEX.h"

class KCurveChart;
class KMenu;
class QLabel;
class QTranslator;
class QMouseEvent;
class QKeyEvent;
class QCloseEvent;
class WidgetQrcode;
class WidgetSearchDevice;

// The program's main window and the place where the system comes up: tool
// bar, status bar, the four tables, the main chart with five previews, test
// control and the sampling loop, record-file actions and the page messages.
// The class is split by concern over ORPEX*.cpp:
//   ORPEX.cpp           construction, delayed start, closing
//   ORPEXBars.cpp       tool bar, action states, status bar and messages
//   ORPEXTables.cpp     tables, table interactions, context menus, About
//   ORPEXCharts.cpp     the main chart and its previews
//   ORPEXTest.cpp       test control and the sampling loop
//   ORPEXFiles.cpp      record-file, export, limit, unit, search and print actions
//   ORPEXWeb.cpp        the web server, page messages, page address and QR code
//   ORPEXWebCommands.cpp the tool bar's commands given by the pages
//   ORPEXLanguage.cpp   language switching
class ORPEX : public QMainWindow
{
    Q_OBJECT
public:
    explicit ORPEX(QWidget* parent = nullptr);
    ~ORPEX() override;

    // The delayed start steps: the record file named on the command line
    // (1000 ms after construction), else the last device found (500 ms).
    void OpenCommandLineFile();
    void AutoConnectLastDevice();
    // Every chart's time axis back to [0, 60].
    void ResetChartRanges();

    // Tool bar, action states and status bar.
    void InitToolBar();
    void UpdateToolBarState();
    void InitStatusBar();
    void UpdateStatusBarInfo();
    void ShowOpenFileName(QString strFile);
    // Tables' context menus and charts.
    void CreateContextMenus();
    void InitCharts();
    void UpdateIntervalLabel();
    void SetCountDown(std::tuple<int, int, int, int> countDown);
    // Web server and page messages.
    void InitWebServer();
    // Typed access to a field of a page message. Each throws a translated
    // QString naming the field when it is missing, null or of another type.
    static bool CheckJsonField(const Json::Value& obj, const std::string& strField);
    static double GetJsonDouble(const Json::Value& obj, const std::string& strField);
    // An integer in the signed 32-bit range, also written as an integral real.
    static int GetJsonInt(const Json::Value& obj, const std::string& strField);
    static QString GetJsonString(const Json::Value& obj, const std::string& strField);
    // JSON true or false only.
    static bool GetJsonBool(const Json::Value& obj, const std::string& strField);
    PageSession& WebSession() { return mPageSession; }

    bool IsOnTest() const { return mTest->IsRunning(); }
    const QTimer& SampleTimer() const { return mTest->SampleTimer(); }
    StatusBarView& StatusView() { return *mStatusView; }
    ChartPanel& Charts() { return *mCharts; }
    TablePanel& Tables() { return *mTables; }
    // Everything a new sample changes in the tables and charts.
    void RefreshViewsAfterSample();
    Ui_ORPEXClass& Ui() { return ui; }

signals:
    void SignalStop(int iType);

public slots:
    void CreateQrCode();
    void SlotActionQrCode();
    void TimerSample();
    void NewSample(double iTime, double dbVoltage, double dbCurrent, double dbPower,
                   double dbPowerFactor, double dbFrequency);
    void SlotActionStart();
    void StartTest(int iSelectedTestType, EnumTestMode testMode, int IntervalSecond,
                   int TriggerDurationTimeMs, double TriggerCurrent,
                   std::tuple<int, int, int, int> timeCountdownTuple, bool bCalcElectricEnergy);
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
    void SlotStatusBarMessage(QString strMessage, StatusBarMsgColor iLevel = MsgColorBlack,
                              int iTimeoutMs = 8000);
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
    void SlotWebMsg(QString strMsg);
    void SlotSerialPortStatusChanged(bool bOpen);
    void SlotSqlOpenStatusChanged(bool bOpen);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitTables();
    // Test control.
    void RunStartDialog();
    void RunCountDownDialog();
    // The views after test control started or stopped a test.
    void ShowStartedTest(EnumTestMode mode);
    void ShowStoppedTest();
    // The pages and the views after the store took a new sample.
    void ShowNewSample();

    // The views after a record file was read into the store: value axes
    // fitted, tables, tool bar and status bar.
    void ShowOpenedFile();
    // A question box "提示" with "继续" and "取消"; true for "继续".
    bool AskToContinue(const QString& strQuestion);

    // Page messages, page address and QR code (ORPEXWeb.cpp). Every page
    // message type has one entry in the dispatch table, in the order of
    // comparison; an entry without a handler is known but not carried out.
    // A tool-bar command names the action whose state it obeys: it is carried
    // out only while the desktop's action is enabled (ActionStates).
    using WebMsgHandler = void (ORPEX::*)(const Json::Value& msg);
    struct WebMsgRoute {
        const char* msgType;
        WebMsgHandler handler;
        bool ActionStates::*action = nullptr;
    };
    static const std::vector<WebMsgRoute>& WebMsgRoutes();
    void WebHello(const Json::Value& msg);
    void WebModalClose(const Json::Value& msg);
    void WebStopTest(const Json::Value& msg);
    void WebPageChanged(const Json::Value& msg);
    void WebGotoPage(const Json::Value& msg);
    void WebSetRowsPerPage(const Json::Value& msg);
    void WebTranslateEn(const Json::Value& msg);
    void WebTranslateCh(const Json::Value& msg);
    // The tool bar's commands (ORPEXWebCommands.cpp).
    void WebNewFile(const Json::Value& msg);
    void WebNewFileConfirm(const Json::Value& msg);
    void WebOneShot(const Json::Value& msg);
    void WebOneShotConfirm(const Json::Value& msg);
    void WebStartDialog(const Json::Value& msg);
    void WebStartTest(const Json::Value& msg);
    void WebCountDownDialog(const Json::Value& msg);
    void WebSetCountDown(const Json::Value& msg);
    void WebExportDialog(const Json::Value& msg);
    void WebExportExcel(const Json::Value& msg);
    void WebLimitDialog(const Json::Value& msg);
    void WebSaveLimits(const Json::Value& msg);
    void WebUnitDialog(const Json::Value& msg);
    void WebSaveUnits(const Json::Value& msg);
    void WebPrintDialog(const Json::Value& msg);
    void WebPrint(const Json::Value& msg);
    void WebSearchDialog(const Json::Value& msg);
    void WebSearchDevice(const Json::Value& msg);
    // The page's print and device-search dialogs have ended: they are kept
    // until the next request of their kind. A written report is offered to
    // the pages for download.
    void OnWebPrintDialogFinished(int result, QString strFileName);
    void OnWebSearchDialogFinished(int result);
    // A status message of a page's dialog, shown for 8000 ms.
    void SlotWebDialogStatus(QString strMsg, int iType);
    // Fields within the ranges the desktop dialogs allow; outside, they throw
    // as the field getters do. A double must also be finite.
    static int GetJsonIntIn(const Json::Value& obj, const std::string& strField, int iMin, int iMax);
    static double GetJsonDoubleIn(const Json::Value& obj, const std::string& strField, double dbMin, double dbMax);
    // "day", "hour", "minute", "second" of a count-down (0-99 d, 0-23 h, 0-59 min, 0-59 s).
    static std::tuple<int, int, int, int> GetJsonCountDown(const Json::Value& obj);
    // The trimmed name of a file a page asks for, with the suffix added when
    // missing; empty after a red status message when it is empty (strEmptyMsg)
    // or holds a path separator, "..", or a control character.
    QString WebFileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                        const QString& strEmptyMsg);
    // A red status message, and true, when the tool-bar action is disabled
    // now; the message says why (a running test, no device, no record file).
    bool RefusedByActionState(bool ActionStates::*action);
    // The path of a download in its folder of the web root (made when missing),
    // and the message that offers it to the pages.
    QString WebDownloadPath(const char* folder, const QString& strName) const;
    void SendWebDownload(const char* folder, const QString& strName);
    // The records the history pages divide: trigger records in a trigger
    // test, samples otherwise.
    qint64 WebRecordCount() const;
    void SendWebHistoryPage();
    void SendWebRowsPerPage(int iRows, int iPageIndex);
    // Opens a dialog on every page and keeps its text for pages that greet
    // later. CloseWebModal closes it on every page and forgets it: called for
    // a page's close button and by every branch that carries a dialog out.
    void OpenWebModal(std::string strText);
    void CloseWebModal();
    enum QrCodeResult { QrCodeMade, QrCodeNoAddress, QrCodeNoImage };
    // The page address and its PNG in Base64; the tool-bar icon becomes the code.
    QrCodeResult MakeQrCode(QString& strAddress, QByteArray& base64);
    struct QrcodeDialogDeleter {
        void operator()(WidgetQrcode* p) const;
    };
    std::unique_ptr<WidgetQrcode, QrcodeDialogDeleter> mWidgetQrcode;
    PageSession mPageSession;
    bool mbWebServerStarted = false;
    // The desktop's device-search dialog while it is open: it hears of tests
    // that a page starts or stops meanwhile.
    QPointer<WidgetSearchDevice> mDesktopSearchDialog;

    // The tool bar for the three facts, and the same facts to the pages.
    void ApplyToolBarState(bool bPort, bool bRun, bool bFile);
    // The three facts now: a meter connected, a test running, a record file open.
    bool HasPort() const;
    bool HasFile() const;
    ActionStates CurrentActionStates() const;
    // Tests and benchmarks reach the window's insides through this.
    friend struct ORPEXProbe;

    StatusBarView* mStatusView = nullptr;
    ChartPanel* mCharts = nullptr;
    TablePanel* mTables = nullptr;
    QString mWebRootPath;
    TestControl* mTest = nullptr;
    QTranslator* mTranslator = nullptr;
    KMenu* mMenuHistory = nullptr;
    KMenu* mMenuChart = nullptr;
    Ui_ORPEXClass ui;
};
