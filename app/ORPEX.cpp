#include "ORPEX.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTranslator>

#include "CurrentValViewModel.h"
#include "HistoryViewHeaderModel.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KSql.h"
#include "OrpexResources.h"
#include "QKMarkScrollBar.h"
#include "QtuHttpWebSocket.h"
#include "TestControl.h"
#include "WidgetSave.h"
#include "WidgetSearchDevice.h"

namespace {
const char* kHeaderStyle =
    "QHeaderView::section{padding: 4px; border-style: none;border-bottom: 1px solid gray;border-right: 1px solid gray;}";
}

ORPEX::ORPEX(QWidget* parent)
    : QMainWindow(parent)
{
    OrpexResources::Init(); // the form's icons and the English translation
    ui.setupUi(this);
    InitTables();

    auto store = SampleData::GetInstance();
    mTest = new TestControl(
        store, KSql::GetInstance(),
        [store](std::vector<double>& values, QString& strErr) { return store->GetElectircData(values, strErr); },
        this);
    connect(mTest, &TestControl::Message, this, [this](QString strMsg, StatusBarMsgColor level, int iTimeoutMs) {
        SlotStatusBarMessage(strMsg, level, iTimeoutMs);
    });
    connect(mTest, &TestControl::ClearRequested, this, &ORPEX::SlotClear);
    connect(mTest, &TestControl::SampleAdded, this, &ORPEX::ShowNewSample);
    connect(mTest, &TestControl::Started, this, &ORPEX::ShowStartedTest);
    connect(mTest, &TestControl::Stopped, this, &ORPEX::ShowStoppedTest);
    connect(this, &ORPEX::SignalStop, this, &ORPEX::SlotStop);
    connect(store.data(), &SampleData::SignalUnitChanged, this, &ORPEX::SlotUnitChanged);
    connect(store.data(), &SampleData::SignalSerialPortStatusChanged, this, &ORPEX::SlotSerialPortStatusChanged);
    KSql* sql = KSql::GetInstance();
    connect(sql, &KSql::SignalOpenStatusChanged, this, &ORPEX::SlotSqlOpenStatusChanged);
    connect(sql, &KSql::SignalOpenFile, this, &ORPEX::ShowOpenFileName);
    connect(store.data(), &SampleData::SignalModeChanged, this, &ORPEX::SlotTestModeChanged);
    connect(store.data(), &SampleData::SignalCalcElectricEnergyChanged, this, &ORPEX::SlotCalcElectricEnergyChanged);
    SlotCalcElectricEnergyChanged(store->IsCalcElectricEnergy());
    // The current sum shows only in a current-sum test, from the start on.
    ShowQuantitiesOfMode(store->TestMode());

    store->ReadSoftConfig();

    InitToolBar();
    InitStatusBar();
    connect(mTest, &TestControl::CountDownShown, mStatusView, &StatusBarView::ShowCountDown);
    CreateContextMenus();
    InitCharts();

    ui.mChartMain2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.mChartMain2, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);

    InitWebServer();

    // The QCustomPlot widget of the form is kept but never shown: every chart
    // the user sees is a KCurveChart.
    ui.mChartMain->hide();
    setContextMenuPolicy(Qt::NoContextMenu);
    ui.toolBar->setMovable(false);

    // The store only keeps the reason; a damaged catalogue would otherwise
    // leave the device list empty without a word.
    if (!store->ReadDeviceConfig())
        qDebug().noquote() << "deviceConfig.xml:" << store->LastErr();
    UpdateToolBarState();

    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral(":/orpex_en.qm"))) {
        mTranslator = translator;
    } else {
        delete translator;
        SlotStatusBarMessage(QStringLiteral("failed to load english translate file"), MsgColorRed, 8000);
    }

    store->ReadStartTestConfig();

    const QStringList args = QCoreApplication::arguments();
    qDebug() << "QCoreApplication::arguments():" << args;
    // The window is the timers' context: a step can never run into a window
    // that has gone away.
    if (args.size() == 2)
        QTimer::singleShot(1000, this, &ORPEX::OpenCommandLineFile);
    else
        QTimer::singleShot(500, this, &ORPEX::AutoConnectLastDevice);

    if (store->ReadLanguageIndex() == 1)
        SlotLanguageChanged(1);
}

ORPEX::~ORPEX() = default;

