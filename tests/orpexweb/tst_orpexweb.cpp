#include <QtTest>
#include <QTcpServer>
#include <QThread>
#include <QWebSocket>

#include <json/json.h>

#include "KModal.h"
#include "KQrCode.h"
#include "KSql.h"
#include "ORPEX.h"
#include "PageAddress.h"
#include "PageFields.h"
#include "PageLogLimit.h"
#include "QtuHttpWebSocket.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "TestPageClient.h"
#include "TestRecordFile.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"
#include "WidgetQrcode.h"

namespace {

// The first port of this test program's server (it may move up to 49 ports).
const char* kWebPort = "3760";
// The pager's range, as the size in force goes to the pages with it.
const QString kPagerRanges = QStringLiteral(
    ",\"ranges\":{\"RowsPerPage\":[1,10000,0,\"请输入整数\",\"请输入 1 - 10000 范围内的数值\"]},"
    "\"reasons\":{\"notNumber\":\"请输入数值\",\"notWhole\":\"请输入整数\"}");

// Lines come from the server's workers too.
QMutex g_logMutex;
QStringList g_log;
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& strMsg)
{
    QMutexLocker lock(&g_logMutex);
    g_log << strMsg;
}
QStringList Logged()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

using TestPageJson::Parse;
using TestPageJson::Type;
using TestPageJson::Types;

// The record indexes of a history page, in order.
QList<int> PageIndexes(const Json::Value& page)
{
    QList<int> out;
    for (const Json::Value& row : page["data"])
        out << row["index"].asInt();
    return out;
}

} // namespace

