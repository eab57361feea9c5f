#pragma once
#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <functional>

// QSerialPort with the few operations the meter link needs: open with every
// line setting in one call, send with a write-completion time-out, read a
// given number of bytes with a gap rule, the last error text, and a signal
// when the port opens or closes.
//
// One shared instance carries the connected device (GetInstance); a device
// probe makes local instances on its own thread. An instance is used by one
// thread only.
class QtKSerialPort : public QSerialPort
{
    Q_OBJECT
public:
    explicit QtKSerialPort(QObject* parent = nullptr);
    ~QtKSerialPort() override;

    static QtKSerialPort* GetInstance();

    // port: a device name (ttyUSB0, ttyS0) or an absolute path; the others
    // take QSerialPort's enumeration values. Closes the port first.
    bool Open(const QString& strPort, int iBaud, int iDataBits, int iParity, int iStopBits, int iFlowControl);
    // The meters' line: 8 data bits, no parity, one stop bit, no flow control.
    bool Open(const QString& strPort, int iBaud);
    bool SendData(const QByteArray& data);
    // Reads n bytes: returns as soon as n are in hand, or after a gap of
    // ReadGapMs without new data. True when exactly n bytes were read.
    bool Read(QByteArray& out, int n);
    // Waits until data can be read, counting bytes already buffered.
    bool WaitReadable(int iMs);

    void SetWriteTimeout(int iMs) { miWriteTimeoutMs = iMs; }
    int WriteTimeout() const { return miWriteTimeoutMs; }
    void SetReadGapMs(int iMs) { miReadGapMs = iMs; }
    int ReadGapMs() const { return miReadGapMs; }
    QString GetErr() const { return mstrErr; }

    // Names of the ports present: the system's serial ports and the
    // existing paths listed in ORPEX_SERIAL_PORTS (':'-separated). The
    // window hands it to its parts as their port list; tests give their own.
    static QStringList AvailablePorts();

    void close() override;

signals:
    void SignalErr(QString strErr);
    void StateChanged(bool bOpen);

public slots:
    void SetErr(QString strErr);
    void SlotErrorOccurred(QSerialPort::SerialPortError error);

private:
    bool DeviceGone();
    // Stores the error text and undoes a half-done open.
    bool FailOpen(const QString& strErr);

    int miWriteTimeoutMs = 30000;
    QString mstrErr;
    int miReadGapMs = 100;
};
