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

QStringList g_log;
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& strMsg)
{
    g_log << strMsg;
}

using TestPageJson::Parse;
using TestPageJson::Type;
using TestPageJson::Types;

SampleData& Store()
{
    return *SampleData::GetInstance();
}

QString Msg(const char* type)
{
    return QStringLiteral("{\"msgType\":\"%1\"}").arg(QLatin1String(type));
}

// A page's answer of the start dialog: the normal test the store holds, continued.
const QString kStartMsg = QStringLiteral(
    "{\"msgType\":\"modalStartTestSet-StartNewTest\",\"selected\":0,\"btnType\":3,\"interval\":1,\"day\":0,"
    "\"hour\":0,\"minute\":0,\"second\":0,\"triggerDuration\":1,\"triggerCurrent\":100,\"calcElectricEnergy\":0}");

QString ToText(const Json::Value& v)
{
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return QString::fromStdString(Json::writeString(w, v));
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

    // "searchDialog.xml" names the simulated meter as the last device found.
    bool SaveLastDeviceIsTheMeter()
    {
        const std::vector<ControlValue> records{
            {QStringLiteral("edit"), QStringLiteral("lineEditSerialName"), mRig.sim->SlavePath()},
            {QStringLiteral("edit"), QStringLiteral("lineEditBaudRate"), QStringLiteral("9600")},
            {QStringLiteral("edit"), QStringLiteral("lineEditProtocol"), QStringLiteral("1")},
            {QStringLiteral("edit"), QStringLiteral("lineEditDeviceName"), QStringLiteral("功率计 类型1")},
        };
        return WidgetSave::SaveValueToXml(records, WidgetSearchDevice::SettingFile());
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
        QVERIFY(SaveLastDeviceIsTheMeter());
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
        QVERIFY(SaveLastDeviceIsTheMeter());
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
            mPage->Send(kStartMsg);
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
        // A refusal is the asking page's alone: no page's status line shows it.
        QCOMPARE(LastStatus(), file.isEmpty() ? QString() : status);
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

        const QStringList second = Exchange(request.arg(QStringLiteral("second")));
        QCOMPARE(Types(second), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(QString::fromStdString(Parse(second.first())["reason"].asString()), QStringLiteral("正在打印中。。。"));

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
        // The first search's own news may come meanwhile.
        const QStringList second = Exchange(ToText(request)).filter(QStringLiteral("\"commandRefused\""));
        QCOMPARE(second.size(), 1);
        QCOMPARE(QString::fromStdString(Parse(second.first())["reason"].asString()), QStringLiteral("正在搜索设备中。。。"));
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
        // Samples in mV put the voltage charts' value axes around 220000.
        Store().AddSampleFromFile(1.0, 215000, 500, 110, 0.96, 50, 0, 0, 0);
        Store().AddSampleFromFile(2.0, 225000, 500, 110, 0.96, 50, 0, 0, 0);
        mRig.window->SlotUnitChanged();
        const QString strTitleBefore = mRig.window->Charts().Charts().at(0)->title();
        const auto axes = [this] {
            QList<std::pair<double, double>> ranges;
            for (int chart : {0, 1})
                ranges << mRig.window->Charts().Charts().at(chart)->valueTicker()->range();
            return ranges;
        };
        for (const auto& range : axes())
            QVERIFY2(range.first > 100000 && range.second < 300000, qPrintable(QString::number(range.second)));
        // The shown test is cleared (a new record file): the axes stay.
        mRig.window->SlotClear();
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

        // The desktop: the voltage charts are titled in the device's unit
        // (V), and their value axes carried over into it (the store holds no
        // sample now to fit them to); the tables head their columns with it.
        QCOMPARE(Store().TupleUnit(TupleVoltage), QStringLiteral("V"));
        QCOMPARE(mRig.window->Charts().Charts().at(0)->title(), Store().TupleTitle(TupleVoltage, true) + "曲线");
        QCOMPARE(mRig.window->Charts().Charts().at(1)->title(), Store().TupleTitle(TupleVoltage, true) + "曲线");
        QVERIFY(mRig.window->Charts().Charts().at(0)->title() != strTitleBefore);
        for (const auto& range : axes())
            QVERIFY2(range.first > 100 && range.second < 300, qPrintable(QString::number(range.second)));
        QCOMPARE(mRig.window->Ui().mtableWidgetHeader->model()->headerData(TupleVoltage, Qt::Horizontal).toString(),
                 Store().TupleTitle(TupleVoltage, true));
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

    // The ends of a page's print and device search, under the window's
    // names: a report written is offered for download, a device found is
    // told; a dialog that ended otherwise offers and tells nothing.
    void dialogEndsUnderTheWindowsNames()
    {
        Drain();
        mStatusPushes.clear();
        mRig.window->OnWebPrintDialogFinished(QDialog::Rejected, QStringLiteral("r.pdf"));
        mRig.window->OnWebSearchDialogFinished(QDialog::Rejected);
        QVERIFY(!Types(Drain()).contains(QStringLiteral("downLoadFile")));
        QCOMPARE(mStatusPushes, QStringList{});
        mRig.window->OnWebPrintDialogFinished(QDialog::Accepted, QStringLiteral("r.pdf"));
        const QStringList got = Drain().filter(QStringLiteral("\"downLoadFile\""));
        QCOMPARE(got.size(), 1);
        QCOMPARE(QString::fromStdString(Parse(got.first())["filePath"].asString()), QStringLiteral("PDFReport/r.pdf"));
        mRig.window->OnWebSearchDialogFinished(QDialog::Accepted);
        Drain();
        QCOMPARE(LastStatus(), QStringLiteral("搜索设备成功"));
    }
};

QTEST_MAIN(TestOrpexWebCommands)
#include "tst_orpexwebcommands.moc"
