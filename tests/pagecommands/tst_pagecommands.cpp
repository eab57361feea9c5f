#include <QtTest>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "CommandPath.h"
#include "DesktopCommands.h"
#include "DialogSupport.h"
#include "FileCommands.h"
#include "KModal.h"
#include "KPageSink.h"
#include "PageLogLimit.h"
#include "KSql.h"
#include "MeterPort.h"
#include "PageCommands.h"
#include "PageProtocol.h"
#include "SampleData.h"
#include "StartChoices.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "TestControl.h"
#include "TestPageClient.h"
#include "TestRecordFile.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"
#include "WidgetLimit.h"
#include "WidgetSave.h"

Q_DECLARE_METATYPE(EnumTestMode)

namespace {

const QString kRefusedRunning = QStringLiteral("测试中不能再次开始");
const QString kNewFileRunning = QStringLiteral("测试中不能新建文件");
const QString kExportRunning = QStringLiteral("测试中不能导出Excel");
const QString kPrintRunning = QStringLiteral("测试中不能打印报告");
const QString kSearchRunning = QStringLiteral("测试中不能搜索设备");
const QString kNoDevice = QStringLiteral("没有连接设备");
const QString kNoDeviceNoFile = QStringLiteral("没有连接设备，也没有打开记录文件");
// The limits' range with two decimals, in the desktop dialog's words.
const QString kLimitRange = QStringLiteral("请输入 -999999999.00 - 999999999.00 范围内的数值");

using TestPageJson::Parse;
using TestPageJson::Type;
using TestPageJson::Types;

QString Range(const char* range)
{
    return QStringLiteral("请输入 %1 范围内的数值").arg(QLatin1String(range));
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

// A page message with one number.
QString Msg(const char* type, const char* field, qint64 value)
{
    return QStringLiteral("{\"msgType\":\"%1\",\"%2\":%3}")
        .arg(QLatin1String(type), QLatin1String(field))
        .arg(value);
}

// The one history page among the texts; null when there is not exactly one.
Json::Value HistoryPage(const QStringList& texts)
{
    const QStringList pages = texts.filter(QStringLiteral("\"msgType\":\"pageSampleData\""));
    return pages.size() == 1 ? Parse(pages.first()) : Json::Value();
}

QString ToText(const Json::Value& v)
{
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return QString::fromStdString(Json::writeString(w, v));
}

// A page's answer of the start dialog: a normal test continued; `extra`
// members replace the defaults.
QString StartMsg(const QString& extra = QString())
{
    Json::Value v;
    v["msgType"] = "modalStartTestSet-StartNewTest";
    v["selected"] = 0;
    v["btnType"] = 3;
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
    return ToText(v);
}

// A meter that answers every request with one steady reading (230 V,
// 500 mA), at the next turn of the event loop, as a meter's thread does.
class SteadyMeter : public MeterReader
{
public:
    void RequestReading(quint64 llTicket, EnumProtocolType) override
    {
        ++miWaiting;
        QTimer::singleShot(0, this, [this, llTicket] {
            --miWaiting;
            MeterReading reading;
            reading.bOk = true;
            reading.values = {230000, 500, 110, 0.96, 50};
            emit ReadingArrived(llTicket, reading);
        });
    }
    int Waiting() const { return miWaiting; }

private:
    int miWaiting = 0;
};

// The pages, as the pusher's sink: every text in order, with the page it was
// sent to (0: every page).
class RecordingSink : public KPageSink
{
public:
    bool Broadcast(std::string text) override
    {
        sent.push_back({0, QString::fromStdString(text)});
        return true;
    }
    bool SendTo(std::uint64_t page, std::string text) override
    {
        sent.push_back({page, QString::fromStdString(text)});
        return true;
    }
    struct Sent {
        std::uint64_t page;
        QString text;
    };
    std::vector<Sent> sent;
};

} // namespace

// The page commands without a window: a store, a record file in a folder of
// the test's own, test control on a steady meter, the command path with the
// facts the test sets, and the pusher over a sink that keeps every text. The
// test wires the few answers the window gives (clearing, limits, units).
class TestPageCommands : public QObject
{
    Q_OBJECT

    static constexpr quint64 kPage = 7; // the page that sends the messages

    std::unique_ptr<TestAppFolder> mFolder;
    QSharedPointer<SampleData> mStore;
    std::unique_ptr<StoreSettings> mSettings;
    std::unique_ptr<SteadyMeter> mMeter;
    RecordingSink mSink;
    std::unique_ptr<WebsocketProcess> mPusher;
    std::unique_ptr<CommandPath> mPath;
    std::unique_ptr<TestControl> mTest;
    std::unique_ptr<FileCommands> mFiles;
    std::unique_ptr<PageCommands> mPages;
    std::unique_ptr<PageLogLimit> mLogLimit; // a test's own bound of log lines, outlived by nothing that logs
    bool mbPort = true;
    QStringList mPorts;
    QStringList mStatuses; // every status message shown, in order
    QStringList mReasons;  // why the page's commands were refused or failed, as it was told

    SampleData& Store() { return *mStore; }
    static KSql* File() { return KSql::GetInstance(); }
    QString LastStatus() const { return mStatuses.isEmpty() ? QString() : mStatuses.last(); }
    QString LastReason() const { return mReasons.isEmpty() ? QString() : mReasons.last(); }

    // Sends one page message from the page kPage and gives what the pages
    // received for it, once the readings it asked for have arrived.
    QStringList Exchange(const QString& text) { return ExchangeSent(text).first; }
    // The same, with what went to that page alone; `page` sends it instead.
    std::pair<QStringList, QStringList> ExchangeSent(const QString& text, quint64 page = kPage)
    {
        mSink.sent.clear();
        mStatuses.clear();
        mReasons.clear();
        mPages->Receive(text, page);
        (void)QTest::qWaitFor([this] { return mMeter->Waiting() == 0; }, 30000);
        QCoreApplication::processEvents();
        QStringList all;
        QStringList toPage;
        for (const RecordingSink::Sent& s : mSink.sent) {
            all << s.text;
            if (s.page == page) {
                toPage << s.text;
                if (Type(s.text) == QLatin1String("commandRefused"))
                    mReasons << QString::fromStdString(Parse(s.text)["reason"].asString());
            }
        }
        return {all, toPage};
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

    void StartRunning()
    {
        mTest->Start(2, TestModeNormal, 1, 0, 0.0, {0, 0, 0, 0}, false);
        QVERIFY(mTest->IsRunning());
    }

    // The store holds a test of the mode with n samples (none: no test).
    void StoredTest(EnumTestMode mode, int n)
    {
        Store().Clear();
        Store().SetTestMode(mode);
        for (int i = 0; i < n; ++i)
            Store().AddSampleFromFile(i, 230000, 500, 110, 0.96, 50, 0, 0, 0);
        QVERIFY(StoreFile::UpdateTestInfo(Store(), *File()));
    }

    QString FileTestMode() { return Column(File()->GetFileName(), QStringLiteral("select testMode from [testInfo]")).join(','); }

private slots:
    void init()
    {
        mFolder = std::make_unique<TestAppFolder>();
        KModal::Handler handler;
        handler.question = [](const QString&, const QString&, const QStringList&) { return -1; };
        handler.exec = [](QDialog*) { return int(QDialog::Rejected); };
        handler.message = [](QMessageBox::Icon, const QString&, const QString&) {};
        KModal::SetHandler(handler);

        mStore.reset(new SampleData);
        mStore->SetRecordFile(File());
        mSettings = std::make_unique<StoreSettings>(*mStore);
        QVERIFY(mSettings->ReadDeviceConfig());
        mMeter = std::make_unique<SteadyMeter>();
        mSink.sent.clear();
        mPusher = std::make_unique<WebsocketProcess>(mStore, &mSink);
        mbPort = true;
        mPorts = QStringList{QStringLiteral("/dev/ttyS9")};
        mPath = std::make_unique<CommandPath>(
            [this] {
                CommandPath::Facts facts;
                facts.bPort = mbPort;
                facts.bRun = mTest->IsRunning();
                facts.bFile = File()->IsOpen();
                return facts;
            },
            nullptr);
        mTest = std::make_unique<TestControl>(mStore, File(), mMeter.get(), *mSettings);
        WindowSeams seams;
        seams.ports = [this] { return mPorts; };
        mFiles = std::make_unique<FileCommands>(*mPath, mStore, File(), *mSettings, seams);
        mPages = std::make_unique<PageCommands>(*mPath, *mTest, *mFiles, mStore, File(), *mSettings, *mPusher, seams,
                                                mFolder->FilePath(QStringLiteral("wwwRoot")), [] { return 0; },
                                                nullptr);

        // What the window answers.
        const auto status = [this](QString strMsg, StatusBarMsgColor, int) { mStatuses << strMsg; };
        connect(mPath.get(), &CommandPath::Message, this, status);
        connect(mTest.get(), &TestControl::Message, this, status);
        connect(mTest.get(), &TestControl::Refused, mPath.get(), &CommandPath::Refuse);
        const auto clear = [this] {
            Store().Clear();
            mPusher->SendClearData();
        };
        connect(mPath.get(), &CommandPath::ClearRequested, this, clear);
        connect(mTest.get(), &TestControl::ClearRequested, this, clear);
        connect(mPath.get(), &CommandPath::StoreReplaced, this, [this](CommandPath::StoreChange change) {
            if (change == CommandPath::StoreChange::NewFile)
                Store().Clear();
        });
        connect(mPath.get(), &CommandPath::LimitsChanged, this, [this] {
            Store().RecheckLimits();
            mPusher->SendLimit();
        });
        connect(mPath.get(), &CommandPath::UnitsChanged, this, [this] { mPusher->SendUnitPrecision(); });

        QVERIFY(StoreFile::NewFile(Store(), *File()));
        for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
            Store().SetLimit(SampleTupleIndex(q), {0.0, 0.0});
            Store().SetPrecision(q, 2);
        }
        Store().SetCalcElectricEnergy(true);
        StoredTest(TestModeNormal, 3);
        mStatuses.clear();
    }

