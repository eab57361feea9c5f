#pragma once
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// The probe loop of the device search: tries each listed port for a meter of
// one device type (protocol), at 9600 and then 19200 baud, and stops at the
// first port that answers.
//
// The dialog writes the fields on the GUI thread before start() and reads the
// result (mstrPortName, miBaudRate) only after the thread's finished signal.
// mbRun is the one field both threads use while the thread runs: clearing it
// ends the loop before the next port, so a cancel takes effect once the probe
// in hand has ended. Each probe is bounded by the meter link's time-outs.
class SearchThread : public QThread
{
    Q_OBJECT
public:
    SearchThread();
    ~SearchThread() override;

    std::atomic_bool mbRun{false};
    QStringList mlstPortName;     // ports to probe, in order
    QString mstrDeviceName;       // display name of the chosen device type
    QString mstrPortName;         // port where the meter answered; empty: none
    int mProtocolType = 1;        // EnumProtocolType of the chosen device type
    int miBaudRate = 0;           // baud rate at which it answered

protected:
    void run() override;
};
