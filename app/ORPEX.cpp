/*
 * Main window: the constructor builds the tables, the test controller, the tool bar, status bar,
 * menus, charts and web server, and wires them to the sample store, the SQL record file and the
 * test signals. It then schedules one delayed start-up step: opening a file named on the command
 * line, or reconnecting the last searched device. Closing is refused while a test runs, offers to
 * save a new, non-empty record file, and then closes the file and stops the web server.
 */
#include "ORPEX.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTranslator>

#include "KModal.h"
#include "KSql.h"
#include "OrpexResources.h"
#include "QtuHttpWebSocket.h"
#include "TestControl.h"
#include "WidgetSave.h"
#include "WidgetSearchDevice.h"

ORPEX::ORPEX(QWidget* parent)
    : QMainWindow(parent)
{
    OrpexResources::Init(); // the form's icons and the English translation
    ui.setupUi(this);
    InitTables();

    // The store pointer is captured by value, so the data callback keeps the store alive as long
    // as TestControl holds it.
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
    // The configuration is read before the later steps query TestMode and IsCalcElectricEnergy.
    store->ReadSoftConfig();

    InitToolBar();
    InitStatusBar();
    connect(mTest, &TestControl::CountDownShown, mStatusView, &StatusBarView::ShowCountDown);
    CreateContextMenus();
    InitCharts();
    // Applies the current energy setting to the views once at start-up.
    SlotCalcElectricEnergyChanged(store->IsCalcElectricEnergy());
    // The current sum shows only in a current-sum test, from the start on.
    mCharts->ShowQuantitiesOfMode(store->TestMode());
    mTables->ShowQuantitiesOfMode(store->TestMode());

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

    // The translator is only loaded here, never installed; when the resource fails to load, it is
    // deleted and mTranslator keeps its previous value.
    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral(":/orpex_en.qm"))) {
        mTranslator = translator;
    } else {
        delete translator;
        SlotStatusBarMessage(QStringLiteral("failed to load english translate file"), MsgColorRed, 8000);
    }

    store->ReadStartTestConfig();

    // Two arguments mean the program plus one file path: that file opens after 1 s; otherwise a
    // reconnect is tried after 0.5 s, never both.
    const QStringList args = QCoreApplication::arguments();
    qDebug() << "QCoreApplication::arguments():" << args;
    // The window is the timers' context: a step can never run into a window
    // that has gone away.
    if (args.size() == 2)
        QTimer::singleShot(1000, this, &ORPEX::OpenCommandLineFile);
    else
        QTimer::singleShot(500, this, &ORPEX::AutoConnectLastDevice);

    // Only index 1 switches the language at start-up; any other index keeps the form's texts.
    if (store->ReadLanguageIndex() == 1)
        SlotLanguageChanged(1);
}

ORPEX::~ORPEX() = default;

// Both tables' context menu requests go to one shared slot.
void ORPEX::InitTables()
{
    mTables = new TablePanel(ui.mtableWidgetCurrent, ui.mtableWidgetHeader, ui.mtableWidgetMinMax,
                             ui.mtableWidgetHistory, SampleData::GetInstance(), this);
    connect(ui.mtableWidgetMinMax, &QWidget::customContextMenuRequested, this, &ORPEX::SlotCustomContextMenuRequested);
    connect(ui.mtableWidgetHistory, &QWidget::customContextMenuRequested, this,
            &ORPEX::SlotCustomContextMenuRequested);
}

// Later records with the same name overwrite earlier ones. A baud rate that is missing or fails to
// parse, for example "9600a", leaves -1 and stops the reconnect, as does an empty port or device
// name; the protocol falls back to 1.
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
    // A device without a new record file is disconnected again, and the SQL reason is shown.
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

// Arguments are checked again because this runs from a timer; the file's contents are shown only
// after a successful open.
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
    mCharts->ResetTimeRanges();
}

// The save question comes only for a new record file whose store holds data. Answer 0 must save,
// or the close is cancelled; 2 cancels; any other answer closes without saving.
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
    // The record file is closed and the web server stopped before the close is accepted.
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
