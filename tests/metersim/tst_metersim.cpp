/*
 * Checks the meter simulator in two layers: its frame encoding, decoding and unit scaling as plain
 * functions, and its live behaviour on a pseudo-terminal slave opened with QSerialPort. Live tests
 * start a MeterSim, script a reading, counts or faults, and then use Exchange, ReadBytes and
 * Unanswered to send requests and read back what arrives. The simulator's request and answer
 * counters and its last baud are checked against what the port did. Faults queued with Enqueue or
 * StaySilent apply per answer and are used up, while SetDefaultBehaviour and the baud filter hold
 * until ClearFaults. The last tests run the meter-sim program as a child process.
 */
#include <QtTest>
#include <QSerialPort>

#include "MeterSim.h"

// Registers these types with the meta-type system so QTest data columns can hold them and QFETCH
// can read them back; addColumn needs that registration.
Q_DECLARE_METATYPE(MeterSim::RawCounts)
Q_DECLARE_METATYPE(MeterSim::Reading)
Q_DECLARE_METATYPE(MeterSim::Behaviour)

namespace {

// The meter's reference answer: 220 V, 500 mA, 100 W (type 1), PF 1.0, 50 Hz.
// Checksum by hand: 10+55+F0+01+F4+27+10+03+E8+01+F4 = 0x461 -> 0x61.
const QByteArray kEdgeFrame = QByteArray::fromHex("7F10000055F0000001F40000271003E801F461");

// qFuzzyCompare scales its tolerance by the smaller operand, so an exact 0 matches nothing but 0.
// Adding 1 to both sides lets a field that should be zero tolerate rounding residue such as 1e-15,
// while large fields such as 220000 mV are still judged relative to their size.
bool SameReading(const MeterSim::Reading& a, const MeterSim::Reading& b)
{
    return qFuzzyCompare(1 + a.voltageMv, 1 + b.voltageMv) && qFuzzyCompare(1 + a.currentMa, 1 + b.currentMa)
        && qFuzzyCompare(1 + a.powerW, 1 + b.powerW) && qFuzzyCompare(1 + a.powerFactor, 1 + b.powerFactor)
        && qFuzzyCompare(1 + a.frequencyHz, 1 + b.frequencyHz);
}

// Opens the simulator's slave like the program does: 8N1, no flow control.
bool OpenPort(QSerialPort& port, const QString& path, int baud)
{
    // The port is opened first and then configured. The && chain stops at the first failing call,
    // leaving errorString() set for the caller's QVERIFY2; a setter that fails after open leaves
    // the port open.
    port.setPortName(path);
    return port.open(QIODevice::ReadWrite) && port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8)
        && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop)
        && port.setFlowControl(QSerialPort::NoFlowControl);
}

// Reads until `count` bytes are in hand or nothing more comes for `quietMs`.
QByteArray ReadBytes(QSerialPort& port, int count, int quietMs = 1000)
{
    // Bytes already buffered are taken before any wait. The result is shorter than count when the
    // line stays quiet for quietMs, or longer when more arrives in the last read; callers compare
    // it exactly, so either case shows as a mismatch.
    QByteArray got = port.readAll();
    while (got.size() < count && port.waitForReadyRead(quietMs))
        got += port.readAll();
    return got;
}

// Sends one request and returns what came back.
QByteArray Exchange(QSerialPort& port, int count = MeterSim::kFrameSize, int quietMs = 1000)
{
    port.write(MeterSim::Request());
    // If the flush times out, the returned marker text fails any frame decode or comparison and
    // appears in the failure output.
    if (!port.waitForBytesWritten(1000))
        return QByteArray("write failed");
    return ReadBytes(port, count, quietMs);
}

// Sends request number n (counted from 1) and checks that it goes unanswered.
bool Unanswered(QSerialPort& port, const MeterSim& sim, int n)
{
    // n is the simulator's running total since Start or ResetCounters, not a count for this call.
    // Waiting for it before the 50 ms check means a quiet line cannot just be a request that has
    // not arrived yet.
    port.write(MeterSim::Request());
    // The simulator decides to stay silent when it counts the request.
    return port.waitForBytesWritten(1000) && sim.WaitForRequests(n, 2000) && !port.waitForReadyRead(50)
        && port.bytesAvailable() == 0;
}

} // namespace

