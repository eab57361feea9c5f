/*
 * Exercises QtKSerialPort against MeterSim, a simulated meter reached through the terminal at
 * SlavePath, and against ports that do not exist. The tests cover opening and reopening at another
 * rate, error texts, blocking reads that end after a silent gap, calls on a closed port, loss of
 * the device during a read, the port list and the shared instance. StateChanged spies check that
 * listeners hear of a port only once it is fully open, and of each close once. Reads and waits
 * block the calling thread, so the unplug test acts from a second thread.
 */
#include <QtTest>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "MeterSim.h"
#include "QtKSerialPort.h"

namespace {

// Raw readings the simulator encodes into each answer. Received frames are compared with
// EncodeFrame of these same values.
const MeterSim::RawCounts kCounts{22000, 500, 10000, 1000, 500};

} // namespace

class TestKSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void openMissingPort()
    {
        QtKSerialPort port;
        QSignalSpy state(&port, &QtKSerialPort::StateChanged);
        QSignalSpy err(&port, &QtKSerialPort::SignalErr);
        // A "%2" in the name stays as it is in the text.
        const QString name = QStringLiteral("/dev/orpex-no-such-port-%2");
        QVERIFY(!port.Open(name, 9600));
        QVERIFY(!port.isOpen());
        // A failed open emits no StateChanged at all.
        QCOMPARE(state.count(), 0);
        // Only %1 is filled, and the name is already written into the literal, so the port's
        // message must carry the name's %2 unchanged.
        const QString expected = QStringLiteral("串口(/dev/orpex-no-such-port-%2)打开错误，错误码：%1").arg(int(port.error()));
        QCOMPARE(port.GetErr(), expected);
        QCOMPARE(int(port.error()), int(QSerialPort::DeviceNotFoundError));
        // SignalErr fires once, with the same text that GetErr returns.
        QCOMPARE(err.count(), 1);
        QCOMPARE(err.at(0).at(0).toString(), expected);
    }

    void failedSettingClosesPort()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        QtKSerialPort port;
        QSignalSpy state(&port, &QtKSerialPort::StateChanged);
        // The terminal opens, but takes no negative baud rate.
        QVERIFY(!port.Open(sim.SlavePath(), -5));
        QCOMPARE(port.GetErr(), QStringLiteral("波特率设置错误，错误码：%1").arg(int(port.error())));
        QVERIFY(port.error() != QSerialPort::NoError);
        // Not left open half set up, and nobody was told it opened.
        QVERIFY(!port.isOpen());
        QCOMPARE(state.count(), 0);
        // The same object opens normally right after, so the failed setting left it reusable.
        QVERIFY(port.Open(sim.SlavePath(), 9600));
    }

    void openAndReopen()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        QtKSerialPort port;
        QSignalSpy state(&port, &QtKSerialPort::StateChanged);
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        QVERIFY(port.Open(sim.SlavePath(), 19200));
        // Opening a port that is already open closes it first, so open, close, open gives three
        // state signals.
        QCOMPARE(state.count(), 3);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        QCOMPARE(state.at(1).at(0).toBool(), false);
        QCOMPARE(state.at(2).at(0).toBool(), true);
        QCOMPARE(port.baudRate(), 19200);
        QVERIFY(port.GetErr().isEmpty());

        // One whole exchange at the new rate.
        sim.SetRaw(kCounts);
        QVERIFY(port.SendData(MeterSim::Request()));
        QVERIFY(port.WaitReadable(2000));
        QByteArray frame;
        QVERIFY(port.Read(frame, MeterSim::kFrameSize));
        QCOMPARE(frame, MeterSim::EncodeFrame(kCounts));
        // The simulator saw the second rate, not the first.
        QCOMPARE(sim.LastBaud(), 19200);

        // The second close of an already closed port emits nothing, so only one more false
        // follows.
        port.close();
        port.close();
        QCOMPARE(state.count(), 4);
        QCOMPARE(state.at(3).at(0).toBool(), false);
    }

    void readStopsAtGap_data()
    {
        // Columns are where the simulator splits the answer, the pause at the split, the length it
        // cuts the answer to (-1 keeps all), and the body bytes Read returns. splitAt counts from
        // the header, so a split at 9 leaves 8 body bytes. With the 100 ms read gap, a 30 ms pause
        // is bridged and all 18 bytes arrive, while a 400 ms pause ends the read after 8.
        QTest::addColumn<int>("splitAt");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("truncateTo");
        QTest::addColumn<int>("expectedBytes");
        // 10 of 18 body bytes, then silence: one gap, the 10 bytes.
        QTest::newRow("short then silence") << 0 << 0 << 11 << 10;
        QTest::newRow("split under the gap") << 9 << 30 << -1 << 18;
        QTest::newRow("split over the gap") << 9 << 400 << -1 << 8;
    }

    void readStopsAtGap()
    {
        QFETCH(int, splitAt);
        QFETCH(int, gapMs);
        QFETCH(int, truncateTo);
        QFETCH(int, expectedBytes);

        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        MeterSim::Behaviour b;
        b.splitAt = splitAt;
        b.splitGapMs = gapMs;
        b.truncateTo = truncateTo;
        sim.Enqueue(b);

        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        // A newly opened port waits 100 ms of silence before a read gives up.
        QCOMPARE(port.ReadGapMs(), 100);
        QVERIFY(port.SendData(MeterSim::Request()));
        QVERIFY(port.WaitReadable(2000));
        QByteArray header;
        // The one-byte header is taken first, leaving an 18-byte body to read.
        QVERIFY(port.Read(header, 1));
        QCOMPARE(header, QByteArray(1, '\x7F'));

        QElapsedTimer timer;
        timer.start();
        QByteArray body;
        // Read returns true only when all the requested bytes arrived. A short read still fills
        // body with what came.
        QCOMPARE(port.Read(body, 18), expectedBytes == 18);
        QCOMPARE(body.size(), expectedBytes);
        QCOMPARE(body, MeterSim::EncodeFrame(kCounts).mid(1, expectedBytes));
        if (expectedBytes < 18)
            QVERIFY(timer.elapsed() >= 90); // it waited one gap before giving up
    }

    void readReturnsOnceInHand()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        // A 60 s gap makes any wait for silence show against the 30 s limit below.
        port.SetReadGapMs(60000);
        // Two answers buffered; a read of one frame takes one and does not wait
        // the gap.
        QVERIFY(port.SendData(MeterSim::Request() + MeterSim::Request()));
        QVERIFY(sim.WaitForRequests(2, 20000));
        QElapsedTimer timer;
        timer.start();
        // Polls until both frames are buffered, so the two reads below take only from the buffer.
        while (port.bytesAvailable() < 2 * MeterSim::kFrameSize && timer.elapsed() < 20000)
            port.waitForReadyRead(20);
        QCOMPARE(port.bytesAvailable(), qint64(2 * MeterSim::kFrameSize));
        timer.restart();
        QByteArray frame;
        QVERIFY(port.Read(frame, MeterSim::kFrameSize));
        QVERIFY(port.WaitReadable(0)); // the second frame is already buffered
        QVERIFY(port.Read(frame, MeterSim::kFrameSize));
        QCOMPARE(frame, MeterSim::EncodeFrame(kCounts));
        QVERIFY(timer.elapsed() < 30000);
    }

    void sendOnClosedPort()
    {
        QtKSerialPort port;
        // Calls that fail on a closed port leave the earlier error text as it was, and Read leaves
        // its output buffer untouched.
        port.SetErr(QStringLiteral("earlier"));
        QVERIFY(!port.SendData(MeterSim::Request()));
        QCOMPARE(port.GetErr(), QStringLiteral("earlier"));
        QByteArray out("keep");
        QVERIFY(!port.Read(out, 3));
        QCOMPARE(out, QByteArray("keep"));
        QVERIFY(!port.WaitReadable(10));
    }

    void unplugDuringRead()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.StaySilent(100);
        QtKSerialPort port;
        QVERIFY(port.Open(sim.SlavePath(), 9600));
        QSignalSpy state(&port, &QtKSerialPort::StateChanged);
        QVERIFY(port.SendData(MeterSim::Request()));
        QVERIFY(sim.WaitForRequests(1, 2000));
        // Reads block without an event loop: pull the plug from another thread.
        std::thread unplug([&sim] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sim.Unplug();
        });
        // The gap is 3000 ms while the loop stops at 2500 ms, so a read that ended only at its gap
        // could not account for the port closing in time.
        port.SetReadGapMs(3000);
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        // The read ends as the meter goes, not at the end of the gap.
        bool bRead = false;
        while (port.isOpen() && timer.elapsed() < 2500)
            bRead = port.Read(out, 19) || bRead;
        unplug.join();
        QVERIFY(!bRead);
        QVERIFY(!port.isOpen());
        // Exactly one state signal is emitted, the close caused by the unplug.
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QVERIFY(!port.SendData(MeterSim::Request()));
    }

    void availablePorts()
    {
        // The system list, with the listed paths that exist after it.
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("ttyMETER"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), present));
        // The variable lists extra paths separated by ":". The path that does not exist is
        // dropped, and the link appears once, at the end.
        qputenv("ORPEX_SERIAL_PORTS", (present + QStringLiteral("::/dev/orpex-none")).toLocal8Bit());
        const QStringList ports = QtKSerialPort::AvailablePorts();
        qunsetenv("ORPEX_SERIAL_PORTS");
        QCOMPARE(ports.last(), present);
        QCOMPARE(ports.count(present), 1);
        QVERIFY(!ports.contains(QStringLiteral("/dev/orpex-none")));
        // The system ports come first and are plain names without a leading "/".
        for (const QString& name : ports.mid(0, ports.size() - 1))
            QVERIFY(!name.startsWith(QLatin1Char('/')));
    }

    void openThroughLink()
    {
        // The way a user names the simulated meter: a link to its terminal.
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw(kCounts);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyMETER"));
        // Open must follow the link through to the simulator's terminal.
        QVERIFY(QFile::link(sim.SlavePath(), link));
        QtKSerialPort port;
        QVERIFY2(port.Open(link, 9600), qPrintable(port.GetErr()));
        QVERIFY(port.SendData(MeterSim::Request()));
        QVERIFY(port.WaitReadable(2000));
        QByteArray frame;
        QVERIFY(port.Read(frame, MeterSim::kFrameSize));
        QCOMPARE(frame, MeterSim::EncodeFrame(kCounts));
    }

    void sharedInstance()
    {
        // Every call returns the same object, and it is not open here.
        QCOMPARE(QtKSerialPort::GetInstance(), QtKSerialPort::GetInstance());
        QVERIFY(!QtKSerialPort::GetInstance()->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestKSerialPort)
#include "tst_kserialport.moc"
