#include <QtTest>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QWebSocket>

#include <json/json.h>

#include "KCurveChart.h"
#include "KModal.h"
#include "KPdf.h"
#include "KSql.h"
#include "MeterSim.h"
#include "ORPEX.h"
#include "QtKSerialPort.h"
#include "QtuHttpWebSocket.h"
#include "SampleData.h"
#include "TestLinkTimeouts.h"
#include "TestPageClient.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"
#include "WidgetPrintSet.h"
#include "WidgetSave.h"
#include "WidgetSearchDevice.h"
#include "WindowOnMeter.h"

namespace {

const char kFakePdf[] = "%PDF-1.4 fake report\n";
const QString kRefusedRunning = QStringLiteral("测试中不能再次开始");
const QString kNewFileRunning = QStringLiteral("测试中不能新建文件");
const QString kExportRunning = QStringLiteral("测试中不能导出Excel");
const QString kPrintRunning = QStringLiteral("测试中不能打印报告");
const QString kSearchRunning = QStringLiteral("测试中不能搜索设备");
const QString kNoDevice = QStringLiteral("没有连接设备");
const QString kNoDeviceNoFile = QStringLiteral("没有连接设备，也没有打开记录文件");

QStringList g_log;
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& strMsg)
{
    g_log << strMsg;
}

using TestPageJson::Parse;
using TestPageJson::Type;

QStringList Types(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << Type(t);
    return out;
}

SampleData& Store()
{
    return *SampleData::GetInstance();
}

// The member of a page message for quantity q, e.g. "voltage-lower".
std::string Key(int q, const char* suffix)
{
    return SampleData::TupleKey(q).toStdString() + suffix;
}

QString Msg(const char* type)
{
    return QStringLiteral("{\"msgType\":\"%1\"}").arg(QLatin1String(type));
}

// A page's answer of the start dialog; `extra` members replace the defaults.
QString StartMsg(const QString& extra = QString())
{
    Json::Value v;
    v["msgType"] = "modalStartTestSet-StartNewTest";
    v["selected"] = 0;
    v["btnType"] = 2;
    v["interval"] = 1;
    v["day"] = 0;
    v["hour"] = 0;
    v["minute"] = 0;
    v["second"] = 0;
    v["triggerDuration"] = 1;
    v["triggerCurrent"] = 100.0;
    v["calcElectricEnergy"] = 0;
    const Json::Value over = Parse(QLatin1Char('{') + extra + QLatin1Char('}'));
    for (const std::string& name : over.getMemberNames())
        v[name] = over[name];
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return QString::fromStdString(Json::writeString(w, v));
}

QString ToText(const Json::Value& v)
{
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return QString::fromStdString(Json::writeString(w, v));
}

// The limit dialog's answer repeating the limits in force.
Json::Value CurrentLimits()
{
    Json::Value v;
    v["msgType"] = "modalLimit-save";
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        const auto limit = Store().Limit(SampleTupleIndex(q));
        v[Key(q, "-lower")] = limit.first;
        v[Key(q, "-upper")] = limit.second;
    }
    return v;
}

// The unit dialog's answer repeating the settings in force.
Json::Value CurrentUnits()
{
    Json::Value v;
    v["msgType"] = "modalUnitPrecision-save";
    const int units[] = {Store().VoltageUnit(), Store().CurrentUnit(), Store().PowerUnit()};
    for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
        v[Key(q, "-auto")] = q <= TuplePower && Store().IsAutoUnit(q);
        v[Key(q, "-unit")] = "x";
        v[Key(q, "-unit-index")] = q <= TuplePower ? units[q - 1] + 1 : 0;
        v[Key(q, "-precision")] = Store().Precision(q);
    }
    return v;
}

} // namespace

// The tool bar's commands given by a page through a real WebSocket client,
// against the simulated meter, with the report converter replaced.
class TestOrpexWebCommands : public QObject
{
    Q_OBJECT

    WindowOnMeter mRig;
    std::unique_ptr<TestPageClient> mPage;
    QStringList mHandled;
    QStringList mStatusPushes;
    QStringList mPorts;
    int miConversions = 0;

    // Everything the pages received until now; status pushes are kept apart.
    QStringList Drain()
    {
        QStringList got = mPage->Received([] { WebsocketProcess::Instance()->SendText("end"); });
        mStatusPushes << TestPageJson::TakeStatusPushes(got);
        return got;
    }

    // Sends one page message and gives what the pages received for it.
    QStringList Exchange(const QString& text)
    {
        Drain();
        mStatusPushes.clear();
        mHandled.clear();
        mPage->Send(text);
        if (!QTest::qWaitFor([this, text] { return mHandled.contains(text); }, 30000))
            return {QStringLiteral("not handled")};
        return Drain();
    }

    QString LastStatus() const { return mStatusPushes.isEmpty() ? QString() : mStatusPushes.last(); }

    QByteArray HttpGet(const QString& path, int* pStatus, QByteArray* pDisposition = nullptr)
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(QtuHttpWebSocket::GetInstance()->Port()).arg(path))));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000);
        *pStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (pDisposition)
            *pDisposition = reply->rawHeader("Content-Disposition");
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

    void StartRunning()
    {
        mRig.window->StartTest(2, TestModeNormal, 1, 0, 0.0, {0, 0, 0, 0}, false);
        QVERIFY(mRig.window->IsOnTest());
    }

    // The window's report converter, the test's own.
    std::unique_ptr<KPdf> mPdf;