// Each live test makes its own MeterSim and QSerialPort on the stack, so the pseudo-terminal and
// the port go away when the slot returns.
class TestMeterSim : public QObject
{
    Q_OBJECT

private slots:
    // ---- The frame and the scaling ----

    void encodeReferenceFrame()
    {
        QCOMPARE(MeterSim::EncodeFrame(22000, 500, 10000, 1000, 500), kEdgeFrame);
        MeterSim::RawCounts raw;
        QVERIFY(MeterSim::DecodeFrame(kEdgeFrame, &raw));
        // The extra parentheses keep QCOMPARE from splitting the braced initializer at its commas.
        QCOMPARE(raw, (MeterSim::RawCounts{22000, 500, 10000, 1000, 500}));
        QCOMPARE(MeterSim::Request(), QByteArray::fromHex("7F434D4453"));
    }

    void encodeSignedBigEndian()
    {
        // Negative counts go out in two's complement; the checksum wraps.
        const QByteArray f = MeterSim::EncodeFrame(-1, -2, 0x01020304, -1000, -1);
        // The expected frame is the fixed body plus Checksum(f), so this line checks the body: -1
        // and -2 fill four bytes each, -1000 and -1 fill two bytes each, all big-endian. The loop
        // below then checks the checksum on its own terms: bytes 1 to 17 summed modulo 256, which
        // skips the header byte.
        QCOMPARE(f, QByteArray::fromHex("7F10FFFFFFFFFFFFFFFE01020304FC18FFFF") + char(MeterSim::Checksum(f)));
        int sum = 0;
        for (int i = 1; i <= 17; ++i)
            sum += quint8(f[i]);
        QCOMPARE(int(quint8(f[18])), sum % 256);
        MeterSim::RawCounts raw;
        QVERIFY(MeterSim::DecodeFrame(f, &raw));
        QCOMPARE(raw, (MeterSim::RawCounts{-1, -2, 0x01020304, -1000, -1}));
        // With type 1, a power-factor count of -1000 maps to -1.0, the same 1000 counts per unit
        // as the positive reference.
        QCOMPARE(MeterSim::FromRaw(raw, 1).powerFactor, -1.0);
    }

