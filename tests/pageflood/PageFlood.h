#pragma once
// The whole program under load from its web server, as the page-flood test
// and benchmark run it: the built program with the simulated meter runs a
// normal test at one sample a second while pages send it greetings by the
// thousand without reading a thing and clients download a large file
// slowly, and a page may send texts far too long for a page message; a
// monitoring page gives a command every 50 ms and times the answer. What
// counts is on disk: the record file's samples.
#include <QString>
#include <QVector>

struct PageFloodSetup
{
    int iSeconds = 8;                      // of sampling under load
    int iFloodPages = 10;
    int iHellosPerPage = 1000;             // sent at once, never read
    int iDownloads = 20;
    qint64 llDownloadBytes = 100LL << 20;  // the file they download
    int iDownloadBytesPerSecond = 2 << 20; // each
    // Texts of a JSON array of zeros, each of this size, sent by a page of
    // its own when the load starts: each page is told why its text was
    // refused and closed.
    int iLargeTexts = 0;
    int iLargeTextBytes = 16 << 20;
};

struct PageFloodResult
{
    QString error;                 // empty when the run went through
    int iSamples = 0;              // in the record file
    double dbIntervalS = 1.0;
    double dbLargestGapS = 0.0;    // between consecutive samples in the record file
    QVector<double> roundTripsMs;  // of the monitoring page's commands
    int iLargeRefused = 0;         // large texts answered with a reason and their page closed (1009)
    double dbRssGrowthMiB = 0.0;   // the program's resident memory, from before the load to its end

    // The 99th percentile of the round trips (0 without any).
    double P99Ms() const;
};

PageFloodResult RunPageFlood(const PageFloodSetup& setup);

// The bytes of the files in a folder and below it (a log folder's growth).
qint64 FolderBytes(const QString& path);

// The resident memory of a process, in MiB (0 when it cannot be read).
double ResidentMiB(qint64 pid);
