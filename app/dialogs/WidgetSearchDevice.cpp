/*
 * Looks for a device on the serial ports and connects to it. The user, or AutoSearchDevice in auto
 * mode, picks a port or "auto" and a device type. on_btnSearch_clicked then closes the store's
 * serial link and starts SearchThread with the port list. SlotThreadFinished passes the port the
 * thread found to a DeviceConnect job, and Connected makes a new store file, records the device in
 * hidden edits, saves them to the settings file and accepts. mbSearching blocks a second search,
 * closing and Escape during both stages, and mbTestRunning blocks a search while a test uses the
 * link.
 */
#include "WidgetSearchDevice.h"
#include "ui_WidgetSearchDevice.h"

#include "DeviceConnect.h"
#include "KAppFolder.h"
#include "KModal.h"
#include "KSql.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "SearchThread.h"
#include "StoreFile.h"
#include "StoreSettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace {

// Status-bar colour levels of the messages.
constexpr int kMsgGreen = 1;
constexpr int kMsgRed = 3;

// Kept in the application folder: LoadSetting reads it into the widgets when the dialog is built,
// and SaveSetting writes it only after a successful connection.
const char* const kSettingFile = "searchDialog.xml";

// The six records of the settings file, in file order.
const std::vector<std::pair<QString, QString>>& SavedControls()
{
    // Kind and object name of each saved control; the four hidden edits carry the last device
    // found, which LastResult reads back.
    static const std::vector<std::pair<QString, QString>> controls{
        {QStringLiteral("comboBox"), QStringLiteral("comboBox_Serial")},
        {QStringLiteral("comboBox"), QStringLiteral("comboBox_protocol")},
        {QStringLiteral("edit"), QStringLiteral("lineEditSerialName")},
        {QStringLiteral("edit"), QStringLiteral("lineEditBaudRate")},
        {QStringLiteral("edit"), QStringLiteral("lineEditProtocol")},
        {QStringLiteral("edit"), QStringLiteral("lineEditDeviceName")},
    };
    return controls;
}

} // namespace

WidgetSearchDevice::WidgetSearchDevice(DeviceSearchParts parts, QWidget* parent, bool bAuto)
    : QDialog(parent)
    , ui(new Ui::WidgetSearchDevice)
    , mParts(std::move(parts))
    , mbAuto(bAuto)
{
    ui->setupUi(this);
    // The hidden edits hold the last connected device's port, baud, protocol and name; they reach
    // the user only through the settings file and LastResult.
    ui->lineEditSerialName->hide();
    ui->lineEditBaudRate->hide();
    ui->lineEditProtocol->hide();
    ui->lineEditDeviceName->hide();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowMaximizeButtonHint);
    // With a layout the dialog is fixed to its size hint; without one, it is fixed to the size the
    // form gave it.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    else
        setFixedSize(width(), height());

    const QStringList ports = mParts.ports ? mParts.ports() : QStringList();
    // Item 0 of the port combo is "auto", so a real port exists only when count() > 1, which
    // SetTestRunning and AutoSearchDevice test.
    ui->btnSearch->setEnabled(!ports.isEmpty());
    ui->comboBox_Serial->addItem(tr("自动"));
    ui->comboBox_Serial->addItems(ports);

    const QSharedPointer<SampleData>& store = mParts.store;
    // Refreshes the store's device configurations before the type combo is filled; each item keeps
    // its protocol type as user data, read back in on_btnSearch_clicked.
    mParts.settings->ReadDeviceConfig();
    for (const DeviceConfig& config : qAsConst(store->DeviceConfigs()))
        ui->comboBox_protocol->addItem(config.strDisplayName, int(config.protocolType));

    ui->progressBar->hide();
    ui->progressBar->setValue(0);
    // A maximum of 0 makes the bar a busy indicator with no percentage.
    ui->progressBar->setMaximum(0);
    ui->cancelSearch->hide();
    // Parented to the dialog so the style is deleted with it; when the style cannot be created,
    // the bar keeps its default look.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("windowsvista"))) {
        style->setParent(this);
        ui->progressBar->setStyle(style);
    }

    // The search thread must not outlive the program's event loop.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WidgetSearchDevice::StopSearch);

    // Loaded last, once both combos hold their items.
    LoadSetting();
}

