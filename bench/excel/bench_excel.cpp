// Excel export of a store holding 1,000,000 samples: the time of one export
// and the process's peak memory above the filled store while it runs. And the
// export as the window runs it, beside its event loop: the time and the
// loop's longest stall.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "ExcelExport.h"
#include "ExcelWorkbook.h"
#include "LoopStall.h"
#include "SampleData.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {
// A store of n samples of the mode, with limits in force.
void Fill(SampleData& data, EnumTestMode mode, int64_t n)
{
    data.SetTestMode(mode);
    data.SetCalcElectricEnergy(true);
    data.SetStartTime(QDateTime::currentDateTime());
    data.SetLimit(TupleVoltage, {200000.0, 240000.0});
    data.SetLimit(TupleCurrent, {0.0, 4000.0});
    for (int64_t i = 0; i < n; ++i) {
        data.AddSampleFromFile(i * 0.5, 220000.0 + i % 50000, 1000.0 + i % 3000, 220.0 + i % 100, 0.99, 50.0,
                               i * 1e-5, i * 1.1e-5, i * 1e-6);
        if (mode == TestModeTrigger && i % 1000 == 999)
            data.AddPeakFromFile(i * 0.5, 230000.0, 2000.0 + i % 3000, 400.0, 0.98, 50.0, i * 1e-5, i * 1.1e-5,
                                 i * 1e-6);
    }
}

void BM_ExportExcel(benchmark::State& state)
{
    const auto mode = static_cast<EnumTestMode>(state.range(1));
    const long before = StatusBytes("VmRSS:");
    SampleData data;
    const int64_t n = state.range(0);
    Fill(data, mode, n);
    const long store = StatusBytes("VmRSS:");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    long peak = 0;
    for (auto _ : state) {
        ResetPeakBytes();
        const long start = StatusBytes("VmRSS:");
        QString err;
        if (!ExcelWorkbook::ExportExcel(data, path, err)) {
            state.SkipWithError(err.toUtf8().constData());
            break;
        }
        peak = std::max(peak, StatusBytes("VmHWM:") - start);
    }
    state.counters["store_MB"] = static_cast<double>(store - before) / 1e6;
    state.counters["peak_above_store_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
} // namespace

// The export as the window runs it: records in slices between the event
// loop's turns, the packing on a thread of its own.
void BM_ExportExcelBesideTheWindow(benchmark::State& state)
{
    SampleData data;
    Fill(data, TestModeNormal, state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    qint64 stallMs = 0;
    for (auto _ : state) {
        ExcelExport job(data, path);
        QEventLoop loop;
        bool bOk = false;
        QString err;
        QObject::connect(&job, &ExcelExport::Finished, &loop, [&](bool bWritten, bool, const QString& strErr) {
            bOk = bWritten;
            err = strErr;
            loop.quit();
        });
        LoopStall stall;
        job.Start();
        loop.exec();
        stallMs = std::max(stallMs, stall.LongestMs());
        if (!bOk) {
            state.SkipWithError(err.toUtf8().constData());
            break;
        }
    }
    state.counters["longestStallMs"] = static_cast<double>(stallMs);
}

BENCHMARK(BM_ExportExcel)
    ->ArgNames({"samples", "mode"})
    ->Args({1000000, TestModeNormal})
    ->Args({1000000, TestModeTrigger})
    ->Args({1000000, TestModeCurrentSum})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_ExportExcelBesideTheWindow)
    ->ArgNames({"samples"})
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
