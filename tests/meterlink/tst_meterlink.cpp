/*
 * Tests meter readings and connections against a simulated meter (MeterSim) reached through its
 * slave serial path. The cases cover decoding for each protocol type, malformed answers, silence,
 * late answers, unplugging, baud probing, catalogue settings applied on connect, and asynchronous
 * readings and connections. initTestCase creates one StoreMeter, and every test reaches it through
 * Meter() and hands it to its own SampleData with SetMeter. Each test collects Qt messages into
 * g_debugLines, and cleanup closes the shared meter and restores the short link time-outs so that
 * no test's state carries over. Request counts from the simulator show how many attempts a reading
 * made: five for a malformed answer, one for success or silence.
 */
#include <QtTest>

#include <thread>

#include "DeviceConnect.h"
#include "MeterLink.h"
#include "MeterPort.h"
#include "StoreMeter.h"
#include "MeterSim.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "TestLinkTimeouts.h"
#include "TestSupport.h"

using Values = std::vector<double>;
// Registers Values so that QTest data columns can hold it through addColumn<Values> and QFETCH.
Q_DECLARE_METATYPE(Values)

namespace {

// Raw counts the simulator answers with, in the order given by the comment in scaling_data;
// scaling_data lists the values each protocol type decodes from them.
const MeterSim::RawCounts kCounts{22000, 12345, 67890, -1000, 500};

// Debug lines of the exchange, collected while a test runs.
QStringList g_debugLines;

// Type and context are ignored, so every message, debug lines included, is kept as plain text;
// while installed it replaces Qt's default output.
void CollectDebug(QtMsgType, const QMessageLogContext&, const QString& strMsg)
{
    // The checksum and silence cases look for the link's own debug lines here.
    g_debugLines << strMsg;
}

// Starts a meter giving kCounts; a silent one lets its first second of
// requests go unanswered.
bool StartMeter(MeterSim& sim, bool bSilent = false)
{
    // On a failed start the counts are never set and the caller gets false.
    if (!sim.Start())
        return false;
    sim.SetRaw(kCounts);
    if (bSilent)
        sim.StaySilent(1000);
    return true;
}

// Starts the meter, giving kCounts, and connects the store to it at 9600.
bool ConnectToMeter(SampleData& store, MeterSim& sim, QString& err)
{
    if (!StartMeter(sim))
        return false;
    // Passed as a named int, not a literal, as in every ConnectDevice call here.
    int iBaud = 9600;
    return store.ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err);
}

} // namespace

// QtTest runs the private slots in order of declaration, with init and cleanup around each test
// and initTestCase and cleanupTestCase around them all.
class TestMeterLink : public QObject
{
    Q_OBJECT
    // The program store's meter, as the window gives it.
    std::unique_ptr<StoreMeter> mMeter;
    // Dereferences mMeter, so it is valid only between initTestCase and cleanupTestCase.
    MeterPort& Meter() { return mMeter->meter; }

private slots:
    void initTestCase()
    {
        // Set before the StoreMeter exists, so it is built with the short time-outs already in
        // force.
        UseShortLinkTimeouts();
        mMeter = std::make_unique<StoreMeter>();
    }

    void cleanupTestCase()
    {
        mMeter.reset();
    }

