// The window's construction, the wiring of its parts, the delayed start,
// closing, the tool bar, the language and the one refresh after the store
// was replaced.
#include "ORPEX.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include "DesktopCommands.h"
#include "FileCommands.h"
#include "KAppFolder.h"
#include "KLeftovers.h"
#include "KMenu.h"
#include "KPdf.h"
#include "KQrCode.h"
#include "KQtTranslation.h"
#include "KSql.h"
#include "MeterLink.h"
#include "MeterPort.h"
#include "OrpexResources.h"
#include "PageAddress.h"
#include "QtKSerialPort.h"
#include "QtuHttpWebSocket.h"
#include "WebsocketProcess.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "WorkProgressView.h"
#include "QtKLog.h"

namespace {
// The window's height between the charts and the tables, in shares.
constexpr int kChartsShare = 11;
constexpr int kTablesShare = 9;

// Splits a splitter's height in the shares once it first has one; its
// stretch factors (the same shares) keep the split as the window is resized.
class SplitInShares : public QObject
{
public:
    explicit SplitInShares(QSplitter* splitter)
        : QObject(splitter)
        , mSplitter(splitter)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mSplitter && event->type() == QEvent::Resize && mSplitter->height() > 0) {
            const int h = mSplitter->height();
            mSplitter->setSizes({h * kChartsShare / (kChartsShare + kTablesShare),
                                 h * kTablesShare / (kChartsShare + kTablesShare)});
            mSplitter->removeEventFilter(this);
        }
        return false;
    }

private:
    QSplitter* mSplitter;
};

// The first port the server tries (it moves up to 49 ports further when one
// is taken). Tests and a second program on one machine name their own with
// ORPEX_WEB_PORT.
int FirstWebPort()
{
    bool bOk = false;
    const int iPort = qEnvironmentVariableIntValue("ORPEX_WEB_PORT", &bOk);
    return (bOk && iPort > 0 && iPort < 65536) ? iPort : 3000;
}

// How long the meter is waited for, for an answer to start and for a request
// to be written (ms); tests of the whole program name their own with
// ORPEX_METER_TIMEOUT_MS.
void UseMeterTimeoutOfEnvironment()
{
    bool bOk = false;
    const int iMs = qEnvironmentVariableIntValue("ORPEX_METER_TIMEOUT_MS", &bOk);
    if (!bOk || iMs <= 0)
        return;
    MeterLink::LinkTimeouts t = MeterLink::GetLinkTimeouts();
    t.iWaitMs = iMs;
    t.iWriteMs = iMs;
    MeterLink::SetLinkTimeouts(t);
}
} // namespace

ORPEX::ORPEX(QWidget* parent)
    : ORPEX(WindowSeams(), parent)
{
}