WidgetSearchDevice::~WidgetSearchDevice()
{
    // The thread is stopped and waited for before it is deleted, because a QThread must not be
    // destroyed while it runs.
    StopSearch();
    delete mpSearchThread;
    delete ui;
}

WidgetSearchDevice::LastDevice WidgetSearchDevice::LastResult() const
{
    LastDevice device;
    device.strPortName = ui->lineEditSerialName->text();
    // toInt gives 0 for an empty or non-numeric edit, as before any device has been saved.
    device.iBaudRate = ui->lineEditBaudRate->text().toInt();
    device.iProtocolType = ui->lineEditProtocol->text().toInt();
    device.strDeviceName = ui->lineEditDeviceName->text();
    return device;
}

QString WidgetSearchDevice::SettingFile()
{
    return KAppFolder::FilePath(QString::fromLatin1(kSettingFile));
}

void WidgetSearchDevice::ReadLastSearchSetting(std::vector<ControlValue>& values)
{
    WidgetSave::ReadValueFromXml(SettingFile(), values);
}

bool WidgetSearchDevice::LoadSetting()
{
    return WidgetSave::ReadXmlToWidget(this, SettingFile());
}

bool WidgetSearchDevice::SaveSetting()
{
    return WidgetSave::SaveWidgetToXml(this, SavedControls(), SettingFile());
}

void WidgetSearchDevice::ShowMsg(QString msg, int type)
{
    // In auto mode nobody waits at a message box, so the message goes out as StatusMsg, and any
    // level but green ends the dialog with reject.
    if (mbAuto) {
        emit StatusMsg(msg, type);
        if (type != kMsgGreen)
            reject();
        return;
    }
    // Levels 0 and 1 show an information box, 2 and 3 a warning; any other level shows nothing.
    switch (type) {
    case 0:
    case 1:
        KModal::Message(this, QMessageBox::Information, tr("提示"), msg);
        break;
    case 2:
    case 3:
        KModal::Message(this, QMessageBox::Warning, tr("提示"), msg);
        break;
    default:
        break;
    }
}

void WidgetSearchDevice::SetTestRunning(bool bRunning)
{
    mbTestRunning = bRunning;
    // A test that starts meanwhile ends the search; its end connects nothing.
    if (bRunning && mpSearchThread)
        mpSearchThread->mbRun = false;
    // No search is offered while the test runs; the button returns with its end.
    if (!mbSearching)
        ui->btnSearch->setEnabled(!bRunning && ui->comboBox_Serial->count() > 1);
}

