/*
 * Simulates a serial power meter on a pseudo-terminal. Static protocol functions build, check and
 * scale 19-byte answer frames, and each instance owns a master/slave pair plus a thread that reads
 * request bytes from the master and writes answers back. The caller's threads and the answering
 * thread share the script, fault queue, default behaviour, baud filter and counters under mMutex,
 * and mChanged wakes WaitForRequests after each request. A self-pipe (mWake) stops the thread:
 * Unplug writes to it, and Run, Sleep and WriteAll all poll its read end so any wait ends early.
 * Unplug joins the thread before any descriptor is closed.
 */
#include "MeterSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char kRequest[MeterSim::kRequestSize] = {'\x7F', 'C', 'M', 'D', 'S'};

template <typename T>
T ClampRound(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    // Saturates instead of converting an out-of-range double: for int16 a power factor of 40 gives
    // 40000 counts, which clamps to 32767.
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}

void PutBigEndian(QByteArray& out, std::uint32_t v, int bytes)
{
    // Writes the lowest `bytes` bytes of v, most significant first: v = 0x1234 with bytes = 2
    // appends 0x12, 0x34.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetBigEndian(const QByteArray& in, int offset, int bytes)
{
    std::uint32_t v = 0;
    // Each char is cast to uint8_t first so a byte such as 0xF4 is not sign-extended; 00 00 01 F4
    // gives 500.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | std::uint8_t(in[offset + i]);
    return v;
}

// Current and power scale factors (count per mA, count per W) of a protocol type.
void Scales(int protocolType, double* perMa, double* perW)
{
    // Example, type 2: 500 mA becomes 5000 current counts and 100 W becomes 10000 power counts.
    switch (protocolType) {
    case 1: *perMa = 1; *perW = 100; break;
    case 2: *perMa = 10; *perW = 100; break;
    case 3: *perMa = 10; *perW = 1000; break;
    case 4: *perMa = 100; *perW = 1000; break;
    default: *perMa = 1; *perW = 1; break;
    }
}

// Whether QSerialPort's lock file for a device exists ("LCK..pts_7" for
// "/dev/pts/7", in the first of these folders it can write to).
bool SerialLockExists(const char* device)
{
    std::string name = device;
    if (name.compare(0, 5, "/dev/") == 0)
        name.erase(0, 5);
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                            "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        const std::string lock = std::string(dir) + "/LCK.." + name;
        // F_OK only tests existence, so a lock file left by any process counts.
        if (::access(lock.c_str(), F_OK) == 0)
            return true;
    }
    return false;
}

int BaudFromSpeed(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    // Rates outside this table report 0, which HandleRequest stores as the last baud.
    default: return 0;
    }
}

// A clean answer with one field changed.
template <typename T>
MeterSim::Behaviour With(T MeterSim::Behaviour::*field, const T& value)
{
    // The member pointer lets one helper serve the bool, int and QByteArray fields alike.
    MeterSim::Behaviour b;
    b.*field = value;
    return b;
}

} // namespace

bool MeterSim::RawCounts::operator==(const RawCounts& o) const
{
    return voltage == o.voltage && current == o.current && power == o.power
        && powerFactor == o.powerFactor && frequency == o.frequency;
}

// ---- Protocol ----

QByteArray MeterSim::Request()
{
    return QByteArray(kRequest, kRequestSize);
}

// Signed counts go out as two's complement: raw3 = -1 is sent as FF FF.
QByteArray MeterSim::EncodeFrame(std::int32_t raw0, std::int32_t raw1, std::int32_t raw2,
                                 std::int16_t raw3, std::int16_t raw4)
{
    QByteArray f;
    f.reserve(kFrameSize);
    f.append('\x7F');
    f.append('\x10');
    PutBigEndian(f, std::uint32_t(raw0), 4);
    PutBigEndian(f, std::uint32_t(raw1), 4);
    PutBigEndian(f, std::uint32_t(raw2), 4);
    PutBigEndian(f, std::uint16_t(raw3), 2);
    PutBigEndian(f, std::uint16_t(raw4), 2);
    // Summed over the 18 bytes appended so far, so the checksum becomes the 19th byte.
    f.append(char(Checksum(f)));
    return f;
}