ORPEX::ORPEX(WindowSeams seams, QWidget* parent)
    : QMainWindow(parent)
    , mSeams(std::move(seams))
{
    OrpexResources::Init(); // the form's icons and the English translation
    ui.setupUi(this);
    // The program's single store, record file, web server and converter are
    // reached here, once, and given to the parts that use them.
    mStore = SampleData::GetInstance();
    mFile = KSql::GetInstance();
    mServer = QtuHttpWebSocket::GetInstance();
    if (!mSeams.arguments)
        mSeams.arguments = QCoreApplication::arguments();
    QtuHttpWebSocket* server = mServer;
    if (!mSeams.ports)
        mSeams.ports = &QtKSerialPort::AvailablePorts;
    if (!mSeams.converter)
        mSeams.converter = KPdf::GetInstance();
    if (!mSeams.addresses) {
        mSeams.addresses = [server] {
            std::vector<std::string> list;
            server->GetLocalIpList(list);
            QStringList addresses;
            for (const std::string& address : list)
                addresses << QString::fromStdString(address);
            return addresses;
        };
    }
    mPusher = WebsocketProcess::Instance();
    mPusher->Attach(mStore, server);
    mSettings = std::make_unique<StoreSettings>(*mStore);
    auto store = mStore;
    KSql* sql = mFile;
    // The meter is read on its own thread, through the shared serial port.
    UseMeterTimeoutOfEnvironment();
    mMeter = std::make_unique<MeterPort>(QtKSerialPort::GetInstance());
    store->SetMeter(mMeter.get());
    store->SetRecordFile(sql);
    mTest = new TestControl(store, sql, mMeter.get(), *mSettings, this);
    InitTables();
    mSettings->ReadSoftConfig();
    InitToolBar();
    InitStatusBar();
    CreateContextMenus();
    InitCharts();
    InitCommands();

    connect(this, &ORPEX::SignalStop, this, &ORPEX::SlotStop);
    connect(store.data(), &SampleData::SignalUnitChanged, this, &ORPEX::SlotUnitChanged);
    connect(store.data(), &SampleData::SignalSerialPortStatusChanged, this, &ORPEX::SlotSerialPortStatusChanged);
    connect(sql, &KSql::SignalOpenStatusChanged, this, &ORPEX::SlotSqlOpenStatusChanged);
    connect(sql, &KSql::SignalOpenFile, this, &ORPEX::ShowOpenFileName);
    connect(store.data(), &SampleData::SignalModeChanged, this, &ORPEX::SlotTestModeChanged);
    connect(store.data(), &SampleData::SignalCalcElectricEnergyChanged, this, &ORPEX::SlotCalcElectricEnergyChanged);
    SlotCalcElectricEnergyChanged(store->IsCalcElectricEnergy());
    // The current sum shows only in a current-sum test, from the start on.
    mCharts->ShowTestMode(store->TestMode());
    mTables->ShowQuantitiesOfMode(store->TestMode());

    InitWebServer(*KQrCode::GetInstance());
    // A log that cannot be written any more is told like a problem of the
    // start, once.
    connect(QtKLog::GetInstance(), &QtKLog::WriteFailed, this, [this](const QString& strFile) {
        ShowProblem(tr("日志无法写入，此后的诊断信息不再记录：%1").arg(QDir::toNativeSeparators(strFile)));
    }, Qt::QueuedConnection);

    // The QCustomPlot widget of the form is kept but never shown: every chart
    // the user sees is a KCurveChart.
    ui.mChartMain->hide();
    setContextMenuPolicy(Qt::NoContextMenu);
    ui.toolBar->setMovable(false);

    // The store only keeps the reason; a damaged catalogue would otherwise
    // leave the device list empty without a word.
    if (!mSettings->ReadDeviceConfig())
        qDebug().noquote() << "deviceConfig.xml:" << QtKLog::Excerpt(store->LastErr());
    UpdateToolBarState();

    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral(":/orpex_en.qm"))) {
        mTranslator = translator;
    } else {
        delete translator;
        SlotStatusBarMessage(QStringLiteral("failed to load english translate file"), MsgColorRed, 8000);
    }

    mSettings->ReadStartTestConfig();

    const QStringList args = *mSeams.arguments;
    qDebug().noquote() << "QCoreApplication::arguments():" << QtKLog::Excerpt(args.join(QLatin1Char(' ')));
    // The window is the timers' context: a step can never run into a window
    // that has gone away.
    if (args.size() == 2)
        QTimer::singleShot(1000, this, &ORPEX::OpenCommandLineFile);
    else
        QTimer::singleShot(500, this, &ORPEX::AutoConnectLastDevice);

    if (mSettings->ReadLanguageIndex() == 1)
        SlotLanguageChanged(1);
}

ORPEX::~ORPEX()
{
    // What the parts tell as they go (long work that ends with them) no
    // longer reaches the window.
    disconnect(mPath, nullptr, this, nullptr);
    // The parts go before what they were given (the settings, the meter),
    // which are members and would otherwise go first.
    delete mPages;
    delete mDesktop;
    delete mFiles;
    delete mTest;
    // The store outlives the window: it no longer reads this window's meter.
    mStore->SetMeter(nullptr);
    mMeter->Shutdown();
}

