// The power meter's protocol: one exchange, the exchange that opens a
// connection and the probe of a port during a device search.
#include "MeterLink.h"

#include "QtKSerialPort.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QtEndian>

namespace {

// The request is the same for every exchange: 7F "CMDS".
const QByteArray kRequest("\x7F\x43\x4D\x44\x53", 5);
constexpr char kHeader = '\x7F';
constexpr char kLengthValue = '\x10';
constexpr int kBodySize = 18;
constexpr int kAttempts = 5;
// Stray bytes skipped while looking for a header within one attempt; a line
// that streams anything but headers cannot hold an attempt forever.
constexpr int kMaxStrayBytes = 64;

QMutex g_timeoutsMutex;
MeterLink::LinkTimeouts g_timeouts;

MeterLink::LinkTimeouts Timeouts()
{
    QMutexLocker lock(&g_timeoutsMutex);
    return g_timeouts;
}

// The longest an exchange waits without looking whether it was called off.
constexpr int kAbortCheckMs = 20;

bool Aborted(const std::atomic<bool>* pAbort)
{
    return pAbort && pAbort->load();
}

// Waits up to iMs for the answer to start, in short steps when the wait can
// be called off.
bool WaitForAnswer(QtKSerialPort& port, int iMs, const std::atomic<bool>* pAbort)
{
    if (!pAbort)
        return port.WaitReadable(iMs);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 left = iMs - timer.elapsed();
        if (port.WaitReadable(int(qBound<qint64>(0, left, kAbortCheckMs))))
            return true;
        if (left <= 0 || !port.isOpen() || pAbort->load())
            return false;
    }
}

QString Hex(const QByteArray& bytes)
{
    QString s;
    for (const char c : bytes)
        s += QStringLiteral(" %1").arg(uint(quint8(c)), 0, 16).toUpper();
    return s;
}

} // namespace

void MeterLink::SetLinkTimeouts(const LinkTimeouts& timeouts)
{
    QMutexLocker lock(&g_timeoutsMutex);
    g_timeouts = timeouts;
}

MeterLink::LinkTimeouts MeterLink::GetLinkTimeouts()
{
    return Timeouts();
}

QByteArray MeterLink::RequestFrame()
{
    return kRequest;
}

void MeterLink::DecodeAnswer(const QByteArray& body, EnumProtocolType protocol, std::vector<double>& values)
{
    const auto* p = reinterpret_cast<const uchar*>(body.constData());
    const double raw0 = qFromBigEndian<qint32>(p + 1);
    const double raw1 = qFromBigEndian<qint32>(p + 5);
    const double raw2 = qFromBigEndian<qint32>(p + 9);
    const double raw3 = qFromBigEndian<qint16>(p + 13);
    const double raw4 = qFromBigEndian<qint16>(p + 15);

    double dbCurrent = raw1;
    double dbPower = raw2;
    switch (protocol) {
    case ProtocolType1: dbPower = raw2 / 100.0; break;
    case ProtocolType2: dbCurrent = raw1 / 10.0; dbPower = raw2 / 100.0; break;
    case ProtocolType3: dbCurrent = raw1 / 10.0; dbPower = raw2 / 1000.0; break;
    case ProtocolType4: dbCurrent = raw1 / 100.0; dbPower = raw2 / 1000.0; break;
    }
    values.push_back(raw0 * 10.0);
    values.push_back(dbCurrent);
    values.push_back(dbPower);
    values.push_back(raw3 / 1000.0);
    values.push_back(raw4 / 10.0);
}

