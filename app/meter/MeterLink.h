#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <vector>

#include "SampleTypes.h"

class QtKSerialPort;

// The power meter's protocol: one exchange (the 5-byte request, then the
// 19-byte answer, up to five attempts), the exchange that opens a
// connection, and the probe of a port during a device search. Every call
// works on the port it is given and with the protocol type it is given; the
// waits of an exchange are the only state, shared by every thread.
class MeterLink
{
    Q_DECLARE_TR_FUNCTIONS(MeterLink)

public:
    // The waits of an exchange, in ms (tests lower them).
    struct LinkTimeouts {
        int iWriteMs = 5000;      // for the request to be written
        int iWaitMs = 5000;       // for the answer to start
        int iGapMs = 100;         // a pause in the answer that ends a read
        int iRetrySleepMs = 100;  // before each further attempt
    };
    static void SetLinkTimeouts(const LinkTimeouts& timeouts);
    static LinkTimeouts GetLinkTimeouts();

    static QByteArray RequestFrame();
    // The five values of an 18-byte answer body (length byte first).
    static void DecodeAnswer(const QByteArray& body, EnumProtocolType protocol, std::vector<double>& values);

    // One reading (voltage mV, current mA, power W, power factor, frequency
    // Hz) appended to values. On failure err says why. pAbort, when given,
    // ends the exchange within a few tens of milliseconds once it is set.
    static bool Exchange(QtKSerialPort& port, EnumProtocolType protocol, std::vector<double>& values, QString& err,
                         const std::atomic<bool>* pAbort = nullptr);
    // Opens port on strPort at iBaud and takes one reading: a meter answers
    // there. On failure the port is left closed. pAbort, as for Exchange.
    static bool Connect(QtKSerialPort& port, const QString& strPort, int iBaud, EnumProtocolType protocol,
                        QString& err, const std::atomic<bool>* pAbort = nullptr);
    // Looks for a meter on a port of its own at 9600, then 19200 baud (the
    // search thread); iBaud is the rate it answered at.
    static bool TestSerialPort(QString strPort, EnumProtocolType protocol, int& iBaud, QString& err);
};