// The page handler of the main window, driven by a real WebSocket client on
// the test's own port, as a web page drives it.
class TestOrpexWeb : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestAppFolder> mFolder;
    std::unique_ptr<ORPEX> mWindow;
    std::unique_ptr<TestPageClient> mPage;
    QStringList mHandled;      // page messages the window has handled
    quint64 mPageId = 0;       // the server's number of the test's page, once it has sent a text
    QList<QDialog*> mExecuted; // dialogs run through KModal::Exec

    static SampleData& Store() { return *SampleData::GetInstance(); }

    // The machine's addresses the window is given for the page address.
    QStringList mAddresses;

    // Whether the pages are told to show the company (soft.xml).
    static bool ShowsCompany()
    {
        StoreSettings settings(*SampleData::GetInstance());
        settings.ReadSoftConfig();
        return settings.IsShowCompany();
    }

    void OpenWindow()
    {
        WindowSeams seams;
        seams.arguments = QStringList{QStringLiteral("test")};
        seams.addresses = [this] { return mAddresses; };
        mWindow.reset(new ORPEX(seams));
        // Queued after the window's own connection, so a message seen here
        // has been handled by the window.
        connect(QtuHttpWebSocket::GetInstance(), &QtuHttpWebSocket::SignalWebMsg, mWindow.get(),
                [this](QString text, quint64 page) {
                    mHandled << text;
                    mPageId = page;
                });
    }

    void ConnectPage()
    {
        mPage = std::make_unique<TestPageClient>();
        QVERIFY(mPage->Open(QtuHttpWebSocket::GetInstance()->Port()));
        // A type the program passes over: the server's number of the page.
        mPageId = 0;
        Exchange(QStringLiteral("{\"msgType\":\"numbered\"}"));
        QVERIFY(mPageId != 0);
    }

    // Everything the pages receive until the marker sent last; status-bar
    // pushes are taken out (LastStatus reads them).
    QStringList Drain()
    {
        QStringList got = mPage->Received([] { WebsocketProcess::Instance()->SendText("end"); });
        mStatusPushes << TestPageJson::TakeStatusPushes(got);
        return got;
    }
    QStringList mStatusPushes;

    // Sends one page message, waits until the window has handled it, and
    // gives what the pages received meanwhile.
    QStringList Exchange(const QString& text)
    {
        Drain();
        mStatusPushes.clear();
        mWindow->Ui().statusBar->clearMessage();
        mHandled.clear();
        mPage->Send(text);
        if (!QTest::qWaitFor([this, text] { return mHandled.contains(text); }, 5000))
            return {QStringLiteral("not handled")};
        return Drain();
    }

    // The status message shown for the last exchange: its push to the pages
    // when there is one, else the status bar's text.
    QString LastStatus() const
    {
        return mStatusPushes.isEmpty() ? mWindow->Ui().statusBar->currentMessage() : mStatusPushes.last();
    }

    static QString Paging(const char* type, const char* field, qint64 value)
    {
        return QStringLiteral("{\"msgType\":\"%1\",\"%2\":%3}")
            .arg(QLatin1String(type), QLatin1String(field)).arg(value);
    }

    static void AddSamples(int n)
    {
        for (int i = 0; i < n; ++i)
            Store().AddSampleFromFile(i, 230000, 100, 23, 1, 50, 0, 0, 0);
    }

    // The history page of the answers (there must be exactly one).
    static Json::Value HistoryPage(const QStringList& got)
    {
        Json::Value page;
        int n = 0;
        for (const QString& t : got) {
            if (Type(t) == QLatin1String("pageSampleData")) {
                page = Parse(t);
                ++n;
            }
        }
        return n == 1 ? page : Json::Value();
    }

    // The module matrix of a QR image (quiet zone 4, 10 px a module) equals
    // the symbol that the encoder makes of `address`.
    static bool SameModules(const QImage& image, const QString& address, QString& why)
    {
        KQrCode::Symbol code = KQrCode::GetInstance()->Encode(address.toStdString());
        if (!code) {
            why = QStringLiteral("no symbol");
            return false;
        }
        const int w = code->width;
        if (image.width() != (w + 8) * 10 || image.height() != image.width()) {
            why = QStringLiteral("image %1 px for %2 modules").arg(image.width()).arg(w);
            return false;
        }
        for (int y = -4; y < w + 4; ++y) {
            for (int x = -4; x < w + 4; ++x) {
                const bool dark = x >= 0 && y >= 0 && x < w && y < w && KQrCode::IsDark(*code, x, y);
                const QRgb px = image.pixel((x + 4) * 10 + 5, (y + 4) * 10 + 5);
                if (px != (dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) {
                    why = QStringLiteral("module (%1, %2)").arg(x).arg(y);
                    return false;
                }
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        qputenv("ORPEX_WEB_PORT", kWebPort);
    }

    void init()
    {
        mFolder.reset(new TestAppFolder);
        g_log.clear();
        qInstallMessageHandler(CollectLog);
        mExecuted.clear();
        KModal::Handler handler;
        handler.exec = [this](QDialog* dialog) {
            mExecuted << dialog;
            dialog->show(); // stays open, as a modal dialog would, without blocking
            return int(QDialog::Rejected);
        };
        KModal::SetHandler(handler);
        // A documentation address: nothing is sent to it, and the code shows
        // it also where the machine has no network but the loopback.
        mAddresses = QStringList{QStringLiteral("192.0.2.10")};
        Store().Clear();
        Store().SetTestMode(TestModeNormal);
        OpenWindow();
        ConnectPage();
        Drain();
    }

    void cleanup()
    {
        mPage.reset();
        mWindow.reset();
        KSql::GetInstance()->CloseFile();
        Store().Clear();
        Store().SetTestMode(TestModeNone);
        qInstallMessageHandler(nullptr);
        mFolder.reset();
    }

    void cleanupTestCase()
    {
        QtuHttpWebSocket::GetInstance()->Stop();
    }

    // --- Field access ------------------------------------------------------

    void getters_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("value"); // JSON text of field "f"; empty: no field
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("thrown");
        const QString missing = QStringLiteral("json中f字段不存在");
        const QString notInt = QStringLiteral("json字段(f)的值不是整数");
        const QString notDouble = QStringLiteral("json字段(f)的值不是double类型");
        const QString notString = QStringLiteral("json字段(f)的值不是字符串");
        const QString notBool = QStringLiteral("json字段(f)的值不是布尔型");
        // A number that is no whole number in 32 bits: the desktop's reason.
        const QString notWhole = QStringLiteral("请输入整数");
        QTest::newRow("int 7") << "int" << "7" << QVariant(7) << "";
        QTest::newRow("int from integral real") << "int" << "7.0" << QVariant(7) << "";
        QTest::newRow("int from 7.5") << "int" << "7.5" << QVariant() << notWhole;
        QTest::newRow("int max") << "int" << "2147483647" << QVariant(2147483647) << "";
        QTest::newRow("int min") << "int" << "-2147483648" << QVariant(int(-2147483647 - 1)) << "";
        QTest::newRow("int above range") << "int" << "2147483648" << QVariant() << notWhole;
        QTest::newRow("int below range") << "int" << "-2147483649" << QVariant() << notWhole;
        QTest::newRow("int from big real") << "int" << "1e10" << QVariant() << notWhole;
        QTest::newRow("int from true") << "int" << "true" << QVariant() << notInt;
        QTest::newRow("int from text") << "int" << "\"7\"" << QVariant() << notInt;
        QTest::newRow("int null") << "int" << "null" << QVariant() << missing;
        QTest::newRow("int missing") << "int" << "" << QVariant() << missing;
        QTest::newRow("double from integer") << "double" << "230" << QVariant(230.0) << "";
        QTest::newRow("double 0.25") << "double" << "0.25" << QVariant(0.25) << "";
        QTest::newRow("double from huge integer") << "double" << "18446744073709551615"
                                                  << QVariant(18446744073709551615.0) << "";
        QTest::newRow("double from false") << "double" << "false" << QVariant() << notDouble;
        QTest::newRow("double from text") << "double" << "\"0.5\"" << QVariant() << notDouble;
        QTest::newRow("double null") << "double" << "null" << QVariant() << missing;
        QTest::newRow("bool true") << "bool" << "true" << QVariant(true) << "";
        QTest::newRow("bool false") << "bool" << "false" << QVariant(false) << "";
        QTest::newRow("bool from 1") << "bool" << "1" << QVariant() << notBool;
        QTest::newRow("bool from 0") << "bool" << "0" << QVariant() << notBool;
        QTest::newRow("bool null") << "bool" << "null" << QVariant() << missing;
        QTest::newRow("string") << "string" << "\"K\\u00e4se \\u540c\"" << QVariant(QStringLiteral("Käse 同")) << "";
        QTest::newRow("empty string") << "string" << "\"\"" << QVariant(QString()) << "";
        QTest::newRow("string from number") << "string" << "5" << QVariant() << notString;
        QTest::newRow("string from object") << "string" << "{}" << QVariant() << notString;
        QTest::newRow("string null") << "string" << "null" << QVariant() << missing;
        QTest::newRow("presence: empty object") << "check" << "{}" << QVariant(true) << "";
        QTest::newRow("presence: null") << "check" << "null" << QVariant() << missing;
    }
    void getters()
    {
        QFETCH(QString, getter);
        QFETCH(QString, value);
        QFETCH(QVariant, result);
        QFETCH(QString, thrown);
        const Json::Value obj = Parse(value.isEmpty() ? QStringLiteral("{}") : QStringLiteral("{\"f\":%1}").arg(value));
        QVERIFY(obj.isObject());
        QVariant got;
        QString error;
        try {
            if (getter == QLatin1String("int"))
                got = PageFields::Int(obj, "f");
            else if (getter == QLatin1String("double"))
                got = PageFields::Double(obj, "f");
            else if (getter == QLatin1String("bool"))
                got = PageFields::Bool(obj, "f");
            else if (getter == QLatin1String("string"))
                got = PageFields::String(obj, "f");
            else
                got = PageFields::Check(obj, "f");
        } catch (const PageFields::Error& e) {
            error = e.strWhy;
        }
        QCOMPARE(error, thrown);
        QCOMPARE(got, result);
    }

    // --- Receipt and its failures -------------------------------------------

    // What is no message at all, or a malformed one, changes nothing; the
    // status line says which failure (1 not JSON, 2 a field missing or of
    // another type, 3 no object), the log holds the text. A field with a
    // value no command takes is refused with the reason (-1). The page that
    // sent a message with a type is told the field and why.
    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("failure"); // 0: ignored without a trace
        QTest::addColumn<QString>("field"); // of the answer to the sender; empty: none
        QTest::addColumn<QString>("reason");
        const QString notWhole = QStringLiteral("请输入整数");
        QTest::newRow("not JSON") << "{\"msgType\":" << 1 << "" << "";
        QTest::newRow("plain text") << "hello" << 1 << "" << "";
        QTest::newRow("empty object") << "{}" << 2 << "" << "";
        QTest::newRow("null") << "null" << 2 << "" << "";
        QTest::newRow("msgType null") << "{\"msgType\":null}" << 2 << "" << "";
        QTest::newRow("msgType a number") << "{\"msgType\":5}" << 2 << "" << "";
        QTest::newRow("page index missing") << "{\"msgType\":\"pageChanged\"}" << 2 << "newPageIndex"
                                            << "json中newPageIndex字段不存在";
        QTest::newRow("page index a text") << "{\"msgType\":\"pageChanged\",\"newPageIndex\":\"1\"}" << 2
                                           << "newPageIndex" << "json字段(newPageIndex)的值不是整数";
        QTest::newRow("page index 1.5") << "{\"msgType\":\"pageChanged\",\"newPageIndex\":1.5}" << -1
                                        << "newPageIndex" << notWhole;
        QTest::newRow("page number true") << "{\"msgType\":\"btnGotoPage\",\"GotoPage\":true}" << 2 << "GotoPage"
                                          << "json字段(GotoPage)的值不是整数";
        QTest::newRow("page number 7.5") << "{\"msgType\":\"btnGotoPage\",\"GotoPage\":7.5}" << -1 << "GotoPage"
                                         << notWhole;
        QTest::newRow("rows beyond 32 bits") << "{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":4294967296}"
                                             << -1 << "RowsPerPage" << notWhole;
        QTest::newRow("rows an array") << "{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":[50]}" << 2
                                       << "RowsPerPage" << "json字段(RowsPerPage)的值不是整数";
        QTest::newRow("array") << "[{\"msgType\":\"hello\"}]" << 3 << "" << "";
        QTest::newRow("number") << "42" << 3 << "" << "";
        QTest::newRow("string") << "\"hello\"" << 3 << "" << "";
        QTest::newRow("type in other case") << "{\"msgType\":\"Hello\"}" << 0 << "" << "";
        QTest::newRow("unknown type") << "{\"msgType\":\"toolbar-btnFormat\"}" << 0 << "" << "";
    }
    void malformed()
    {
        QFETCH(QString, text);
        QFETCH(int, failure);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        AddSamples(45);
        int previous = 0;
        QVERIFY(mWindow->WebSession().SetRowsPerPage(10, 45, previous));
        QVERIFY(mWindow->WebSession().GotoPage(3, 45));
        mWindow->WebSession().SetModalMsg(mPageId, "{\"msgType\":\"toolbar-btnLimitSet\"}");
        g_log.clear();

        const QStringList got = Exchange(text);
        if (field.isEmpty()) {
            QCOMPARE(got, QStringList());
        } else {
            QCOMPARE(got.size(), 1);
            const Json::Value reply = Parse(got.first());
            QCOMPARE(Type(got.first()), QStringLiteral("commandRefused"));
            QCOMPARE(reply["command"].asString(), Parse(text)["msgType"].asString());
            QCOMPARE(QString::fromStdString(reply["field"].asString()), field);
            QCOMPARE(QString::fromStdString(reply["reason"].asString()), reason);
        }

        const char* prefixes[] = {"", "json parse failed. json:", "json exception:", "json exception. json:"};
        if (failure <= 0) {
            // A refusal is the page's alone (the answer above).
            QCOMPARE(LastStatus(), QString());
        } else {
            QCOMPARE(LastStatus(), QStringLiteral("Web消息解析失败%1。").arg(failure));
            bool bLogged = false;
            for (const QString& line : g_log)
                bLogged = bLogged || (line.startsWith(QLatin1String(prefixes[failure])) && line.endsWith(text));
            QVERIFY2(bLogged, qPrintable(g_log.join('\n')));
        }
        // Nothing changed.
        QCOMPARE(mWindow->WebSession().RowsPerPage(), 10);
        QCOMPARE(mWindow->WebSession().PageIndex(), 2);
        QCOMPARE(mWindow->WebSession().ModalMsg(mPageId), std::string("{\"msgType\":\"toolbar-btnLimitSet\"}"));
    }

    // --- Greeting ------------------------------------------------------------

    void hello_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("modal");
        QTest::newRow("no record, no dialog") << 0 << "";
        QTest::newRow("records and a dialog") << 45 << "{\"msgType\":\"toolbar-btnTestTimer\",\"day\":0,\"hour\":1,\"minute\":0,\"second\":0}";
    }
    void hello()
    {
        QFETCH(int, records);
        QFETCH(QString, modal);
        AddSamples(records);
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        mWindow->WebSession().SetModalMsg(mPageId, modal.toStdString());
        int previous = 0;
        mWindow->WebSession().SetRowsPerPage(20, records, previous);

        const QStringList got = Exchange(QStringLiteral("{\"msgType\":\"hello\"}"));
        QStringList types;
        for (const QString& t : got)
            types << Type(t);
        QStringList expected = {"hello", ShowsCompany() ? "ShowCompany" : "HideCompany", "Status",
                                "languageChange", "modeChanged", "CalcElectricEnergyChanged", "unitPrecision",
                                "limit", "btnSetHistoryRowsPerPage", "pageSampleData"};
        if (records)
            expected << "newestSampleData";
        expected << "MinMaxAverageData" << "exceedLimit";
        if (!modal.isEmpty())
            expected << Type(modal);
        QCOMPARE(types, expected);

        QCOMPARE(got[0], QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY2(got[2].startsWith(QStringLiteral(
                     "{\"msgType\":\"Status\", \"SerialOpenStatus\":0, \"IsOnTest\":0, \"FileIsOpen\":1, \"IsBusy\":0,")),
                 qPrintable(got[2]));
        QCOMPARE(got[3], QStringLiteral("{\"msgType\":\"languageChange\",\"languageIndex\":%1%2}")
                             .arg(mWindow->Ui().action_ch->isVisible() ? 1 : 0)
                             .arg(kPagerRanges));
        QCOMPARE(got[8], QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":20,\"PageIndex\":0%1}")
                             .arg(kPagerRanges));
        // The newest page (index 0) is the short one: 45 records are 5 + 20 + 20.
        QCOMPARE(PageIndexes(Parse(got[9])).size(), records ? records - 40 : 0);
        if (!modal.isEmpty())
            QCOMPARE(got.last(), modal); // unchanged, byte for byte
        QCOMPARE(LastStatus(), QString());
    }

    void helloClosesQrCodeDialog()
    {
        mWindow->SlotActionQrCode();
        QCOMPARE(mExecuted.size(), 1);
        QDialog* dialog = mExecuted.first();
        QVERIFY(dialog->isVisible());
        Exchange(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Closed: a further greeting leaves it alone.
        Exchange(QStringLiteral("{\"msgType\":\"hello\"}"));
        QVERIFY(!dialog->isVisible());
    }

    // A dialog that the page closed is not shown again when it greets.
    void modalClose()
    {
        const std::string question = "{\"msgType\":\"toolbar-btnNewFile-question\"}";
        mWindow->WebSession().SetModalMsg(mPageId, question);
        QCOMPARE(Exchange(QStringLiteral("{\"msgType\":\"hello\"}")).last(), QString::fromStdString(question));
        QCOMPARE(Exchange(QStringLiteral("{\"msgType\":\"modal-btnClose\"}")),
                 QStringList{QStringLiteral("{\"msgType\":\"modal-btnClose\"}")});
        QVERIFY(mWindow->WebSession().ModalMsg(mPageId).empty());
        QCOMPARE(Type(Exchange(QStringLiteral("{\"msgType\":\"hello\"}")).last()), QStringLiteral("exceedLimit"));
        // With no dialog open, the close still reaches the page.
        QCOMPARE(Exchange(QStringLiteral("{\"msgType\":\"modal-btnClose\"}")),
                 QStringList{QStringLiteral("{\"msgType\":\"modal-btnClose\"}")});
    }

    // --- History paging ------------------------------------------------------

    void pageChanged_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<int>("index"); // the index kept and sent
        QTest::addColumn<int>("first"); // the page's first record, -1: no data
        QTest::addColumn<int>("count");
        QTest::newRow("0 records") << 0 << 30 << qint64(0) << 0 << -1 << 0;
        QTest::newRow("0 records, page 5") << 0 << 30 << qint64(5) << 5 << -1 << 0;
        QTest::newRow("1 record, 1 row") << 1 << 1 << qint64(0) << 0 << 0 << 1;
        QTest::newRow("1 record, 10000 rows") << 1 << 10000 << qint64(0) << 0 << 0 << 1;
        QTest::newRow("1 record, page 1") << 1 << 1 << qint64(1) << 1 << -1 << 0;
        QTest::newRow("45 records, newest page") << 45 << 30 << qint64(0) << 0 << 30 << 15;
        QTest::newRow("45 records, oldest page") << 45 << 30 << qint64(1) << 1 << 0 << 30;
        QTest::newRow("45 records, past the end") << 45 << 30 << qint64(2) << 2 << -1 << 0;
        QTest::newRow("45 records, page -1") << 45 << 30 << qint64(-1) << -1 << -1 << 0;
        QTest::newRow("25000 records, 10000 rows") << 25000 << 10000 << qint64(0) << 0 << 20000 << 5000;
        QTest::newRow("25000 records, 10000 rows, last") << 25000 << 10000 << qint64(2) << 2 << 0 << 10000;
        QTest::newRow("25000 records, 1 row, last") << 25000 << 1 << qint64(24999) << 24999 << 0 << 1;
        QTest::newRow("25000 records, 1 row, int max") << 25000 << 1 << qint64(2147483647) << 2147483647 << -1 << 0;
        QTest::newRow("25000 records, 1 row, int min")
            << 25000 << 1 << qint64(-2147483647 - 1) << (-2147483647 - 1) << -1 << 0;
    }
    void pageChanged()
    {
        QFETCH(int, records);
        QFETCH(int, rows);
        QFETCH(qint64, requested);
        QFETCH(int, index);
        QFETCH(int, first);
        QFETCH(int, count);
        AddSamples(records);
        Exchange(Paging("btnSetHistoryRowsPerPage", "RowsPerPage", rows));
        const QStringList got = Exchange(Paging("pageChanged", "newPageIndex", requested));
        QCOMPARE(got.size(), 1);
        const Json::Value page = HistoryPage(got);
        QCOMPARE(page["newPageIndex"].asInt(), index);
        QCOMPARE(mWindow->WebSession().PageIndex(), index);
        const QList<int> indexes = PageIndexes(page);
        QCOMPARE(indexes.size(), count);
        if (count) {
            QCOMPARE(indexes.first(), first);
            QCOMPARE(indexes.last(), first + count - 1);
        }
        QCOMPARE(LastStatus(), QString());
    }

    // A trigger test pages through its trigger records, not its samples.
    void pageChangedInTriggerTest()
    {
        Store().SetTestMode(TestModeTrigger);
        AddSamples(100);
        for (int i = 0; i < 3; ++i)
            Store().AddPeakFromFile(i * 10, 230000, 900, 200, 1, 50, 0, 0, 0);
        Exchange(Paging("btnSetHistoryRowsPerPage", "RowsPerPage", 2));
        const Json::Value page = HistoryPage(Exchange(Paging("pageChanged", "newPageIndex", 1)));
        QCOMPARE(page["newPageIndex"].asInt(), 1);
        QCOMPARE(PageIndexes(page), (QList<int>{0, 1})); // 3 records: the older page holds 2
    }

    void gotoPage_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("index"); // -1: refused
        QTest::newRow("no record") << 0 << "1" << -1;
        QTest::newRow("page 0") << 45 << "0" << -1;
        QTest::newRow("page 1") << 45 << "1" << 0;
        QTest::newRow("page 2") << 45 << "2" << 1;
        QTest::newRow("page 2.0") << 45 << "2.0" << 1;
        QTest::newRow("page 3 of 2") << 45 << "3" << -1;
        QTest::newRow("negative") << 45 << "-1" << -1;
        QTest::newRow("int max") << 45 << "2147483647" << -1;
    }
    void gotoPage()
    {
        QFETCH(int, records);
        QFETCH(QString, number);
        QFETCH(int, index);
        AddSamples(records);
        if (records)
            QVERIFY(mWindow->WebSession().GotoPage(2, records)); // index 1 before
        const int before = mWindow->WebSession().PageIndex();
        const QStringList got = Exchange(QStringLiteral("{\"msgType\":\"btnGotoPage\",\"GotoPage\":%1}").arg(number));
        if (index < 0) {
            QCOMPARE(Types(got), QStringList{QStringLiteral("commandRefused")});
            QCOMPARE(QString::fromStdString(Parse(got.first())["reason"].asString()), QStringLiteral("页码错误"));
            QCOMPARE(LastStatus(), QString());
            QCOMPARE(mWindow->WebSession().PageIndex(), before);
        } else {
            QCOMPARE(got.size(), 1);
            QCOMPARE(HistoryPage(got)["newPageIndex"].asInt(), index);
            QCOMPARE(mWindow->WebSession().PageIndex(), index);
            QCOMPARE(LastStatus(), QString());
        }
    }

    void rowsPerPage_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("indexBefore");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("indexAfter"); // -1: refused
        QTest::newRow("0 rows") << 100 << 3 << qint64(0) << -1;
        QTest::newRow("10001 rows") << 100 << 3 << qint64(10001) << -1;
        QTest::newRow("-5 rows") << 100 << 3 << qint64(-5) << -1;
        QTest::newRow("1 row keeps page 3") << 100 << 3 << qint64(1) << 3;
        QTest::newRow("10000 rows: back to 0") << 100 << 3 << qint64(10000) << 0;
        QTest::newRow("50 rows: page 3 is gone") << 100 << 3 << qint64(50) << 0;
        QTest::newRow("25 rows: page 3 is the last") << 100 << 3 << qint64(25) << 3;
        QTest::newRow("no record, 1 row") << 0 << 0 << qint64(1) << 0;
        QTest::newRow("no record, 10000 rows") << 0 << 0 << qint64(10000) << 0;
    }
    void rowsPerPage()
    {
        QFETCH(int, records);
        QFETCH(int, indexBefore);
        QFETCH(qint64, rows);
        QFETCH(int, indexAfter);
        AddSamples(records);
        int previous = 0;
        QVERIFY(mWindow->WebSession().SetRowsPerPage(10, records, previous));
        mWindow->WebSession().ChangePage(indexBefore, records);
        QCOMPARE(mWindow->WebSession().PageIndex(), indexBefore);

        const QStringList got = Exchange(Paging("btnSetHistoryRowsPerPage", "RowsPerPage", rows));
        if (indexAfter < 0) {
            QCOMPARE(Types(got), QStringList{QStringLiteral("commandRefused")});
            QCOMPARE(QString::fromStdString(Parse(got.first())["reason"].asString()), QStringLiteral("每页行数不能小于0"));
            QCOMPARE(LastStatus(), QString());
            QCOMPARE(mWindow->WebSession().RowsPerPage(), 10);
            QCOMPARE(mWindow->WebSession().PageIndex(), indexBefore);
            return;
        }
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], QStringLiteral("{\"msgType\":\"btnSetHistoryRowsPerPage\",\"RowsPerPage\":%1,\"PageIndex\":%2%3}")
                             .arg(rows).arg(indexBefore).arg(kPagerRanges));
        const Json::Value page = Parse(got[1]);
        QCOMPARE(Type(got[1]), QStringLiteral("pageSampleData"));
        QCOMPARE(page["newPageIndex"].asInt(), indexAfter);
        QCOMPARE(mWindow->WebSession().RowsPerPage(), int(rows));
        const qint64 pages = PageSession::PageCount(records, int(rows));
        QCOMPARE(PageIndexes(page).size(), records ? int(std::min<qint64>(rows, records - (pages - indexAfter - 1) * rows)) : 0);
    }

    // --- Handing page messages to the window ----------------------------------

    // Texts sent while the window's thread is busy, and the moment the server
    // holds them all (waiting for that thread) with `waiting` left after
    // merging. The window's thread does not turn meanwhile.
    bool SendWhileBusy(TestPageClient& page, const QStringList& texts, int waiting)
    {
        for (const QString& t : texts)
            page.Send(t);
        page.Flush();
        QElapsedTimer clock;
        clock.start();
        while (QtuHttpWebSocket::GetInstance()->WaitingMessages() != waiting && clock.elapsed() < 10000)
            QThread::msleep(5);
        return QtuHttpWebSocket::GetInstance()->WaitingMessages() == waiting;
    }

    // A page's repeated greeting, or history page, still waiting stands for
    // the ones before it; anything between keeps them apart, and nothing
    // else is merged.
    void repeatedRequestsMerged()
    {
        const QString hello = QStringLiteral("{\"msgType\":\"hello\"}");
        const QString goTo = Paging("btnGotoPage", "GotoPage", 1);
        QStringList texts;
        for (int i = 0; i < 100; ++i)
            texts << hello;
        for (int i = 0; i < 20; ++i)
            texts << Paging("pageChanged", "newPageIndex", i);
        texts << goTo << goTo;
        for (int i = 0; i < 100; ++i)
            texts << hello;
        mHandled.clear();
        QVERIFY(SendWhileBusy(*mPage, texts, 5));
        QTRY_COMPARE_WITH_TIMEOUT(mHandled.size(), 5, 20000);
        QCOMPARE(mHandled, (QStringList{hello, Paging("pageChanged", "newPageIndex", 19), goTo, goTo, hello}));
    }

    // However many texts wait, the window's timers run between batches of
    // them, and a page that floods does not hold up another's command.
    void timersRunBetweenBatches()
    {
        TestPageClient other;
        QVERIFY(other.Open(QtuHttpWebSocket::GetInstance()->Port()));
        const int flood = 400;
        QStringList handled;
        auto slow = connect(QtuHttpWebSocket::GetInstance(), &QtuHttpWebSocket::SignalWebMsg, this,
                            [&handled](const QString& text) {
                                handled << text;
                                QThread::msleep(1); // a command that takes its time
                            });
        QStringList texts;
        for (int i = 0; i < flood; ++i)
            texts << Paging("btnGotoPage", "GotoPage", 1);
        QVERIFY(SendWhileBusy(*mPage, texts, flood));
        const QString command = QStringLiteral("{\"msgType\":\"modal-btnClose\"}");
        QVERIFY(SendWhileBusy(other, {command}, flood + 1));
        int handledAtTimer = -1;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, this, [&] { handledAtTimer = handled.size(); });
        tick.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(handled.size() == flood + 1, 30000);
        disconnect(slow);
        QVERIFY2(handledAtTimer >= 0 && handledAtTimer <= 2 * QtuHttpWebSocket::kBatchTexts,
                 qPrintable(QString::number(handledAtTimer)));
        // The other page's turn came right after the flooding page's first.
        QVERIFY2(handled.indexOf(command) <= 1, qPrintable(QString::number(handled.indexOf(command))));
    }

    // A text that is no message, again and again: the pages are told at most
    // once a second for each page, and the log takes at most ten lines a
    // second of each page, each with the text's beginning.
    void parseFailuresBounded()
    {
        const int size = 300;
        const int count = 300;
        const QString garbage(size, QLatin1Char('x'));
        const QString marker = QStringLiteral("{\"msgType\":\"modal-btnClose\"}");
        Drain();
        mStatusPushes.clear();
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        QElapsedTimer clock;
        clock.start();
        mHandled.clear();
        for (int i = 0; i < count; ++i)
            mPage->Send(garbage);
        mPage->Send(marker);
        QTRY_VERIFY_WITH_TIMEOUT(mHandled.contains(marker), 30000);
        const qint64 seconds = clock.elapsed() / 1000 + 1;
        Drain();   // the status pushes
        QCOMPARE(mHandled.size(), count + 1);
        const QStringList lines = Logged();
        const int failures = lines.filter(QStringLiteral("json parse failed")).size();
        QVERIFY(failures >= 1);
        QVERIFY2(failures <= PageLogLimit::kPageLines * seconds, qPrintable(QString::number(failures)));
        qint64 logged = 0;
        for (const QString& line : lines)
            logged += line.toUtf8().size();
        QVERIFY2(logged < 400 * (PageLogLimit::kPageLines + 2) * seconds, qPrintable(QString::number(logged)));
        const int shown = mStatusPushes.count(QStringLiteral("Web消息解析失败1。"));
        QVERIFY(shown >= 1);
        QVERIFY2(shown <= seconds, qPrintable(QString::number(mStatusPushes.size())));
        // The lines not written are counted in one line, a second later.
        QTRY_VERIFY_WITH_TIMEOUT(!Logged().filter(QStringLiteral("not written")).isEmpty(), 10000);
    }

    // A text too long for a page message never reaches the window, nor is it
    // gathered: its page is told why and closed (1009), the log has a line
    // of it, and the other pages are not touched.
    void tooLongTextClosesItsPage()
    {
        const int size = 300000;   // one frame: its header tells the length
        TestPageClient other;
        QVERIFY(other.Open(QtuHttpWebSocket::GetInstance()->Port()));
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        mHandled.clear();
        mPage->Send(QString(size, QLatin1Char('x')));
        QTRY_VERIFY_WITH_TIMEOUT(!mPage->IsOpen(), 30000);
        QCOMPARE(mPage->CloseCode(), int(QWebSocketProtocol::CloseCodeTooMuchData));
        const QStringList refused = mPage->Held().filter(QStringLiteral("\"commandRefused\""));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(Parse(refused.first())["reason"].asString(),
                 QStringLiteral("页面消息太长（%1字节），最多65536字节，未处理").arg(size).toStdString());
        const QString marker = QStringLiteral("{\"msgType\":\"modal-btnClose\"}");
        other.Send(marker);
        QTRY_VERIFY_WITH_TIMEOUT(mHandled.contains(marker), 30000);
        QCOMPARE(mHandled, QStringList{marker});
        QCOMPARE(Logged().filter(QStringLiteral("longer than a page message may be")).size(), 1);
    }

    // --- Replaced records ---------------------------------------------------------

    // A record file opened on the desktop: every page shows it at once, the
    // history page, the newest sample and the chart's whole test, without
    // asking.
    void openedFileReachesPages()
    {
        QVERIFY(StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()));
        const QString file = KSql::GetInstance()->GetFileName();
        KSql::GetInstance()->CloseFile();
        QVERIFY(OnFile(file, [](QSqlDatabase& db) {
            QVERIFY(Run(db, QStringLiteral("update testInfo set testMode=1, intervalTimeMs=1000")));
            for (int i = 0; i < 100; ++i)
                QVERIFY(Run(db, QStringLiteral("insert into data values(%1,230000,%2,50,1,50,0,0,0)").arg(i).arg(100 + i)));
        }));
        KModal::Handler handler;
        handler.fileName = [file](const QString&, const QString&, const QString&, bool, bool) { return file; };
        KModal::SetHandler(handler);
        Drain();
        mWindow->SlotActionOpenFile();
        QVERIFY(QTest::qWaitFor([] { return Store().Count() == 100; }, 60000));
        const QStringList got = Drain();
        // The newest page: what is left after the full pages of 30.
        const Json::Value page = HistoryPage(got);
        QCOMPARE(PageIndexes(page), (QList<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
        const QStringList newest = got.filter(QStringLiteral("\"newestSampleData\""));
        QVERIFY(!newest.isEmpty());
        QCOMPARE(Parse(newest.last())["index"].asInt(), 99);
        const QStringList chart = got.filter(QStringLiteral("\"chartHistory\""));
        QCOMPARE(chart.size(), 1);
        const Json::Value current = Parse(chart.first())["current"];
        QVERIFY(current.size() >= 4);
        QCOMPARE(current[0].asDouble(), 0.0);
        QCOMPARE(current[current.size() - 2].asDouble(), 99.0);
        QCOMPARE(current[current.size() - 1].asDouble(), 199.0);
    }

    // The whole test reduced to the chart's width goes to the page that asked
    // only: of each pixel column the first, smallest, largest and last sample.
    void chartHistoryToTheAsker()
    {
        TestPageClient other;
        QVERIFY(other.Open(QtuHttpWebSocket::GetInstance()->Port()));
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetVoltageUnit(1);
        for (int i = 0; i < 20000; ++i)
            Store().AddSampleFromFile(i * 0.5, 230000 + (i % 7 == 0 ? 1000 : 0), 100, 23, 1, 50, 0, 0, 0);
        const QStringList got = Exchange(QStringLiteral("{\"msgType\":\"chartHistory\",\"columns\":100}"));
        Store().SetVoltageUnit(0);
        QCOMPARE(Types(got), QStringList{QStringLiteral("chartHistory")});
        const Json::Value m = Parse(got.first());
        QCOMPARE(m["index"].asInt(), 19999);
        QCOMPARE(m["columns"].asInt(), 100);
        const Json::Value& v = m["voltage"];
        QVERIFY2(v.size() >= 2 * 100 && v.size() <= 2 * 4 * 101, qPrintable(QString::number(v.size())));
        // The whole test, in mV as stored, the spikes kept.
        QCOMPARE(v[0].asDouble(), 0.0);
        QCOMPARE(v[v.size() - 2].asDouble(), 19999 * 0.5);
        double highest = 0;
        for (Json::ArrayIndex i = 1; i < v.size(); i += 2)
            highest = std::max(highest, v[i].asDouble());
        QCOMPARE(highest, 231000.0);
        QVERIFY(other.Received([] { WebsocketProcess::Instance()->SendText("end"); })
                    .filter(QStringLiteral("chartHistory"))
                    .isEmpty());
    }

    // --- Page address and QR code ---------------------------------------------

    void qrCode()
    {
        mWindow->SlotActionQrCode();
        const QString address =
            QStringLiteral("http://192.0.2.10:%1").arg(QtuHttpWebSocket::GetInstance()->Port());
        QCOMPARE(mExecuted.size(), 1);
        auto* dialog = qobject_cast<WidgetQrcode*>(mExecuted.first());
        QVERIFY(dialog);
        QVERIFY(dialog->AddrHtml().contains(QStringLiteral("<a href=\"%1\">%1</a>").arg(address)));

        // The dialog's image and the tool tip's image: the same PNG, decoded
        // back to the address's modules.
        const QRegularExpression png(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
        const QString toolTip = mWindow->Ui().action_QrCode->toolTip();
        QVERIFY(toolTip.contains(address));
        const QRegularExpressionMatch inDialog = png.match(dialog->QrHtml());
        const QRegularExpressionMatch inToolTip = png.match(toolTip);
        QVERIFY(inDialog.hasMatch());
        QVERIFY(inToolTip.hasMatch());
        QCOMPARE(inDialog.captured(1), inToolTip.captured(1));
        const QByteArray bytes = QByteArray::fromBase64(inDialog.captured(1).toLatin1());
        QVERIFY(bytes.startsWith("\x89PNG"));
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QString why;
        QVERIFY2(SameModules(image.convertToFormat(QImage::Format_RGB32), address, why), qPrintable(why));

        // The icon: the same code, light modules transparent.
        const QImage icon = mWindow->Ui().action_QrCode->icon().pixmap(image.size()).toImage();
        QCOMPARE(icon.size(), image.size());
        QCOMPARE(qAlpha(icon.pixel(5, 5)), 0);
        QCOMPARE(icon.pixel(45, 45), qRgb(0, 0, 0)); // the finder's corner

        // Triggered again: shown again.
        mWindow->SlotActionQrCode();
        QCOMPARE(mExecuted.size(), 2);
    }

    // A machine without a network has no address to show.
    void qrCodeWithoutAddress()
    {
        mAddresses.clear();
        mWindow->SlotActionQrCode();
        QCOMPARE(LastStatus(), QStringLiteral("获取本地IP地址失败"));
        QVERIFY(mExecuted.isEmpty());
    }

    // A server that could not start has no address to show.
    void qrCodeWithoutServer()
    {
        mPage.reset();
        mWindow.reset();
        QTcpServer blocker;
        blocker.listen(QHostAddress::LocalHost, 65534); // taken by it or by someone else
        qputenv("ORPEX_WEB_PORT", "65534");
        OpenWindow();
        qputenv("ORPEX_WEB_PORT", kWebPort);
        const QString formToolTip = mWindow->Ui().action_QrCode->toolTip();
        QVERIFY(!formToolTip.contains(QLatin1String("base64")));
        mWindow->Ui().statusBar->clearMessage();
        mWindow->SlotActionQrCode();
        QCOMPARE(mWindow->Ui().statusBar->currentMessage(), QStringLiteral("HTTP服务初始化失败"));
        QVERIFY(mExecuted.isEmpty());
        mWindow->CreateQrCode();
        QCOMPARE(mWindow->Ui().action_QrCode->toolTip(), formToolTip);
    }
};

QTEST_MAIN(TestOrpexWeb)
#include "tst_orpexweb.moc"