QByteArray MeterSim::EncodeFrame(const RawCounts& raw)
{
    return EncodeFrame(raw.voltage, raw.current, raw.power, raw.powerFactor, raw.frequency);
}

std::uint8_t MeterSim::Checksum(const QByteArray& frame)
{
    std::uint8_t sum = 0;
    // The size bound lets a frame shorter than 18 bytes be summed without reading past its end.
    for (int i = 1; i <= 17 && i < frame.size(); ++i)
        sum = std::uint8_t(sum + std::uint8_t(frame[i]));
    return sum;
}

bool MeterSim::DecodeFrame(const QByteArray& frame, RawCounts* raw)
{
    // Size is checked first, so the indexes 0, 1 and 18 are in range when they are read.
    if (frame.size() != kFrameSize || frame[0] != '\x7F' || frame[1] != '\x10'
        || Checksum(frame) != std::uint8_t(frame[18]))
        return false;
    // raw may be null to validate a frame without keeping its counts.
    if (raw) {
        raw->voltage = std::int32_t(GetBigEndian(frame, 2, 4));
        raw->current = std::int32_t(GetBigEndian(frame, 6, 4));
        raw->power = std::int32_t(GetBigEndian(frame, 10, 4));
        raw->powerFactor = std::int16_t(GetBigEndian(frame, 14, 2));
        raw->frequency = std::int16_t(GetBigEndian(frame, 16, 2));
    }
    return true;
}

MeterSim::RawCounts MeterSim::ToRaw(const Reading& r, int protocolType)
{
    double perMa, perW;
    Scales(protocolType, &perMa, &perW);
    RawCounts raw;
    // Example: 220000 mV gives 22000 counts, PF 1.0 gives 1000 and 50 Hz gives 500.
    raw.voltage = ClampRound<std::int32_t>(r.voltageMv / 10.0);
    raw.current = ClampRound<std::int32_t>(r.currentMa * perMa);
    raw.power = ClampRound<std::int32_t>(r.powerW * perW);
    raw.powerFactor = ClampRound<std::int16_t>(r.powerFactor * 1000.0);
    raw.frequency = ClampRound<std::int16_t>(r.frequencyHz * 10.0);
    return raw;
}

MeterSim::Reading MeterSim::FromRaw(const RawCounts& raw, int protocolType)
{
    double perMa, perW;
    Scales(protocolType, &perMa, &perW);
    Reading r;
    // Divides by the same factors ToRaw multiplies by, so FromRaw(ToRaw(r)) returns r up to
    // rounding and clamping.
    r.voltageMv = raw.voltage * 10.0;
    r.currentMa = raw.current / perMa;
    r.powerW = raw.power / perW;
    r.powerFactor = raw.powerFactor / 1000.0;
    r.frequencyHz = raw.frequency / 10.0;
    return r;
}

// ---- Scripts ----

MeterSim::Script MeterSim::Steady(const Reading& reading, int protocolType)
{
    // Converted once here; the returned function ignores the answer number.
    const RawCounts raw = ToRaw(reading, protocolType);
    return [raw](std::uint64_t) { return raw; };
}

MeterSim::Script MeterSim::Ramp(const Reading& peak, int steps, int protocolType)
{
    // steps below 1 become 1, so the division below never divides by zero.
    const std::uint64_t n = std::uint64_t(std::max(steps, 1));
    return [peak, n, protocolType](std::uint64_t i) {
        Reading r = peak;
        // The pattern repeats every n + 1 answers: with steps = 4 the fraction runs 0, 0.25, 0.5,
        // 0.75, 1, and answer 5 is back at 0.
        const double f = double(i % (n + 1)) / double(n);
        r.currentMa = peak.currentMa * f;
        r.powerW = peak.powerW * f;
        return ToRaw(r, protocolType);
    };
}

