#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

#include "SampleTypes.h"

class QtKSerialPort;

// One answer of the meter to one request: the five values (voltage mV,
// current mA, power W, power factor, frequency Hz), or the reason there are
// none.
struct MeterReading {
    bool bOk = false;
    std::vector<double> values;
    QString strErr;
};
Q_DECLARE_METATYPE(MeterReading)

// What test control reads the meter through. Every request is answered by
// exactly one ReadingArrived with its ticket, in the order of the requests,
// on the thread the reader lives on; a request never waits for its answer.
class MeterReader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for one reading, decoded with protocol.
    virtual void RequestReading(quint64 llTicket, EnumProtocolType protocol) = 0;

signals:
    void ReadingArrived(quint64 llTicket, MeterReading reading);
};

// The connected meter: the serial port it is given (the program's shared
// port) on a thread of its own, which runs every exchange with it, so that a slow
// or silent meter never holds up the window. Readings and connections are
// asked for and answered without waiting (RequestReading, RequestConnect).
// Connecting, closing and a reading that must be had at once (Connect,
// Close, Read) run on the meter's thread too, while the caller waits: they
// end an exchange or a connection under way at once (MeterLink::Exchange's
// abort), so the caller waits for the port, not for the meter's time-outs. A
// port that closes by itself (the device went away) is told by PortLost.
class MeterPort : public MeterReader
{
    Q_OBJECT
public:
    // From now on the port lives on the meter's thread; it comes back to the
    // caller's thread, closed, when the MeterPort ends (Shutdown).
    explicit MeterPort(QtKSerialPort* port, QObject* parent = nullptr);
    ~MeterPort() override;

    void RequestReading(quint64 llTicket, EnumProtocolType protocol) override;
    // Opens the port at iBaud and takes one reading: a meter answers there.
    // On failure the port is left closed.
    bool Connect(const QString& strPort, int iBaud, EnumProtocolType protocol, QString& err);
    // The same without waiting: ConnectAnswered with the ticket follows. A
    // Connect, Close or Read asked for meanwhile ends it at once, unanswered
    // by the meter (false, with the reason).
    void RequestConnect(quint64 llTicket, const QString& strPort, int iBaud, EnumProtocolType protocol);
    void Close();
    // One reading, waited for.
    bool Read(EnumProtocolType protocol, std::vector<double>& values, QString& err);
    bool IsOpen() const { return mbOpen.load(); }
    // The connection now: changes with every Connect and Close.
    quint64 Connection() const { return mllConnection.load(); }

    // Closes the port and ends the meter's thread; the destructor does it
    // too. Afterwards every call works on the caller's thread.
    void Shutdown();

signals:
    // The port of connection llConnection closed by itself. Queued to the
    // window: by then a later Connect or Close may have replaced it, which
    // Connection() tells.
    void PortLost(quint64 llConnection);
    // The outcome of RequestConnect, on the meter's thread (queued to the
    // window's).
    void ConnectAnswered(quint64 llTicket, bool bOk, QString strErr);

private:
    // Runs fn on the meter's thread and waits for it; an exchange under way
    // there is called off first.
    void RunWaiting(const std::function<void()>& fn);
    void PortStateChanged(bool bOpen);
    // On the meter's thread: opens the port and takes one reading.
    bool ConnectHere(const QString& strPort, int iBaud, EnumProtocolType protocol, QString& err);

    QtKSerialPort* mPort;
    QThread mThread;
    QObject* mWorker = nullptr; // lives on mThread: the context of its calls
    std::atomic<bool> mbAbort{false};
    std::atomic<bool> mbOpen{false};
    std::atomic<quint64> mllConnection{0};
    bool mbRequested = false; // meter's thread: a close or open asked for
};
