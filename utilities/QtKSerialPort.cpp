#include "QtKSerialPort.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <poll.h>

// The system's serial ports, then the paths listed in ORPEX_SERIAL_PORTS
// (separated by ':') that exist: Qt does not list pseudo-terminals, so this
// is how a device search reaches a simulated meter.
QStringList QtKSerialPort::AvailablePorts()
{
    QStringList names;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        names << info.portName();
    const QStringList extra = qEnvironmentVariable("ORPEX_SERIAL_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& path : extra) {
        if (QFileInfo::exists(path) && !names.contains(path))
            names << path;
    }
    return names;
}

QtKSerialPort::QtKSerialPort(QObject* parent)
    : QSerialPort(parent)
{
    connect(this, &QSerialPort::errorOccurred, this, &QtKSerialPort::SlotErrorOccurred);
}

QtKSerialPort::~QtKSerialPort()
{
    close();
}

QtKSerialPort* QtKSerialPort::GetInstance()
{
    static QtKSerialPort port;
    return &port;
}

void QtKSerialPort::SetErr(QString strErr)
{
    mstrErr = strErr;
    emit SignalErr(strErr);
}

bool QtKSerialPort::FailOpen(const QString& strErr)
{
    // A port that opened but cannot take its settings is closed again: it
    // would otherwise stay held, half set up, with no one told it is open.
    if (isOpen())
        QSerialPort::close();
    SetErr(strErr);
    return false;
}

bool QtKSerialPort::Open(const QString& strPort, int iBaud)
{
    return Open(strPort, iBaud, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                QSerialPort::NoFlowControl);
}

bool QtKSerialPort::Open(const QString& strPort, int iBaud, int iDataBits, int iParity, int iStopBits, int iFlowControl)
{
    close();
    setPortName(strPort);
    if (!open(QIODevice::ReadWrite))
        return FailOpen(tr("串口(%1)打开错误，错误码：%2").arg(strPort, QString::number(int(error()))));
    if (!setBaudRate(iBaud, QSerialPort::AllDirections))
        return FailOpen(tr("波特率设置错误，错误码：%1").arg(int(error())));
    if (!setDataBits(QSerialPort::DataBits(iDataBits)))
        return FailOpen(tr("数据位设置错误，错误码：%1").arg(int(error())));
    if (!setParity(QSerialPort::Parity(iParity)))
        return FailOpen(tr("奇偶校验位设置错误，错误码：%1").arg(int(error())));
    if (!setStopBits(QSerialPort::StopBits(iStopBits)))
        return FailOpen(tr("停止位设置错误，错误码：%1").arg(int(error())));
    if (!setFlowControl(QSerialPort::FlowControl(iFlowControl)))
        return FailOpen(tr("流控制方式设置错误，错误码：%1").arg(int(error())));
    clear(QSerialPort::AllDirections);
    clearError();
    emit StateChanged(true);
    return true;
}

bool QtKSerialPort::SendData(const QByteArray& data)
{
    if (!isOpen())
        return false;
    const QString name = portName();
    if (write(data) < data.size()) {
        SetErr(tr("串口(%1)写入长度小于数据长度，错误码：%2").arg(name, QString::number(int(error()))));
        return false;
    }
    // A port that died while writing was closed by the error handler.
    while (isOpen() && bytesToWrite() > 0) {
        if (!waitForBytesWritten(miWriteTimeoutMs)) {
            SetErr(tr("串口(%1)等待写入完成超时，错误码：%2").arg(name, QString::number(int(error()))));
            return false;
        }
    }
    if (!isOpen()) {
        SetErr(tr("串口(%1)等待写入完成超时，错误码：%2").arg(name, QString::number(int(QSerialPort::ResourceError))));
        return false;
    }
    return true;
}

bool QtKSerialPort::WaitReadable(int iMs)
{
    if (!isOpen())
        return false;
    // waitForReadyRead only reports data that arrives during the call.
    if (bytesAvailable() > 0)
        return true;
    return waitForReadyRead(iMs) || (isOpen() && bytesAvailable() > 0);
}

bool QtKSerialPort::Read(QByteArray& out, int n)
{
    if (!isOpen())
        return false;
    QByteArray data = read(n);
    while (data.size() < n && isOpen()) {
        if (bytesAvailable() == 0 && !waitForReadyRead(miReadGapMs))
            break;
        if (!isOpen())
            break;
        data += read(n - data.size());
    }
    out = data;
    return data.size() == n;
}

void QtKSerialPort::close()
{
    if (!isOpen())
        return;
    QSerialPort::close();
    emit StateChanged(false);
}

bool QtKSerialPort::DeviceGone()
{
    if (!isOpen())
        return false;
    const int fd = int(handle());
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void QtKSerialPort::SlotErrorOccurred(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::PermissionError:
    case QSerialPort::ResourceError:
        close();
        break;
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // On Linux a device that is gone (cable pulled, the other end of a
        // pseudo-terminal closed) shows up as read or write errors on a
        // hung-up line.
        if (DeviceGone())
            close();
        break;
    default:
        break;
    }
}