void ORPEX::Shutdown()
{
    // No worker may outlive what it uses: the export's packing, the report's
    // converter (its thread and program) and a connection on its way end
    // here, taking what they made along.
    mPath->CancelWorkNow();
    if (mSeams.converter) {
        mSeams.converter->Cancel();
        mSeams.converter->Wait();
    }
    mStore->CloseSerialPort();
    mMeter->Shutdown();
    CloseRecordFile();
    mServer->Stop();
}

void ORPEX::CloseRecordFile()
{
    if (mFile->IsOpen())
        mTest->FinishWriting(FinishWritingMs);
    mFile->CloseFile();
}

void ORPEX::ShowWaitingReadings(int iWaiting)
{
    if (iWaiting > 0) {
        // Blue: it changes with every reading, and a beep each time would
        // not help.
        mstrWaitingShown = StatusBarView::Bounded(TestControl::WaitingMessage(iWaiting));
        SlotStatusBarMessage(mstrWaitingShown, MsgColorBlue, 0);
        return;
    }
    if (mStatusView->TakeBackMessage(mstrWaitingShown))
        mPusher->SendStatusBarMsg(QString(), MsgColorBlack, 0);
    mstrWaitingShown.clear();
}

void ORPEX::InitTables()
{
    mTables = new TablePanel(ui.mtableWidgetCurrent, ui.mtableWidgetHeader, ui.mtableWidgetMinMax,
                             ui.mtableWidgetHistory, ui.mHistoryScrollBar, mStore, this);
}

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
    ui.action_en->setVisible(true);
    if (!mSettings->IsShowCompany())
        ui.action_About->setVisible(false);
}

void ORPEX::InitStatusBar()
{
    mStatusView = new StatusBarView(ui.statusBar, mStore, this);
    connect(mStatusView, &StatusBarView::ClockTicked, this, &ORPEX::TimerCurrentTime);
    connect(mTest, &TestControl::CountDownShown, mStatusView, &StatusBarView::ShowCountDown);
    // A record file that fails a test's writes is told by test control, which
    // stops the test; a device that cannot be reconnected is told here.
    connect(mStore.data(), &SampleData::SignalReconnectFailed, this,
            [this](QString strErr) { SlotStatusBarMessage(strErr, MsgColorRed, 8000); });
}

void ORPEX::CreateContextMenus()
{
    mMenuHistory = new KMenu;
    mMenuHistory->addAction(ui.actionRemoveHistoryCheckRow);
    connect(ui.actionRemoveHistoryCheckRow, &QAction::triggered, this, &ORPEX::SlotRemoveHistoryCheckRow);
    mMenuChart = new KMenu;
    mMenuChart->addAction(ui.actionAutoScaleY);
    ui.mChartMain2->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QWidget* w : {static_cast<QWidget*>(ui.mChartMain2), static_cast<QWidget*>(ui.mtableWidgetMinMax),
                       static_cast<QWidget*>(ui.mtableWidgetHistory)})
        connect(w, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);
}

