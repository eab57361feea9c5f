#pragma once
// A simulated power meter on a pseudo-terminal.
//
// MeterSim opens a pseudo-terminal pair and answers the meter's request on the
// master side from a thread of its own; the program under test opens the
// slave (SlavePath(), e.g. "/dev/pts/7") like any serial port, for instance
// with QSerialPort at 9600 or 19200 baud, 8N1, no flow control.
//
// The exchange:
//   request  5 bytes   7F 43 4D 44 53                        ("\x7F" "CMDS")
//   answer  19 bytes   7F 10 raw0(4) raw1(4) raw2(4) raw3(2) raw4(2) cs
// raw0..raw2 are signed 32-bit, raw3 and raw4 signed 16-bit, all big-endian;
// cs is the sum of bytes 1 to 17 modulo 256 (the header is not summed).
//
// What it answers comes from a script (steady counts, a ramp, a trigger
// pattern, or any function of the answer number), and each answer can be
// spoilt on demand (wrong checksum, stray bytes, short frame, split frame,
// silence, delay), or the whole meter can answer only at one baud rate or be
// unplugged. Every setter is thread-safe and takes effect from the next
// request on. Typical use in a test:
//
//   MeterSim sim;
//   QVERIFY(sim.Start());
//   sim.SetReading({220000, 500, 100, 1.0, 50}, 1);
//   sim.FailChecksum(2);                  // the next two answers are spoilt
//   QSerialPort port;  port.setPortName(sim.SlavePath());  ...
//   QCOMPARE(sim.Requests(), 3);
//
// Requests are found in the byte stream the slave side writes: bytes that are
// not part of a request are skipped. Every complete request counts (also those
// left unanswered), and each one is answered at most once, in order.
#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class MeterSim
{
public:
    static constexpr int kRequestSize = 5;
    static constexpr int kFrameSize = 19;

    // The five counts of one answer, as the meter sends them.
    struct RawCounts
    {
        std::int32_t voltage = 0;     // raw0
        std::int32_t current = 0;     // raw1
        std::int32_t power = 0;       // raw2
        std::int16_t powerFactor = 0; // raw3
        std::int16_t frequency = 0;   // raw4
        bool operator==(const RawCounts& o) const;
        bool operator!=(const RawCounts& o) const { return !(*this == o); }
    };

    // One reading in the program's internal units.
    struct Reading
    {
        double voltageMv = 0;   // mV
        double currentMa = 0;   // mA
        double powerW = 0;      // W
        double powerFactor = 0; // -1 .. 1
        double frequencyHz = 0; // Hz
    };

    // The script: the counts of answer number n (0, 1, 2, ... counting every
    // answer built, spoilt ones included; unanswered requests do not count).
    using Script = std::function<RawCounts(std::uint64_t n)>;

    // How one answer goes out. The default value is a clean, immediate frame.
    // The steps apply in this order: silent (nothing at all), delay, stray
    // bytes, the frame (checksum spoilt if asked, cut to truncateTo bytes if
    // >= 0), written in two parts with splitGapMs between them if splitAt > 0.
    struct Behaviour
    {
        bool silent = false;
        int delayMs = 0;
        QByteArray strayBefore;
        bool badChecksum = false;
        int truncateTo = -1;
        int splitAt = 0;
        int splitGapMs = 0;
    };

    // ---- The protocol (pure functions) ----

    // The 5-byte request.
    static QByteArray Request();
    // The 19-byte answer frame with its checksum.
    static QByteArray EncodeFrame(std::int32_t raw0, std::int32_t raw1, std::int32_t raw2,
                                  std::int16_t raw3, std::int16_t raw4);
    static QByteArray EncodeFrame(const RawCounts& raw);
    // The checksum of a frame: sum of bytes 1 to 17 modulo 256 (frame of 18+ bytes).
    static std::uint8_t Checksum(const QByteArray& frame);
    // Reads a 19-byte frame back; false on a wrong size, header, length value
    // or checksum.
    static bool DecodeFrame(const QByteArray& frame, RawCounts* raw);
    // Engineering values to counts for protocol type 1 to 4, rounded to the
    // nearest count and clamped to the field's range (any other type: current
    // and power are the counts themselves):
    //   voltage  raw0 = mV / 10            power factor  raw3 = PF * 1000
    //   current  raw1 = mA x 1 | 10 | 10 | 100 (types 1 | 2 | 3 | 4)
    //   power    raw2 = W  x 100 | 100 | 1000 | 1000
    //   frequency raw4 = Hz * 10
    static RawCounts ToRaw(const Reading& reading, int protocolType);
    // The scaling the meter's user applies (the inverse of ToRaw).
    static Reading FromRaw(const RawCounts& raw, int protocolType);

    // ---- Scripts ----

    // The same reading every time.
    static Script Steady(const Reading& reading, int protocolType);
    // Current and power rise in equal steps from 0 to the peak's values over
    // `steps` answers (answers 0..steps), then start again from 0; voltage,
    // power factor and frequency stay at the peak's values.
    static Script Ramp(const Reading& peak, int steps, int protocolType);
    // Trigger pattern: `idleCount` answers with current and power 0 (below any
    // trigger threshold, low enough to re-arm), then `highCount` answers with
    // the reading's current and power (above the threshold), and again.
    static Script Trigger(const Reading& high, int idleCount, int highCount, int protocolType);

    MeterSim();
    ~MeterSim(); // unplugs
    MeterSim(const MeterSim&) = delete;
    MeterSim& operator=(const MeterSim&) = delete;

    // Opens a new pseudo-terminal pair (master in raw mode, non-blocking) and
    // starts answering. False (with a reason in err) when the pair cannot be
    // made. Start after Unplug makes a new pair with a new slave path; the
    // counters, script and faults stay.
    bool Start(QString* err = nullptr);
    bool IsRunning() const;
    // The slave's path; stays readable after Unplug (the last one).
    QString SlavePath() const;

    // Closes the master (and everything else), as if the cable were pulled:
    // the slave is hung up and its path disappears. A QSerialPort open on it
    // reports ReadError at once (the slave reads end of file, again and again
    // while the port stays open) and ResourceError on its next write (EIO),
    // so a program that sends a request sees the device gone. Returns after
    // the answering thread has ended. Nothing happens when not running.
    void Unplug();

    // ---- What is answered ----
    void SetScript(Script script);
    void SetRaw(const RawCounts& raw);                          // steady counts
    void SetReading(const Reading& reading, int protocolType); // steady reading

    // ---- Faults ----
    // The behaviour of every answer while the queue below is empty.
    void SetDefaultBehaviour(const Behaviour& behaviour);
    // The next `times` answered requests use `behaviour` (queued after what
    // is already queued).
    void Enqueue(const Behaviour& behaviour, int times = 1);
    // Empties the queue and restores the default behaviour and any baud.
    void ClearFaults();
    // Shorthands for Enqueue.
    void FailChecksum(int times = 1);
    void SendStray(const QByteArray& bytes, int times = 1);
    void SendShort(int bytes, int times = 1);
    void SendSplit(int splitAt, int gapMs, int times = 1);
    void StaySilent(int times = 1);
    void DelayAnswer(int ms, int times = 1);
    // Answers only while the slave is set to this baud rate (read from the
    // terminal settings when a request arrives); requests at any other rate
    // are counted but not answered and do not use up queued behaviours.
    // 0 answers at any rate.
    void AnswerOnlyAtBaud(int baud);

    // ---- Counters ----
    int Requests() const;  // complete requests received
    int Answers() const;   // answers sent (spoilt ones too, not silent ones); counted
                           // before their last byte goes out
    int LastBaud() const;  // baud rate at the last request (0 before one)
    void ResetCounters();  // also restarts the script at answer 0
    // Waits until at least n requests have been received.
    bool WaitForRequests(int n, int timeoutMs) const;

private:
    void Run();
    void HandleRequest();
    bool Woken() const;                       // Unplug has asked the thread to end
    bool Sleep(int ms);                       // false when woken to stop
    bool WriteAll(const char* data, int size); // false when woken to stop or on error
    int CurrentBaud() const;
    void CloseFds();

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    Script mScript;
    Behaviour mDefault;
    std::deque<Behaviour> mQueue;
    int mOnlyBaud = 0;
    int mRequests = 0;
    int mAnswers = 0;
    int mLastBaud = 0;
    std::uint64_t mScriptIndex = 0;
    QString mSlavePath;

    int mMaster = -1;
    int mSlave = -1;     // held open so the master never sees a hang-up
    int mWake[2] = {-1, -1};
    std::thread mThread;
    QByteArray mInput;
};
