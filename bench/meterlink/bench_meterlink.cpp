// The per-sample costs of the measurement core outside the store: one meter
// exchange over a pseudo-terminal, decoding an answer, one log line written
// and flushed, and reading the settings files the program reads at start;
// and how long a silent meter holds up the window during a test.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include "BenchSupport.h"
#include "KAppFolder.h"
#include "KSql.h"
#include "MeterLink.h"
#include "MeterPort.h"
#include "MeterSim.h"
#include "QtKLog.h"
#include "QtKSerialPort.h"
#include "SampleData.h"
#include "StoreFile.h"
#include "StoreSettings.h"
#include "TestControl.h"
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
    if (!port.Open(sim.SlavePath(), 19200)) {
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

// A test running against a meter that has gone silent: the window's thread
// asks for a reading every 100 ms (the shortest interval) while the meter's
// thread waits through the exchange's attempts with the field's time-outs
// (5 x 5 s). The measure is the longest the window's event loop was held up
// meanwhile: the largest gap between two runs of a 10 ms timer over 3 s,
// less those 10 ms.
void BM_SilentMeterStall(benchmark::State& state)
{
    QTemporaryDir dir;
    KAppFolder::SetOverride(dir.path());
    MeterSim sim;
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    sim.SetRaw(kCounts);
    const QSharedPointer<SampleData> store = SampleData::GetInstance();
    MeterPort meter(QtKSerialPort::GetInstance());
    store->SetMeter(&meter);
    StoreSettings settings(*store);
    int iBaud = 9600;
    QString err;
    if (!store->ConnectDevice(sim.SlavePath(), ProtocolType1, iBaud, QStringLiteral("m"), err)
        || !StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance())) {
        state.SkipWithError("no meter or no record file");
        return;
    }
    const MeterLink::LinkTimeouts saved = MeterLink::GetLinkTimeouts();
    MeterLink::SetLinkTimeouts(MeterLink::LinkTimeouts());
    sim.StaySilent(1 << 20);
    TestControl test(store, KSql::GetInstance(), &meter, settings);
    for (auto _ : state) {
        test.Start(2, TestModeNormal, 0, 0, 0.0, CountDownTuple{0, 0, 0, 0}, false);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        clock.start();
        probe.start();
        loop.exec();
        probe.stop();
        test.Stop(int(TestControl::StopReason::User));
        state.SetIterationTime(double(std::max<qint64>(0, longest - 10)) / 1000.0);
    }
    // Closing ends the exchange still waiting for the meter.
    store->CloseSerialPort();
    MeterLink::SetLinkTimeouts(saved);
    KSql::GetInstance()->CloseFile();
    KAppFolder::SetOverride(QString());
}
BENCHMARK(BM_SilentMeterStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