bool MeterLink::Exchange(QtKSerialPort& port, EnumProtocolType protocol, std::vector<double>& values, QString& err,
                         const std::atomic<bool>* pAbort)
{
    // Every failure says why; an earlier text, of this exchange or of the
    // port, is never left standing.
    err.clear();
    if (!port.isOpen()) {
        err = tr("串口未打开");
        return false;
    }
    // The port closes itself when the device goes (cable pulled).
    const QString strGone = tr("串口已关闭，设备已断开");
    const LinkTimeouts t = Timeouts();
    port.SetReadGapMs(t.iGapMs);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1)
            QThread::msleep(ulong(qMax(0, t.iRetrySleepMs)));
        if (Aborted(pAbort)) {
            err = tr("读取已取消");
            return false;
        }
        if (!port.isOpen()) {
            err = strGone;
            return false;
        }

        // A late answer to an earlier request must not pass for this one.
        port.clear(QSerialPort::Input);
        port.readAll();
        port.SetWriteTimeout(t.iWriteMs);
        if (!port.SendData(kRequest)) {
            err = port.isOpen() ? port.GetErr() : strGone;
            return false;
        }
        if (!WaitForAnswer(port, t.iWaitMs, pAbort)) {
            err = !port.isOpen() ? strGone : Aborted(pAbort) ? tr("读取已取消") : tr("等待数据可读失败");
            qDebug().noquote() << err;
            return false;
        }

        // Header, skipping stray bytes.
        QByteArray header;
        bool bHeader = false;
        int stray = 0;
        for (; stray <= kMaxStrayBytes; ++stray) {
            header.clear();
            port.Read(header, 1);
            if (header.isEmpty()) {
                err = tr("接收数据头失败，没有接收到数据");
                break;
            }
            if (header.size() > 1) {
                err = tr("接收数据头长度错误");
                break;
            }
            if (header.at(0) == kHeader) {
                bHeader = true;
                break;
            }
            err = tr("接收到数据头不正确");
        }
        if (!bHeader) {
            if (!port.isOpen()) {
                err = strGone;
                return false;
            }
            // Bytes came, but none of them began an answer: something
            // answers that this program does not understand.
            if (stray > 0)
                err = tr("接收到无法识别的应答：%1个字节中没有数据头").arg(stray);
            continue;
        }

        QByteArray body;
        port.Read(body, kBodySize);
        if (!port.isOpen()) {
            err = strGone;
            return false;
        }
        if (body.isEmpty()) {
            err = tr("接收数据失败");
            continue;
        }
        if (body.size() != kBodySize) {
            err = tr("接收数据长度不对");
            continue;
        }
        if (body.at(0) != kLengthValue) {
            err = tr("接收到的数据长度值不对");
            continue;
        }
        quint8 sum = 0;
        for (int i = 0; i < kBodySize - 1; ++i)
            sum = quint8(sum + quint8(body.at(i)));
        const quint8 received = quint8(body.at(kBodySize - 1));
        if (sum != received) {
            err = tr("数据校验码错误");
            qDebug().noquote() << QString::asprintf("code:0X%X", uint(sum));
            qDebug().noquote() << QString::asprintf("code:0X%X", uint(received));
            qDebug().noquote() << Hex(body);
            continue;
        }

        DecodeAnswer(body, protocol, values);
        // Stray bytes skipped on the way are no error of this reading.
        err.clear();
        return true;
    }
    return false;
}

bool MeterLink::Connect(QtKSerialPort& port, const QString& strPort, int iBaud, EnumProtocolType protocol,
                        QString& err, const std::atomic<bool>* pAbort)
{
    if (!port.Open(strPort, iBaud)) {
        err = port.GetErr();
        return false;
    }
    std::vector<double> values;
    if (!Exchange(port, protocol, values, err, pAbort)) {
        // No meter answered: do not leave the port held.
        port.close();
        return false;
    }
    return true;
}

bool MeterLink::TestSerialPort(QString strPort, EnumProtocolType protocol, int& iBaud, QString& err)
{
    QtKSerialPort port;
    if (!port.Open(strPort, 9600)) {
        err = port.GetErr();
        return false;
    }
    bool bFound = false;
    for (const int baud : {9600, 19200}) {
        port.setBaudRate(baud, QSerialPort::AllDirections);
        std::vector<double> values;
        const bool ok = Exchange(port, protocol, values, err);
        qDebug().noquote() << tr("获取数据结果：") << ok << tr(", 错误：") << err;
        if (ok) {
            iBaud = baud;
            bFound = true;
            break;
        }
    }
    port.close();
    return bFound;
}