// Every miss reports in red, which in auto mode rejects the dialog; once both combos are set, the
// dialog shows itself and presses Search after miAutoDelayMs.
void WidgetSearchDevice::AutoSearchDevice(QString comText, int comIndex, QString deviceText)
{
    if (ui->comboBox_Serial->count() <= 1) {
        ShowMsg(tr("没有找到串口"), kMsgRed);
        return;
    }
    if (comIndex == 0) {
        ui->comboBox_Serial->setCurrentIndex(0);
    } else {
        int found = -1;
        // Starts at 1 to skip the "auto" item; the first matching text wins.
        for (int i = 1; i < ui->comboBox_Serial->count() && found < 0; ++i) {
            if (ui->comboBox_Serial->itemText(i) == comText)
                found = i;
        }
        if (found < 0) {
            ShowMsg(tr("没有找到选择的串口名称"), kMsgRed);
            return;
        }
        ui->comboBox_Serial->setCurrentIndex(found);
    }
    const int device = ui->comboBox_protocol->findText(deviceText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (device < 0) {
        ShowMsg(tr("没有找到选择的设备类型"), kMsgRed);
        return;
    }
    ui->comboBox_protocol->setCurrentIndex(device);
    show();
    QTimer::singleShot(miAutoDelayMs, this, &WidgetSearchDevice::SlotTimeoutDelayAuto);
}

void WidgetSearchDevice::SlotTimeoutDelayAuto()
{
    // Closed before the delay ran out: the request has ended already.
    if (!isVisible())
        return;
    on_btnSearch_clicked();
}

void WidgetSearchDevice::on_btnSearch_clicked()
{
    if (mbSearching)
        return;
    // The search closes the shared link, which a running test samples.
    if (mbTestRunning) {
        ShowMsg(tr("请先停止测试"), kMsgRed);
        return;
    }
    // Ports are listed again here, since the combo may still name ports that have since gone.
    const QStringList ports = mParts.ports ? mParts.ports() : QStringList();
    if (ports.isEmpty()) {
        ShowMsg(tr("没有发现串口"), kMsgRed);
        return;
    }
    if (ui->comboBox_protocol->currentIndex() < 0) {
        ShowMsg(tr("请选择设备类型"), kMsgRed);
        return;
    }
    const QString strDeviceName = ui->comboBox_protocol->currentText();
    // The protocol type stored as item data when the combo was filled.
    const int iProtocol = ui->comboBox_protocol->currentData(Qt::UserRole).toInt();
    const int iPortIndex = ui->comboBox_Serial->currentIndex();
    if (iPortIndex < 0) {
        ShowMsg(tr("没有发现串口"), kMsgRed);
        return;
    }
    // "Auto" takes the ports present now, not the items of the combo.
    const QStringList portList = iPortIndex == 0 ? ports : QStringList{ui->comboBox_Serial->currentText()};

    // Locks the combos before the inputs are handed over, so they cannot change under the search.
    SetSearching(true);
    if (!mpSearchThread) {
        // Created once and reused by later searches; its finished signal leads to the result.
        mpSearchThread = new SearchThread;
        connect(mpSearchThread, &QThread::finished, this, &WidgetSearchDevice::SlotThreadFinished);
    }
    mpSearchThread->wait(); // a finished run may still be winding down
    // The thread's fields are written only after wait(), while it is not running, so it never
    // reads half-set inputs.
    mpSearchThread->mbRun = true;
    mpSearchThread->mlstPortName = portList;
    mpSearchThread->mProtocolType = iProtocol;
    mpSearchThread->mstrDeviceName = strDeviceName;
    mpSearchThread->mstrPortName.clear();
    // Closed on this thread before start, so the link is already shut when the thread begins.
    mParts.store->CloseSerialPort();
    mpSearchThread->start();
}

void WidgetSearchDevice::on_cancelSearch_clicked()
{
    // During the connect stage, Cancel goes to the DeviceConnect job, whose Finished(false) then
    // ends the search through Connected.
    if (mConnect) {
        mConnect->Cancel();
        return;
    }
    if (!mpSearchThread)
        return;
    // The thread stops at its next check of mbRun; SlotThreadFinished then reports that no device
    // was found if no port was set.
    mpSearchThread->mbRun = false;
    ui->cancelSearch->setEnabled(false);
}

void WidgetSearchDevice::SlotThreadFinished()
{
    // A search stopped by the dialog's end or the program's has no result.
    if (!mbSearching || mConnect)
        return;

    const QString strPort = mpSearchThread->mstrPortName;
    if (mbTestRunning) {
        SetSearching(false);
        ShowMsg(tr("请先停止测试"), kMsgRed);
        return;
    }
    // An empty port name means the thread found nothing, for example after Cancel cleared mbRun.
    if (strPort.isEmpty()) {
        SetSearching(false);
        ShowMsg(tr("没有检测到设备"), kMsgRed);
        return;
    }
    // Still searching to the user (Cancel stays) while the device answers.
    ConnectFound(strPort, mpSearchThread->mProtocolType, mpSearchThread->miBaudRate, mpSearchThread->mstrDeviceName);
}

void WidgetSearchDevice::ConnectFound(const QString& strPort, int iProtocol, int iBaud, const QString& strDeviceName)
{
    // Parented to the dialog; the Finished lambda passes bOk to Connected, which takes the job
    // back and deletes it.
    mConnect = new DeviceConnect(*mParts.store, RecordDeviceInfo{strPort, iBaud, strDeviceName, EnumProtocolType(iProtocol)},
                                 this);
    connect(mConnect, &LongWork::Finished, this, [this](bool bOk) { Connected(bOk); });
    QString strWhy;
    // A runner may refuse the job and return its reason; the job is then deleted here and the
    // search ends with that message. An empty answer means the job runs.
    if (mConnectRunner)
        strWhy = mConnectRunner(*mConnect);
    else
        mConnect->Start();
    if (strWhy.isEmpty())
        return;
    delete mConnect;
    mConnect = nullptr;
    SetSearching(false);
    ShowMsg(strWhy, kMsgRed);
}

void WidgetSearchDevice::Connected(bool bOk)
{
    DeviceConnect* job = mConnect;
    mConnect = nullptr;
    // deleteLater, not delete, because this runs from the job's own Finished signal; Device() is
    // still read from the job below.
    job->deleteLater();
    SetSearching(false);
    // A connection that failed or was given up has found nothing.
    if (!bOk) {
        ShowMsg(tr("没有检测到设备"), kMsgRed);
        return;
    }
    const QSharedPointer<SampleData>& store = mParts.store;
    KSql* sql = mParts.file;
    // If making the file fails, the link is closed again and the SQL error is shown; nothing is
    // saved.
    if (!StoreFile::NewFile(*store, *sql)) {
        const QString strSqlErr = sql->GetErr();
        store->CloseSerialPort();
        ShowMsg(strSqlErr, kMsgRed);
        return;
    }
    const RecordDeviceInfo& device = job->Device();
    // Written to the hidden edits so that SaveSetting stores them and LastResult can read them
    // after accept.
    ui->lineEditSerialName->setText(device.strPort);
    ui->lineEditBaudRate->setText(QString::number(device.iBaud));
    ui->lineEditProtocol->setText(QString::number(int(device.protocol)));
    ui->lineEditDeviceName->setText(device.strDevice);
    SaveSetting();
    accept();
}

void WidgetSearchDevice::SetSearching(bool bSearching)
{
    mbSearching = bSearching;
    ui->progressBar->setVisible(bSearching);
    ui->cancelSearch->setVisible(bSearching);
    ui->cancelSearch->setEnabled(bSearching);
    ui->comboBox_Serial->setEnabled(!bSearching);
    ui->comboBox_protocol->setEnabled(!bSearching);
    // Search comes back only when no test is running.
    ui->btnSearch->setEnabled(!bSearching && !mbTestRunning);
    ui->btnClose->setEnabled(!bSearching);
}

void WidgetSearchDevice::StopSearch()
{
    // A connection on its way ends too; whoever runs it hears so, the
    // dialog tells nobody.
    if (mConnect) {
        // Disconnected first, so no late signal from the job reaches Connected.
        disconnect(mConnect, nullptr, this, nullptr);
        delete mConnect;
        mConnect = nullptr;
    }
    if (!mpSearchThread)
        return;
    mpSearchThread->mbRun = false;
    // Blocks this thread until the run has returned.
    mpSearchThread->wait();
    // With a search running, the controls come back here, so SlotThreadFinished, arriving later,
    // finds mbSearching false and reports nothing.
    if (mbSearching)
        SetSearching(false);
}

void WidgetSearchDevice::closeEvent(QCloseEvent* event)
{
    if (mbSearching) {
        // Refused while searching, so the thread and the connect job are never left without their
        // dialog.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void WidgetSearchDevice::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog under a running search.
    if (mbSearching && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