private slots:
    void initTestCase()
    {
        qputenv("ORPEX_WEB_PORT", "3800");
        // The simulated meter answers at once, but a loaded machine may not
        // run it for a few hundred milliseconds: a second before giving up.
        UseShortLinkTimeouts(1000);
        mPdf = std::make_unique<KPdf>();
        mRig.seams.ports = [this] { return mPorts; };
        mRig.seams.converter = mPdf.get();
        mPdf->SetConverter([this](const QStringList&, const QString&, const QString&, const QString& strPdf) {
            ++miConversions;
            QFile f(strPdf);
            return f.open(QIODevice::WriteOnly) && f.write(kFakePdf) > 0;
        });
    }

    void init()
    {
        QVERIFY2(mRig.StartMeter(), qPrintable(mRig.error));
        mPorts = mRig.Ports();
        g_log.clear();
        qInstallMessageHandler(CollectLog);
        KModal::Handler handler;
        handler.question = [](const QString&, const QString&, const QStringList&) { return -1; };
        handler.exec = [](QDialog*) { return int(QDialog::Rejected); };
        handler.message = [](QMessageBox::Icon, const QString&, const QString&) {};
        handler.openUrl = [](const QUrl&) { return true; };
        KModal::SetHandler(handler);
        // The first print of print() waits long enough for the second
        // request to find it still running, however slowly a loaded machine
        // gets there; every other print begins at once.
        mRig.seams.iAutoPrintDelayMs = QTest::currentTestFunction() == QByteArray("print") ? 5000 : 0;
        mRig.OpenWindow();
        connect(QtuHttpWebSocket::GetInstance(), &QtuHttpWebSocket::SignalWebMsg, mRig.window.get(),
                [this](QString text) { mHandled << text; });
        QVERIFY2(mRig.ConnectWithNewFile(), qPrintable(mRig.error));
        Store().SetTestMode(TestModeNormal);
        // The store outlives each window: limits and units back to a known state.
        for (int q = TupleVoltage; q <= TupleCurrentSum; ++q)
            Store().SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        Store().SetVoltageUnit(0);
        Store().SetCurrentUnit(0);
        Store().SetPowerUnit(0);
        Store().SetCalcElectricEnergy(true);
        for (int i = 0; i < 3; ++i)
            Store().AddSampleFromFile(i, 230000, 500, 110, 0.96, 50, 0, 0, 0);
        mPage = std::make_unique<TestPageClient>();
        QVERIFY(mPage->Open(QtuHttpWebSocket::GetInstance()->Port()));
        Drain();
    }

    void cleanup()
    {
        mPage.reset();
        mRig.Close();
        qInstallMessageHandler(nullptr);
    }

    void cleanupTestCase()
    {
        KModal::SetHandler({});
        QtuHttpWebSocket::GetInstance()->Stop();
    }

    // What each command does while the window is idle and while a test runs.
    void commands_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("opens");  // message type the pages receive; empty: no dialog
        QTest::addColumn<QString>("status"); // last status message; empty: not checked
        QTest::addColumn<bool>("runningAfter");
        QTest::addColumn<int>("modeAfter"); // -1: not checked

        const QString none;
        QTest::newRow("new file, idle, samples") << Msg("toolbar-btnNewFile") << false << "toolbar-btnNewFile-question"
                                                 << none << false << -1;
        QTest::newRow("new file confirmed, idle") << Msg("toolbar-btnNewFile-confirm") << false << none
                                                  << QStringLiteral("新建文件成功") << false << -1;
        QTest::newRow("single shot, idle, normal test shown")
            << Msg("toolbar-btnStartOneTest") << false << "toolbar-btnStartOneTest-question" << none << false << -1;
        QTest::newRow("single shot confirmed, idle") << Msg("toolbar-btnStartOneTest-confirm") << false << none << none
                                                     << false << int(TestModeOneShot);
        QTest::newRow("start dialog, idle") << Msg("toolbar-btnStartNewTest") << false << "toolbar-btnStartNewTest"
                                            << none << false << -1;
        QTest::newRow("start, idle") << StartMsg() << false << none << QStringLiteral("测试开始成功") << true
                                     << int(TestModeNormal);
        QTest::newRow("search dialog, idle") << Msg("toolbar-btnSearchDevice") << false << "toolbar-btnSearchDevice"
                                             << none << false << -1;
        QTest::newRow("export dialog, idle") << Msg("toolbar-btnExportExcel") << false
                                             << "toolbar-btnExportExcel-question" << none << false << -1;
        QTest::newRow("print dialog, idle") << Msg("toolbar-btnPrintReport") << false << "toolbar-btnPrintReport"
                                            << none << false << -1;

        QTest::newRow("new file, running") << Msg("toolbar-btnNewFile") << true << none << kNewFileRunning << true
                                           << int(TestModeNormal);
        QTest::newRow("new file confirmed, running") << Msg("toolbar-btnNewFile-confirm") << true << none
                                                     << kNewFileRunning << true << int(TestModeNormal);
        QTest::newRow("single shot, running") << Msg("toolbar-btnStartOneTest") << true << none << kRefusedRunning
                                              << true << int(TestModeNormal);
        QTest::newRow("single shot confirmed, running") << Msg("toolbar-btnStartOneTest-confirm") << true << none
                                                        << kRefusedRunning << true << int(TestModeNormal);
        QTest::newRow("start dialog, running") << Msg("toolbar-btnStartNewTest") << true << none << kRefusedRunning
                                               << true << int(TestModeNormal);
        QTest::newRow("start new file, running") << StartMsg(QStringLiteral("\"btnType\":0,\"selected\":1")) << true
                                                 << none << kRefusedRunning << true << int(TestModeNormal);
        QTest::newRow("search dialog, running") << Msg("toolbar-btnSearchDevice") << true << none << kSearchRunning
                                                << true << int(TestModeNormal);
        QTest::newRow("search, running")
            << QStringLiteral("{\"msgType\":\"modalSearchDevice-comfirm\",\"comText\":\"自动\",\"comIndex\":0,"
                              "\"deviceText\":\"功率计 类型1\",\"deviceType\":1,\"deviceIndex\":0}")
            << true << none << kSearchRunning << true << int(TestModeNormal);
        // Exports and reports wait for the test's end, as on the desktop.
        QTest::newRow("export dialog, running") << Msg("toolbar-btnExportExcel") << true << none << kExportRunning
                                                << true << int(TestModeNormal);
        QTest::newRow("export, running")
            << QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"x\"}") << true << none
            << kExportRunning << true << int(TestModeNormal);
        QTest::newRow("print dialog, running") << Msg("toolbar-btnPrintReport") << true << none << kPrintRunning
                                               << true << int(TestModeNormal);
        QTest::newRow("print, running") << QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"r\"}")
                                        << true << none << kPrintRunning << true << int(TestModeNormal);
        // Settings that do not touch the samples stay open during a test.
        QTest::newRow("count-down, running") << Msg("toolbar-btnTestTimer") << true << "toolbar-btnTestTimer" << none
                                             << true << int(TestModeNormal);
        QTest::newRow("limits, running") << Msg("toolbar-btnLimitSet") << true << "toolbar-btnLimitSet" << none << true
                                         << int(TestModeNormal);
        QTest::newRow("units, running") << Msg("toolbar-btnUnitPrecisionSet") << true << "toolbar-btnUnitPrecisionSet"
                                        << none << true << int(TestModeNormal);
    }

    void commands()
    {
        QFETCH(QString, message);
        QFETCH(bool, running);
        QFETCH(QString, opens);
        QFETCH(QString, status);
        QFETCH(bool, runningAfter);
        QFETCH(int, modeAfter);

        if (running)
            StartRunning();
        const int iBefore = Store().Count();
        const QStringList texts = Exchange(message);
        const QStringList got = Types(texts);
        if (!opens.isEmpty()) {
            QVERIFY2(got.contains(opens), qPrintable(got.join(',')));
            QCOMPARE(mRig.window->WebSession().ModalMsg().empty(), false);
        } else {
            for (const QString& t : got)
                QVERIFY2(!t.startsWith(QLatin1String("toolbar-btn")), qPrintable(t));
        }
        if (!status.isEmpty())
            QCOMPARE(LastStatus(), status);
        QCOMPARE(mRig.window->IsOnTest(), runningAfter);
        if (modeAfter >= 0)
            QCOMPARE(int(Store().TestMode()), modeAfter);
        if (running) // nothing cleared the samples of the running test
            QVERIFY(Store().Count() >= iBefore);
        if (modeAfter == TestModeOneShot)
            QCOMPARE(Store().Count(), 1);
        const QStringList refusals{kRefusedRunning, kNewFileRunning, kExportRunning, kPrintRunning, kSearchRunning};
        if (refusals.contains(status)) { // nothing was made for the pages either
            // The page that sent the command is told why, as the desktop says it.
            const QStringList replies = texts.filter(QStringLiteral("\"commandRefused\""));
            QCOMPARE(replies.size(), 1);
            const Json::Value reply = Parse(replies.first());
            QCOMPARE(QString::fromStdString(reply["command"].asString()), Type(message));
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), status);
            QVERIFY(!Types(got).contains(QStringLiteral("downLoadFile")));
            QVERIFY(!mRig.window->WebSession().pWebPrintDialog);
            QVERIFY(!mRig.window->WebSession().pWebSearchDialog);
            QVERIFY(!QDir(mRig.folder->FilePath(QStringLiteral("wwwRoot/exportExcel"))).exists());
        }
    }

    // Without a device, or without a device and a record file, the pages get
    // what the desktop's tool bar offers then, and are told why not.
    void commandsWithoutDevice_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("status"); // empty: carried out
        QTest::newRow("single shot, file") << Msg("toolbar-btnStartOneTest") << true << kNoDevice;
        QTest::newRow("start dialog, file") << Msg("toolbar-btnStartNewTest") << true << kNoDevice;
        QTest::newRow("start, file") << StartMsg() << true << kNoDevice;
        QTest::newRow("count-down, file") << Msg("toolbar-btnTestTimer") << true << kNoDevice;
        QTest::newRow("export dialog, file") << Msg("toolbar-btnExportExcel") << true << QString();
        QTest::newRow("print dialog, file") << Msg("toolbar-btnPrintReport") << true << QString();
        QTest::newRow("limits, file") << Msg("toolbar-btnLimitSet") << true << QString();
        QTest::newRow("export dialog") << Msg("toolbar-btnExportExcel") << false << kNoDeviceNoFile;
        QTest::newRow("export") << QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"x\"}")
                                << false << kNoDeviceNoFile;
        QTest::newRow("print dialog") << Msg("toolbar-btnPrintReport") << false << kNoDeviceNoFile;
        QTest::newRow("limits") << Msg("toolbar-btnLimitSet") << false << kNoDeviceNoFile;
        QTest::newRow("units") << Msg("toolbar-btnUnitPrecisionSet") << false << kNoDeviceNoFile;
        QTest::newRow("new file dialog") << Msg("toolbar-btnNewFile") << false << QString();
        QTest::newRow("search dialog") << Msg("toolbar-btnSearchDevice") << false << QString();
    }

    void commandsWithoutDevice()
    {
        QFETCH(QString, message);
        QFETCH(bool, file);
        QFETCH(QString, status);
        Store().CloseSerialPort();
        if (!file)
            KSql::GetInstance()->CloseFile();
        const QStringList got = Types(Exchange(message));
        const bool bOpened = std::any_of(got.begin(), got.end(),
                                         [](const QString& t) { return t.startsWith(QLatin1String("toolbar-btn")); });
        QVERIFY2(bOpened == status.isEmpty(), qPrintable(got.join(',')));
        if (!status.isEmpty())
            QCOMPARE(LastStatus(), status);
        QVERIFY(!mRig.window->IsOnTest());
    }

    // The start-up reconnection of the last device brings that device's units
    // and decimals: pages already connected get them, and the new state, at once.
    void reconnectTellsPages()
    {
        Store().CloseSerialPort();
        KSql::GetInstance()->CloseFile();
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetVoltageUnit(0);
        Store().SetPrecision(TupleVoltage, 5);
        Store().SetPrecision(TupleCurrent, 4);
        const std::vector<ControlValue> records{
            {QStringLiteral("edit"), QStringLiteral("lineEditSerialName"), mRig.sim->SlavePath()},
            {QStringLiteral("edit"), QStringLiteral("lineEditBaudRate"), QStringLiteral("9600")},
            {QStringLiteral("edit"), QStringLiteral("lineEditProtocol"), QStringLiteral("1")},
            {QStringLiteral("edit"), QStringLiteral("lineEditDeviceName"), QStringLiteral("功率计 类型1")},
        };
        QVERIFY(WidgetSave::SaveValueToXml(records, WidgetSearchDevice::SettingFile()));
        Drain();
        // The meter answers while the window goes on; the pages are told
        // when it has.
        mRig.window->AutoConnectLastDevice();
        QTRY_VERIFY_WITH_TIMEOUT(KSql::GetInstance()->IsOpen(), 20000);
        const QStringList got = Drain();
        QCOMPARE(Store().PortName(), mRig.sim->SlavePath());
        const QStringList units = got.filter(QStringLiteral("\"unitPrecision\""));
        QVERIFY2(!units.isEmpty(), qPrintable(Types(got).join(',')));
        const Json::Value last = Parse(units.last());
        QCOMPARE(last["voltage-precision"].asInt(), 2);
        QCOMPARE(last["current-precision"].asInt(), 0);
        QCOMPARE(QString::fromStdString(last["voltage-unit"].asString()), Store().TupleUnit(TupleVoltage));
        const QStringList status = got.filter(QStringLiteral("\"Status\""));
        QVERIFY(!status.isEmpty());
        QCOMPARE(Parse(status.last())["SerialOpenStatus"].asInt(), 1);
        QCOMPARE(Parse(status.last())["FileIsOpen"].asInt(), 1);
        // And the new file's test: its (empty) history and chart, unasked.
        const QStringList types = Types(got);
        QVERIFY2(types.contains(QStringLiteral("pageSampleData")) && types.contains(QStringLiteral("chartHistory")),
                 qPrintable(types.join(',')));
        QVERIFY(types.lastIndexOf(QStringLiteral("unitPrecision")) > types.lastIndexOf(QStringLiteral("clearData")));
    }

    // While the start's connection waits for a meter that does not answer,
    // the pages are answered and told the program is busy connecting; a
    // window that goes meanwhile gives the connection up.
    void windowGoesWhileConnecting()
    {
        Store().CloseSerialPort();
        KSql::GetInstance()->CloseFile();
        UseShortLinkTimeouts(60000);
        mRig.sim->StaySilent(1000);
        const std::vector<ControlValue> records{
            {QStringLiteral("edit"), QStringLiteral("lineEditSerialName"), mRig.sim->SlavePath()},
            {QStringLiteral("edit"), QStringLiteral("lineEditBaudRate"), QStringLiteral("9600")},
            {QStringLiteral("edit"), QStringLiteral("lineEditProtocol"), QStringLiteral("1")},
            {QStringLiteral("edit"), QStringLiteral("lineEditDeviceName"), QStringLiteral("功率计 类型1")},
        };
        QVERIFY(WidgetSave::SaveValueToXml(records, WidgetSearchDevice::SettingFile()));
        Drain();
        mRig.window->AutoConnectLastDevice();
        QVERIFY(mRig.sim->WaitForRequests(1, 20000));
        const QStringList got = Exchange(Msg("hello"));
        QCOMPARE(TestPageJson::LastBusy(got), 1);
        QVERIFY(Store().IsConnecting());
        mRig.window.reset();
        QVERIFY(!Store().IsConnecting());
        QVERIFY(Store().PortName().isEmpty());
        QVERIFY(!KSql::GetInstance()->IsOpen());
        UseShortLinkTimeouts(1000);
    }

    // A test a page starts while the desktop's search dialog is open stops
    // that dialog from searching (which would take the test's port) until
    // the test has ended.
    void desktopSearchDuringPageTest()
    {
        bool bBefore = false;
        bool bRunning = true;
        bool bAfterStop = false;
        QString portAfterClick;
        bool bTestAfterClick = false;
        KModal::Handler handler;
        handler.question = [](const QString&, const QString&, const QStringList&) { return 0; };
        handler.message = [](QMessageBox::Icon, const QString&, const QString&) {};
        handler.exec = [&](QDialog* pDialog) {
            auto* button = pDialog->findChild<QPushButton*>(QStringLiteral("btnSearch"));
            bBefore = button->isEnabled();
            mPage->Send(StartMsg());
            if (!QTest::qWaitFor([this] { return mRig.window->IsOnTest(); }, 30000))
                return int(QDialog::Rejected);
            bRunning = button->isEnabled();
            // Even a click that reached the dialog takes nothing from the test.
            QMetaObject::invokeMethod(pDialog, "on_btnSearch_clicked");
            portAfterClick = Store().PortName();
            bTestAfterClick = mRig.window->IsOnTest();
            mRig.window->SlotStop(0);
            bAfterStop = button->isEnabled();
            return int(QDialog::Rejected);
        };
        KModal::SetHandler(handler);
        mRig.window->SlotSearchDevice();
        QVERIFY(bBefore);
        QVERIFY(!bRunning);
        QCOMPARE(portAfterClick, mRig.sim->SlavePath());
        QVERIFY(bTestAfterClick);
        QVERIFY(bAfterStop);
    }

    // The start dialog shows whole seconds; below one second the interval shows 5.
    void startDialogValues_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("duration");
        QTest::newRow("500 ms") << 500 << 1500 << 5 << 1;
        QTest::newRow("2500 ms") << 2500 << 999 << 2 << 0;
    }

    void startDialogValues()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, durationMs);
        QFETCH(int, interval);
        QFETCH(int, duration);
        Store().SetIntervalTimeMs(intervalMs);
        Store().SetTriggerDurationTimeMs(durationMs);
        const QStringList got = Exchange(Msg("toolbar-btnStartNewTest"));
        QCOMPARE(Types(got), QStringList{QStringLiteral("toolbar-btnStartNewTest")});
        const Json::Value v = Parse(got.first());
        QCOMPARE(v["interval"].asInt(), interval);
        QCOMPARE(v["triggerDuration"].asInt(), duration);
        QCOMPARE(v["calcElectricEnergy"].asInt(), 1);
    }

    // A start answer that cannot be taken starts nothing and leaves the
    // dialog open; the page that sent it is told which field and why, in the
    // desktop dialog's words. A trigger test takes its own fields.
    void startAnswers_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("field"); // of the reason; empty: started
        QTest::addColumn<QString>("reason");
        const QString failed = QStringLiteral("Web消息解析失败2。");
        const auto range = [](const char* r) { return QStringLiteral("请输入 %1 范围内的数值").arg(QLatin1String(r)); };
        QTest::newRow("selected 2") << "\"selected\":2" << "未知测试模式" << "selected" << "未知测试模式";
        QTest::newRow("energy as JSON boolean") << "\"calcElectricEnergy\":true" << failed << "calcElectricEnergy"
                                                << "json字段(calcElectricEnergy)的值不是整数";
        QTest::newRow("interval missing") << "\"interval\":null" << failed << "interval" << "json中interval字段不存在";
        QTest::newRow("interval 0") << "\"interval\":0" << range("1 - 3600") << "interval" << range("1 - 3600");
        QTest::newRow("interval 99999") << "\"interval\":99999" << range("1 - 3600") << "interval" << range("1 - 3600");
        QTest::newRow("interval 1.5") << "\"interval\":1.5" << "请输入整数" << "interval" << "请输入整数";
        QTest::newRow("hour 24") << "\"hour\":24" << range("0 - 23") << "hour" << range("0 - 23");
        QTest::newRow("day 100") << "\"day\":100" << range("0 - 99") << "day" << range("0 - 99");
        QTest::newRow("day -5") << "\"day\":-5" << range("0 - 99") << "day" << range("0 - 99");
        QTest::newRow("start type 4") << "\"btnType\":4" << range("0 - 3") << "btnType" << range("0 - 3");
        QTest::newRow("trigger duration -1") << "\"selected\":1,\"triggerDuration\":-1" << range("0 - 3600")
                                             << "triggerDuration" << range("0 - 3600");
        QTest::newRow("trigger current over 100 A") << "\"selected\":1,\"triggerCurrent\":100000.5" << range("0 - 100000")
                                                  << "triggerCurrent" << range("0 - 100000");
        // 5 A: mains loads draw more than 1 A.
        QTest::newRow("trigger test") << "\"selected\":1,\"triggerDuration\":2,\"triggerCurrent\":5000.5"
                                      << "测试开始成功" << "" << "";
    }

    void startAnswers()
    {
        QFETCH(QString, extra);
        QFETCH(QString, status);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        TestPageClient other;
        QVERIFY(other.Open(QtuHttpWebSocket::GetInstance()->Port()));
        const QStringList got = Exchange(StartMsg(extra));
        const bool bStarted = field.isEmpty();
        QVERIFY2(mStatusPushes.contains(status) && (bStarted || LastStatus() == status),
                 qPrintable(mStatusPushes.join(',')));
        QCOMPARE(mRig.window->IsOnTest(), bStarted);
        QCOMPARE(Types(got).contains(QStringLiteral("modal-btnClose")), bStarted);
        const QStringList replies = got.filter(QStringLiteral("\"commandRefused\""));
        QCOMPARE(replies.size(), bStarted ? 0 : 1);
        if (!bStarted) {
            const Json::Value reply = Parse(replies.first());
            QCOMPARE(reply["command"].asString(), std::string("modalStartTestSet-StartNewTest"));
            QCOMPARE(QString::fromStdString(reply["field"].asString()), field);
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), reason);
            // Only the page that sent it is answered so.
            QVERIFY(other.Received([] { WebsocketProcess::Instance()->SendText("end"); })
                        .filter(QStringLiteral("commandRefused"))
                        .isEmpty());
        } else {
            QCOMPARE(int(Store().TestMode()), int(TestModeTrigger));
            QCOMPARE(Store().TriggerDurationTimeMs(), 2000);
            QCOMPARE(Store().TriggerCurrent(), 5000.5);
        }
    }

    void countDown()
    {
        const QStringList got = Exchange(QStringLiteral(
            "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":1,\"hour\":2,\"minute\":3,\"second\":4}"));
        QVERIFY(got.contains(QStringLiteral("{\"msgType\":\"modal-btnClose\"}")));
        QCOMPARE(LastStatus(), QStringLiteral("定时器设置成功"));
        const QStringList shown = Exchange(Msg("toolbar-btnTestTimer"));
        QCOMPARE(shown, QStringList{QStringLiteral(
                            "{\"msgType\":\"toolbar-btnTestTimer\",\"day\":1,\"hour\":2,\"minute\":3,\"second\":4}")});
        // Out of the dialog's range: nothing changes.
        Exchange(QStringLiteral(
            "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,\"hour\":0,\"minute\":60,\"second\":0}"));
        QCOMPARE(LastStatus(), QStringLiteral("请输入 0 - 59 范围内的数值"));
        QCOMPARE(Exchange(Msg("toolbar-btnTestTimer")), shown);
    }

    void repeatedLimitsOnlyClose()
    {
        Store().SetLimit(TupleVoltage, {200000.0, 240000.0});
        QCOMPARE(Exchange(ToText(CurrentLimits())), QStringList{QStringLiteral("{\"msgType\":\"modal-btnClose\"}")});
    }

    // Limits come in display units; the current sum is shown in A, kept in mA;
    // without energy calculation the energies (not the current sum) are off.
    void limitsApplied()
    {
        Store().SetVoltageUnit(1);
        Store().SetCalcElectricEnergy(false);
        Json::Value v = CurrentLimits();
        v[Key(TupleVoltage, "-lower")] = 200.0;
        v[Key(TupleVoltage, "-upper")] = 240.0;
        v[Key(TupleEValidEnergy, "-upper")] = 5.0;
        v[Key(TupleCurrentSum, "-lower")] = 1.5;
        v[Key(TupleCurrentSum, "-upper")] = 2.5;
        const QStringList got = Types(Exchange(ToText(v)));
        QVERIFY2(got.contains(QStringLiteral("limit")) && got.contains(QStringLiteral("modal-btnClose")),
                 qPrintable(got.join(',')));
        QCOMPARE(Store().Limit(TupleVoltage), std::make_pair(200.0, 240.0));
        QCOMPARE(Store().Limit(TupleEValidEnergy), std::make_pair(0.0, 0.0));
        QCOMPARE(Store().Limit(TupleCurrentSum), std::make_pair(1.5, 2.5));
        Store().SetVoltageUnit(0);
        QCOMPARE(Store().Limit(TupleVoltage), std::make_pair(200000.0, 240000.0));
    }

    // One bad pair or field and no limit changes; the page is told which
    // field and why. Limits are kept in mV where V is shown: a limit must
    // stay finite there too.
    void limitsRefused_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        const QString failed = QStringLiteral("Web消息解析失败2。");
        const QString tooLarge = QStringLiteral("数值超出范围");
        const QString order = Store().TupleTitle(TupleCurrent, false) + QStringLiteral(" 下限值不能大于上限值！");
        QTest::newRow("lower above upper") << int(TupleCurrent) << "-lower" << "900" << order << "current-lower" << order;
        QTest::newRow("text") << int(TupleFrequency) << "-upper" << "\"60\"" << failed << "Frequency-upper"
                              << "json字段(Frequency-upper)的值不是double类型";
        QTest::newRow("null") << int(TuplePower) << "-upper" << "null" << failed << "power-upper"
                              << "json中power-upper字段不存在";
        QTest::newRow("1e308 V is no number of mV") << int(TupleVoltage) << "-upper" << "1e308" << tooLarge
                                                    << "voltage-upper" << tooLarge;
        QTest::newRow("-1e308 A is no number of mA") << int(TupleCurrentSum) << "-lower" << "-1e308" << tooLarge
                                                     << "CurrentSum-lower" << tooLarge;
        QTest::newRow("missing") << int(TupleCurrentSum) << "-upper" << "" << failed << "CurrentSum-upper"
                                 << "json中CurrentSum-upper字段不存在";
    }

    void limitsRefused()
    {
        QFETCH(int, quantity);
        QFETCH(QString, suffix);
        QFETCH(QString, value);
        QFETCH(QString, status);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        Store().SetVoltageUnit(1);
        Store().SetLimit(TupleCurrent, {100.0, 800.0});
        Json::Value v = CurrentLimits();
        v[Key(TupleVoltage, "-lower")] = 1.0;
        v[Key(TupleVoltage, "-upper")] = 2.0;
        v[Key(TupleCurrent, "-upper")] = 850.0;
        const std::string key = Key(quantity, suffix.toLatin1().constData());
        if (value.isEmpty())
            v.removeMember(key);
        else
            v[key] = Parse(QStringLiteral("{\"x\":%1}").arg(value))["x"];
        const QStringList got = Exchange(ToText(v));
        Store().SetVoltageUnit(0);
        QCOMPARE(LastStatus(), status);
        QVERIFY(!Types(got).contains(QStringLiteral("modal-btnClose")));
        QVERIFY(!Types(got).contains(QStringLiteral("limit")));
        const QStringList replies = got.filter(QStringLiteral("\"commandRefused\""));
        QCOMPARE(replies.size(), 1);
        const Json::Value reply = Parse(replies.first());
        QCOMPARE(reply["command"].asString(), std::string("modalLimit-save"));
        QCOMPARE(QString::fromStdString(reply["field"].asString()), field);
        QCOMPARE(QString::fromStdString(reply["reason"].asString()), reason);
        QCOMPARE(Store().Limit(TupleVoltage), std::make_pair(0.0, 0.0));
        QCOMPARE(Store().Limit(TupleCurrent), std::make_pair(100.0, 800.0));
    }

    void units_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("applied");
        QTest::newRow("voltage in V, power 3 decimals") << int(TupleVoltage) << "-unit-index" << "2" << true;
        QTest::newRow("energy unit index ignored") << int(TupleEValidEnergy) << "-unit-index" << "7" << true;
        QTest::newRow("unit index 3") << int(TupleVoltage) << "-unit-index" << "3" << false;
        QTest::newRow("precision 7") << int(TupleFrequency) << "-precision" << "7" << false;
        QTest::newRow("precision -1") << int(TupleCurrentSum) << "-precision" << "-1" << false;
        QTest::newRow("unit index as boolean") << int(TupleCurrent) << "-unit-index" << "true" << false;
        QTest::newRow("auto as integer") << int(TuplePower) << "-auto" << "1" << false;
    }

    // Voltage fixed at mV, power at 2 decimals; the page asks for V and 3
    // decimals, plus one other field.
    void units()
    {
        QFETCH(int, quantity);
        QFETCH(QString, suffix);
        QFETCH(QString, value);
        QFETCH(bool, applied);
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetVoltageUnit(0);
        Store().SetPrecision(TuplePower, 2);
        Json::Value v = CurrentUnits();
        v[Key(TupleVoltage, "-unit-index")] = 2;
        v[Key(TuplePower, "-precision")] = 3;
        v[Key(quantity, suffix.toLatin1().constData())] = Parse(QStringLiteral("{\"x\":%1}").arg(value))["x"];
        const QStringList got = Types(Exchange(ToText(v)));
        QCOMPARE(got.contains(QStringLiteral("unitPrecision")), applied);
        QCOMPARE(got.contains(QStringLiteral("modal-btnClose")), applied);
        QCOMPARE(Store().VoltageUnit(), applied ? 1 : 0);
        QCOMPARE(Store().Precision(TuplePower), applied ? 3 : 2);
        QVERIFY(!Store().IsAutoUnit(TupleVoltage));
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // empty: refused
        QTest::addColumn<QString>("status");
        const QString bad = QStringLiteral("文件名称不能包含路径分隔符、\"..\"或控制字符");
        QTest::newRow("spaces") << "   " << "" << "Excel名称不能为空";
        QTest::newRow("backslash") << "a\\\\b" << "" << bad;
        QTest::newRow("slash") << "../x" << "" << bad;
        QTest::newRow("absolute path") << "/tmp/x" << "" << bad;
        QTest::newRow("sub folder") << "sub/x" << "" << bad;
        QTest::newRow("dots") << "a..b.xlsx" << "" << bad;
        // A hidden file would be announced with a link the server refuses.
        QTest::newRow("leading dot") << ".hidden" << "" << "文件名称不能以\".\"开头";
        QTest::newRow("leading dot after blanks") << "  .x.xlsx" << "" << "文件名称不能以\".\"开头";
        QTest::newRow("dot inside") << "a.b" << "a.b.xlsx" << "导出Excel成功";
        QTest::newRow("control character") << "a\\u0007b" << "" << bad;
        QTest::newRow("without extension") << " report " << "report.xlsx" << "导出Excel成功";
        QTest::newRow("html") << "page.html" << "page.html.xlsx" << "导出Excel成功";
        QTest::newRow("with extension") << "data.XLSX" << "data.XLSX" << "导出Excel成功";
        QTest::newRow("Chinese and space") << "测试 记录" << "测试 记录.xlsx" << "导出Excel成功";
    }

    // A workbook exported for a page is offered to it and served over HTTP.
    void exportNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, status);
        const QStringList got =
            Exchange(QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"%1\"}").arg(name));
        QCOMPARE(LastStatus(), status);
        const QDir folder(QDir(mRig.folder->FilePath(QStringLiteral("wwwRoot"))).filePath(QStringLiteral("exportExcel")));
        if (file.isEmpty()) {
            // Only the reason, to the page that asked, beside the name's field.
            QCOMPARE(Types(got), QStringList{QStringLiteral("commandRefused")});
            QCOMPARE(Parse(got.first())["field"].asString(), std::string("excelName"));
            QCOMPARE(QString::fromStdString(Parse(got.first())["reason"].asString()), status);
            QVERIFY(folder.entryList(QDir::Files).isEmpty());
            return;
        }
        const QStringList types = Types(got);
        QVERIFY2(types.first() == QLatin1String("modal-btnClose") && types.last() == QLatin1String("downLoadFile"),
                 qPrintable(types.join(',')));
        const Json::Value v = Parse(got.last());
        QCOMPARE(QString::fromStdString(v["fileName"].asString()), file);
        QCOMPARE(QString::fromStdString(v["filePath"].asString()), QStringLiteral("exportExcel/") + file);
        QFile f(folder.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        int iStatus = 0;
        QByteArray disposition;
        const QByteArray body = HttpGet(QString::fromStdString(v["filePath"].asString()), &iStatus, &disposition);
        QCOMPARE(iStatus, 200);
        QVERIFY(body.startsWith("PK"));
        QCOMPARE(body, f.readAll());
        // Offered for saving under its own name.
        QVERIFY2(disposition.startsWith("attachment;")
                     && disposition.endsWith("filename*=UTF-8''" + QUrl::toPercentEncoding(file, "!#$&+^`|")),
                 disposition.constData());
    }

    void printRefusesPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString path = QStringLiteral("文件名称不能包含路径分隔符、\"..\"或控制字符");
        QTest::newRow("absolute path") << "/tmp/x" << path;
        QTest::newRow("sub folder") << "sub/x" << path;
        QTest::newRow("backslash") << "sub\\\\x" << path;
        QTest::newRow("leading dot") << ".hidden" << "文件名称不能以\".\"开头";
    }

    // A report name that is a path, or a hidden file, is refused before
    // anything is printed.
    void printRefusesPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const int iConversions = miConversions;
        const QStringList got = Exchange(
            QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"%1\"}").arg(name));
        QCOMPARE(Types(got), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(Parse(got.first())["field"].asString(), std::string("fileName"));
        QCOMPARE(QString::fromStdString(Parse(got.first())["reason"].asString()), reason);
        QVERIFY(!mRig.window->WebSession().pWebPrintDialog);
        QCOMPARE(miConversions, iConversions);
    }

    // A report printed for a page, a second print while it runs, the next
    // one after it, and the download of the PDF.
    void print()
    {
        const int iConversions = miConversions;
        const QString request = QStringLiteral(
            "{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"%1\",\"printSet\":"
            "[{\"type\":\"edit\",\"name\":\"lineEditLogoPath\",\"val\":\"/etc/hostname\"}]}");
        QCOMPARE(Types(Exchange(request.arg(QStringLiteral("first")))), QStringList{QStringLiteral("modal-btnClose")});
        QCOMPARE(LastStatus(), QStringLiteral("开始打印"));
        QPointer<WidgetPrintSet> first = mRig.window->WebSession().pWebPrintDialog;
        QVERIFY(first);
        QVERIFY(first->findChild<QLineEdit*>(QStringLiteral("lineEditLogoPath"))->text() != "/etc/hostname");

        QCOMPARE(Types(Exchange(request.arg(QStringLiteral("second")))), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(LastStatus(), QStringLiteral("正在打印中。。。"));

        const QString download = mPage->WaitForType(QStringLiteral("downLoadFile"));
        QVERIFY(!download.isEmpty());
        QCOMPARE(QString::fromStdString(Parse(download)["filePath"].asString()), QStringLiteral("PDFReport/first.pdf"));
        QCOMPARE(miConversions, iConversions + 1);
        QVERIFY(first); // kept until the next print
        int iStatus = 0;
        QCOMPARE(HttpGet(QStringLiteral("PDFReport/first.pdf"), &iStatus), QByteArray(kFakePdf));
        QCOMPARE(iStatus, 200);

        Exchange(request.arg(QStringLiteral("third.pdf")));
        QCOMPARE(LastStatus(), QStringLiteral("开始打印"));
        QVERIFY(!first);
        QVERIFY(!mPage->WaitForType(QStringLiteral("downLoadFile")).isEmpty());
        QCOMPARE(miConversions, iConversions + 2);
    }

    // The print dialog tells the pages the logo's file name, never where it
    // lies on the desktop's disk, whichever separator the stored path uses.
    void printDialogNamesTheLogoOnly_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("name");
        QTest::newRow("this system's path") << "/home/someone/logos/firm logo.png" << "firm logo.png";
        QTest::newRow("Windows path") << "C:\\Users\\someone\\logo.png" << "logo.png";
        QTest::newRow("Windows network path") << "\\\\server\\someone\\firm logo.png" << "firm logo.png";
        QTest::newRow("both separators") << "C:/Users\\someone/x\\logo.png" << "logo.png";
        QTest::newRow("name alone") << "logo.png" << "logo.png";
        QTest::newRow("none") << "" << "";
    }

    void printDialogNamesTheLogoOnly()
    {
        QFETCH(QString, logo);
        QFETCH(QString, name);
        const std::vector<ControlValue> records{
            {QStringLiteral("edit"), QStringLiteral("lineEditLogoPath"), logo},
            {QStringLiteral("edit"), QStringLiteral("lineEditMainTitle"), QStringLiteral("/not/a/path/but/a/title")},
        };
        QVERIFY(WidgetSave::SaveValueToXml(records, mRig.folder->FilePath(QStringLiteral("printSetting.xml"))));
        const QStringList got = Exchange(Msg("toolbar-btnPrintReport"));
        QCOMPARE(Types(got), QStringList{QStringLiteral("toolbar-btnPrintReport")});
        QVERIFY2(!got.first().contains(QStringLiteral("someone")), qPrintable(got.first()));
        const Json::Value set = Parse(got.first())["printSet"];
        QCOMPARE(set.size(), 2u);
        QCOMPARE(QString::fromStdString(set[0]["val"].asString()), name);
        QCOMPARE(QString::fromStdString(set[1]["val"].asString()), QStringLiteral("/not/a/path/but/a/title"));
    }

    void rejectedPrintOffersNothing()
    {
        QVERIFY(QFile::remove(mRig.folder->FilePath(QStringLiteral("reporterTemplate/main.html"))));
        Exchange(QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"r\"}"));
        QTRY_VERIFY_WITH_TIMEOUT(!mRig.window->WebSession().pWebPrintDialog, 30000);
        QVERIFY(!Types(Drain()).contains(QStringLiteral("downLoadFile")));
        QVERIFY2(mStatusPushes.contains(QStringLiteral("打印模板打开失败！")), qPrintable(g_log.join('\n')));
        QVERIFY(!QFile::exists(mRig.folder->FilePath(QStringLiteral("wwwRoot/PDFReport/r.pdf"))));
    }

    // The search dialog lists the ports; a search from the page finds the
    // simulated meter; a second one meanwhile is refused.
    void search()
    {
        const QStringList opened = Exchange(Msg("toolbar-btnSearchDevice"));
        QCOMPARE(Types(opened), QStringList{QStringLiteral("toolbar-btnSearchDevice")});
        const Json::Value dialog = Parse(opened.first());
        QCOMPARE(dialog["com"].size(), 2u);
        QCOMPARE(QString::fromStdString(dialog["com"][1].asString()), mRig.sim->SlavePath());
        QVERIFY(dialog["device"].size() > 0);
        const std::string device = dialog["device"][0]["name"].asString();

        Store().CloseSerialPort();
        Json::Value request;
        request["msgType"] = "modalSearchDevice-comfirm";
        request["comText"] = mRig.sim->SlavePath().toStdString();
        request["comIndex"] = 1;
        request["deviceText"] = device;
        request["deviceType"] = 1;
        request["deviceIndex"] = 0;
        QCOMPARE(Types(Exchange(ToText(request))), QStringList{QStringLiteral("modal-btnClose")});
        QCOMPARE(LastStatus(), QStringLiteral("开始搜索设备"));
        Exchange(ToText(request));
        QCOMPARE(LastStatus(), QStringLiteral("正在搜索设备中。。。"));
        QTRY_VERIFY_WITH_TIMEOUT(!mRig.window->WebSession().pWebSearchDialog, 30000);
        Drain();
        QVERIFY2(mStatusPushes.contains(QStringLiteral("搜索设备成功")), qPrintable(mStatusPushes.join(',')));
        QCOMPARE(Store().PortName(), mRig.sim->SlavePath());
    }

    // A device a search finds brings its units and decimals, whichever side
    // searched: the window's charts and tables show them, and so does every
    // page, the one that searched and any other.
    void searchShowsTheDevicesUnits_data()
    {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("page") << true;
        QTest::newRow("desktop") << false;
    }
    void searchShowsTheDevicesUnits()
    {
        QFETCH(bool, fromPage);
        TestPageClient other;
        QVERIFY(other.Open(QtuHttpWebSocket::GetInstance()->Port()));
        Store().CloseSerialPort();
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetVoltageUnit(0);
        Store().SetPrecision(TupleVoltage, 5);
        mRig.window->SlotUnitChanged();
        const QString strTitleBefore = mRig.window->Charts().Charts().at(0)->title();
        // Both pages read up to here; the first page's markers reach the
        // other page too.
        Drain();
        QVERIFY(other.Received([] {}).size() > 0);

        const QString strDevice = QStringLiteral("功率计 类型1");
        QStringList searching;
        if (fromPage) {
            Json::Value request;
            request["msgType"] = "modalSearchDevice-comfirm";
            request["comText"] = mRig.sim->SlavePath().toStdString();
            request["comIndex"] = 1;
            request["deviceText"] = strDevice.toStdString();
            request["deviceType"] = 1;
            request["deviceIndex"] = 0;
            // The search may end before the page's message is seen as handled.
            searching = Exchange(ToText(request));
            QTRY_VERIFY_WITH_TIMEOUT(!mRig.window->WebSession().pWebSearchDialog, 30000);
        } else {
            // The user picks the meter's port and type and searches.
            KModal::Handler handler;
            handler.question = [](const QString&, const QString&, const QStringList&) { return 0; };
            handler.exec = [this, strDevice](QDialog* pDialog) {
                auto* dialog = qobject_cast<WidgetSearchDevice*>(pDialog);
                if (!dialog)
                    return int(QDialog::Rejected);
                dialog->AutoSearchDevice(mRig.sim->SlavePath(), 1, strDevice);
                const bool bFound = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 30000);
                return bFound ? int(QDialog::Accepted) : int(QDialog::Rejected);
            };
            KModal::SetHandler(handler);
            mRig.window->SlotSearchDevice();
        }
        searching << Drain();
        QCOMPARE(Store().PortName(), mRig.sim->SlavePath());

        // The desktop: the voltage chart is titled in the device's unit.
        QCOMPARE(mRig.window->Charts().Charts().at(0)->title(), Store().TupleTitle(TupleVoltage, true) + "曲线");
        QVERIFY(mRig.window->Charts().Charts().at(0)->title() != strTitleBefore);
        // Every page. (The other page also holds the markers the first one's
        // reading sends, so it is read as it stands.)
        QTRY_VERIFY_WITH_TIMEOUT(!other.Held().filter(QStringLiteral("\"unitPrecision\"")).isEmpty(), 30000);
        for (const QStringList& got : {searching, other.Held()}) {
            const QStringList units = got.filter(QStringLiteral("\"unitPrecision\""));
            QVERIFY2(!units.isEmpty(), qPrintable(Types(got).join(',')));
            const Json::Value last = Parse(units.last());
            QCOMPARE(last["voltage-precision"].asInt(), 2);
            QCOMPARE(QString::fromStdString(last["voltage-unit"].asString()), Store().TupleUnit(TupleVoltage));
        }
    }

    void searchWithoutPorts()
    {
        mPorts.clear();
        QCOMPARE(Types(Exchange(Msg("toolbar-btnSearchDevice"))), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(LastStatus(), QStringLiteral("没有找到串口设备"));
    }
};

QTEST_MAIN(TestOrpexWebCommands)
#include "tst_orpexwebcommands.moc"
