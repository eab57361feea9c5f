#pragma once

// A line of /proc/self/status in bytes: "VmRSS:" (resident now) or "VmHWM:"
// (peak resident); 0 when it is not there.
long StatusBytes(const char* key);

// Starts a new peak: VmHWM falls back to the present resident size.
void ResetPeakBytes();

// Runs the benchmarks under a QCoreApplication with Qt's messages dropped
// (the store logs every failed record-file write).
int RunQuietBenchmarks(int argc, char** argv);
