#pragma once
#include <QString>

#include <cstdint>
#include <vector>

// A line of /proc/self/status in bytes: "VmRSS:" (resident now) or "VmHWM:"
// (peak resident); 0 when it is not there.
long StatusBytes(const char* key);

// Starts a new peak: VmHWM falls back to the present resident size.
void ResetPeakBytes();

// Runs the benchmarks under a QCoreApplication with Qt's messages dropped
// (the store logs every failed record-file write).
int RunQuietBenchmarks(int argc, char** argv);

// Appends n sample rows (times 0, 0.5, 1, ... s) to the "data" table of the
// record file at strPath, in one transaction over a connection of its own;
// false on failure. The file must not be open in KSql meanwhile.
bool FillRecordRows(const QString& strPath, int64_t n);

// The median of the values (the mean of the middle two for an even count);
// 0 for none.
double Median(std::vector<double> values);