MeterSim::Script MeterSim::Trigger(const Reading& high, int idleCount, int highCount, int protocolType)
{
    const std::uint64_t idle = std::uint64_t(std::max(idleCount, 0));
    // highCount is at least 1, so cycle is never 0 for the modulo; idleCount 0 gives the high
    // counts every time.
    const std::uint64_t cycle = idle + std::uint64_t(std::max(highCount, 1));
    Reading low = high;
    low.currentMa = 0;
    low.powerW = 0;
    const RawCounts rawHigh = ToRaw(high, protocolType);
    const RawCounts rawLow = ToRaw(low, protocolType);
    // Example: idle 3 and high 2 make cycle 5; answers 0-2 are low, 3-4 high, 5 low again.
    return [=](std::uint64_t i) { return i % cycle < idle ? rawLow : rawHigh; };
}

// ---- The meter ----

MeterSim::MeterSim()
    : mScript(Steady({220000, 500, 100, 1.0, 50}, 1))
{
}

MeterSim::~MeterSim()
{
    // Joins the answering thread before the members it uses are destroyed.
    Unplug();
}

bool MeterSim::Start(QString* err)
{
    // Every failure path closes the descriptors opened so far, leaving the object not running and
    // ready for another Start.
    auto fail = [&](const char* what) {
        if (err)
            *err = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        CloseFds();
        return false;
    };
    // A second Start while running keeps the current pair and its slave path.
    if (IsRunning())
        return true;

    // A pseudo-terminal number is reused as soon as it is free. A port still
    // open on an unplugged slave of the same number (in this or another
    // process) keeps its lock file, and QSerialPort would then refuse the new
    // slave; such a number is skipped while the old port is open.
    std::vector<int> skipped;
    char nameBuf[128];
    const char* name = nullptr;
    // Masters whose slave has a lock file stay open in skipped, so the next posix_openpt cannot
    // hand back the same number; at most 32 are tried.
    for (int tries = 0; tries < 32; ++tries) {
        mMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (mMaster < 0)
            break;
        if (::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0 || ::ptsname_r(mMaster, nameBuf, sizeof nameBuf) != 0)
            break;
        name = nameBuf;
        if (!SerialLockExists(name))
            break;
        skipped.push_back(mMaster);
        mMaster = -1;
        name = nullptr;
    }
    // close may change errno, which fail() reports, so it is saved around the cleanup.
    const int savedErrno = errno;
    for (int fd : skipped)
        ::close(fd);
    errno = savedErrno;
    // name is null when every try hit a lock file or a call in the loop failed.
    if (!name)
        return fail("cannot open a pseudo-terminal");
    const QString path = QString::fromLocal8Bit(name);

    // Raw mode. On a pseudo-terminal the master's settings calls reach the
    // slave's settings, so this also keeps the slave from echoing our answers
    // back before a port has been opened on it.
    termios tio;
    if (::tcgetattr(mMaster, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(mMaster, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // With a non-blocking master, reads in Run and writes in WriteAll return EAGAIN instead of
    // hanging, and every wait happens in a poll that the wake pipe can end.
    const int flags = ::fcntl(mMaster, F_GETFL);
    if (flags < 0 || ::fcntl(mMaster, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");

    // While no one has the slave open, the master reports a hang-up on every
    // poll; holding the slave ourselves keeps the master quiet.
    mSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (mSlave < 0)
        return fail("open slave");
    // Unplug writes the pipe's write end; the thread polls its read end.
    if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe2");

    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSlavePath = path;
    }
    // Only the thread touches mInput after this point, so it is cleared before the thread starts
    // and needs no lock.
    mInput.clear();
    mThread = std::thread([this] { Run(); });
    return true;
}

bool MeterSim::IsRunning() const
{
    // Stays true after the thread has returned on its own, until Unplug joins it.
    return mThread.joinable();
}

QString MeterSim::SlavePath() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlavePath;
}

void MeterSim::Unplug()
{
    if (mThread.joinable()) {
        // The byte is never read back, so the read end stays readable and every later Woken or
        // Sleep call also reports a stop.
        const char c = 'q';
        while (::write(mWake[1], &c, 1) < 0 && errno == EINTR) {
        }
        // Descriptors are closed only after the join, so the thread never polls or writes a closed
        // or reused descriptor.
        mThread.join();
    }
    CloseFds();
}

void MeterSim::CloseFds()
{
    // Each is reset to -1, so a repeated call closes nothing twice.
    for (int* fd : {&mMaster, &mSlave, &mWake[0], &mWake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void MeterSim::SetScript(Script script)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // HandleRequest calls the script while holding this same lock, so a script must not call
    // MeterSim's locking methods.
    mScript = std::move(script);
}

void MeterSim::SetRaw(const RawCounts& raw)
{
    SetScript([raw](std::uint64_t) { return raw; });
}

void MeterSim::SetReading(const Reading& reading, int protocolType)
{
    SetScript(Steady(reading, protocolType));
}

void MeterSim::SetDefaultBehaviour(const Behaviour& behaviour)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDefault = behaviour;
}

void MeterSim::Enqueue(const Behaviour& behaviour, int times)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // times of 0 or less queues nothing.
    for (int i = 0; i < times; ++i)
        mQueue.push_back(behaviour);
}

void MeterSim::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.clear();
    mDefault = Behaviour();
    mOnlyBaud = 0;
}

void MeterSim::FailChecksum(int times)
{
    Enqueue(With(&Behaviour::badChecksum, true), times);
}

void MeterSim::SendStray(const QByteArray& bytes, int times)
{
    Enqueue(With(&Behaviour::strayBefore, bytes), times);
}

void MeterSim::SendShort(int bytes, int times)
{
    Enqueue(With(&Behaviour::truncateTo, bytes), times);
}

void MeterSim::SendSplit(int splitAt, int gapMs, int times)
{
    Behaviour b = With(&Behaviour::splitAt, splitAt);
    b.splitGapMs = gapMs;
    Enqueue(b, times);
}

void MeterSim::StaySilent(int times)
{
    Enqueue(With(&Behaviour::silent, true), times);
}

void MeterSim::DelayAnswer(int ms, int times)
{
    Enqueue(With(&Behaviour::delayMs, ms), times);
}

void MeterSim::AnswerOnlyAtBaud(int baud)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOnlyBaud = baud;
}

int MeterSim::Requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

int MeterSim::Answers() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAnswers;
}

