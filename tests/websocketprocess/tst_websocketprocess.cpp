/*
 * Checks the JSON texts that a WebsocketProcess pushes to web pages, and its two number
 * formatters. initTestCase starts the QtuHttpWebSocket singleton on loopback, builds the pusher
 * over the SampleData singleton and that server, and connects a QWebSocket that stands in for a
 * page and records every text it receives. Each test fills the shared store, calls the pusher's
 * Send methods and then calls Received(), which sends an "end" marker and returns what arrived
 * before it, so expected lists follow send order. Because the store is a singleton shared by all
 * tests, init() clears it and resets its mode and energy flag before every test and every data
 * row.
 */
#include <QtTest>
#include <QWebSocket>

#include <json/json.h>

#include <cmath>
#include <limits>

#include "QtuHttpWebSocket.h"
#include "TestSupport.h"
#include "WebsocketProcess.h"

// Loopback ports of this test program only.
static const int kPortBase = 25000;

class TestWebsocketProcess : public QObject
{
    Q_OBJECT

private:
    // Created first in initTestCase, because the server is started on this folder's wwwRoot path.
    std::unique_ptr<TestAppFolder> mApp;
    // Reset in cleanupTestCase before the server stops, so the client closes while the server is
    // still up.
    std::unique_ptr<QWebSocket> mPage;
    // Every text the page got, in arrival order; emptied by init() and by each Received() call.
    QStringList mReceived;
    // The pusher of the program's store, to the server's pages.
    std::unique_ptr<WebsocketProcess> mPusher;
    // Valid only after initTestCase has built the pusher.
    WebsocketProcess& Pusher() { return *mPusher; }

    // The texts the page receives until the marker that the test sends last.
    QStringList Received()
    {
        // The marker travels over the same connection after every earlier send, so once it
        // arrives, everything sent before it has arrived too.
        Pusher().SendText("end");
        // Runs the event loop for up to 5 s; on timeout the one-entry list makes the caller's
        // comparison fail and print this text instead of hanging.
        if (!QTest::qWaitFor([this] { return mReceived.contains(QStringLiteral("end")); }, 5000))
            return {QStringLiteral("timed out")};
        // If nothing was sent before the marker, indexOf gives 0 and the result is empty, which
        // the first check in newestSample relies on.
        QStringList got = mReceived.mid(0, mReceived.indexOf(QStringLiteral("end")));
        // Drops the marker and anything after it, so the next call starts from an empty list.
        mReceived.clear();
        return got;
    }

    static SampleData& Store() { return *SampleData::GetInstance(); }

