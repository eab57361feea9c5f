// The connected meter's port on a thread of its own.
#include "MeterPort.h"

#include "MeterLink.h"
#include "QtKSerialPort.h"

MeterPort::MeterPort(QtKSerialPort* port, QObject* parent)
    : MeterReader(parent)
    , mPort(port)
{
    qRegisterMetaType<MeterReading>();
    mThread.setObjectName(QStringLiteral("meter"));
    mWorker = new QObject;
    mWorker->moveToThread(&mThread);
    connect(&mThread, &QThread::finished, mWorker, &QObject::deleteLater);
    mbOpen = port->isOpen();
    // Both live on the meter's thread: a direct call there.
    connect(port, &QtKSerialPort::StateChanged, mWorker, [this](bool bOpen) { PortStateChanged(bOpen); });
    port->moveToThread(&mThread);
    mThread.start();
}

MeterPort::~MeterPort()
{
    Shutdown();
}

void MeterPort::Shutdown()
{
    if (!mThread.isRunning())
        return;
    // The port goes back to this thread, closed, for whatever runs after.
    QThread* home = QThread::currentThread();
    RunWaiting([this, home] {
        QtKSerialPort* port = mPort;
        port->close();
        port->moveToThread(home);
    });
    mThread.quit();
    mThread.wait();
}

void MeterPort::RunWaiting(const std::function<void()>& fn)
{
    if (QThread::currentThread() == &mThread || !mThread.isRunning()) {
        fn();
        return;
    }
    // Requests queued before this one find the flag set and end at once;
    // those queued after it run as usual.
    mbAbort = true;
    QMetaObject::invokeMethod(
        mWorker,
        [this, &fn] {
            mbAbort = false;
            fn();
        },
        Qt::BlockingQueuedConnection);
}

void MeterPort::RequestReading(quint64 llTicket, EnumProtocolType protocol)
{
    QMetaObject::invokeMethod(
        mWorker,
        [this, llTicket, protocol] {
            MeterReading reading;
            reading.bOk = MeterLink::Exchange(*mPort, protocol, reading.values,
                                              reading.strErr, &mbAbort);
            emit ReadingArrived(llTicket, reading);
        },
        Qt::QueuedConnection);
}

bool MeterPort::ConnectHere(const QString& strPort, int iBaud, EnumProtocolType protocol, QString& err)
{
    mbRequested = true;
    const bool ok = MeterLink::Connect(*mPort, strPort, iBaud, protocol, err, &mbAbort);
    mbRequested = false;
    ++mllConnection;
    return ok;
}

bool MeterPort::Connect(const QString& strPort, int iBaud, EnumProtocolType protocol, QString& err)
{
    bool ok = false;
    RunWaiting([&] { ok = ConnectHere(strPort, iBaud, protocol, err); });
    return ok;
}

void MeterPort::RequestConnect(quint64 llTicket, const QString& strPort, int iBaud, EnumProtocolType protocol)
{
    QMetaObject::invokeMethod(
        mWorker,
        [this, llTicket, strPort, iBaud, protocol] {
            QString err;
            const bool ok = ConnectHere(strPort, iBaud, protocol, err);
            emit ConnectAnswered(llTicket, ok, err);
        },
        Qt::QueuedConnection);
}

void MeterPort::Close()
{
    RunWaiting([this] {
        mbRequested = true;
        mPort->close();
        mbRequested = false;
        ++mllConnection;
    });
}

bool MeterPort::Read(EnumProtocolType protocol, std::vector<double>& values, QString& err)
{
    bool ok = false;
    RunWaiting([&] { ok = MeterLink::Exchange(*mPort, protocol, values, err); });
    return ok;
}

void MeterPort::PortStateChanged(bool bOpen)
{
    mbOpen = bOpen;
    if (!bOpen && !mbRequested)
        emit PortLost(mllConnection.load());
}
