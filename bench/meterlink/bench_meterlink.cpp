// The per-sample costs of the measurement core outside the store: one meter
// exchange over a pseudo-terminal, decoding an answer, one log line written
// and flushed, and reading the settings files the program reads at start.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "BenchSupport.h"
#include "KAppFolder.h"
#include "MeterLink.h"
#include "MeterSim.h"
#include "QtKLog.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "WidgetSave.h"

namespace {

const MeterSim::RawCounts kCounts{22000, 500, 10000, 1000, 500};

void BM_Exchange(benchmark::State& state)
{
    MeterSim sim;
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    sim.SetRaw(kCounts);
    QtKSerialPort port;
    if (!port.Open(sim.SlavePath(), 19200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                   QSerialPort::NoFlowControl)) {
        state.SkipWithError("cannot open the port");
        return;
    }
    std::vector<double> values;
    QString err;
    for (auto _ : state) {
        values.clear();
        if (!MeterLink::Exchange(port, ProtocolType1, values, err)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Exchange)->Unit(benchmark::kMicrosecond);

void BM_DecodeAnswer(benchmark::State& state)
{
    const QByteArray body = MeterSim::EncodeFrame(kCounts).mid(1, 18);
    std::vector<double> values;
    values.reserve(5);
    for (auto _ : state) {
        values.clear();
        MeterLink::DecodeAnswer(body, ProtocolType3, values);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_DecodeAnswer);

void BM_LogLine(benchmark::State& state)
{
    QTemporaryDir dir;
    KAppFolder::SetOverride(dir.path());
    QtKLog log;
    if (!log.CreateLog()) {
        state.SkipWithError("no log file");
        return;
    }
    const QMessageLogContext context("SampleData.cpp", 210, "void SampleData::AddSample()", "default");
    const QString message = QStringLiteral("写入记录文件失败: database is locked");
    for (auto _ : state)
        log.WriteLog(QtKLog::FormatLine(QtDebugMsg, context, message));
    KAppFolder::SetOverride(QString());
}
BENCHMARK(BM_LogLine)->Unit(benchmark::kMicrosecond);

void BM_ReadStartupSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    KAppFolder::SetOverride(dir.path());
    {
        SampleData store;
        StoreSettings settings(store);
        settings.SaveStartTestConfig();
        settings.SaveLimitXml({{QStringLiteral("示例"), QVector<double>(16, 1.5)}});
    }
    for (auto _ : state) {
        SampleData store;
        StoreSettings settings(store);
        settings.ReadStartTestConfig();
        benchmark::DoNotOptimize(settings.ReadLimitXml());
    }
    KAppFolder::SetOverride(QString());
}
BENCHMARK(BM_ReadStartupSettings)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