    // Each row spoils one thing in a copy of the reference frame. The length row also raises the
    // checksum by one, so the sum still matches and only the length byte can cause the rejection.
    void decodeRejects_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QByteArray f = kEdgeFrame;
        f[18] = char(0x62);
        QTest::newRow("checksum") << f;
        f = kEdgeFrame;
        f[0] = 0x7E;
        QTest::newRow("header") << f;
        f = kEdgeFrame;
        f[1] = 0x11;
        f[18] = char(0x62); // checksum matching the changed length byte
        QTest::newRow("length value") << f;
        // One byte short and one byte long; neither size is accepted.
        QTest::newRow("short") << kEdgeFrame.left(18);
        QTest::newRow("long") << kEdgeFrame + '\0';
    }

    void decodeRejects()
    {
        QFETCH(QByteArray, frame);
        MeterSim::RawCounts raw;
        QVERIFY(!MeterSim::DecodeFrame(frame, &raw));
    }

    // Scaling as the rows show it. Voltage is mV/10, frequency is Hz*10 and power factor is *1000.
    // Current is mA*1 for type 1, *10 for types 2 and 3, and *100 for type 4. Power is W*100 for
    // types 1 and 2 and W*1000 for types 3 and 4. Type 7 passes the reading's numbers through as
    // counts.
    void scaling_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<MeterSim::Reading>("reading");
        QTest::addColumn<MeterSim::RawCounts>("raw");
        const MeterSim::Reading r{220000, 500, 100, 1.0, 50};
        QTest::newRow("type 1") << 1 << r << MeterSim::RawCounts{22000, 500, 10000, 1000, 500};
        QTest::newRow("type 2") << 2 << r << MeterSim::RawCounts{22000, 5000, 10000, 1000, 500};
        QTest::newRow("type 3") << 3 << r << MeterSim::RawCounts{22000, 5000, 100000, 1000, 500};
        QTest::newRow("type 4") << 4 << r << MeterSim::RawCounts{22000, 50000, 100000, 1000, 500};
        QTest::newRow("type 4, reference counts")
            << 4 << MeterSim::Reading{220000, 5, 10, 1.0, 50} << MeterSim::RawCounts{22000, 500, 10000, 1000, 500};
        QTest::newRow("other type: counts")
            << 7 << MeterSim::Reading{220000, 500, 10000, 1.0, 50} << MeterSim::RawCounts{22000, 500, 10000, 1000, 500};
        // Type 3 with fractions and negatives: 12340 mV gives 1234, 0.5 mA*10 gives 5, -2.5 W*1000
        // gives -2500, -0.5 gives -500 and 49.9 Hz gives 499.
        QTest::newRow("negative PF, fractions")
            << 3 << MeterSim::Reading{12340, 0.5, -2.5, -0.5, 49.9} << MeterSim::RawCounts{1234, 5, -2500, -500, 499};
    }

    void scaling()
    {
        QFETCH(int, type);
        QFETCH(MeterSim::Reading, reading);
        QFETCH(MeterSim::RawCounts, raw);
        // Both directions are checked per row. ToRaw must give the counts exactly, and FromRaw of
        // those counts must give back the reading within SameReading's tolerance.
        QCOMPARE(MeterSim::ToRaw(reading, type), raw);
        QVERIFY(SameReading(MeterSim::FromRaw(raw, type), reading));
    }

    void scalingClampsOutOfRange()
    {
        // Counts beyond a field's width saturate instead of wrapping. 1e20 mV and -1e20 mA hit the
        // 32-bit limits; a power factor of 99 (99000 counts) and 1e6 Hz (1e7 counts) hit the
        // 16-bit maximum.
        const MeterSim::RawCounts raw = MeterSim::ToRaw({1e20, -1e20, 0, 99, 1e6}, 1);
        QCOMPARE(raw.voltage, std::numeric_limits<qint32>::max());
        QCOMPARE(raw.current, std::numeric_limits<qint32>::min());
        QCOMPARE(raw.powerFactor, std::numeric_limits<qint16>::max());
        QCOMPARE(raw.frequency, std::numeric_limits<qint16>::max());
    }

    void scripts()
    {
        const MeterSim::Reading peak{230000, 400, 80, 0.5, 50};
        // Ramp returns a function from the answer number n to raw counts, and these values match
        // type 1 scaling. Current climbs in four equal steps to the 400 mA peak at n = 4 and drops
        // to 0 at n = 5. At n = 2, power is half of 80 W, 40 W*100 = 4000, while voltage stays at
        // 230000 mV/10 = 23000.
        const auto ramp = MeterSim::Ramp(peak, 4, 1);
        QList<int> currents;
        for (int n = 0; n < 6; ++n)
            currents << ramp(n).current;
        QCOMPARE(currents, (QList<int>{0, 100, 200, 300, 400, 0}));
        QCOMPARE(ramp(2).power, 4000);
        QCOMPARE(ramp(2).voltage, 23000);

        // Trigger gives two idle answers at zero, then three at the peak current and power, then
        // idle again.
        const auto trigger = MeterSim::Trigger(peak, 2, 3, 1);
        currents.clear();
        QList<int> powers;
        for (int n = 0; n < 7; ++n) {
            currents << trigger(n).current;
            powers << trigger(n).power;
        }
        QCOMPARE(currents, (QList<int>{0, 0, 400, 400, 400, 0, 0}));
        QCOMPARE(powers, (QList<int>{0, 0, 8000, 8000, 8000, 0, 0}));
    }

    // ---- Over a serial port on the slave ----

    void answersThroughSerialPort_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("baud");
        QTest::newRow("type 1, 9600") << 1 << 9600;
        QTest::newRow("type 2, 19200") << 2 << 19200;
        QTest::newRow("type 3, 9600") << 3 << 9600;
        QTest::newRow("type 4, 19200") << 4 << 19200;
    }

    void answersThroughSerialPort()
    {
        QFETCH(int, type);
        QFETCH(int, baud);
        MeterSim sim;
        QString err;
        QVERIFY2(sim.Start(&err), qPrintable(err));
        // On failure, Start puts the reason in err. The slave is a pseudo-terminal that any serial
        // client can open by its path.
        QVERIFY(sim.SlavePath().startsWith(QLatin1String("/dev/pts/")));
        // Power 285.75 W gives whole counts in every type (28575 or 285750), 0.875 gives 875 and
        // 49.9 Hz gives 499, so only the current needs an adjusted expectation.
        const MeterSim::Reading scripted{231500, 1234.5, 285.75, 0.875, 49.9};
        sim.SetReading(scripted, type);

        QSerialPort port;
        QVERIFY2(OpenPort(port, sim.SlavePath(), baud), qPrintable(port.errorString()));
        // Two exchanges show that the reading is answered again and is not consumed by the first
        // answer.
        for (int i = 0; i < 2; ++i) {
            const QByteArray frame = Exchange(port);
            MeterSim::RawCounts raw;
            QVERIFY2(MeterSim::DecodeFrame(frame, &raw), frame.toHex().constData());
            // 1234.5 mA is a whole count from type 2 on; type 1 rounds it.
            MeterSim::Reading expect = scripted;
            if (type == 1)
                expect.currentMa = 1235;
            QVERIFY(SameReading(MeterSim::FromRaw(raw, type), expect));
        }
        QCOMPARE(sim.Requests(), 2);
        QCOMPARE(sim.Answers(), 2);
        // The simulator sees the rate the port set, so LastBaud follows the row's baud.
        QCOMPARE(sim.LastBaud(), baud);
    }

    void scriptAdvancesPerAnswerAndRawCounts()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        // The script advances once per answer: Ramp with three steps gives 0, 100, 200, 300 and
        // wraps to 0 at the fifth answer.
        sim.SetScript(MeterSim::Ramp({220000, 300, 60, 1, 50}, 3, 1));
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));
        QList<int> currents;
        for (int i = 0; i < 5; ++i) {
            MeterSim::RawCounts raw;
            QVERIFY(MeterSim::DecodeFrame(Exchange(port), &raw));
            currents << raw.current;
        }
        QCOMPARE(currents, (QList<int>{0, 100, 200, 300, 0}));

        const MeterSim::RawCounts counts{1, -2, 3, -4, 5};
        // SetRaw replaces the script, and the fixed counts, negative ones included, go out as
        // given.
        sim.SetRaw(counts);
        MeterSim::RawCounts raw;
        QVERIFY(MeterSim::DecodeFrame(Exchange(port), &raw));
        QCOMPARE(raw, counts);
    }

    void requestsFoundInTheByteStream()
    {
        // Junk around requests and requests in pieces: each counts once.
        MeterSim sim;
        QVERIFY(sim.Start());
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));
        const QByteArray req = MeterSim::Request();
        // The literal is split after \x7F because a hex escape keeps taking hex digits and would
        // swallow the C; the explicit length 4 keeps the bytes as written. These bytes begin like
        // a request and then break off, so the scanner must find the real request that follows.
        port.write(QByteArray("\x7F\x7F" "CM", 4) + req + req.left(2));
        QVERIFY(port.waitForBytesWritten(1000));
        // Only one full request is complete so far; its trailing two bytes wait until the rest
        // arrives.
        QVERIFY(sim.WaitForRequests(1, 2000));
        port.write(req.mid(2) + req + req + req);
        QVERIFY(port.waitForBytesWritten(1000));
        // The remainder completes the split request as the second, and three more make the total
        // 5.
        QVERIFY(sim.WaitForRequests(5, 2000));
        // All five answers arrive back to back: exactly 5 * kFrameSize bytes.
        QCOMPARE(ReadBytes(port, 5 * MeterSim::kFrameSize).size(), 5 * MeterSim::kFrameSize);
        QCOMPARE(sim.Requests(), 5);
        QCOMPARE(sim.Answers(), 5);
        sim.ResetCounters();
        QCOMPARE(sim.Requests(), 0);
    }

    void spoiltAnswers_data()
    {
        QTest::addColumn<MeterSim::Behaviour>("fault");
        QTest::addColumn<QByteArray>("expect"); // what arrives instead of the frame
        // badChecksum sends the checksum XORed with 0x5A, strayBefore puts its bytes in front of a
        // correct frame, and truncateTo sends only the first bytes of the frame.
        MeterSim::Behaviour b;
        b.badChecksum = true;
        QByteArray bad = kEdgeFrame;
        bad[18] = char(0x61 ^ 0x5A);
        QTest::newRow("wrong checksum") << b << bad;
        b = MeterSim::Behaviour();
        b.strayBefore = QByteArray::fromHex("0155");
        QTest::newRow("stray bytes") << b << QByteArray::fromHex("0155") + kEdgeFrame;
        b = MeterSim::Behaviour();
        b.truncateTo = 10;
        QTest::newRow("short frame") << b << kEdgeFrame.left(10);
    }

    void spoiltAnswers()
    {
        QFETCH(MeterSim::Behaviour, fault);
        QFETCH(QByteArray, expect);
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw({22000, 500, 10000, 1000, 500});
        // The fault covers the next two answers only.
        sim.Enqueue(fault, 2);
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));
        // Nothing more than `expect` may come: the clean frame after the two
        // spoilt answers would be misaligned.
        QCOMPARE(Exchange(port, expect.size()), expect);
        QCOMPARE(Exchange(port, expect.size()), expect);
        QCOMPARE(Exchange(port), kEdgeFrame); // the fault is used up
        // Spoilt answers count as answers.
        QCOMPARE(sim.Answers(), 3);
    }

    void splitAndDelayedAnswers()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.SetRaw({22000, 500, 10000, 1000, 500});
        // SendSplit(7, 150) sends the first 7 bytes and the other 12 after 150 ms;
        // DelayAnswer(150) holds an answer back for 150 ms.
        sim.SendSplit(7, 150);
        sim.DelayAnswer(150);
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));

        // Split: the first part alone, then after the gap the rest.
        QElapsedTimer t;
        t.start();
        port.write(MeterSim::Request());
        QCOMPARE(ReadBytes(port, 7), kEdgeFrame.left(7));
        QCOMPARE(ReadBytes(port, 12), kEdgeFrame.mid(7));
        // 140 rather than 150 leaves a margin for timer coarseness.
        QVERIFY(t.elapsed() >= 140);

        // Delay: nothing at first, then the whole frame.
        port.write(MeterSim::Request());
        QVERIFY(port.waitForBytesWritten(1000));
        // The simulator must have counted the request before the 50 ms check, or a quiet line
        // could just mean the request had not reached it yet.
        QVERIFY(sim.WaitForRequests(2, 1000));
        QVERIFY(!port.waitForReadyRead(50));
        QCOMPARE(ReadBytes(port, MeterSim::kFrameSize), kEdgeFrame);
    }

    void silenceAndBaudFilter()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        sim.StaySilent(1);
        sim.AnswerOnlyAtBaud(19200);
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));

        // Wrong baud rate: counted, not answered, the queued silence kept.
        QVERIFY(Unanswered(port, sim, 1));
        QCOMPARE(sim.Requests(), 1);
        // LastBaud records the wrong rate even though the request went unanswered.
        QCOMPARE(sim.LastBaud(), 9600);

        QVERIFY(port.setBaudRate(19200));
        QVERIFY(Unanswered(port, sim, 2)); // the queued silence
        // The silence is used up and the rate matches, so this is the first answer.
        QCOMPARE(Exchange(port).size(), MeterSim::kFrameSize);
        QCOMPARE(sim.Requests(), 3);
        QCOMPARE(sim.Answers(), 1);
        QCOMPARE(sim.LastBaud(), 19200);

        // A default behaviour holds for every answer until cleared.
        MeterSim::Behaviour quiet;
        quiet.silent = true;
        sim.SetDefaultBehaviour(quiet);
        QVERIFY(Unanswered(port, sim, 4));
        QVERIFY(Unanswered(port, sim, 5));
        // ClearFaults also drops the baud filter, so the request at 9600 below is answered.
        sim.ClearFaults();
        QVERIFY(port.setBaudRate(9600));
        QCOMPARE(Exchange(port).size(), MeterSim::kFrameSize);
    }

    void unplugSeenByTheSerialPort()
    {
        MeterSim sim;
        QVERIFY(sim.Start());
        QSerialPort port;
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));
        QCOMPARE(Exchange(port).size(), MeterSim::kFrameSize);
        // QSignalSpy stores signal arguments as QVariant, so the error enum must be a registered
        // meta-type.
        qRegisterMetaType<QSerialPort::SerialPortError>();
        QSignalSpy errors(&port, &QSerialPort::errorOccurred);
        sim.Unplug();
        QVERIFY(!sim.IsRunning());
        // The slave is hung up: reading reports an error (end of file, which
        // QSerialPort calls ReadError) at once, and the next write fails with
        // ResourceError, as with a serial adapter pulled out.
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 1000);
        port.write(MeterSim::Request());
        // Each spy entry is the argument list of one emission, hence the one-element QVariantList.
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains(QVariantList{QVariant::fromValue(QSerialPort::ResourceError)}), 1000);
        port.close();

        // Plugged in again: a new slave, the counters go on.
        QVERIFY(sim.Start());
        QVERIFY(OpenPort(port, sim.SlavePath(), 9600));
        QCOMPARE(Exchange(port).size(), MeterSim::kFrameSize);
        QCOMPARE(sim.Requests(), 2);
    }

    void programWithLink()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("ttyMETER"));
        QProcess sim;
        // The program prints the slave path as its first output line and makes the link a symlink
        // to it. In trigger mode with one idle and one high answer it gives 0, 300, 0 mA at type
        // 4, and it answers only at 19200.
        sim.start(QStringLiteral(ORPEX_BIN_DIR "/meter-sim"),
                  {QStringLiteral("--link"), link, QStringLiteral("--mode"), QStringLiteral("trigger"),
                   QStringLiteral("--type"), QStringLiteral("4"), QStringLiteral("--current"), QStringLiteral("300"),
                   QStringLiteral("--idle"), QStringLiteral("1"), QStringLiteral("--high"), QStringLiteral("1"),
                   QStringLiteral("--only-baud"), QStringLiteral("19200")});
        QVERIFY(sim.waitForStarted(5000));
        // canReadLine needs events processed; QTRY polls and processes them until the first line
        // arrives.
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        const QString slave = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY(slave.startsWith(QLatin1String("/dev/pts/")));
        QCOMPARE(QFile::symLinkTarget(link), slave);

        QSerialPort port;
        QVERIFY2(OpenPort(port, link, 19200), qPrintable(port.errorString()));
        QList<double> currents;
        for (int i = 0; i < 3; ++i) {
            MeterSim::RawCounts raw;
            QVERIFY(MeterSim::DecodeFrame(Exchange(port), &raw));
            const MeterSim::Reading r = MeterSim::FromRaw(raw, 4);
            QCOMPARE(r.voltageMv, 220000.0);
            currents << r.currentMa;
        }
        QCOMPARE(currents, (QList<double>{0, 300, 0}));
        port.close();

        // terminate sends SIGTERM. A normal exit with code 0 and the symlink gone show that the
        // program handles the signal and removes its link.
        sim.terminate(); // SIGTERM
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void programRejectsBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("type") << QStringList{QStringLiteral("--type"), QStringLiteral("5")};
        QTest::newRow("mode") << QStringList{QStringLiteral("--mode"), QStringLiteral("sine")};
        QTest::newRow("number") << QStringList{QStringLiteral("--current"), QStringLiteral("lots")};
    }

    void programRejectsBadOptions()
    {
        QFETCH(QStringList, args);
        QProcess sim;
        sim.start(QStringLiteral(ORPEX_BIN_DIR "/meter-sim"), args);
        QVERIFY(sim.waitForFinished(5000));
        // A bad type, an unknown mode or a non-numeric value ends the program with a non-zero code
        // before it prints anything, so nothing on stdout could be read as a slave path.
        QVERIFY(sim.exitCode() != 0);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
    }
};

// No widgets are needed, only an event loop and serial ports.
QTEST_GUILESS_MAIN(TestMeterSim)
#include "tst_metersim.moc"
