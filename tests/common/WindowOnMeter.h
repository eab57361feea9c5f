#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "MeterSim.h"
#include "ORPEX.h"
#include "TestSupport.h"

// The main window on the simulated meter, set up as the window tests need it:
// an application folder of the test's own, the simulated meter giving one
// steady reading, the window, the meter connected to the store and a new
// record file. A test sets its own seams (dialog answers, port list, clock)
// between the steps; Close undoes everything in the order it must go.
struct WindowOnMeter
{
    // What the simulated meter answers: 230 V, 500 mA, 110 W, 0.96, 50 Hz.
    static const MeterSim::Reading kReading;

    std::unique_ptr<TestAppFolder> folder;
    std::unique_ptr<MeterSim> sim;
    std::unique_ptr<ORPEX> window;
    // What the window is given of the world outside (ports, converter,
    // addresses, delays); a test sets its own before OpenWindow.
    // Unless a test names its own command line, the window's has no file on
    // it (not the test program's arguments).
    WindowSeams seams;

    // Each step returns false when it failed, and error then tells why.
    QString error;

    // A fresh application folder and the simulated meter giving kReading.
    bool StartMeter();
    // The window; made after StartMeter, once the test's seams are in place.
    void OpenWindow();
    // The store connected to the simulated meter.
    bool Connect();
    // Connect, then a new record file for the test.
    bool ConnectWithNewFile();
    // The serial port list that offers the simulated meter alone.
    QStringList Ports() const;

    // Ends a running test and closes the window; closes the record file and
    // the port; the store (which outlives every window) is left empty with no
    // test mode; then the meter and the folder go. Safe after a failed step.
    void Close();
};