    // Appends one record in the argument order time, mV, mA, W, power factor, Hz, then three
    // energies that default to 0.
    static void Stored(double t, double mV, double mA, double w, double pf, double hz, double e1 = 0, double e2 = 0,
                       double e3 = 0)
    {
        Store().AddSampleFromFile(t, mV, mA, w, pf, hz, e1, e2, e3);
    }

private slots:
    void initTestCase()
    {
        mApp = std::make_unique<TestAppFolder>();
        QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
        // The pusher is built on the store and the server before Start, and the page connects only
        // after Start succeeds.
        mPusher = std::make_unique<WebsocketProcess>(SampleData::GetInstance(), server);
        QVERIFY(server->Start("127.0.0.1", kPortBase, mApp->FilePath(QStringLiteral("wwwRoot")).toStdString(),
                              "websocket.html"));
        mPage = std::make_unique<QWebSocket>();
        // Connected before open so that no message can arrive without being recorded.
        connect(mPage.get(), &QWebSocket::textMessageReceived, this, [this](const QString& t) { mReceived << t; });
        // Uses server->Port() rather than kPortBase, so the page reaches whatever port the server
        // actually bound.
        mPage->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->Port())));
        QTRY_COMPARE_WITH_TIMEOUT(mPage->state(), QAbstractSocket::ConnectedState, 20000);
    }

    void cleanupTestCase()
    {
        mPage.reset();
        QtuHttpWebSocket::GetInstance()->Stop();
    }

    void init()
    {
        Store().Clear();
        Store().SetTestMode(TestModeNormal);
        Store().SetCalcElectricEnergy(false);
        mReceived.clear();
    }

    // JsonNumber keeps six significant digits: 229876.54 becomes "229877", and 999999.5 rounds to
    // 1e+06. Non-finite values are written as null.
    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("230.5") << 230.5 << "230.5";
        QTest::newRow("3.0") << 3.0 << "3";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("1e-05") << 0.00001 << "1e-05";
        QTest::newRow("0.0001") << 0.0001 << "0.0001";
        QTest::newRow("million") << 1e6 << "1e+06";
        QTest::newRow("999999.5 rounds up") << 999999.5 << "1e+06";
        QTest::newRow("mV of 229.87654 V") << 229876.54 << "229877";
        QTest::newRow("negative") << -0.125 << "-0.125";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("NaN") << std::nan("") << "null";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << "null";
    }
    void number()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(WebsocketProcess::JsonNumber(value)), text);
    }

    // Samples travel exactly: the page formats the very double the desktop
    // formats, so both show the same time and value texts.
    void exact_data()
    {
        // JsonExact keeps every digit that the double needs, so 0.1 + 0.2 is written as
        // 0.30000000000000004 rather than 0.3.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 0.1 << "0.1";
        QTest::newRow("below 1000 s") << 999.123 << "999.123";
        QTest::newRow("a day and a bit") << 86400.001 << "86400.001";
        QTest::newRow("a year") << 31536000.25 << "31536000.25";
        QTest::newRow("whole") << 5000.0 << "5000";
        QTest::newRow("mV of 229.87654 V") << 229876.54 << "229876.54";
        QTest::newRow("a sum that is not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("1 ms short of a second") << 0.999 << "0.999";
        QTest::newRow("NaN") << std::nan("") << "null";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
    }
    void exact()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const std::string written = WebsocketProcess::JsonExact(value);
        QCOMPARE(QString::fromStdString(written), text);
        // Only finite values are parsed back, because "null" does not read as the original NaN or
        // infinity.
        if (std::isfinite(value))
            QCOMPARE(QByteArray::fromStdString(written).toDouble(), value);
    }

    void simpleMessages()
    {
        WebsocketProcess* p = mPusher.get();
        // The four flags come out as SerialOpenStatus, IsOnTest, FileIsOpen and IsBusy. The tool
        // bar states follow them, and bStopVisible is 0 in both cases.
        p->SendStatus(true, false, true, false);
        p->SendStatus(false, true, false, true);
        p->SendStatusBarMsg(QStringLiteral("文件 \"C:\\a\\b.ed\"\n\t\x01"), 3, 8000);
        p->SendStatusBarMsg(QStringLiteral("ok"), 7, 0);
        p->SendLanguageChange(1);
        // Each message reads the store when it is sent, so every store change comes just before
        // its send. In trigger mode the page gets mode 3, and with energy calculation on, the
        // shown list grows from 1..5 to 1..8.
        Store().SetCalcElectricEnergy(false);
        Store().SetTestMode(TestModeTrigger);
        p->SendModeChanged();
        Store().SetCalcElectricEnergy(true);
        p->SendCalcElectricEnergyChanged();
        Store().SetCalcElectricEnergy(false);
        p->SendCalcElectricEnergyChanged();
        // Both counts are 0 because init() emptied the store.
        p->SendExceedLimit();
        p->SendClearData();
        p->SendModalClose();
        p->SendWorkProgress(40, QStringLiteral("第 \"1\" 页"));
        const QStringList expected = {
            // The tool bar's states go with the facts (ActionStates::For).
            "{\"msgType\":\"Status\", \"SerialOpenStatus\":1, \"IsOnTest\":0, \"FileIsOpen\":1, \"IsBusy\":0,"
            "\"states\":{\"bNew\":1,\"bOpen\":1,\"bSave\":1,\"bSaveAs\":1,\"bExportExcel\":1,\"bPrint\":1,"
            "\"bSearch\":1,\"bStartVisible\":1,\"bStartEnabled\":1,\"bStopVisible\":0,\"bOneShot\":1,\"bTimer\":1,"
            "\"bSetLimit\":1,\"bSetUnit\":1,\"bClose\":1,\"bRemoveRows\":1}}",
            "{\"msgType\":\"Status\", \"SerialOpenStatus\":0, \"IsOnTest\":1, \"FileIsOpen\":0, \"IsBusy\":1,"
            "\"states\":{\"bNew\":0,\"bOpen\":0,\"bSave\":0,\"bSaveAs\":0,\"bExportExcel\":0,\"bPrint\":0,"
            "\"bSearch\":0,\"bStartVisible\":0,\"bStartEnabled\":0,\"bStopVisible\":0,\"bOneShot\":0,\"bTimer\":0,"
            "\"bSetLimit\":0,\"bSetUnit\":0,\"bClose\":0,\"bRemoveRows\":0}}",
            QStringLiteral("{\"msgType\":\"statusBarMsg\", \"msg\":\"文件 \\\"C:\\\\a\\\\b.ed\\\"\\n\\t\\u0001\", \"color\":3, \"timeoutMs\":8000}"),
            "{\"msgType\":\"statusBarMsg\", \"msg\":\"ok\", \"color\":7, \"timeoutMs\":0}",
            // With the pager's range and the reasons of the number checks.
            "{\"msgType\":\"languageChange\",\"languageIndex\":1,\"ranges\":{\"RowsPerPage\":[1,10000,0,"
            "\"请输入整数\",\"请输入 1 - 10000 范围内的数值\"]},\"reasons\":{\"notNumber\":\"请输入数值\","
            "\"notWhole\":\"请输入整数\"}}",
            // With the quantities the views show (IsQuantityShown).
            "{\"msgType\":\"modeChanged\", \"mode\":3,\"shown\":[1,2,3,4,5]}",
            "{\"msgType\":\"CalcElectricEnergyChanged\", \"calcElectricEnergy\":1,\"shown\":[1,2,3,4,5,6,7,8]}",
            "{\"msgType\":\"CalcElectricEnergyChanged\", \"calcElectricEnergy\":0,\"shown\":[1,2,3,4,5]}",
            "{\"msgType\":\"exceedLimit\",\"count\":0}",
            "{\"msgType\":\"clearData\",\"count\":0}",
            "{\"msgType\":\"modal-btnClose\"}",
            QStringLiteral("{\"msgType\":\"workProgress\",\"percent\":40,\"text\":\"第 \\\"1\\\" 页\"}"),
        };
        const QStringList got = Received();
        QCOMPARE(got, expected);
        // Every hand-written message is valid JSON.
        for (const QString& text : got) {
            QJsonParseError error;
            QJsonDocument::fromJson(text.toUtf8(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(text));
        }
    }

    void unitPrecisionAndLimit()
    {
        SampleData& s = Store();
        s.SetAutoUnit(TupleVoltage, false);
        // Voltage limits are stored in mV but sent in the fixed unit that is reported as "V":
        // 200000 gives 200, and 250000.6 gives 250.0006, written as 250.001.
        s.SetVoltageUnit(1);
        s.SetAutoUnit(TupleCurrent, false);
        s.SetCurrentUnit(0);
        s.SetAutoUnit(TuplePower, true);
        s.SetPrecision(TupleVoltage, 3);
        // Zeroes every limit first, so each quantity not set below reads 0 in the limit message.
        for (int q = TupleVoltage; q < TupleCount; ++q)
            s.SetLimit(static_cast<SampleTupleIndex>(q), {0.0, 0.0});
        s.SetLimit(TupleVoltage, {200000.0, 250000.6});   // mV, shown in V
        s.SetLimit(TupleCurrent, {0.1, 16000.0});          // mA
        // The equal bounds are still sent, as 50 and 50.
        s.SetLimit(TupleFrequency, {50.0, 50.0});          // equal: no limit in force

        Pusher().SendUnitPrecision();
        Pusher().SendLimit();
        const QStringList got = Received();
        QCOMPARE(got.size(), 2);

        // Builds the expected unit text from the store's own accessors, so only the message layout
        // is checked here; the startsWith check below fixes the concrete unit texts.
        QString units = QStringLiteral("{\"msgType\":\"unitPrecision\"");
        for (int q = TupleVoltage; q < TupleCount; ++q) {
            const QString k = SampleData::TupleKey(q);
            units += QStringLiteral(",\"%1-unit\":\"%2\",\"%1-auto\":%3,\"%1-precision\":%4")
                         .arg(k, s.TupleUnit(q)).arg(s.IsAutoUnit(q) ? 1 : 0).arg(s.Precision(q));
        }
        units += QLatin1Char('}');
        QCOMPARE(got[0], units);
        QVERIFY(got[0].startsWith(QStringLiteral(
            "{\"msgType\":\"unitPrecision\",\"voltage-unit\":\"V\",\"voltage-auto\":0,\"voltage-precision\":3,\"current-unit\":\"mA\",\"current-auto\":0,")));

        QCOMPARE(got[1], QStringLiteral(
            "{\"msgType\":\"limit\",\"voltage-lower\":200,\"voltage-upper\":250.001,\"current-lower\":0.1,\"current-upper\":16000,"
            "\"power-lower\":0,\"power-upper\":0,\"powerFactor-lower\":0,\"powerFactor-upper\":0,\"Frequency-lower\":50,\"Frequency-upper\":50,"
            "\"EValidEnergy-lower\":0,\"EValidEnergy-upper\":0,\"ETheoryEnergy-lower\":0,\"ETheoryEnergy-upper\":0,"
            "\"EInvalidEnergy-lower\":0,\"EInvalidEnergy-upper\":0,\"CurrentSum-lower\":0,\"CurrentSum-upper\":0}"));
    }

    void newestSample()
    {
        WebsocketProcess* p = mPusher.get();
        // With no record in the store, nothing at all is sent.
        p->SendNewestSampleData();               // no record: nothing
        QCOMPARE(Received(), QStringList());

        Stored(0.5, 229876.54, 230, 52.9, 0.998, 50.0);
        // Power is NaN and comes out as null. The index 1 is the zero-based position of this
        // second record. Time keeps 12345.678, more than the six digits JsonNumber gives, and
        // CurrentSum is the running sum of current, 230 + 0.1 = 230.1.
        Stored(12345.678, 230000, 0.1, std::nan(""), 1.0, 49.99, 0.00001, 1e6, 3.0);
        p->SendNewestSampleData();
        QCOMPARE(Received(), QStringList({QStringLiteral(
            "{\"msgType\":\"newestSampleData\",\"index\":1,\"time\":12345.678,\"voltage\":230000,\"current\":0.1,\"power\":null,"
            "\"powerFactor\":1,\"Frequency\":49.99,\"EValidEnergy\":1e-05,\"ETheoryEnergy\":1e+06,\"EInvalidEnergy\":3,\"CurrentSum\":230.1}")}));
    }

    void newestInTriggerTest()
    {
        Store().SetTestMode(TestModeTrigger);
        WebsocketProcess* p = mPusher.get();
        Stored(0.2, 1, 2, 3, 0.5, 50);
        // Before any peak record exists, trigger mode sends only the normal-sample message.
        p->SendNewestSampleData();   // before the first trigger record
        QCOMPARE(Received(), QStringList({QStringLiteral(
            "{\"msgType\":\"newestSampleDataNormal\",\"index\":0,\"time\":0.2,\"voltage\":1,\"current\":2,\"power\":3,"
            "\"powerFactor\":0.5,\"Frequency\":50,\"EValidEnergy\":0,\"ETheoryEnergy\":0,\"EInvalidEnergy\":0,\"CurrentSum\":2}")}));

        Store().AddPeakFromFile(0.1, 10, 20, 30, 0.9, 50, 0, 0, 0);
        // Once a peak exists, two messages follow in this order: the peak as newestSampleData,
        // then the newest normal sample.
        p->SendNewestSampleData();
        const QStringList got = Received();
        QCOMPARE(got.size(), 2);
        QVERIFY(got[0].startsWith(QStringLiteral("{\"msgType\":\"newestSampleData\",\"index\":0,\"time\":0.1,\"voltage\":10,")));
        QVERIFY(got[1].startsWith(QStringLiteral("{\"msgType\":\"newestSampleDataNormal\",\"index\":0,\"time\":0.2,")));
    }

    void minMaxAverage()
    {
        // Voltage is lowest at time 1 and highest at 2000.125, with average 230000. CurrentSum
        // runs 100 then 400, giving max 400 and average 250.
        Stored(1.0, 220000, 100, 22, 0.9, 50);
        Stored(2000.125, 240000, 300, 72, 1.0, 50.5);
        Pusher().SendMinMaxAverageData();
        const QStringList got = Received();
        QCOMPARE(got.size(), 1);
        const QString& t = got[0];
        QVERIFY2(t.startsWith(QStringLiteral(
            "{\"msgType\":\"MinMaxAverageData\",\"voltage-min-time\":1,\"voltage-min-val\":220000,\"voltage-max-time\":2000.125,"
            "\"voltage-max-val\":240000,\"voltage-average-val\":230000,\"current-min-time\":1,\"current-min-val\":100,")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("\"powerFactor-average-val\":0.95,\"Frequency-min-time\":1,\"Frequency-min-val\":50,")));
        QVERIFY2(t.endsWith(QStringLiteral("\"CurrentSum-max-val\":400,\"CurrentSum-average-val\":250}")), qPrintable(t));
        // Every quantity from voltage to the current sum, five members each.
        QCOMPARE(t.count(QStringLiteral("-val\":")), 27);
        QCOMPARE(t.count(QStringLiteral("-time\":")), 18);
    }

    void historyPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("first");   // -1: no "data"
        QTest::addColumn<int>("count");
        // With 45 records and 30 a page, page 0 is the newest: indices 30..44 (15 rows), and page
        // 1 holds 0..29. Pages past the end, or below 0, send no "data" member but still echo
        // newPageIndex.
        QTest::newRow("newest") << 0 << 30 << 15;
        QTest::newRow("older") << 1 << 0 << 30;
        QTest::newRow("beyond") << 2 << -1 << 0;
        QTest::newRow("negative") << -1 << -1 << 0;
    }
    void historyPage()
    {
        QFETCH(int, page);
        QFETCH(int, first);
        QFETCH(int, count);
        for (int i = 0; i < 45; ++i)
            Stored(i, 230000 + i, 100, 23, 1, 50);
        Pusher().SendPageSampleData(page, 30);
        const QStringList got = Received();
        QCOMPARE(got.size(), 1);
        // The message ends with the newline a jsoncpp FastWriter writes.
        QVERIFY(got[0].endsWith(QLatin1Char('\n')));
        Json::Value root;
        QVERIFY(Json::Reader().parse(got[0].toStdString(), root));
        QCOMPARE(root["msgType"].asString(), std::string("pageSampleData"));
        QCOMPARE(root["newPageIndex"].asInt(), page);
        // isMember must be checked before root["data"]: the non-const operator[] adds a null
        // member, and that null has size 0 for the empty rows.
        QCOMPARE(root.isMember("data"), first >= 0);
        QCOMPARE(static_cast<int>(root["data"].size()), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(root["data"][i]["index"].asInt(), first + i);
    }

    void historyPageText()
    {
        // Rows are written with sorted keys and with 17 significant digits (0.1 becomes
        // 0.10000000000000001). Whole doubles get ".0", the index stays an integer, and an
        // infinite voltage becomes null.
        Stored(0.1, 230000, 230, 0.1, 1, 50);
        Stored(0.2, std::numeric_limits<double>::infinity(), 230, 1, 1, 50);
        Pusher().SendPageSampleData(0, 30);
        const QStringList got = Received();
        QCOMPARE(got.size(), 1);
        const QString expectedRow0 = QStringLiteral(
            "{\"CurrentSum\":230.0,\"EInvalidEnergy\":0.0,\"ETheoryEnergy\":0.0,\"EValidEnergy\":0.0,\"Frequency\":50.0,"
            "\"current\":230.0,\"index\":0,\"power\":0.10000000000000001,\"powerFactor\":1.0,\"time\":0.10000000000000001,\"voltage\":230000.0}");
        QCOMPARE(got[0], QStringLiteral("{\"data\":[") + expectedRow0 + QStringLiteral(
            ",{\"CurrentSum\":460.0,\"EInvalidEnergy\":0.0,\"ETheoryEnergy\":0.0,\"EValidEnergy\":0.0,\"Frequency\":50.0,"
            "\"current\":230.0,\"index\":1,\"power\":1.0,\"powerFactor\":1.0,\"time\":0.20000000000000001,\"voltage\":null}],"
            "\"msgType\":\"pageSampleData\",\"newPageIndex\":0}") + QLatin1Char('\n'));

        // The same text as jsoncpp's FastWriter gives for the same values.
        Json::Value root(Json::objectValue);
        root["msgType"] = "pageSampleData";
        root["newPageIndex"] = 0;
        Json::Value row(Json::objectValue);
        // Int64 so that the index is written as an integer, without ".0".
        row["index"] = Json::Int64(0);
        const double values[] = {0.1, 230000, 230, 0.1, 1, 50, 0, 0, 0, 0};
        for (int q = 0; q < TupleCount; ++q)
            row[SampleData::TupleKey(q).toStdString()] = values[q];
        row["note"] = "中文 \"q\" \\";
        root["data"].append(row);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const std::string fast = Json::FastWriter().write(root);
#pragma GCC diagnostic pop
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
        QCOMPARE(QString::fromStdString(Json::writeString(builder, root) + "\n"), QString::fromStdString(fast));
    }

    // A test the charts do not draw (single shots) reaches the page's chart
    // whole up to 4 shots a pixel column: every shot of every quantity, in
    // the stored unit.
    void chartHistoryOfSingleShots_data()
    {
        // Rows run from one shot up to four shots per column, the densest case that still sends
        // every shot.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("shots");
        const int fewest = WebsocketProcess::kMinChartColumns;
        QTest::newRow("one shot") << fewest << 1;
        QTest::newRow("4 a column, the narrowest chart") << fewest << 4 * fewest;
        QTest::newRow("4 a column") << 100 << 400;
    }
    void chartHistoryOfSingleShots()
    {
        QFETCH(int, columns);
        QFETCH(int, shots);
        // Shots are taken 2.5 s apart; voltages rise by 1 mV per shot, so each pair can be matched
        // to its shot.
        Store().SetTestMode(TestModeOneShot);
        for (int i = 0; i < shots; ++i)
            Stored(i * 2.5, 230000 + i, 500, 110, 0.96, 50);
        Pusher().SendChartHistory(0, columns);
        const QStringList got = Received();
        QCOMPARE(got.size(), 1);
        Json::Value root;
        QVERIFY(Json::Reader().parse(got[0].toStdString(), root));
        QCOMPARE(root["msgType"].asString(), std::string("chartHistory"));
        // index is the zero-based position of the last shot.
        QCOMPARE(root["index"].asInt(), shots - 1);
        const Json::Value& voltage = root["voltage"];
        // Each quantity is one flat array of [time, value] pairs, so it has twice as many entries
        // as there are shots, with voltage in stored mV.
        QCOMPARE(int(voltage.size()), 2 * shots);
        for (int i = 0; i < shots; ++i) {
            QCOMPARE(voltage[2 * i].asDouble(), i * 2.5);
            QCOMPARE(voltage[2 * i + 1].asDouble(), 230000.0 + i);
        }
        QCOMPARE(int(root["Frequency"].size()), 2 * shots);
    }
};

// QTEST_MAIN gives the event loop that the sockets and qWaitFor need; the moc include is required
// because the Q_OBJECT class sits in this .cpp file.
QTEST_MAIN(TestWebsocketProcess)
#include "tst_websocketprocess.moc"
