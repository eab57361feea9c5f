#pragma once
#include <QStringList>

#include <functional>
#include <optional>

class KPdf;

// What the window's parts use of the world outside the program, and what
// tests replace of it: given to the window by its owner (main, or a test),
// and by the window to each part that uses it. The window fills every member
// it was not given with the real thing.
struct WindowSeams {
    // The program's command line, the program first (a record file named
    // after it is opened at start).
    std::optional<QStringList> arguments;
    // The serial ports a device search offers and a reopened record file's
    // device is looked for on.
    std::function<QStringList()> ports;
    // This machine's addresses a phone may reach, the first one shown as the
    // page's address.
    std::function<QStringList()> addresses;
    // The report's HTML-to-PDF converter.
    KPdf* converter = nullptr;
    // A page's print begins this long after it was asked for, so that its
    // dialog's charts are drawn first.
    int iAutoPrintDelayMs = 1500;
};
