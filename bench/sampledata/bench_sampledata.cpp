// Cost of one AddSample (record file closed) on a store already holding
// 1,000 or 1,000,000 samples, and the memory a stored sample takes.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SampleData.h"

#include <fstream>
#include <unistd.h>

namespace {
class StepClock : public SampleClock
{
public:
    qint64 MonotonicMs() const override { return mMs; }
    QDateTime Now() const override { return QDateTime::fromMSecsSinceEpoch(1767225600000LL + mMs); }
    void Step() { mMs += 500; }

private:
    qint64 mMs = 0;
};

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void PrepareStore(SampleData& data, const std::shared_ptr<StepClock>& clock, EnumTestMode mode)
{
    data.SetClock(clock);
    data.SetTestMode(mode);
    data.SetCalcElectricEnergy(true);
    data.SetTriggerCurrentMa(100.0);
    data.SetTriggerDurationTimeMs(2000);
    data.SetLimit(TupleVoltage, {200000.0, 240000.0});
    data.SetLimit(TupleCurrent, {0.0, 4000.0});
    data.SetStartTime(clock->Now());
}

void BM_AddSample(benchmark::State& state)
{
    const auto mode = static_cast<EnumTestMode>(state.range(1));
    auto clock = std::make_shared<StepClock>();
    SampleData data;
    PrepareStore(data, clock, mode);
    const long before = ResidentBytes();
    // Room for the timed samples too: the figure is the per-sample path, not
    // the occasional move of a growing vector.
    data.Reserve(static_cast<int>(state.range(0) + state.max_iterations + 1), 0);
    for (int64_t i = 0; i < state.range(0); ++i)
        data.AddSampleFromFile(i * 0.5, 220000.0 + i % 50000, 1000.0 + i % 3000, 220.0, 0.99, 50.0,
                               i * 1e-5, i * 1.1e-5, i * 1e-6);
    const long after = ResidentBytes();
    clock->Step();
    int64_t n = 0;
    for (auto _ : state) {
        clock->Step();
        // Trigger tests alternate between load and rest.
        const double current = (n / 8) % 2 ? 0.0 : 1500.0 + n % 100;
        data.AddSample(0.0, 230000.0 + n % 1000, current, 300.0, 0.98, 50.0);
        ++n;
    }
    state.counters["stored"] = static_cast<double>(data.Count());
    state.counters["bytes/sample"] = state.range(0) >= 100000
        ? static_cast<double>(after - before) / static_cast<double>(state.range(0))
        : 0.0;
    state.counters["sizeof(SampleTuple)"] = sizeof(SampleTuple);
}
} // namespace

BENCHMARK(BM_AddSample)
    ->ArgNames({"samples", "mode"})
    ->Args({1000, TestModeNormal})
    ->Args({1000000, TestModeNormal})
    ->Args({1000, TestModeTrigger})
    ->Args({1000000, TestModeTrigger})
    ->Iterations(200000)
    ->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