    void init()
    {
        g_debugLines.clear();
        // Cleared first and installed per test, so g_debugLines holds only the current test's
        // messages.
        qInstallMessageHandler(CollectDebug);
    }

    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        // Tests that connect through a store leave the shared meter open; several later checks
        // expect it to start closed.
        Meter().Close();
        // Undoes tests that lengthen attempts to a minute, such as UseShortLinkTimeouts(60000), so
        // the next test gets short waits again.
        UseShortLinkTimeouts();
    }

    void scaling_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<Values>("expected");
        // voltage mV, current mA, power W, power factor, frequency Hz
        QTest::newRow("type 1") << 1 << Values{220000, 12345, 678.9, -1.0, 50.0};
        // Type 2 differs from type 1 only in current, divided by 10: 12345 gives 1234.5.
        QTest::newRow("type 2") << 2 << Values{220000, 1234.5, 678.9, -1.0, 50.0};
        // Type 3 also divides power by 1000: 67890 gives 67.89.
        QTest::newRow("type 3") << 3 << Values{220000, 1234.5, 67.89, -1.0, 50.0};
        // Type 4 divides current by 100 (123.45) and keeps type 3's power scale.
        QTest::newRow("type 4") << 4 << Values{220000, 123.45, 67.89, -1.0, 50.0};
        // An unknown protocol number leaves current and power as raw counts, while voltage, power
        // factor and frequency keep their scaling.
        QTest::newRow("unknown type") << 9 << Values{220000, 12345, 67890, -1.0, 50.0};
    }

    void scaling()
    {
        QFETCH(int, protocol);
        QFETCH(Values, expected);
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        Values values;
        QString err;
        // Exchange is called on a bare port, with no store involved; on failure err becomes the
        // test's message.
        QVERIFY2(MeterLink::Exchange(port, EnumProtocolType(protocol), values, err), qPrintable(err));
        QCOMPARE(values.size(), size_t(5));
        // QCOMPARE on doubles uses a fuzzy compare, so quotients such as 678.9 match the listed
        // values.
        for (size_t i = 0; i < 5; ++i)
            QCOMPARE(values[i], expected[i]);
        // A single request means the first attempt succeeded with no retry.
        QCOMPARE(sim.Requests(), 1);
    }

    void answerFaults_data()
    {
        QTest::addColumn<QByteArray>("stray");
        QTest::addColumn<bool>("badChecksum");
        QTest::addColumn<int>("truncateTo");
        QTest::addColumn<int>("splitGapMs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("requests");
        // A reading that succeeds leaves no error text behind.
        QTest::newRow("stray bytes before the header") << QByteArray("\x01\x55", 2) << false << -1 << 0 << true
                                                       << "" << 1;
        // Bytes that never begin an answer are not taken for silence.
        QTest::newRow("endless stray bytes") << QByteArray(500, '\x55') << false << -1 << 0 << false
                                             << "接收到无法识别的应答：65个字节中没有数据头" << 5;
        // Truncating the frame to zero leaves only the seven stray bytes, and the error text
        // reports that count.
        QTest::newRow("only garbage") << QByteArray("garbage", 7) << false << 0 << 0 << false
                                      << "接收到无法识别的应答：7个字节中没有数据头" << 5;
        // Every attempt gets the corrupted checksum, so all five requests fail.
        QTest::newRow("wrong checksum") << QByteArray() << true << -1 << 0 << false << "数据校验码错误" << 5;
        // The answer arrives in two pieces split at byte 9 and 40 apart; the link must join them
        // into one frame and succeed on its first request.
        QTest::newRow("split under the gap") << QByteArray() << false << -1 << 40 << true << "" << 1;
        // Cutting the frame to 12 bytes gives a length error rather than the one for a bare
        // header.
        QTest::newRow("truncated frame") << QByteArray() << false << 12 << 0 << false << "接收数据长度不对" << 5;
        // Only the frame's first byte is sent.
        QTest::newRow("header only") << QByteArray() << false << 1 << 0 << false << "接收数据失败" << 5;
    }

    void answerFaults()
    {
        QFETCH(QByteArray, stray);
        QFETCH(bool, badChecksum);
        QFETCH(int, truncateTo);
        QFETCH(int, splitGapMs);
        QFETCH(bool, ok);
        QFETCH(QString, err);
        QFETCH(int, requests);

        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        MeterSim::Behaviour b;
        b.strayBefore = stray;
        b.badChecksum = badChecksum;
        b.truncateTo = truncateTo;
        // Splitting applies only to rows with a gap; the split offset is the same for all of them.
        if (splitGapMs > 0) {
            b.splitAt = 9;
            b.splitGapMs = splitGapMs;
        }
        // The same faulty behaviour covers five answers, one for each attempt of a failing
        // exchange; a successful row uses only the first.
        sim.Enqueue(b, 5);

        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        Values values;
        QString text;
        QCOMPARE(MeterLink::Exchange(port, ProtocolType1, values, text), ok);
        // For successful rows the expected text is empty, so Exchange must not write an error on
        // success.
        QCOMPARE(text, err);
        QCOMPARE(sim.Requests(), requests);
        // A failed exchange leaves values empty.
        QCOMPARE(values.size(), size_t(ok ? 5 : 0));
        if (ok)
            QCOMPARE(values[1], 12345.0);
        if (badChecksum) {
            // Three lines per attempt: computed sum, received byte, the body.
            const QByteArray frame = MeterSim::EncodeFrame(kCounts);
            // Fifteen lines are three per attempt times five attempts.
            QCOMPARE(g_debugLines.size(), 15);
            QVERIFY(g_debugLines[0].startsWith(QStringLiteral("code:0X")));
            // The link's computed sum equals the checksum of the untouched frame, so only the
            // checksum byte was corrupted; it is printed in upper-case hex after the prefix.
            QCOMPARE(g_debugLines[0], QString::asprintf("code:0X%X", uint(MeterSim::Checksum(frame))));
            // The received checksum byte printed on the second line must differ from the computed
            // one.
            QVERIFY(g_debugLines[1] != g_debugLines[0]);
            // The third line starts with the frame's leading bytes as the link prints them.
            QVERIFY(g_debugLines[2].startsWith(QStringLiteral(" 10 0 0 55 F0")));
        }
    }

    void silenceEndsAtOnce()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        // Unlike a malformed answer, silence stops the exchange after one request with no retries.
        sim.StaySilent(5);
        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        Values values;
        QString err;
        QVERIFY(!MeterLink::Exchange(port, ProtocolType1, values, err));
        QCOMPARE(err, QStringLiteral("等待数据可读失败"));
        QCOMPARE(sim.Requests(), 1);
        // The same error text also goes to the debug output.
        QVERIFY(g_debugLines.contains(err));
    }

    void lateAnswerIsNotTakenForTheNext()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        MeterSim::RawCounts second = kCounts;
        second.current = 777;
        // Request 0 is answered with kCounts and every later one with current 777, so a stale
        // answer can be told apart by its current.
        sim.SetScript([second](std::uint64_t n) { return n == 0 ? kCounts : second; });
        // Each answer is delayed; the first exchange gives up before its answer arrives.
        sim.DelayAnswer(450);
        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        Values values;
        QString err;
        QVERIFY(!MeterLink::Exchange(port, ProtocolType1, values, err)); // the answer comes after the wait
        QTRY_COMPARE_WITH_TIMEOUT(sim.Answers(), 1, 10000);              // ... and now lies in the input
        // This exchange sends request 1 while answer 0 (current 12345) still waits in the input;
        // getting 777 proves the stale answer was discarded and not read as this reply.
        QVERIFY2(MeterLink::Exchange(port, ProtocolType1, values, err), qPrintable(err));
        QCOMPARE(values[1], 777.0);
    }

    // A closed port says so, whatever error an earlier call left behind.
    void sendOnClosedPort()
    {
        SampleData store;
        store.SetMeter(&Meter());
        Values values;
        int iBaud = 9600;
        QString err;
        // A missing port makes the connect fail and leaves the shared port closed.
        QVERIFY(!store.ConnectDevice(QStringLiteral("/dev/orpex-none"), ProtocolType1, iBaud, QString(), err));
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        // Preloaded so the check below proves that the reading replaces any earlier text.
        err = QStringLiteral("left from before");
        QVERIFY(!store.GetElectircData(values, err));
        QCOMPARE(err, QStringLiteral("串口未打开"));
        QVERIFY(values.empty());
    }

    // The meter pulled while it is being asked: the reading fails at once and
    // says the device is gone.
    void unplugDuringExchange()
    {
        MeterSim sim;
        SampleData store;
        store.SetMeter(&Meter());
        QString err;
        QVERIFY2(ConnectToMeter(store, sim, err), qPrintable(err));
        // Forgets the connection's own request, so the single request counted below is the
        // reading's.
        sim.ResetCounters();
        sim.DelayAnswer(5000);
        MeterLink::LinkTimeouts t = MeterLink::GetLinkTimeouts();
        const MeterLink::LinkTimeouts saved = t;
        // The answer delay is longer than the raised wait, so without the unplug the reading would
        // run the full wait; the elapsed-time check shows that the unplug cut it short.
        t.iWaitMs = 3000;
        MeterLink::SetLinkTimeouts(t);
        // Unplugs only once the request has reached the simulator; if none comes within the limit,
        // nothing is unplugged and the error check fails.
        std::thread pull([&sim] {
            if (sim.WaitForRequests(1, 3000))
                sim.Unplug();
        });
        Values values;
        QElapsedTimer timer;
        timer.start();
        const bool ok = store.GetElectircData(values, err);
        // Joined before any check, because the thread holds sim by reference and a failing check
        // returns at once.
        pull.join();
        // Restored before the checks for the same reason; cleanup would otherwise be the first to
        // reset them.
        MeterLink::SetLinkTimeouts(saved);
        QVERIFY(!ok);
        QCOMPARE(err, QStringLiteral("串口已关闭，设备已断开"));
        QVERIFY(timer.elapsed() < 2500); // not the whole wait
        QCOMPARE(sim.Requests(), 1);
    }

    void probeFindsRate_data()
    {
        QTest::addColumn<int>("onlyBaud");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("requests");
        QTest::newRow("9600") << 9600 << true << 9600 << 1;
        // 9600 is tried first and goes unanswered, then 19200 answers, giving two requests.
        QTest::newRow("19200 only") << 19200 << true << 19200 << 2;
        // The meter answers only at 4800; after two unanswered requests the probe gives up and
        // leaves iBaud at -1.
        QTest::newRow("no meter") << 4800 << false << -1 << 2;
    }

    void probeFindsRate()
    {
        QFETCH(int, onlyBaud);
        QFETCH(bool, found);
        QFETCH(int, baud);
        QFETCH(int, requests);
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        sim.AnswerOnlyAtBaud(onlyBaud);
        // The singleton store is only read, to show that probing does not write into it.
        SampleData& store = *SampleData::GetInstance();
        int iBaud = -1;
        QString err;
        bool bResult = false;
        // The probe runs on a thread of its own, as in a device search.
        QScopedPointer<QThread> thread(QThread::create([&] {
            bResult = MeterLink::TestSerialPort(sim.SlavePath(), ProtocolType4, iBaud, err);
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QCOMPARE(bResult, found);
        QCOMPARE(iBaud, baud);
        QCOMPARE(sim.Requests(), requests);
        // The probe used type 4, yet the store still reports type 1 and no port.
        QCOMPARE(int(store.ProtocolType()), 1); // the store is not touched
        QVERIFY(store.PortName().isEmpty());
    }

    void probeMissingPort()
    {
        int iBaud = -1;
        QString err;
        // A port that cannot be opened fails before any rate is tried.
        QVERIFY(!MeterLink::TestSerialPort(QStringLiteral("/dev/orpex-none"), ProtocolType1, iBaud, err));
        QVERIFY(err.startsWith(QStringLiteral("串口(/dev/orpex-none)打开错误")));
        // On failure the probe leaves iBaud untouched.
        QCOMPARE(iBaud, -1);
    }

    void connectAppliesCatalogue_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<double>("power");
        // A name found in the catalogue with a matching protocol gets that entry's units and
        // decimals; 67.89 is type 3's power.
        QTest::newRow("catalogue entry") << "功率计 类型3" << 3 << true << 67.89;
        // An unknown name keeps the current settings, but readings still decode as type 3.
        QTest::newRow("name not there") << "其他" << 3 << false << 67.89;
        // The name is known but the protocol differs, so nothing is applied and power decodes as
        // type 2 (678.9).
        QTest::newRow("other protocol") << "功率计 类型3" << 2 << false << 678.9;
    }

    void connectAppliesCatalogue()
    {
        QFETCH(QString, device);
        QFETCH(int, protocol);
        QFETCH(bool, applied);
        QFETCH(double, power);
        TestAppFolder folder;
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        SampleData store;
        store.SetMeter(&Meter());
        // The settings are read before connecting, and the values saved below are what the
        // unapplied rows must still show afterwards.
        QVERIFY(StoreSettings(store).ReadDeviceConfig());
        const int units[3] = {store.VoltageUnit(), store.CurrentUnit(), store.PowerUnit()};
        const int precision = store.Precision(TuplePower);
        QSignalSpy status(&store, &SampleData::SignalSerialPortStatusChanged);
        int iBaud = 19200;
        QString err;
        QVERIFY2(store.ConnectDevice(sim.SlavePath(), EnumProtocolType(protocol), iBaud, device, err), qPrintable(err));
        // A successful connect gives exactly one status change, to open.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toBool(), true);
        QCOMPARE(store.PortName(), sim.SlavePath());
        QCOMPARE(store.BaudRate(), 19200);
        QCOMPARE(store.DeviceName(), device);
        QCOMPARE(int(store.ProtocolType()), protocol);
        // The simulator saw 19200, so the connect opened at the requested rate.
        QCOMPARE(sim.LastBaud(), 19200);
        if (applied) {
            // The installed entry of type 3: V, mA, W with 2, 1, 3 decimals.
            QCOMPARE(store.VoltageUnit(), 1);
            QCOMPARE(store.CurrentUnit(), 0);
            QCOMPARE(store.PowerUnit(), 0);
            QCOMPARE(store.Precision(TupleCurrent), 1);
            QCOMPARE(store.Precision(TuplePower), 3);
            // Applying the entry turns off automatic units for current; otherwise it stays on.
            QVERIFY(!store.IsAutoUnit(TupleCurrent));
        } else {
            QCOMPARE(store.VoltageUnit(), units[0]);
            QCOMPARE(store.CurrentUnit(), units[1]);
            QCOMPARE(store.PowerUnit(), units[2]);
            QCOMPARE(store.Precision(TuplePower), precision);
            QVERIFY(store.IsAutoUnit(TupleCurrent));
        }

        // Live readings on the shared port, decoded with the device's type.
        Values values;
        // The reading decodes with the protocol the connect stored, as the power column per row
        // shows.
        QVERIFY(store.GetElectircData(values, err));
        QCOMPARE(values[2], power);
    }

    void failedConnectReleasesPort()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.StaySilent(1);
        SampleData store;
        store.SetMeter(&Meter());
        // The settings from before the attempt, type 2 and "x", must survive a failed connect with
        // type 4 and "y".
        store.ApplyDeviceConfig(ProtocolType2, QStringLiteral("x"));
        QSignalSpy status(&store, &SampleData::SignalSerialPortStatusChanged);
        int iBaud = 9600;
        QString err;
        QVERIFY(!store.ConnectDevice(sim.SlavePath(), ProtocolType4, iBaud, QStringLiteral("y"), err));
        QCOMPARE(err, QStringLiteral("等待数据可读失败"));
        // The failed connect closes the port it opened and records no port name.
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QCOMPARE(int(store.ProtocolType()), 2);
        QCOMPARE(store.DeviceName(), QStringLiteral("x"));
        QVERIFY(store.PortName().isEmpty());
        // Every status change, if there was any, must report closed; with no emissions the loop
        // passes.
        for (const auto& s : status)
            QCOMPARE(s.at(0).toBool(), false);

        // A port that is not there.
        QVERIFY(!store.ConnectDevice(QStringLiteral("/dev/orpex-none"), ProtocolType1, iBaud, QString(), err));
        QVERIFY(err.startsWith(QStringLiteral("串口(/dev/orpex-none)打开错误")));
    }

    void closeAndUnplug()
    {
        MeterSim sim;
        SampleData store;
        store.SetMeter(&Meter());
        QString err;
        QVERIFY2(ConnectToMeter(store, sim, err), qPrintable(err));
        int iBaud = 9600;

        // Created after connecting, so only changes from the close are counted.
        QSignalSpy status(&store, &SampleData::SignalSerialPortStatusChanged);
        store.CloseSerialPort();
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QVERIFY(!Meter().IsOpen());
        QVERIFY(store.PortName().isEmpty());
        QCOMPARE(status.count(), 1);
        // The port's close, which the store asked for, is no loss.
        QTest::qWait(50);
        QCOMPARE(status.count(), 1);
        // Closing clears the port name but keeps the baud rate and device name.
        QCOMPARE(store.BaudRate(), 9600);
        QCOMPARE(store.DeviceName(), QStringLiteral("m"));

        // Pulling the cable while connected ends the connection.
        QVERIFY(store.ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err));
        // Drops the reconnect's emission so only the loss is counted.
        status.clear();
        sim.Unplug();
        // The unplug is noticed asynchronously, so the store's state is polled.
        QTRY_VERIFY_WITH_TIMEOUT(store.PortName().isEmpty(), 3000);
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toBool(), false);
        Values values;
        err.clear();
        QVERIFY(!store.GetElectircData(values, err));
        // After the loss a reading reports a closed port.
        QCOMPARE(err, QStringLiteral("串口未打开"));
    }

    // Readings asked of the meter's thread come back one per request, in
    // order, on the thread that asked, and the asking never waits.
    void readingsComeInOrder()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        // Answer n carries current 100 + n; answer 0 goes to the connection, so the three readings
        // should give 101, 102 and 103.
        sim.SetScript([](std::uint64_t n) {
            MeterSim::RawCounts c = kCounts;
            c.current = int(100 + n);
            return c;
        });
        SampleData store;
        store.SetMeter(&Meter());
        QString err;
        int iBaud = 9600;
        QVERIFY2(store.ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err), qPrintable(err));
        QList<quint64> tickets;
        QList<double> currents;
        bool bOnThisThread = true;
        QObject context;
        // The lambda captures locals by reference; tying it to context disconnects it when context
        // goes, before those locals do.
        connect(&Meter(), &MeterReader::ReadingArrived, &context,
                [&](quint64 llTicket, MeterReading reading) {
                    // thread() is the test object's thread, where each reading must be delivered.
                    bOnThisThread = bOnThisThread && QThread::currentThread() == thread();
                    tickets << llTicket;
                    currents << (reading.bOk ? reading.values[1] : -1.0);
                });
        for (quint64 t : {7, 8, 9})
            Meter().RequestReading(t, ProtocolType1);
        // Nothing arrives before the test thread's event loop runs, which only the polling below
        // allows.
        QVERIFY(tickets.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(tickets.size(), 3, 10000);
        QCOMPARE(tickets, (QList<quint64>{7, 8, 9}));
        // Answer 0 was the connection's.
        QCOMPARE(currents, (QList<double>{101, 102, 103}));
        QVERIFY(bOnThisThread);
    }

    // A silent meter holds up only the meter's thread: the window's thread
    // goes on while the exchange waits, and closing the port ends the
    // exchange at once (its reading says so) instead of after its
    // attempts' time-outs.
    void silentMeterHoldsUpNothing()
    {
        MeterSim sim;
        SampleData store;
        store.SetMeter(&Meter());
        QString err;
        QVERIFY2(ConnectToMeter(store, sim, err), qPrintable(err));
        // With minute-long attempts, only the close can end this exchange quickly.
        UseShortLinkTimeouts(60000); // five attempts of a minute each
        sim.StaySilent(100);
        QList<MeterReading> readings;
        QObject context;
        connect(&Meter(), &MeterReader::ReadingArrived, &context,
                [&](quint64, MeterReading reading) { readings << reading; });
        Meter().RequestReading(1, ProtocolType1);
        // Ensures the exchange is already waiting on the silent meter before the test thread is
        // checked.
        QVERIFY(sim.WaitForRequests(1, 10000));
        bool bTimerRan = false;
        // A zero-delay timer fires only if the test thread's event loop is free while the exchange
        // waits.
        QTimer::singleShot(0, this, [&] { bTimerRan = true; });
        QTRY_VERIFY_WITH_TIMEOUT(bTimerRan, 10000);
        QVERIFY(readings.isEmpty());
        QElapsedTimer timer;
        timer.start();
        store.CloseSerialPort();
        // The bound is far below one attempt's minute, so passing shows that the close ended the
        // wait.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(readings.size(), 1, 10000);
        QVERIFY(!readings[0].bOk);
        // The reading still arrives, failed and carrying the cancellation text.
        QCOMPARE(readings[0].strErr, QStringLiteral("读取已取消"));
    }

    // A connection asked for without waiting: the caller goes on at once
    // (nothing is answered before BeginConnectDevice returns) and hears the
    // end once; a connection given up ends at once, however long the meter's
    // time-out, and its meter's late answer changes nothing.
    void connectWithoutWaiting_data()
    {
        QTest::addColumn<QString>("meter");  // "answers", "silent", "absent"
        QTest::addColumn<QString>("then");   // "wait", "cancel", "close", "replace"
        QTest::addColumn<bool>("connected"); // the first connection
        QTest::addColumn<QString>("reason"); // its reason, the start of it
        QTest::newRow("meter answers") << "answers" << "wait" << true << "";
        QTest::newRow("port not there") << "absent" << "wait" << false << "串口(/dev/orpex-none)打开错误";
        // Given up through CancelConnectDevice.
        QTest::newRow("silent meter given up") << "silent" << "cancel" << false << "连接设备已取消";
        // Given up by closing the port.
        QTest::newRow("silent meter, port closed") << "silent" << "close" << false << "连接设备已取消";
        // Given up by starting a connection to the second meter, which always answers.
        QTest::newRow("silent meter, another connection") << "silent" << "replace" << false << "连接设备已取消";
    }

    void connectWithoutWaiting()
    {
        QFETCH(QString, meter);
        QFETCH(QString, then);
        QFETCH(bool, connected);
        QFETCH(QString, reason);
        UseShortLinkTimeouts(60000); // five attempts of a minute each
        MeterSim sim;
        // Only sim may be silent; other always answers and serves the replace row.
        QVERIFY(StartMeter(sim, meter == QLatin1String("silent")));
        MeterSim other;
        QVERIFY(StartMeter(other));
        SampleData store;
        store.SetMeter(&Meter());
        QSignalSpy ended(&store, &SampleData::SignalDeviceConnected);
        QSignalSpy status(&store, &SampleData::SignalSerialPortStatusChanged);
        const QString port = meter == QLatin1String("absent") ? QStringLiteral("/dev/orpex-none") : sim.SlavePath();
        // The returned id comes back as the first argument of SignalDeviceConnected, followed by
        // success and reason.
        const quint64 first = store.BeginConnectDevice(port, ProtocolType1, 9600, QStringLiteral("m"));
        // Nothing is emitted before BeginConnectDevice returns, and the store reports that it is
        // connecting.
        QCOMPARE(ended.count(), 0);
        QVERIFY(store.IsConnecting());
        quint64 second = 0;
        if (then != QLatin1String("wait")) {
            // Waits for the silent meter's request, so the first connection is given up in
            // mid-exchange.
            QVERIFY(sim.WaitForRequests(1, 10000));
            if (then == QLatin1String("cancel"))
                store.CancelConnectDevice();
            else if (then == QLatin1String("close"))
                store.CloseSerialPort();
            else
                second = store.BeginConnectDevice(other.SlavePath(), ProtocolType1, 9600, QStringLiteral("n"));
            // Given up at once.
            QCOMPARE(ended.count(), 1);
        }
        // For the wait rows the outcome arrives asynchronously, so the test polls.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 20000);
        QCOMPARE(ended[0][0].toULongLong(), first);
        QCOMPARE(ended[0][1].toBool(), connected);
        const QString said = ended[0][2].toString();
        QVERIFY2(reason.isEmpty() ? said.isEmpty() : said.startsWith(reason), qPrintable(said));
        // The replacing connection ends with its own id and succeeds.
        if (second != 0) {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
            QCOMPARE(ended[1][0].toULongLong(), second);
            QVERIFY(ended[1][1].toBool());
        }
        // Nothing more comes of the first connection.
        QTest::qWait(200);
        QCOMPARE(ended.count(), second != 0 ? 2 : 1);
        QVERIFY(!store.IsConnecting());
        // The port expected now: other's after a replace, sim's if the first connection succeeded,
        // otherwise none.
        const QString now = second != 0 ? other.SlavePath() : connected ? sim.SlavePath() : QString();
        QCOMPARE(store.PortName(), now);
        QCOMPARE(Meter().IsOpen(), !now.isEmpty());
        // The last status change must match whether a port is open; no changes at all count as
        // closed.
        QCOMPARE(status.isEmpty() ? false : status.last().at(0).toBool(), !now.isEmpty());
        // Closed here while both simulators still exist.
        store.CloseSerialPort();
    }

    void deviceConnectWork_data()
    {
        QTest::addColumn<QString>("meter");  // "answers", "silent", "absent"
        QTest::addColumn<bool>("cancel");    // given up while it runs
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("reason"); // the start of the reason told
        QTest::newRow("meter answers") << "answers" << false << true << false << "";
        QTest::newRow("port not there") << "absent" << false << false << false << "串口(/dev/orpex-none)打开错误";
        // A cancelled connection reports failure, flags the cancellation and gives no reason text.
        QTest::newRow("given up: no reason to show") << "silent" << true << false << true << "";
    }
    // The connection as long work ends once with its own outcome; once ended
    // (and when it goes) it leaves a later connection of the store alone,
    // and work never started hears nothing of another's.
    void deviceConnectWork()
    {
        QFETCH(QString, meter);
        QFETCH(bool, cancel);
        QFETCH(bool, ok);
        QFETCH(bool, cancelled);
        QFETCH(QString, reason);
        UseShortLinkTimeouts(60000);
        MeterSim sim;
        QVERIFY(StartMeter(sim, meter == QLatin1String("silent")));
        SampleData store;
        store.SetMeter(&Meter());
        const QString port = meter == QLatin1String("absent") ? QStringLiteral("/dev/orpex-none") : sim.SlavePath();
        // Held in a unique_ptr so it can be destroyed mid-test; idle is built on the same store
        // but never started.
        auto work = std::make_unique<DeviceConnect>(store, RecordDeviceInfo{port, 9600, QStringLiteral("m"), ProtocolType1});
        DeviceConnect idle(store, RecordDeviceInfo{sim.SlavePath(), 9600, QStringLiteral("m"), ProtocolType1});
        QSignalSpy finished(work.get(), &LongWork::Finished);
        QSignalSpy idleFinished(&idle, &LongWork::Finished);
        work->Start();
        if (cancel) {
            QVERIFY(sim.WaitForRequests(1, 10000));
            work->Cancel();
            // Cancel emits Finished before it returns.
            QCOMPARE(finished.count(), 1); // at once
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished[0][0].toBool(), ok);
        QCOMPARE(finished[0][1].toBool(), cancelled);
        const QString said = finished[0][2].toString();
        QVERIFY2(reason.isEmpty() ? said.isEmpty() : said.startsWith(reason), qPrintable(said));

        MeterSim other;
        QVERIFY(StartMeter(other));
        QSignalSpy ended(&store, &SampleData::SignalDeviceConnected);
        // The new connection starts after the work has ended; cancelling and destroying the old
        // work next must not disturb it.
        const quint64 next = store.BeginConnectDevice(other.SlavePath(), ProtocolType1, 9600, QStringLiteral("n"));
        work->Cancel();
        work.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 20000);
        QCOMPARE(ended[0][0].toULongLong(), next);
        QVERIFY(ended[0][1].toBool());
        QCOMPARE(store.PortName(), other.SlavePath());
        // The old work's Cancel after ending adds no second Finished, and idle, never started,
        // hears nothing.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(idleFinished.count(), 0);
        store.CloseSerialPort();
    }

    // A loss reported for a connection the store has replaced since (the
    // report was on its way while the store reconnected) changes nothing.
    void lossOfAnEarlierConnectionIgnored()
    {
        MeterSim sim;
        SampleData store;
        store.SetMeter(&Meter());
        QString err;
        QVERIFY2(ConnectToMeter(store, sim, err), qPrintable(err));
        // Each connection has its own id; the reconnect below gives a new one, which leaves this
        // one stale.
        const quint64 earlier = Meter().Connection();
        int iBaud = 9600;
        QVERIFY(store.ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err));
        QSignalSpy status(&store, &SampleData::SignalSerialPortStatusChanged);
        // Emitted by hand with the stale id, as if the report were delayed past the reconnect.
        emit Meter().PortLost(earlier);
        // Gives any queued handling time to run before the checks.
        QTest::qWait(50);
        QCOMPARE(status.count(), 0);
        QCOMPARE(store.PortName(), sim.SlavePath());
        QVERIFY(Meter().IsOpen());
        // The loss of the connection now ends it.
        emit Meter().PortLost(Meter().Connection());
        QTRY_VERIFY_WITH_TIMEOUT(store.PortName().isEmpty(), 10000);
        QCOMPARE(status.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMeterLink)
#include "tst_meterlink.moc"