void ORPEX::InitTables()
{
    // The models live as long as the process (the window is never deleted).
    mModelCurrent = new CurrentValViewModel;
    mModelHeader = new HistoryViewHeaderModel;
    mModelMinMax = new HistoryViewMinMaxModel;
    mModelHistory = new HistoryViewModel;

    // Current values: nothing selectable, names sized to fit, values stretched.
    QTableView* current = ui.mtableWidgetCurrent;
    current->setModel(mModelCurrent);
    current->setEditTriggers(QAbstractItemView::NoEditTriggers);
    current->setSelectionBehavior(QAbstractItemView::SelectRows);
    current->setSelectionMode(QAbstractItemView::NoSelection);
    current->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    current->setSortingEnabled(false);
    current->horizontalHeader()->hide();
    current->verticalHeader()->hide();
    current->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    current->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    current->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    QTableView* header = ui.mtableWidgetHeader;
    header->setModel(mModelHeader);
    header->setEditTriggers(QAbstractItemView::NoEditTriggers);
    header->setSelectionBehavior(QAbstractItemView::SelectRows);
    header->setSelectionMode(QAbstractItemView::SingleSelection);
    header->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    header->setSortingEnabled(false);
    header->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    QTableView* minMax = ui.mtableWidgetMinMax;
    minMax->setModel(mModelMinMax);
    minMax->setEditTriggers(QAbstractItemView::NoEditTriggers);
    minMax->setSelectionBehavior(QAbstractItemView::SelectItems);
    minMax->setSelectionMode(QAbstractItemView::SingleSelection);
    minMax->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    minMax->setSortingEnabled(false);
    minMax->setAlternatingRowColors(true);
    minMax->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    minMax->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(minMax, &QTableView::clicked, this, &ORPEX::SlotClickedMinMax);
    minMax->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(minMax, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);

    QTableView* history = ui.mtableWidgetHistory;
    history->setModel(mModelHistory);
    history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history->setSelectionBehavior(QAbstractItemView::SelectRows);
    history->setSelectionMode(QAbstractItemView::SingleSelection);
    history->setSortingEnabled(false);
    history->setAlternatingRowColors(true);
    history->horizontalHeader()->hide();
    history->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    history->setAutoScroll(true);
    auto* scrollBar = new QKMarkScrollBar(history);
    history->setVerticalScrollBar(scrollBar);
    connect(scrollBar, &QScrollBar::valueChanged, this, &ORPEX::SlotTableVerticalScrollBarValueChanged);
    connect(history->horizontalHeader(), &QHeaderView::sectionResized, this,
            &ORPEX::SlotTableHorizontalHeaderSectionResized);
    connect(history, &QTableView::clicked, this, &ORPEX::SlotClickedHistory);
    history->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(history, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);
}

void ORPEX::AutoConnectLastDevice()
{
    std::vector<ControlValue> records;
    WidgetSearchDevice::ReadLastSearchSetting(records);
    QString strPort;
    QString strDevice;
    int iBaud = -1;
    int iProtocol = 1;
    for (const ControlValue& record : records) {
        const QString& name = std::get<1>(record);
        const QString& value = std::get<2>(record);
        bool bOk = false;
        if (name == QLatin1String("lineEditBaudRate")) {
            const int i = value.toInt(&bOk);
            if (bOk)
                iBaud = i;
        } else if (name == QLatin1String("lineEditProtocol")) {
            const int i = value.toInt(&bOk);
            if (bOk)
                iProtocol = i;
        } else if (name == QLatin1String("lineEditDeviceName")) {
            strDevice = value;
        } else if (name == QLatin1String("lineEditSerialName")) {
            strPort = value;
        }
    }
    if (strPort.isEmpty() || strDevice.isEmpty() || iBaud == -1)
        return;

    auto store = SampleData::GetInstance();
    QString strErr;
    if (!store->ConnectDevice(strPort, static_cast<EnumProtocolType>(iProtocol), iBaud, strDevice, strErr)) {
        // The connection has already closed the port; its own reason follows
        // the short message so the user knows what to fix.
        QString strMsg = tr("打开串口失败");
        if (!strErr.isEmpty())
            strMsg += QStringLiteral(": ") + strErr;
        SlotStatusBarMessage(strMsg, MsgColorRed, 8000);
        return;
    }
    // The device's catalogue entry brought its units: titles and pages follow.
    SlotUnitChanged();
    KSql* sql = KSql::GetInstance();
    if (!sql->NewFile()) {
        const QString strSqlErr = sql->GetErr();
        store->CloseSerialPort();
        SlotStatusBarMessage(strSqlErr, MsgColorRed, 8000);
        return;
    }
    qInfo().noquote() << QStringLiteral("reconnected the last device %1 on %2 at %3 baud, recording to %4")
                             .arg(strDevice, strPort)
                             .arg(iBaud)
                             .arg(sql->GetFileName());
}

void ORPEX::OpenCommandLineFile()
{
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return;
    KSql* sql = KSql::GetInstance();
    if (!sql->OpenFile(args.at(1))) {
        SlotStatusBarMessage(tr("打开失败，错误：%1").arg(sql->GetErr()), MsgColorRed, 8000);
        return;
    }
    ShowOpenedFile();
    SlotStatusBarMessage(tr("打开文件成功"), MsgColorGreen, 8000);
}

void ORPEX::ResetChartRanges()
{
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->keyTicker()->setRange(std::make_pair(0.0, 60.0));
}

void ORPEX::closeEvent(QCloseEvent* event)
{
    if (IsOnTest()) {
        event->ignore();
        SlotStatusBarMessage(tr("请先停止测试"), MsgColorRed, 8000);
        return;
    }
    KSql* sql = KSql::GetInstance();
    if (sql->IsNewFile() && !SampleData::GetInstance()->IsEmpty()) {
        const int answer = KModal::Question(this, tr("提示"), tr("是否保存文件？"),
                                            {tr("保存"), tr("退出"), tr("取消")}, 0, -1);
        if (answer == 0) {
            if (!SaveAs()) {
                event->ignore();
                return;
            }
        } else if (answer == 2) {
            event->ignore();
            return;
        }
        // A page may have started a test while the question was open.
        if (IsOnTest()) {
            event->ignore();
            SlotStatusBarMessage(tr("请先停止测试"), MsgColorRed, 8000);
            return;
        }
    }
    sql->CloseFile();
    QtuHttpWebSocket::GetInstance()->Stop();
    event->accept();
}

void ORPEX::mousePressEvent(QMouseEvent* event)
{
    QMainWindow::mousePressEvent(event);
}

void ORPEX::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}
