#pragma once
// What the pages receive for what one page asks, as the page-flood
// benchmark measures it on the built program: a page that repeats a command
// the program refuses, as fast as it is answered, beside a page that only
// watches; and a page that greets again and again beside another page.
#include <QString>

struct RefusalFloodResult
{
    QString error;              // empty when the run went through
    double dbSeconds = 0.0;     // of flooding
    qint64 llRefusals = 0;      // answers the flooding page received
    qint64 llStatusPushes = 0;  // "statusBarMsg" the watching page received meanwhile
    qint64 llLogBytes = 0;      // the log folder's growth meanwhile

    double LogBytesPerMinute() const { return dbSeconds > 0 ? llLogBytes * 60.0 / dbSeconds : 0.0; }
    double PushesPerSecond() const { return dbSeconds > 0 ? llStatusPushes / dbSeconds : 0.0; }
    double RefusalsPerSecond() const { return dbSeconds > 0 ? llRefusals / dbSeconds : 0.0; }
};

// One page sends {"msgType":"btnGotoPage","GotoPage":999999} to a program
// without records (every page number refused) for iSeconds, keeping
// iInFlight texts unanswered at most.
RefusalFloodResult RunRefusalFlood(int iSeconds, int iInFlight = 200);

struct GreetingFanOutResult
{
    QString error;
    int iGreetings = 0;
    double dbOtherBytes = 0.0;    // per greeting, received by the page that did not greet
    double dbOtherMessages = 0.0; // the same, in messages
    double dbOwnBytes = 0.0;      // per greeting, received by the page that greeted
};

// A record file of iRecords samples opened from the command line, the
// history at iRowsPerPage rows a page; one page greets iGreetings times, one
// greeting at a time, while another page is connected.
GreetingFanOutResult RunGreetingFanOut(int iRecords, int iRowsPerPage, int iGreetings);