    void cleanup()
    {
        mTest->Stop(int(TestControl::StopReason::User));
        mPages.reset();
        mLogLimit.reset();
        mFiles.reset();
        mTest.reset();
        mPath.reset();
        mPusher.reset();
        File()->CloseFile();
        mStore.reset();
        mMeter.reset();
        KModal::SetHandler({});
        mFolder.reset();
    }

    // What each command does while idle and while a test runs.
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
        const auto sent = ExchangeSent(message);
        const QStringList got = Types(sent.first);
        if (!opens.isEmpty()) {
            // On the page that asked for it, kept for that page alone.
            QVERIFY2(Types(sent.second).contains(opens), qPrintable(got.join(',')));
            QCOMPARE(mPages->Session().ModalMsg(kPage).empty(), false);
            QVERIFY(mPages->Session().ModalMsg(kPage + 1).empty());
        } else {
            for (const QString& t : got)
                QVERIFY2(!t.startsWith(QLatin1String("toolbar-btn")), qPrintable(t));
        }
        const QStringList refusals{kRefusedRunning, kNewFileRunning, kExportRunning, kPrintRunning, kSearchRunning};
        if (!status.isEmpty() && !refusals.contains(status))
            QCOMPARE(LastStatus(), status);
        QCOMPARE(mTest->IsRunning(), runningAfter);
        if (modeAfter >= 0)
            QCOMPARE(int(Store().TestMode()), modeAfter);
        if (running) // nothing cleared the samples of the running test
            QVERIFY(Store().Count() >= iBefore);
        if (modeAfter == TestModeOneShot)
            QCOMPARE(Store().Count(), 1);
        if (refusals.contains(status)) { // nothing was made for the pages either
            // The page that sent the command is told why, as the desktop says
            // it; no other page, nor the status line, hears of it.
            QCOMPARE(Types(sent.first), QStringList{QStringLiteral("commandRefused")});
            QVERIFY2(mStatuses.isEmpty(), qPrintable(mStatuses.join(',')));
            QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
            const Json::Value reply = Parse(sent.second.first());
            QCOMPARE(QString::fromStdString(reply["command"].asString()), Type(message));
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), status);
            QVERIFY(!got.contains(QStringLiteral("downLoadFile")));
            QVERIFY(!mPages->Session().pWebPrintDialog);
            QVERIFY(!mPages->Session().pWebSearchDialog);
            QVERIFY(!QDir(mFolder->FilePath(QStringLiteral("wwwRoot/exportExcel"))).exists());
        }
    }

    // An export or a report of nothing is refused before its dialog, with
    // the reason the desktop gives, also when its answer comes.
    void nothingToExport_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        const QString noExport = QStringLiteral("没有可导出的样本");
        const QString noPrint = QStringLiteral("没有可打印的样本");
        const QString exportAnswer = QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"x\"}");
        const QString printAnswer = QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"r\"}");
        for (int mode : {int(TestModeNone), int(TestModeNormal), int(TestModeTrigger)}) {
            QTest::addRow("export dialog, test %d", mode) << Msg("toolbar-btnExportExcel") << mode << noExport;
            QTest::addRow("export, test %d", mode) << exportAnswer << mode << noExport;
            QTest::addRow("print dialog, test %d", mode) << Msg("toolbar-btnPrintReport") << mode << noPrint;
            QTest::addRow("print, test %d", mode) << printAnswer << mode << noPrint;
        }
    }
    void nothingToExport()
    {
        QFETCH(QString, message);
        QFETCH(int, mode);
        QFETCH(QString, status);
        StoredTest(EnumTestMode(mode), 0);
        const auto sent = ExchangeSent(message);
        for (const QString& t : Types(sent.first))
            QVERIFY2(!t.startsWith(QLatin1String("toolbar-btn")) && t != QLatin1String("downLoadFile"), qPrintable(t));
        QVERIFY(!mStatuses.contains(status));
        QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), status);
        // The print's dialog refused to begin and closed itself.
        QTRY_VERIFY(!mPages->Session().pWebPrintDialog);
        QVERIFY(!QFile::exists(mFolder->FilePath(QStringLiteral("wwwRoot/exportExcel/x.xlsx"))));
        QVERIFY(!QFile::exists(mFolder->FilePath(QStringLiteral("wwwRoot/PDFReport/r.pdf"))));
        // With a sample, the same command goes on.
        StoredTest(mode == TestModeNone ? TestModeNormal : EnumTestMode(mode), 1);
        if (Type(message).startsWith(QLatin1String("toolbar-btn"))) {
            QVERIFY(Types(Exchange(message)).contains(Type(message) == QLatin1String("toolbar-btnExportExcel")
                                                          ? QStringLiteral("toolbar-btnExportExcel-question")
                                                          : Type(message)));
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
        mbPort = false;
        if (!file)
            File()->CloseFile();
        const QStringList got = Types(Exchange(message));
        const bool bOpened = std::any_of(got.begin(), got.end(),
                                         [](const QString& t) { return t.startsWith(QLatin1String("toolbar-btn")); });
        QVERIFY2(bOpened == status.isEmpty(), qPrintable(got.join(',')));
        if (!status.isEmpty())
            QCOMPARE(LastReason(), status);
        QVERIFY(!mTest->IsRunning());
    }

    // The start dialog shows whole seconds; below one second the interval
    // shows 5, an interval of 0 (as often as a test samples) stays 0.
    void startDialogValues_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("duration");
        QTest::newRow("500 ms") << 500 << 1500 << 5 << 1;
        QTest::newRow("2500 ms") << 2500 << 999 << 2 << 0;
        QTest::newRow("0 ms") << 0 << 0 << 0 << 0;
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

    // Every dialog with number fields carries their ranges, [lowest,
    // highest, decimals] in the units shown, and the start dialog the ways
    // to start that fit the stored test (a normal one here), for a normal
    // and for a trigger test.
    void dialogsCarryTheirRanges_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("currentUnit");
        QTest::addColumn<int>("decimals"); // of the field's quantity
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("outOfRange"); // the reason for a value outside it
        QTest::newRow("interval") << "toolbar-btnStartNewTest" << 0 << 2 << "interval" << "[0,3600,0]" << Range("0 - 3600");
        QTest::newRow("trigger duration") << "toolbar-btnStartNewTest" << 0 << 2 << "triggerDuration"
                                          << "[0,3600,0]" << Range("0 - 3600");
        QTest::newRow("trigger current, mA") << "toolbar-btnStartNewTest" << 0 << 2 << "triggerCurrent"
                                             << "[0,100000,2]" << Range("0.00 - 100000.00");
        QTest::newRow("trigger current, A") << "toolbar-btnStartNewTest" << 1 << 2 << "triggerCurrent" << "[0,100,2]" << Range("0.00 - 100.00");
        QTest::newRow("start's count-down") << "toolbar-btnStartNewTest" << 0 << 2 << "day" << "[0,99,0]" << Range("0 - 99");
        QTest::newRow("count-down hours") << "toolbar-btnTestTimer" << 0 << 2 << "hour" << "[0,23,0]" << Range("0 - 23");
        QTest::newRow("count-down seconds") << "toolbar-btnTestTimer" << 0 << 2 << "second" << "[0,59,0]" << Range("0 - 59");
        QTest::newRow("voltage lower") << "toolbar-btnLimitSet" << 0 << 2 << "voltage-lower"
                                       << "[-999999999,999999999,2]" << kLimitRange;
        QTest::newRow("current sum upper") << "toolbar-btnLimitSet" << 0 << 2 << "CurrentSum-upper"
                                           << "[-999999999,999999999,2]" << kLimitRange;
        QTest::newRow("precision") << "toolbar-btnUnitPrecisionSet" << 0 << 2 << "Frequency-precision"
                                   << "[0,6,0]" << Range("0 - 6");
        // The decimals the trigger current is typed with follow the
        // current's, two at least; a limit's follow its quantity's.
        QTest::newRow("trigger current, 4 decimals") << "toolbar-btnStartNewTest" << 0 << 4 << "triggerCurrent"
                                                     << "[0,100000,4]" << Range("0.0000 - 100000.0000");
        QTest::newRow("trigger current, no decimals") << "toolbar-btnStartNewTest" << 0 << 0 << "triggerCurrent"
                                                      << "[0,100000,2]" << Range("0.00 - 100000.00");
        QTest::newRow("frequency lower, 3 decimals") << "toolbar-btnLimitSet" << 0 << 3 << "Frequency-lower"
                                                     << "[-999999999,999999999,3]" << Range("-999999999.000 - 999999999.000");
        QTest::newRow("power upper, no decimals") << "toolbar-btnLimitSet" << 0 << 0 << "power-upper"
                                                  << "[-999999999,999999999,0]" << Range("-999999999 - 999999999");
    }

    void dialogsCarryTheirRanges()
    {
        QFETCH(QString, dialog);
        QFETCH(int, currentUnit);
        QFETCH(int, decimals);
        QFETCH(QString, field);
        QFETCH(QString, range);
        QFETCH(QString, outOfRange);
        Store().SetCurrentUnit(currentUnit);
        // The decimals of the field's quantity; the others keep two.
        const QString key = field == QLatin1String("triggerCurrent") ? SampleData::TupleKey(TupleCurrent)
                                                                     : field.section(QLatin1Char('-'), 0, 0);
        for (int q = TupleVoltage; q <= TupleCurrentSum; ++q) {
            if (SampleData::TupleKey(q) == key)
                Store().SetPrecision(q, decimals);
        }
        const QStringList got = Exchange(Msg(dialog.toLatin1().constData()));
        QCOMPARE(Types(got), QStringList{dialog});
        const Json::Value v = Parse(got.first());
        // [lowest, highest, decimals, why too many decimals, why outside],
        // and why no number or no whole number, in the desktop's words.
        const Json::Value r = v["ranges"][field.toStdString()];
        QCOMPARE(r.size(), 5u);
        Json::Value bounds(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < 3; ++i)
            bounds.append(r[i]);
        QCOMPARE(ToText(bounds), range);
        QCOMPARE(QString::fromStdString(r[3].asString()),
                 r[2].asInt() == 0 ? QStringLiteral("请输入整数") : QStringLiteral("最多 %1 位小数").arg(r[2].asInt()));
        QCOMPARE(QString::fromStdString(r[4].asString()), outOfRange);
        QCOMPARE(QString::fromStdString(v["reasons"]["notNumber"].asString()), QStringLiteral("请输入数值"));
        QCOMPARE(QString::fromStdString(v["reasons"]["notWhole"].asString()), QStringLiteral("请输入整数"));
        if (dialog == QLatin1String("toolbar-btnStartNewTest"))
            QCOMPARE(ToText(v["offered"]), QStringLiteral("[[0,1,3],[0,1]]"));
    }

    // Every ranged field of every page dialog takes the lowest and the
    // highest value of the range its dialog carried and refuses one step
    // (one unit of its last decimal) below or above, naming the field and the
    // range. The ranges are read from what the dialog sent.
    void rangesInclusive_data()
    {
        QTest::addColumn<QString>("opener"); // the message whose answer carries the ranges
        QTest::addColumn<int>("currentUnit");
        QTest::addColumn<int>("edge"); // 0 the lowest, 1 the highest, 2 a step below, 3 a step above
        const struct {
            const char* name;
            QString opener;
            int currentUnit;
        } dialogs[] = {
            {"start, mA", Msg("toolbar-btnStartNewTest"), 0},
            {"start, A", Msg("toolbar-btnStartNewTest"), 1},
            {"count-down", Msg("toolbar-btnTestTimer"), 0},
            {"limits", Msg("toolbar-btnLimitSet"), 0},
            {"units", Msg("toolbar-btnUnitPrecisionSet"), 0},
            {"pager", QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":30}"), 0},
        };
        const char* edges[] = {"lowest", "highest", "a step below", "a step above"};
        for (const auto& d : dialogs) {
            for (int edge = 0; edge < 4; ++edge)
                QTest::addRow("%s, %s", d.name, edges[edge]) << d.opener << d.currentUnit << edge;
        }
    }

    void rangesInclusive()
    {
        QFETCH(QString, opener);
        QFETCH(int, currentUnit);
        QFETCH(int, edge);
        // Held: an automatic unit follows the meter's current.
        Store().SetAutoUnit(TupleCurrent, false);
        Store().SetCurrentUnit(currentUnit);
        Json::Value ranges;
        std::string type;
        for (const QString& text : Exchange(opener)) {
            const Json::Value v = Parse(text);
            if (v.isMember("ranges")) {
                ranges = v["ranges"];
                type = v["msgType"].asString();
            }
        }
        QVERIFY2(ranges.isObject() && !ranges.empty(), qPrintable(opener));
        const bool bTaken = edge < 2;
        for (const std::string& name : ranges.getMemberNames()) {
            const Json::Value& r = ranges[name];
            const double lowest = r[0].asDouble(), highest = r[1].asDouble();
            const int decimals = r[2].asInt();
            const double step = std::pow(10.0, -decimals);
            const double value = edge == 0 ? lowest : edge == 1 ? highest : edge == 2 ? lowest - step : highest + step;
            const Json::Value typed = Parse(QStringLiteral("{\"x\":%1}").arg(value, 0, 'f', decimals))["x"];
            const QString row = QStringLiteral("%1 = %2").arg(QString::fromStdString(name)).arg(value, 0, 'f', decimals);

            Json::Value answer;
            if (type == "toolbar-btnStartNewTest") {
                const bool bTrigger = name == "triggerDuration" || name == "triggerCurrent";
                answer = Parse(StartMsg(bTrigger ? QStringLiteral("\"selected\":1,\"btnType\":1") : QString()));
            } else if (type == "toolbar-btnTestTimer") {
                answer = Parse(QStringLiteral("{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,"
                                              "\"hour\":0,\"minute\":0,\"second\":0}"));
            } else if (type == "toolbar-btnLimitSet") {
                // The other limit of the quantity in order with this one
                // and within the range.
                answer = CurrentLimits();
                const bool bLower = name.size() > 6 && name.compare(name.size() - 6, 6, "-lower") == 0;
                const std::string other = name.substr(0, name.rfind('-')) + (bLower ? "-upper" : "-lower");
                answer[other] = std::clamp(value, lowest, highest);
            } else if (type == "toolbar-btnUnitPrecisionSet") {
                answer = CurrentUnits();
            } else {
                answer = Parse(opener);
            }
            answer[name] = typed;

            const auto sent = ExchangeSent(ToText(answer));
            const QStringList types = Types(sent.first);
            bool bRefused = Types(sent.second).contains(QStringLiteral("commandRefused"));
            if (type == "toolbar-btnStartNewTest") {
                QVERIFY2(mTest->IsRunning() == bTaken, qPrintable(row + QLatin1Char(' ') + mStatuses.join(',')));
                mTest->Stop(int(TestControl::StopReason::User));
                StoredTest(TestModeNormal, 3);
            } else if (type == "btnSetHistoryRowsPerPage") {
                // The pager's size is refused in the status line.
                bRefused = true;
                for (const QString& text : sent.first) {
                    const Json::Value v = Parse(text);
                    if (v["msgType"].asString() == type && v["RowsPerPage"].asDouble() == value)
                        bRefused = false;
                }
                QVERIFY2(bRefused != bTaken, qPrintable(row));
                continue;
            } else {
                QVERIFY2(types.contains(QStringLiteral("modal-btnClose")) == bTaken,
                         qPrintable(row + QLatin1Char(' ') + sent.first.join(',')));
            }
            QVERIFY2(bRefused != bTaken, qPrintable(row + QLatin1Char(' ') + sent.second.join(',')));
            if (bRefused) {
                const Json::Value reply = Parse(sent.second.first());
                QCOMPARE(reply["field"].asString(), name);
                QCOMPARE(QString::fromStdString(reply["reason"].asString()),
                         QStringLiteral("请输入 %1 - %2 范围内的数值")
                             .arg(lowest, 0, 'f', decimals)
                             .arg(highest, 0, 'f', decimals));
            }
        }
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
        QTest::newRow("selected 2") << "\"selected\":2" << "未知测试模式" << "selected" << "未知测试模式";
        QTest::newRow("energy as JSON boolean") << "\"calcElectricEnergy\":true" << failed << "calcElectricEnergy"
                                                << "json字段(calcElectricEnergy)的值不是整数";
        QTest::newRow("interval missing") << "\"interval\":null" << failed << "interval" << "json中interval字段不存在";
        QTest::newRow("interval -1") << "\"interval\":-1" << Range("0 - 3600") << "interval" << Range("0 - 3600");
        QTest::newRow("interval 99999") << "\"interval\":99999" << Range("0 - 3600") << "interval" << Range("0 - 3600");
        QTest::newRow("interval 1.5") << "\"interval\":1.5" << "请输入整数" << "interval" << "请输入整数";
        QTest::newRow("hour 24") << "\"hour\":24" << Range("0 - 23") << "hour" << Range("0 - 23");
        QTest::newRow("day 100") << "\"day\":100" << Range("0 - 99") << "day" << Range("0 - 99");
        QTest::newRow("day -5") << "\"day\":-5" << Range("0 - 99") << "day" << Range("0 - 99");
        QTest::newRow("start type 4") << "\"btnType\":4" << Range("0 - 3") << "btnType" << Range("0 - 3");
        QTest::newRow("trigger duration -1") << "\"selected\":1,\"triggerDuration\":-1" << Range("0 - 3600")
                                             << "triggerDuration" << Range("0 - 3600");
        QTest::newRow("trigger current over 100 A") << "\"selected\":1,\"triggerCurrent\":100000.5"
                                                  << Range("0.00 - 100000.00") << "triggerCurrent"
                                                  << Range("0.00 - 100000.00");
        // The stored normal test is continued by a normal test only.
        const QString trigger = QStringLiteral("记录文件中是常规测试，“%1”不能用于触发测试");
        QTest::newRow("trigger continued on a normal test")
            << "\"selected\":1,\"btnType\":3" << trigger.arg(QStringLiteral("继续")) << "btnType"
            << trigger.arg(QStringLiteral("继续"));
        QTest::newRow("trigger started on a normal test")
            << "\"selected\":1,\"btnType\":2" << trigger.arg(QStringLiteral("开始")) << "btnType"
            << trigger.arg(QStringLiteral("开始"));
        // 5 A: mains loads draw more than 1 A.
        QTest::newRow("trigger test") << "\"selected\":1,\"btnType\":1,\"triggerDuration\":2,\"triggerCurrent\":5000.5"
                                      << "测试开始成功" << "" << "";
    }

    void startAnswers()
    {
        QFETCH(QString, extra);
        QFETCH(QString, status);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        const auto sent = ExchangeSent(StartMsg(extra));
        const bool bStarted = field.isEmpty();
        // A refusal is the page's alone; a message that could not be read
        // shows in the status line as well.
        if (!bStarted && status == reason)
            QVERIFY2(!mStatuses.contains(reason), qPrintable(mStatuses.join(',')));
        else
            QVERIFY2(mStatuses.contains(status) && (bStarted || LastStatus() == status), qPrintable(mStatuses.join(',')));
        QCOMPARE(mTest->IsRunning(), bStarted);
        // The page's dialog closes when the test starts; a refusal is the
        // only answer otherwise, and to that page only.
        QCOMPARE(Types(sent.second), bStarted ? QStringList{QStringLiteral("modal-btnClose")}
                                              : QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(sent.first.filter(QStringLiteral("commandRefused")).size(), bStarted ? 0 : 1);
        if (!bStarted) {
            const Json::Value reply = Parse(sent.second.first());
            QCOMPARE(reply["command"].asString(), std::string("modalStartTestSet-StartNewTest"));
            QCOMPARE(QString::fromStdString(reply["field"].asString()), field);
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), reason);
            QCOMPARE(Store().TestMode(), TestModeNormal);
            QCOMPARE(Store().Count(), 3);
        } else {
            QCOMPARE(int(Store().TestMode()), int(TestModeTrigger));
            QCOMPARE(Store().TriggerDurationTimeMs(), 2000);
            QCOMPARE(Store().TriggerCurrent(), 5000.5);
        }
    }

    // A start from the page takes the way the desktop's start dialog offers
    // for the stored test, or it is refused with the one reason; a refused
    // start changes neither the store nor the record file.
    void startTypesByStoredTest_data()
    {
        QTest::addColumn<EnumTestMode>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("startType");
        QTest::addColumn<bool>("refused");
        // Per stored test: the start types refused for a normal and for a
        // trigger test.
        const struct {
            EnumTestMode stored;
            const char* name;
            const char* refusedNormal;
            const char* refusedTrigger;
        } table[] = {
            {TestModeNone, "no test", "013", "013"},
            {TestModeNormal, "normal test", "2", "23"},
            {TestModeOneShot, "single shots", "023", "023"},
            {TestModeTrigger, "trigger test", "23", "2"},
            {TestModeCurrentSum, "current sum", "23", "23"},
        };
        for (const auto& row : table) {
            for (int selected : {0, 1}) {
                const QString refused = QLatin1String(selected == 0 ? row.refusedNormal : row.refusedTrigger);
                for (int t = 0; t <= 3; ++t) {
                    QTest::addRow("%s, %s, start type %d", row.name, selected ? "trigger" : "normal", t)
                        << row.stored << selected << t << refused.contains(QString::number(t));
                }
            }
        }
    }

    void startTypesByStoredTest()
    {
        QFETCH(EnumTestMode, stored);
        QFETCH(int, selected);
        QFETCH(int, startType);
        QFETCH(bool, refused);
        const int n = stored == TestModeNone ? 0 : 3;
        StoredTest(stored, n);
        const QString strFile = File()->GetFileName();
        const QString strMode = FileTestMode();
        const EnumTestMode chosen = selected ? TestModeTrigger : TestModeNormal;
        const auto sent = ExchangeSent(
            StartMsg(QStringLiteral("\"selected\":%1,\"btnType\":%2").arg(selected).arg(startType)));
        QCOMPARE(mTest->IsRunning(), !refused);
        if (!refused) {
            QCOMPARE(Store().TestMode(), chosen);
            return;
        }
        const QString reason = StartChoices::Refusal(stored, chosen, startType);
        QVERIFY(!mStatuses.contains(reason));
        QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), reason);
        QCOMPARE(Parse(sent.second.first())["field"].asString(), std::string("btnType"));
        QVERIFY(!Types(sent.first).contains(QStringLiteral("modal-btnClose")));
        QCOMPARE(Store().TestMode(), stored);
        QCOMPARE(Store().Count(), n);
        QCOMPARE(File()->GetFileName(), strFile);
        QCOMPARE(FileTestMode(), strMode);
        QCOMPARE(Rows(strFile, QStringLiteral("data")), 0);
    }

    // An interval of 0 samples as often as a test samples (every 100 ms),
    // and the next start dialog offers it again.
    void intervalZero()
    {
        Exchange(StartMsg(QStringLiteral("\"btnType\":1,\"interval\":0")));
        QVERIFY(mTest->IsRunning());
        QCOMPARE(Store().IntervalTimeMs(), 0);
        QCOMPARE(mTest->SampleTimer().interval(), 100);
        mTest->Stop(int(TestControl::StopReason::User));
        QCOMPARE(Parse(Exchange(Msg("toolbar-btnStartNewTest")).first())["interval"].asInt(), 0);
    }

    void countDown()
    {
        const QStringList got = Exchange(QStringLiteral(
            "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":1,\"hour\":2,\"minute\":3,\"second\":4}"));
        QVERIFY(got.contains(QStringLiteral("{\"msgType\":\"modal-btnClose\"}")));
        QCOMPARE(LastStatus(), QStringLiteral("定时器设置成功"));
        const QStringList shown = Exchange(Msg("toolbar-btnTestTimer"));
        QCOMPARE(shown, QStringList{QStringLiteral(
                            "{\"msgType\":\"toolbar-btnTestTimer\",\"day\":1,\"hour\":2,\"minute\":3,\"second\":4,"
                            "\"ranges\":{\"day\":[0,99,0,\"请输入整数\",\"请输入 0 - 99 范围内的数值\"],"
                            "\"hour\":[0,23,0,\"请输入整数\",\"请输入 0 - 23 范围内的数值\"],"
                            "\"minute\":[0,59,0,\"请输入整数\",\"请输入 0 - 59 范围内的数值\"],"
                            "\"second\":[0,59,0,\"请输入整数\",\"请输入 0 - 59 范围内的数值\"]},"
                            "\"reasons\":{\"notNumber\":\"请输入数值\",\"notWhole\":\"请输入整数\"}}")});
        // Out of the dialog's range: nothing changes.
        Exchange(QStringLiteral(
            "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,\"hour\":0,\"minute\":60,\"second\":0}"));
        QCOMPARE(LastReason(), QStringLiteral("请输入 0 - 59 范围内的数值"));
        QCOMPARE(Exchange(Msg("toolbar-btnTestTimer")), shown);
    }

    // The count-down switched off (from the page or the desktop) is the one
    // in force: the start and count-down dialogs of both sides offer none,
    // and a later test runs without one.
    void countDownOffRemembered_data()
    {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("switched off by a page") << true;
        QTest::newRow("switched off on the desktop") << false;
    }

    void countDownOffRemembered()
    {
        QFETCH(bool, fromPage);
        DesktopCommands desktop(*mPath, *mTest, *mFiles, mStore, File(), *mSettings, WindowSeams(), nullptr);
        const DialogSupport::CountDown none{0, 0, 0, 0};
        Exchange(QStringLiteral(
            "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,\"hour\":0,\"minute\":0,\"second\":20}"));
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Armed);
        // What the desktop's dialogs show; the count-down dialog is set with
        // what it shows, or with nothing.
        QList<DialogSupport::CountDown> shown;
        bool bSetNone = false;
        KModal::Handler handler;
        handler.exec = [&](QDialog* pDialog) {
            shown << DialogSupport::ReadCountDown(pDialog->findChild<QDateTimeEdit*>(QStringLiteral("coutdownTime")));
            if (bSetNone) {
                pDialog->findChild<QDateTimeEdit*>(QStringLiteral("coutdownTime"))
                    ->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
                QMetaObject::invokeMethod(pDialog, "on_btnSet_clicked");
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        KModal::SetHandler(handler);
        if (fromPage) {
            Exchange(QStringLiteral(
                "{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,\"hour\":0,\"minute\":0,\"second\":0}"));
        } else {
            bSetNone = true;
            desktop.CountDown();
            bSetNone = false;
            shown.clear();
        }
        QCOMPARE(LastStatus(), QStringLiteral("定时器关闭成功"));
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Off);

        desktop.CountDown();
        desktop.Start();
        QCOMPARE(shown, (QList<DialogSupport::CountDown>{none, none}));
        for (const char* dialog : {"toolbar-btnTestTimer", "toolbar-btnStartNewTest"}) {
            const Json::Value v = Parse(Exchange(Msg(dialog)).first());
            QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                         .arg(v["day"].asInt())
                         .arg(v["hour"].asInt())
                         .arg(v["minute"].asInt())
                         .arg(v["second"].asInt()),
                     QStringLiteral("0 0 0 0"));
        }
        // A later test started with what the dialogs offer has no count-down.
        Exchange(StartMsg());
        QVERIFY(mTest->IsRunning());
        QCOMPARE(mTest->CountDownNow(), TestControl::CountDownState::Off);
    }

    void repeatedLimitsOnlyClose()
    {
        Store().SetLimit(TupleVoltage, {200000.0, 240000.0});
        QCOMPARE(Exchange(ToText(CurrentLimits())), QStringList{QStringLiteral("{\"msgType\":\"modal-btnClose\"}")});
    }

    // Limits come in display units; the current sum is shown in A, kept in mA;
    // without energy calculation the energies are off.
    void limitsApplied_data()
    {
        QTest::addColumn<bool>("energy");
        QTest::newRow("energy on") << true;
        QTest::newRow("energy off") << false;
    }

    void limitsApplied()
    {
        QFETCH(bool, energy);
        Store().SetVoltageUnit(1);
        Store().SetCalcElectricEnergy(energy);
        Json::Value v = CurrentLimits();
        v[Key(TupleVoltage, "-lower")] = 200.0;
        v[Key(TupleVoltage, "-upper")] = 240.0;
        v[Key(TupleEValidEnergy, "-upper")] = 5.0;
        v[Key(TupleETheoryEnergy, "-upper")] = 6.0;
        v[Key(TupleEInvalidEnergy, "-upper")] = 7.0;
        v[Key(TupleCurrentSum, "-lower")] = 1.5;
        v[Key(TupleCurrentSum, "-upper")] = 2.5;
        const QStringList got = Types(Exchange(ToText(v)));
        QVERIFY2(got.contains(QStringLiteral("limit")) && got.contains(QStringLiteral("modal-btnClose")),
                 qPrintable(got.join(',')));
        QCOMPARE(Store().Limit(TupleVoltage), std::make_pair(200.0, 240.0));
        const auto off = std::make_pair(0.0, 0.0);
        QCOMPARE(Store().Limit(TupleEValidEnergy), energy ? std::make_pair(0.0, 5.0) : off);
        QCOMPARE(Store().Limit(TupleETheoryEnergy), energy ? std::make_pair(0.0, 6.0) : off);
        QCOMPARE(Store().Limit(TupleEInvalidEnergy), energy ? std::make_pair(0.0, 7.0) : off);
        // The current sum's limit has no energy to wait for: a current-sum
        // test calculates none.
        QCOMPARE(Store().Limit(TupleCurrentSum), std::make_pair(1.5, 2.5));
        Store().SetVoltageUnit(0);
        QCOMPARE(Store().Limit(TupleVoltage), std::make_pair(200000.0, 240000.0));
    }

    // One bad pair or field and no limit changes; the page is told which
    // field and why. A limit is finite and fits its field, in every unit.
    void limitsRefused_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("value");
        // What the status line shows: a refusal is the page's alone.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        const QString failed = QStringLiteral("Web消息解析失败2。");
        const QString order = QStringLiteral("电流 下限值不能大于上限值！");
        QTest::newRow("lower above upper") << int(TupleCurrent) << "-lower" << "900" << "" << "current-lower" << order;
        QTest::newRow("text") << int(TupleFrequency) << "-upper" << "\"60\"" << failed << "Frequency-upper"
                              << "json字段(Frequency-upper)的值不是double类型";
        QTest::newRow("null") << int(TuplePower) << "-upper" << "null" << failed << "power-upper"
                              << "json中power-upper字段不存在";
        QTest::newRow("1e308 V") << int(TupleVoltage) << "-upper" << "1e308" << "" << "voltage-upper" << kLimitRange;
        QTest::newRow("-1e308 A") << int(TupleCurrentSum) << "-lower" << "-1e308" << "" << "CurrentSum-lower"
                                  << kLimitRange;
        QTest::newRow("power beyond its field") << int(TuplePower) << "-upper" << "99999999999999" << ""
                                                << "power-upper" << kLimitRange;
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
        const auto sent = ExchangeSent(ToText(v));
        Store().SetVoltageUnit(0);
        QCOMPARE(LastStatus(), status);
        QVERIFY(!Types(sent.first).contains(QStringLiteral("modal-btnClose")));
        QVERIFY(!Types(sent.first).contains(QStringLiteral("limit")));
        QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
        const Json::Value reply = Parse(sent.second.first());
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

    // One rule for every file name either side takes: the same names through
    // the desktop's export and Save As and the page's export are taken or
    // refused alike, with the same reason (a hidden ".hid.xlsx" was written
    // and reported a success on the desktop while the page refused it).
    void fileNamesOnBothSides_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: taken
        const QString hidden = QStringLiteral("文件名称不能以\".\"开头");
        const QString path = QStringLiteral("文件名称不能包含路径分隔符、\"..\"或控制字符");
        QTest::newRow("plain") << "plain.xlsx" << QString();
        QTest::newRow("without suffix") << "bare" << QString();
        QTest::newRow("suffix in capitals") << "R.XLSX" << QString();
        QTest::newRow("inner dot") << "a.b" << QString();
        QTest::newRow("hidden") << ".hid.xlsx" << hidden;
        QTest::newRow("only a suffix") << ".xlsx" << hidden;
        QTest::newRow("two dots") << "a..b" << path;
        QTest::newRow("backslash") << "a\\b" << path;
        QTest::newRow("control character") << QStringLiteral("a\tb") << path;
        QTest::newRow("direction override") << QString::fromUtf8("x\u202ecod.xlsx") << path;
    }
    void fileNamesOnBothSides()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString chosen;
        KModal::Handler handler;
        handler.fileName = [&chosen](const QString&, const QString&, const QString&, bool, bool) { return chosen; };
        handler.openUrl = [](const QUrl&) { return true; };
        KModal::SetHandler(handler);
        WindowSeams seams;
        DesktopCommands desktop(*mPath, *mTest, *mFiles, mStore, File(), *mSettings, seams, nullptr);

        // The desktop's export, then its Save As, each into a folder of its own.
        const QString exports = mFolder->FilePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(exports));
        chosen = exports + QLatin1Char('/') + name;
        mStatuses.clear();
        desktop.ExportExcel();
        if (reason.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(mStatuses.contains(QStringLiteral("导出Excel成功")), 60000);
            QCOMPARE(QDir(exports).entryList(QDir::Files | QDir::Hidden).size(), 1);
        } else {
            QCOMPARE(mStatuses, QStringList{reason});
            QVERIFY(QDir(exports).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        const QString copies = mFolder->FilePath(QStringLiteral("copies"));
        QVERIFY(QDir().mkpath(copies));
        chosen = copies + QLatin1Char('/') + name;
        mStatuses.clear();
        const bool bSaved = desktop.SaveAs();
        QCOMPARE(bSaved, reason.isEmpty());
        QCOMPARE(QDir(copies).entryList(QDir::Files | QDir::Hidden).size(), reason.isEmpty() ? 1 : 0);
        if (!reason.isEmpty())
            QCOMPARE(mStatuses, QStringList{reason});

        // The page's export of the same name (the suffix added unless given).
        const QString pageName =
            name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".xlsx");
        Json::Value v;
        v["msgType"] = "modal-btnExportExcel-confirm";
        v["excelName"] = name.toStdString();
        const auto sent = ExchangeSent(ToText(v));
        if (reason.isEmpty()) {
            QVERIFY2(!Types(sent.second).contains(QStringLiteral("commandRefused")), qPrintable(sent.second.join(' ')));
            QTRY_VERIFY_WITH_TIMEOUT(
                QFile::exists(mFolder->FilePath(QStringLiteral("wwwRoot/exportExcel/") + pageName)), 60000);
        } else {
            QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
            const Json::Value reply = Parse(sent.second.first());
            QCOMPARE(reply["field"].asString(), std::string("excelName"));
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), reason);
        }
    }

    // A written file is offered to the page that asked for it alone: another
    // page shows no link to it.
    void downloadGoesToTheAskingPage()
    {
        const QString name = QStringLiteral("mine.xlsx");
        Exchange(QStringLiteral("{\"msgType\":\"modal-btnExportExcel-confirm\",\"excelName\":\"mine\"}"));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(mSink.sent.begin(), mSink.sent.end(),
                                             [](const RecordingSink::Sent& s) {
                                                 return Type(s.text) == QLatin1String("downLoadFile");
                                             }),
                                 60000);
        for (const RecordingSink::Sent& s : mSink.sent) {
            if (Type(s.text) == QLatin1String("downLoadFile")) {
                QCOMPARE(s.page, kPage);
                QCOMPARE(QString::fromStdString(Parse(s.text)["fileName"].asString()), name);
            }
        }
    }

    // The limits either side takes, and how they come into force, by one
    // rule: the desktop's dialog and the page's answer with the same limits
    // end alike (a lower limit above its upper one refused with the same
    // reason; energies without energy calculation have no limits).
    void limitsOnBothSides_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("energy");
        QTest::addColumn<QString>("reason"); // empty: taken
        QTest::addColumn<double>("inForceLower");
        QTest::addColumn<double>("inForceUpper");
        QTest::newRow("voltage") << int(TupleVoltage) << 1.5 << 2.5 << true << QString() << 1.5 << 2.5;
        QTest::newRow("equal: no limit") << int(TupleFrequency) << 5.0 << 5.0 << true << QString() << 5.0 << 5.0;
        QTest::newRow("lower above upper") << int(TupleCurrent) << 10.0 << 5.0 << true
                                           << QStringLiteral("电流 下限值不能大于上限值！") << 0.0 << 0.0;
        QTest::newRow("energy") << int(TupleEValidEnergy) << 0.5 << 1.25 << true << QString() << 0.5 << 1.25;
        QTest::newRow("energy without energy") << int(TupleETheoryEnergy) << 0.5 << 1.25 << false << QString() << 0.0
                                               << 0.0;
    }
    void limitsOnBothSides()
    {
        QFETCH(int, quantity);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, energy);
        QFETCH(QString, reason);
        const auto index = SampleTupleIndex(quantity);
        Store().SetCalcElectricEnergy(energy);
        QStringList messages;
        KModal::Handler handler;
        handler.message = [&messages](QMessageBox::Icon, const QString&, const QString& text) { messages << text; };
        KModal::SetHandler(handler);

        // The desktop's dialog.
        {
            WidgetLimit dialog(mStore, *mSettings);
            dialog.show();
            const char* names[] = {"", "Voltage", "Current", "Power", "PowerFactor", "Frequency", "EQuatityValid",
                                   "EQuatityTheory", "EQuatityInvalid"};
            const QString edit = QStringLiteral("lineEdit") + QLatin1String(names[quantity]);
            auto* lowerEdit = dialog.findChild<QLineEdit*>(edit + QStringLiteral("Lower"));
            auto* upperEdit = dialog.findChild<QLineEdit*>(edit + QStringLiteral("Upper"));
            QVERIFY(lowerEdit && upperEdit);
            lowerEdit->setText(QString::number(lower));
            upperEdit->setText(QString::number(upper));
            dialog.findChild<QPushButton*>(QStringLiteral("btnLimitSave"))->click();
            QCOMPARE(messages, reason.isEmpty() ? QStringList() : QStringList{reason});
            QCOMPARE(dialog.isVisible(), !reason.isEmpty());
        }
        QTEST(Store().Limit(index).first, "inForceLower");
        QTEST(Store().Limit(index).second, "inForceUpper");
        Store().SetLimit(index, {0.0, 0.0});

        // The page's answer with the same limits.
        Json::Value v = CurrentLimits();
        v[Key(quantity, "-lower")] = lower;
        v[Key(quantity, "-upper")] = upper;
        const auto sent = ExchangeSent(ToText(v));
        if (reason.isEmpty()) {
            QVERIFY(Types(sent.first).contains(QStringLiteral("modal-btnClose")));
        } else {
            QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
            QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), reason);
        }
        QTEST(Store().Limit(index).first, "inForceLower");
        QTEST(Store().Limit(index).second, "inForceUpper");
    }

    // The named limit sets are the same on both sides: a set the page saves
    // heads "limit.xml" and is the desktop dialog's choice at its next
    // opening; one the desktop saves is offered to the page, and chosen.
    void productSetsOnBothSides()
    {
        Store().SetVoltageUnit(0);
        const int iBefore = mSettings->ReadLimitXml().size();
        Json::Value v = CurrentLimits();
        v[Key(TupleVoltage, "-lower")] = 100.0;
        v[Key(TupleVoltage, "-upper")] = 250.0;
        v["product"] = " page set ";
        Exchange(ToText(v));
        const QVector<ProductLimit> sets = mSettings->ReadLimitXml();
        QCOMPARE(sets.size(), iBefore + 1);
        QCOMPARE(sets.first().first, QStringLiteral("page set"));
        QCOMPARE(sets.first().second.mid(0, 2), (QVector<double>{100.0, 250.0}));
        {
            WidgetLimit dialog(mStore, *mSettings);
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("comboBoxProduct"));
            QCOMPARE(combo->currentText(), QStringLiteral("page set"));
            // The desktop saves another set with other limits.
            combo->setEditText(QStringLiteral("desk set"));
            dialog.findChild<QLineEdit*>(QStringLiteral("lineEditVoltageUpper"))->setText(QStringLiteral("240"));
            dialog.findChild<QPushButton*>(QStringLiteral("btnLimitSave"))->click();
        }
        const Json::Value dialog = Parse(Exchange(Msg("toolbar-btnLimitSet")).last());
        QCOMPARE(dialog["msgType"].asString(), std::string("toolbar-btnLimitSet"));
        QCOMPARE(dialog["product"].asString(), std::string("desk set"));
        QCOMPARE(int(dialog["products"].size()), iBefore + 2);
        QCOMPARE(dialog["products"][0]["name"].asString(), std::string("desk set"));
        QCOMPARE(dialog["products"][0]["voltage-upper"].asDouble(), 240.0);
        QCOMPARE(dialog["products"][1]["name"].asString(), std::string("page set"));
        QCOMPARE(dialog["products"][1]["voltage-upper"].asDouble(), 250.0);
        // The energy limits are among the dialog's fields, as on the desktop.
        QVERIFY(dialog["products"][1].isMember("EInvalidEnergy-upper"));
    }

    void printRefusesPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString path = QStringLiteral("文件名称不能包含路径分隔符、\"..\"或控制字符");
        QTest::newRow("absolute path") << "/tmp/x" << path;
        QTest::newRow("sub folder") << "sub/x" << path;
        QTest::newRow("backslash") << "sub\\\\x" << path;
        // A name that reads backwards from here on ("report<RLO>fdp.exe"
        // shows as "reportexe.pdf").
        QTest::newRow("direction override") << QString::fromUtf8("report\u202efdp.exe") << path;
        // A hidden file would be announced with a link the server refuses.
        QTest::newRow("leading dot") << ".hidden" << "文件名称不能以\".\"开头";
    }

    // A report name that is a path, or a hidden file, is refused before
    // anything is printed.
    void printRefusesPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const auto sent =
            ExchangeSent(QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"%1\"}").arg(name));
        QCOMPARE(Types(sent.first), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(Parse(sent.second.first())["field"].asString(), std::string("fileName"));
        QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), reason);
        QVERIFY(!mPages->Session().pWebPrintDialog);
    }

    // A report the web folder cannot take is refused to the page that asked,
    // before anything is printed, naming the download folder only.
    void printRefusesUnwritablePlace_data()
    {
        QTest::addColumn<bool>("lockFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << true << "无法在这个文件夹中写入文件，PDF不能保存到：PDFReport/r.pdf";
        QTest::newRow("a folder of that name") << false << "已有同名的文件夹，PDF不能保存为：PDFReport/r.pdf";
    }
    void printRefusesUnwritablePlace()
    {
        QFETCH(bool, lockFolder);
        QFETCH(QString, reason);
        const QString folder = mFolder->FilePath(QStringLiteral("wwwRoot/PDFReport"));
        QVERIFY(QDir().mkpath(lockFolder ? folder : folder + QStringLiteral("/r.pdf")));
        const std::shared_ptr<void> unlock(nullptr, [&](void*) { SetReadOnly(folder, false); });
        if (lockFolder)
            QVERIFY(SetReadOnly(folder, true));
        const auto sent = ExchangeSent(QStringLiteral("{\"msgType\":\"modalPrintSet-print\",\"fileName\":\"r.pdf\"}"));
        QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), reason);
        QCOMPARE(mStatuses, QStringList{reason});
        QVERIFY(!mPages->Session().pWebPrintDialog);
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
        QVERIFY(WidgetSave::SaveValueToXml(records, mFolder->FilePath(QStringLiteral("printSetting.xml"))));
        const QStringList got = Exchange(Msg("toolbar-btnPrintReport"));
        QCOMPARE(Types(got), QStringList{QStringLiteral("toolbar-btnPrintReport")});
        QVERIFY2(!got.first().contains(QStringLiteral("someone")), qPrintable(got.first()));
        const Json::Value set = Parse(got.first())["printSet"];
        QCOMPARE(set.size(), 2u);
        QCOMPARE(QString::fromStdString(set[0]["val"].asString()), name);
        QCOMPARE(QString::fromStdString(set[1]["val"].asString()), QStringLiteral("/not/a/path/but/a/title"));
    }

    // A page's requests are answered to that page alone; what changes the
    // program's state goes to every page.
    void answersToTheAskingPage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("toAll"); // types sent to every page; the rest go to the asking page
        QTest::newRow("greeting") << Msg("hello") << QStringList();
        QTest::newRow("history page") << QStringLiteral("{\"msgType\":\"pageChanged\",\"newPageIndex\":0}")
                                      << QStringList();
        QTest::newRow("page number") << QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":1}") << QStringList();
        QTest::newRow("page size in force")
            << QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":30}") << QStringList();
        QTest::newRow("new page size") << QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":50}")
                                       << QStringList{QStringLiteral("btnSetHistoryRowsPerPage"),
                                                      QStringLiteral("pageSampleData")};
        QTest::newRow("limit dialog") << Msg("toolbar-btnLimitSet") << QStringList();
        QTest::newRow("start dialog") << Msg("toolbar-btnStartNewTest") << QStringList();
        QTest::newRow("new file question") << Msg("toolbar-btnNewFile") << QStringList();
        QTest::newRow("dialog closed") << Msg("modal-btnClose") << QStringList();
        QTest::newRow("count-down set")
            << QStringLiteral("{\"msgType\":\"modalCountDownQuestion-confirm\",\"day\":0,\"hour\":0,\"minute\":1,"
                              "\"second\":0}")
            << QStringList();
        QTest::newRow("limits changed") << QString() << QStringList{QStringLiteral("limit")};
    }

    void answersToTheAskingPage()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, toAll);
        if (message.isEmpty()) {
            Json::Value v = CurrentLimits();
            v[Key(TupleVoltage, "-upper")] = 250000.0;
            message = ToText(v);
        }
        const QStringList got = Types(ExchangeSent(message).first);
        QVERIFY(!got.isEmpty());
        for (const QString& type : toAll)
            QVERIFY2(got.contains(type), qPrintable(got.join(',')));
        for (const RecordingSink::Sent& sent : mSink.sent) {
            const bool bToAll = toAll.contains(Type(sent.text));
            QVERIFY2(sent.page == (bToAll ? 0 : kPage), qPrintable(QString::number(sent.page) + ' ' + sent.text.left(60)));
        }
    }

    // Each page has its own dialog: another page's greeting does not show
    // it, another page's close does not close it, and a dialog carried out
    // is not shown again.
    void dialogsPerPage()
    {
        const quint64 other = kPage + 1;
        Exchange(Msg("toolbar-btnLimitSet"));
        ExchangeSent(Msg("toolbar-btnTestTimer"), other);
        QCOMPARE(Type(QString::fromStdString(mPages->Session().ModalMsg(kPage))), QStringLiteral("toolbar-btnLimitSet"));
        QCOMPARE(Type(QString::fromStdString(mPages->Session().ModalMsg(other))), QStringLiteral("toolbar-btnTestTimer"));
        // A greeting shows the page its own dialog again, last.
        const QStringList greeted = ExchangeSent(Msg("hello"), other).second;
        QVERIFY(!greeted.isEmpty());
        QCOMPARE(Type(greeted.last()), QStringLiteral("toolbar-btnTestTimer"));
        QCOMPARE(ExchangeSent(Msg("modal-btnClose"), other).second, QStringList{Msg("modal-btnClose")});
        QCOMPARE(mSink.sent.size(), size_t(1));
        QVERIFY(mPages->Session().ModalMsg(other).empty());
        QVERIFY(!mPages->Session().ModalMsg(kPage).empty());
        // Carried out: closed on the page and forgotten.
        QCOMPARE(ExchangeSent(ToText(CurrentLimits())).second, QStringList{Msg("modal-btnClose")});
        QVERIFY(mPages->Session().ModalMsg(kPage).empty());
        QCOMPARE(Type(Exchange(Msg("hello")).last()), QStringLiteral("exceedLimit"));

        // The server does not say when a page has gone: the dialogs of the
        // pages that opened one last are kept, the oldest goes first.
        PageSession session;
        for (quint64 page = 1; page <= PageSession::kDialogsKept; ++page)
            session.SetModalMsg(page, "dialog");
        session.SetModalMsg(1, "opened again");
        session.SetModalMsg(1000, "one more");
        QCOMPARE(session.ModalMsg(1), std::string("opened again"));
        QVERIFY(session.ModalMsg(2).empty());
        QCOMPARE(session.ModalMsg(3), std::string("dialog"));
        QCOMPARE(session.ModalMsg(1000), std::string("one more"));
    }

    // A page that repeats a refused command as fast as it can: every refusal
    // is answered to it, none is shown in the status line (so none goes to
    // the other pages), and the log takes no more of them than the bound of
    // lines one page may cause in a second; another page's refusal is still
    // logged. A text of no page is refused in the status line, as the
    // desktop's commands are.
    void refusalsBoundInTheLog()
    {
        mLogLimit = std::make_unique<PageLogLimit>([] { return qint64(0); }); // one second that never ends
        mPages->Session().SetLogLimit(*mLogLimit);
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& strLine) { logged << strLine; });
        const QString refused = QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":999999}");
        const QString why = QStringLiteral("页码错误");
        const int n = 3 * PageLogLimit::kPageLines;
        QStringList shown;
        int iAnswered = 0;
        for (int i = 0; i < n; ++i) {
            iAnswered += ExchangeSent(refused).second.filter(QStringLiteral("\"commandRefused\"")).size();
            shown << mStatuses;
        }
        const int iLogged = logged.filter(why).size();
        ExchangeSent(refused, kPage + 1);
        const int iLoggedOther = logged.filter(why).size() - iLogged;
        ExchangeSent(refused, 0);
        shown << mStatuses;
        qInstallMessageHandler(previous);
        QCOMPARE(iAnswered, n);
        QCOMPARE(LastReason(), QString());
        QCOMPARE(iLogged, PageLogLimit::kPageLines);
        QCOMPARE(iLoggedOther, 1);
        QCOMPARE(shown, QStringList{why});
    }

    void searchWithoutPorts()
    {
        mPorts.clear();
        QCOMPARE(Types(Exchange(Msg("toolbar-btnSearchDevice"))), QStringList{QStringLiteral("commandRefused")});
        QCOMPARE(LastReason(), QStringLiteral("没有找到串口设备"));
    }

    // A message that names no command is refused to no page: a page hears
    // only why a command it sent was refused.
    void noCommandNoRefusal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("msgType a number") << "{\"msgType\":5}";
        QTest::newRow("msgType null") << "{\"msgType\":null}";
        QTest::newRow("no msgType") << "{\"GotoPage\":1}";
    }
    void noCommandNoRefusal()
    {
        QFETCH(QString, text);
        const auto sent = ExchangeSent(text);
        QCOMPARE(sent.second, QStringList());
        QVERIFY(!Types(sent.first).contains(QStringLiteral("commandRefused")));
    }

    // The history pages divide the records the pages show: the trigger
    // records in a trigger test (2 here, besides 100 samples), the samples
    // otherwise. A page number without its page is refused; a page size
    // that leaves the page shown without records goes back to the newest.
    void paging_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rows");  // a page's rows before the message
        QTest::addColumn<int>("index"); // the page shown before it
        QTest::addColumn<QString>("msg");
        QTest::addColumn<int>("indexAfter"); // -1: refused
        const int normal = TestModeNormal;
        const int trigger = TestModeTrigger;
        const auto go = [](qint64 number) { return Msg(PageMsg::GotoPage, "GotoPage", number); };
        const auto rows = [](qint64 count) { return Msg(PageMsg::RowsPerPage, "RowsPerPage", count); };
        QTest::newRow("trigger test, page 2 of 2") << trigger << 1 << 0 << go(2) << 1;
        QTest::newRow("trigger test, page 5 of 2") << trigger << 1 << 0 << go(5) << -1;
        QTest::newRow("normal test, page 5 of 100") << normal << 1 << 0 << go(5) << 4;
        QTest::newRow("trigger test, 2 rows: page 2 gone") << trigger << 1 << 1 << rows(2) << 0;
        QTest::newRow("34 rows: 3 pages, page 4 gone") << normal << 10 << 3 << rows(34) << 0;
        QTest::newRow("33 rows: 4 pages, page 4 stays") << normal << 10 << 3 << rows(33) << 3;
    }
    void paging()
    {
        QFETCH(int, mode);
        QFETCH(int, rows);
        QFETCH(int, index);
        QFETCH(QString, msg);
        QFETCH(int, indexAfter);
        StoredTest(EnumTestMode(mode), 100);
        if (mode == TestModeTrigger) {
            for (int i = 0; i < 2; ++i)
                Store().AddPeakFromFile(i * 10, 230000, 900, 200, 1, 50, 0, 0, 0);
        }
        PageSession& session = mPages->Session();
        int previous = 0;
        QVERIFY(session.SetRowsPerPage(rows, 100, previous));
        session.SetPageIndex(index);

        const auto sent = ExchangeSent(msg);
        if (indexAfter < 0) {
            QCOMPARE(Types(sent.second), QStringList{QStringLiteral("commandRefused")});
            QCOMPARE(QString::fromStdString(Parse(sent.second.first())["reason"].asString()), QStringLiteral("页码错误"));
            QCOMPARE(session.PageIndex(), index);
            return;
        }
        QCOMPARE(session.PageIndex(), indexAfter);
        QCOMPARE(HistoryPage(sent.first)["newPageIndex"].asInt(), indexAfter);
    }

    // The records replaced by fewer (another record file opened): the page
    // shown before is past their pages, and every page gets the newest.
    void replacedRecordsShownFromTheNewestPage()
    {
        StoredTest(TestModeNormal, 100);
        QVERIFY(mPages->Session().GotoPage(3, 100));
        StoredTest(TestModeNormal, 10);
        mSink.sent.clear();
        mPath->ShowReplacedStore(CommandPath::StoreChange::OpenedFile);
        QStringList texts;
        for (const RecordingSink::Sent& sent : mSink.sent) {
            QCOMPARE(sent.page, std::uint64_t(0));
            texts << sent.text;
        }
        const Json::Value page = HistoryPage(texts);
        QCOMPARE(page["newPageIndex"].asInt(), 0);
        QCOMPARE(int(page["data"].size()), 10);
        QCOMPARE(mPages->Session().PageIndex(), 0);
    }

    // A page's Cancel stops the long work under way, whichever side began
    // it; with none under way it is nothing, and no refusal.
    void workCancel()
    {
        class Endless : public LongWork
        {
        public:
            int iCancels = 0;
            void Start() override {}
            void Cancel() override
            {
                ++iCancels;
                emit Finished(false, true, QString());
            }
        };
        Endless work;
        bool bCancelled = false;
        QVERIFY(mPath->Run(CommandPath::Work::Export, &ActionStates::bExportExcel, work,
                           [&](bool, bool bWasCancelled, const QString&) { bCancelled = bWasCancelled; }));
        QCOMPARE(mPath->WorkNow(), CommandPath::Work::Export);
        const auto sent = ExchangeSent(Msg("workCancel"));
        QCOMPARE(work.iCancels, 1);
        QVERIFY(bCancelled);
        QCOMPARE(mPath->WorkNow(), CommandPath::Work::None);
        QVERIFY(!Types(sent.second).contains(QStringLiteral("commandRefused")));

        const auto idle = ExchangeSent(Msg("workCancel"));
        QCOMPARE(work.iCancels, 1);
        QVERIFY(idle.second.isEmpty());
        QVERIFY(mStatuses.isEmpty());
    }
};

QTEST_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