int MeterSim::LastBaud() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastBaud;
}

void MeterSim::ResetCounters()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests = 0;
    mAnswers = 0;
    // The script's answer number restarts at 0 with the counters; mLastBaud is kept.
    mScriptIndex = 0;
}

bool MeterSim::WaitForRequests(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate is checked first and after each wake, so a count already reached returns true
    // at once, and false means the timeout passed with fewer requests.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mRequests >= n; });
}

int MeterSim::CurrentBaud() const
{
    // The master's settings calls report the slave's settings, which is where
    // the port under test set its baud rate.
    termios tio;
    // Returns 0 on failure, for instance when mMaster is -1.
    if (::tcgetattr(mMaster, &tio) != 0)
        return 0;
    return BaudFromSpeed(::cfgetospeed(&tio));
}

// ---- The answering thread ----

void MeterSim::Run()
{
    char buf[256];
    for (;;) {
        pollfd fds[2] = {{mMaster, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        const int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe, data or error, ends the thread.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(mMaster, buf, sizeof buf);
            if (n > 0) {
                mInput.append(buf, int(n));
                for (;;) {
                    // Repeats, so several requests arriving in one read are each handled, in
                    // order.
                    const int at = mInput.indexOf(QByteArray::fromRawData(kRequest, kRequestSize));
                    if (at < 0) {
                        // Keep only what may still become a request.
                        if (mInput.size() > kRequestSize - 1)
                            mInput.remove(0, mInput.size() - (kRequestSize - 1));
                        break;
                    }
                    // Bytes before the request are discarded together with it.
                    mInput.remove(0, at + kRequestSize);
                    HandleRequest();
                    // HandleRequest returns early when Sleep or WriteAll sees the wake pipe; this
                    // check then stops the loop.
                    if (Woken())
                        return;
                }
                // Skips the hang-up check after a successful read; a read of 0 or an error falls
                // through to it.
                continue;
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Not expected while we hold the slave; avoid spinning.
            if (!Sleep(10))
                return;
        }
    }
}

void MeterSim::HandleRequest()
{
    // b and raw are filled under the lock and used after it, so slow writes and delays do not hold
    // the mutex.
    Behaviour b;
    RawCounts raw;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mRequests;
        // Read once per request; a rate outside BaudFromSpeed's table gives 0, which a nonzero
        // mOnlyBaud never matches.
        mLastBaud = CurrentBaud();
        const bool answer = mOnlyBaud == 0 || mOnlyBaud == mLastBaud;
        if (answer) {
            // Queued behaviours are used first, one per answered request; ignored requests leave
            // the queue untouched.
            if (!mQueue.empty()) {
                b = mQueue.front();
                mQueue.pop_front();
            } else {
                b = mDefault;
            }
            // Silent answers do not advance mScriptIndex; with no script set, all counts are 0.
            if (!b.silent)
                raw = mScript ? mScript(mScriptIndex++) : RawCounts();
        } else {
            b.silent = true;
        }
    }
    // Notified after the lock is released, so waiters in WaitForRequests can take it at once.
    mChanged.notify_all();
    if (b.silent)
        return;

    // Stray bytes go before the frame and are never truncated.
    QByteArray out = b.strayBefore;
    QByteArray frame = EncodeFrame(raw);
    // XOR with a nonzero value always changes the checksum byte.
    if (b.badChecksum)
        frame[kFrameSize - 1] = char(std::uint8_t(frame[kFrameSize - 1]) ^ 0x5A);
    // truncateTo of 0 sends only the stray bytes; values above 19 leave the frame whole.
    if (b.truncateTo >= 0)
        frame.truncate(b.truncateTo);
    out += frame;

    // A stop during the delay drops the answer uncounted.
    if (b.delayMs > 0 && !Sleep(b.delayMs))
        return;
    // Counted before the last byte goes out, so that whoever has read a
    // whole answer sees it counted.
    auto counted = [this] {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mAnswers;
    };
    // splitAt counts into stray bytes plus frame; a value at or past the end sends everything in
    // one write.
    if (b.splitAt > 0 && b.splitAt < out.size()) {
        // If the first part fails or a stop comes during the gap, the answer is not counted and
        // the second part is not sent.
        if (WriteAll(out.constData(), b.splitAt) && Sleep(b.splitGapMs)) {
            counted();
            WriteAll(out.constData() + b.splitAt, out.size() - b.splitAt);
        }
    } else {
        counted();
        WriteAll(out.constData(), out.size());
    }
}

bool MeterSim::Woken() const
{
    pollfd wake = {mWake[0], POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0;
}

bool MeterSim::Sleep(int ms)
{
    pollfd wake = {mWake[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The remaining time is recomputed on each pass, so an EINTR restart does not lengthen the
        // total wait; ms of 0 or less returns true at once.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return true;
        const int rc = ::poll(&wake, 1, int(left));
        if (rc > 0)
            return false;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

bool MeterSim::WriteAll(const char* data, int size)
{
    while (size > 0) {
        // Writes may be partial on the non-blocking master; the loop advances past what was taken.
        const ssize_t n = ::write(mMaster, data, size_t(size));
        if (n > 0) {
            data += n;
            size -= int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN and a write of 0 fall through to waiting; any other error ends the write.
        if (n < 0 && errno != EAGAIN)
            return false;
        // The slave's input is full: wait until it drains, or until stopped.
        pollfd fds[2] = {{mMaster, POLLOUT, 0}, {mWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        // Returns false once the wake pipe is readable, even if the master has also become
        // writable.
        if (fds[1].revents)
            return false;
    }
    return true;
}