void ORPEX::InitCharts()
{
    mCharts = new ChartPanel({ui.mChartMain2, ui.mChartPreview1, ui.mChartPreview2, ui.mChartPreview3,
                              ui.mChartPreview4, ui.mChartPreview5},
                             ui.actionAutoScaleY, mStore, this);
    connect(mTables, &TablePanel::MarkRequested, mCharts, &ChartPanel::MarkAndBringIntoView);
    // The tables' and charts' signals reach the window's slots, which pass
    // them to the panel that does the work.
    connect(ui.mtableWidgetMinMax, &QTableView::clicked, this, &ORPEX::SlotClickedMinMax);
    connect(ui.mtableWidgetHistory, &QTableView::clicked, this, &ORPEX::SlotClickedHistory);
    connect(ui.mtableWidgetHistory->horizontalHeader(), &QHeaderView::sectionResized, this,
            &ORPEX::SlotTableHorizontalHeaderSectionResized);
    connect(ui.mHistoryScrollBar, &QScrollBar::valueChanged, this, &ORPEX::SlotTableVerticalScrollBarValueChanged);
    // The charts above take a little more than half of the height, the
    // tables the rest, at every size of the window.
    ui.splitter->setStretchFactor(0, kChartsShare);
    ui.splitter->setStretchFactor(1, kTablesShare);
    ui.splitter->installEventFilter(new SplitInShares(ui.splitter));
    // The previews keep a height that shows their curves; on a low screen
    // their column scrolls, beside a bar of its own.
    ui.scrollAreaChartPreview->setFixedWidth(ui.widgetChartPreview->minimumWidth()
                                             + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QVector<KCurveChart*>& charts = mCharts->Charts();
    for (int i = 1; i < charts.size(); ++i)
        connect(charts[i], &KCurveChart::mouseLeftButtonClicked, this, &ORPEX::SlotMouseLeftButtonClicked);
    // The axis range is a pair Qt's meta-types do not know: direct calls.
    using RangeSignal = void (KAxisTicker::*)(std::pair<double, double>);
    connect(charts[0]->keyTicker().data(), static_cast<RangeSignal>(&KAxisTicker::rangeChanged), this,
            &ORPEX::SlotXAxisRangeChanged, Qt::DirectConnection);
    connect(charts[0]->valueTicker().data(), static_cast<RangeSignal>(&KAxisTicker::rangeChanged), this,
            &ORPEX::SlotYAxisRangeChanged, Qt::DirectConnection);
}

void ORPEX::InitCommands()
{
    auto store = mStore;
    KSql* sql = mFile;
    mPath = new CommandPath([this] { return FactsOfNow(); }, this, this);
    mFiles = new FileCommands(*mPath, store, sql, *mSettings, mSeams, this);
    mDesktop = new DesktopCommands(*mPath, *mTest, *mFiles, store, sql, *mSettings, mSeams, this);
    const auto message = [this](QString strMsg, StatusBarMsgColor level, int iTimeoutMs) {
        SlotStatusBarMessage(strMsg, level, iTimeoutMs);
    };
    connect(mPath, &CommandPath::Message, this, message);
    connect(mPath, &CommandPath::ClearRequested, this, &ORPEX::SlotClear);
    connect(mPath, &CommandPath::StoreReplaced, this, &ORPEX::ShowReplacedStore);
    connect(mPath, &CommandPath::FactsChanged, this, [this] {
        UpdateToolBarState();
        UpdateStatusBarInfo();
    });
    connect(mPath, &CommandPath::LimitsChanged, this, &ORPEX::ShowNewLimits);
    connect(mPath, &CommandPath::UnitsChanged, this, &ORPEX::SlotUnitChanged);
    // Long work's progress, on the status bar and on the pages.
    ui.statusBar->insertPermanentWidget(0, new WorkProgressView(*mPath, ui.statusBar));
    connect(mPath, &CommandPath::WorkProgress, this, [this](int iPercent, QString strText) {
        mPusher->SendWorkProgress(iPercent, strText);
    });

    connect(mTest, &TestControl::Message, this, message);
    connect(mTest, &TestControl::Refused, mPath, &CommandPath::Refuse);
    connect(mTest, &TestControl::ClearRequested, this, &ORPEX::SlotClear);
    connect(mTest, &TestControl::SampleAdded, this, &ORPEX::ShowNewSample);
    connect(mTest, &TestControl::Started, this, &ORPEX::ShowStartedTest);
    connect(mTest, &TestControl::Stopped, this, [this] {
        UpdateStatusBarInfo();
        UpdateToolBarState();
    });
    connect(mTest, &TestControl::WaitingChanged, this, &ORPEX::ShowWaitingReadings);
}

void ORPEX::InitWebServer(KQrCode& qr)
{
    const QString strWebRoot = QDir(KAppFolder::Path()).filePath(QStringLiteral("wwwRoot"));
    // What an export or a report for a page left when the program was killed
    // goes before any page asks again.
    const QDir webRoot(strWebRoot);
    KLeftovers::RemoveExcelTemporaries(webRoot.filePath(QLatin1String(PageSession::ExcelFolder)));
    KLeftovers::RemoveReportTemporaries(webRoot.filePath(QLatin1String(PageSession::ReportFolder)));
    mPages = new PageCommands(*mPath, *mTest, *mFiles, mStore, mFile, *mSettings, *mPusher, mSeams, strWebRoot,
                              [this] { return ui.action_ch->isVisible() ? 1 : 0; }, this, this);
    connect(mPages, &PageCommands::LanguageRequested, this, &ORPEX::SlotLanguageChanged);
    QtuHttpWebSocket* server = mServer;
    connect(server, &QtuHttpWebSocket::SignalWebMsg, this, &ORPEX::SlotWebMsg);
    server->SetMergeKey(&PageCommands::MergeKey);
    server->SetRefusalText(&PageCommands::TooLongText);
    mPages->Session().SetLogLimit(server->LogLimit());
    // Exports and reports are offered to the browser under their own names.
    server->SetDownloadFolders({PageSession::ExcelFolder, PageSession::ReportFolder});
    // In the file-name encoding the exports and reports are written with.
    const bool bStarted = server->Start("127.0.0.1", FirstWebPort(), QFile::encodeName(strWebRoot).toStdString(),
                                        "websocket.html");
    mAddress = new PageAddress(ui.action_QrCode, bStarted, server->Port(), mSeams.addresses, qr, this);
    connect(mPages, &PageCommands::Greeted, mAddress, &PageAddress::CloseDialog);
    // A page that comes later sees the start's problem too, after its
    // greeting's answers; the pages that heard it already are not told again.
    connect(mPages, &PageCommands::Greeted, this, [this](quint64 page) {
        if (!mstrStartProblem.isEmpty())
            mPusher->SendStatusBarMsg(StatusBarView::Bounded(mstrStartProblem), MsgColorRed, 0, page);
        // And why there is neither meter nor record file, while there is none.
        const CommandPath::Facts facts = mPath->FactsOfNow();
        if (facts.bPort || facts.bFile)
            mstrStartStepProblem.clear();
        if (!mstrStartStepProblem.isEmpty())
            mPusher->SendStatusBarMsg(StatusBarView::Bounded(mstrStartStepProblem), MsgColorRed, 0, page);
    }, Qt::QueuedConnection);
    connect(mAddress, &PageAddress::Message, this, [this](QString strMsg, StatusBarMsgColor level, int iTimeoutMs) {
        SlotStatusBarMessage(strMsg, level, iTimeoutMs);
    });
    if (!bStarted) {
        SlotStatusBarMessage(tr("HTTP服务初始化失败"), MsgColorRed, 8000);
        return;
    }
    CreateQrCode();
}

void ORPEX::ShowStartProblems(bool bLogOpen)
{
    const QString strFolder = KAppFolder::Path();
    if (!QFileInfo(strFolder).isWritable())
        mstrStartProblem = tr("应用程序文件夹不能写入，日志、记录文件和设置都无法保存：%1").arg(strFolder);
    else if (!bLogOpen)
        mstrStartProblem = tr("日志文件无法创建：%1").arg(QDir(strFolder).filePath(QStringLiteral("log")));
    if (!mstrStartProblem.isEmpty())
        ShowProblem(mstrStartProblem);
}

void ORPEX::ShowProblem(const QString& strProblem)
{
    mstrStartProblem = strProblem;
    qWarning().noquote() << strProblem;
    mStatusView->ShowProblem(strProblem);
    SlotStatusBarMessage(strProblem, MsgColorRed, 0);
}

void ORPEX::AutoConnectLastDevice()
{
    // The connection goes on while the window does; its end is heard later.
    mFiles->ReconnectLastDevice([this](const QString& strWhy) { mstrStartStepProblem = strWhy; });
}

void ORPEX::OpenCommandLineFile()
{
    const QStringList args = *mSeams.arguments;
    if (args.size() == 2)
        mFiles->OpenAtStart(args.at(1), [this](const QString& strWhy) { mstrStartStepProblem = strWhy; });
}

void ORPEX::closeEvent(QCloseEvent* event)
{
    if (!mDesktop->MayClose()) {
        event->ignore();
        return;
    }
    CloseRecordFile();
    mServer->Stop();
    event->accept();
}

CommandPath::Facts ORPEX::FactsOfNow() const
{
    CommandPath::Facts facts;
    facts.bPort = !mStore->PortName().isEmpty();
    facts.bRun = IsOnTest();
    facts.bFile = mFile->IsOpen();
    return facts;
}

void ORPEX::UpdateToolBarState()
{
    const CommandPath::Facts facts = mPath->FactsOfNow();
    // A test that starts while a page's device search runs ends the search;
    // the desktop's search dialog, open beside a test a page started, stops
    // its search and offers none until the test has ended. Long work that
    // reads the store holds it the same way: a search would replace it.
    mPages->TellRunning(facts.bRun || facts.bBusy);
    mDesktop->TellRunning(facts.bRun || facts.bBusy);
    ApplyToolBarState(facts.bPort, facts.bRun, facts.bFile, facts.bBusy);
}

void ORPEX::ApplyToolBarState(bool bPort, bool bRun, bool bFile, bool bBusy)
{
    const ActionStates s = ActionStates::For(bPort, bRun, bFile, bBusy);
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
    ui.actionRemoveHistoryCheckRow->setEnabled(s.bRemoveRows);
    mPusher->SendStatus(bPort, bRun, bFile, bBusy);
}

void ORPEX::ShowReplacedStore(CommandPath::StoreChange change)
{
    using C = CommandPath::StoreChange;
    if (change == C::NewFile || change == C::NewDevice)
        SlotClear();
    // The pages drop the test they show before the new one reaches them,
    // as they do after a clear: a file without records sends none.
    else
        mPusher->SendClearData();
    if (change == C::OpenedFile)
        mCharts->FitValueAxes();
    SlotRefresh();
    // A found device and an opened file bring their own units.
    if (change == C::NewDevice || change == C::OpenedFile)
        SlotUnitChanged();
    UpdateToolBarState();
    UpdateStatusBarInfo();
    if (change == C::OpenedFile)
        UpdateIntervalLabel();
}

void ORPEX::ShowNewLimits()
{
    mStore->RecheckLimits();
    // The limits travel with the record file; a file that is only shown
    // keeps its own, and the user is told.
    KSql* sql = mFile;
    if (sql->IsOpen() && !StoreFile::UpdateTestInfo(*mStore, *sql))
        SlotStatusBarMessage(tr("限制范围未写入记录文件：%1").arg(sql->GetErr()), MsgColorRed, 8000);
    SlotRefresh();
    UpdateStatusBarInfo();
    mPusher->SendLimit();
}

void ORPEX::ShowNewSample()
{
    auto pusher = mPusher;
    pusher->SendNewestSampleData();
    pusher->SendMinMaxAverageData();
    pusher->SendExceedLimit();
    RefreshViewsAfterSample();
    UpdateStatusBarInfo();
}

void ORPEX::ShowStartedTest(EnumTestMode mode)
{
    UpdateIntervalLabel();
    UpdateStatusBarInfo();
    UpdateToolBarState();
    mCharts->ShowStartedTest(mode);
}

// index: 0 Chinese, 1 English. Any other index keeps the translation in force
// but still re-applies the texts, tells the pages and is remembered.
void ORPEX::SlotLanguageChanged(int index)
{
    if (!mTranslator || index < 0)
        return;

    ui.action_ch->setVisible(index != 0);
    ui.action_en->setVisible(index == 0);
    if (index == 0)
        QCoreApplication::removeTranslator(mTranslator);
    else if (index == 1)
        QCoreApplication::installTranslator(mTranslator);
    KQtTranslation::Follow(index);

    auto store = mStore;
    store->UpdateDeviceNames(index == 1);
    mCharts->Retitle();
    ui.retranslateUi(this);
    CreateQrCode();
    mTables->Retranslate();
    mStatusView->Retranslate();
    UpdateStatusBarInfo();
    UpdateIntervalLabel();

    mPusher->SendLanguageChange(index);
    mSettings->SaveLanguageIndex(index);
}
