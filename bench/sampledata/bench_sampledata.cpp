// Cost of one AddSample (record file closed) on a store already holding
// 1,000 or 1,000,000 samples, the memory a stored sample takes, the
// slowest of 2^21 appends of a growing store, the charts' summary of a
// million samples made at once (as an open makes it), and the texts every
// view writes of a time and of a value (a table row, a workbook row).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SampleData.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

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
    for (int64_t i = 0; i < state.range(0); ++i)
        data.AddSampleFromFile(i * 0.5, 220000.0 + i % 50000, 1000.0 + i % 3000, 220.0, 0.99, 50.0,
                               i * 1e-5, i * 1.1e-5, i * 1e-6);
    // The memory of a stored sample: its blocks' bytes over the samples, the
    // room left in the last block included (its pages are faulted in ahead,
    // so a block is resident as a whole).
    const double held = static_cast<double>(data.Records().HeldBytes()) / static_cast<double>(data.Count());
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
    state.counters["bytes/sample"] = state.range(0) >= 100000 ? held : 0.0;
    state.counters["sizeof(SampleTuple)"] = sizeof(SampleTuple);
}

// A test of 2^21 samples (24 days at one sample a second), every AddSample
// timed on its own: the slowest against the median. An append that moved the
// samples before it would stand out at each doubling. Each append counts
// with the lowest of its times in five runs on fresh stores, so that a
// moment in which the machine did something else (another process, a timer
// interrupt) does not count as the store's, even on a machine busy several
// times over; what the store itself does at an append happens in every run. The appends come 5 us apart, 20,000 times
// faster than the program samples: a new block's pages are faulted in ahead
// by the block supply, and appends without any pause would outrun what a
// virtual machine faults in (here about 25 ms a block, in which 65,536
// unpaced appends are done).
void BM_AppendStalls(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto pace = std::chrono::microseconds(5);
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<float> lowest(n, 1e30f);
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            auto clock = std::make_shared<StepClock>();
            SampleData data;
            PrepareStore(data, clock, TestModeNormal);
            // As in the program, the store stands a while before the test
            // starts, and the test's first sample anchors its clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clock->Step();
            data.AddSample(0.0, 230000.0, 1500.0, 300.0, 0.98, 50.0);
            Clock::time_point next = Clock::now();
            for (size_t i = 0; i < n; ++i) {
                clock->Step();
                while (Clock::now() < next) {
                }
                const auto start = Clock::now();
                next = start + pace;
                data.AddSample(0.0, 230000.0 + i % 1000, 1500.0, 300.0, 0.98, 50.0);
                const float ns = std::chrono::duration<float, std::nano>(Clock::now() - start).count();
                lowest[i] = std::min(lowest[i], ns);
            }
        }
    }
    std::vector<float> sorted = lowest;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto slowest = std::max_element(lowest.begin(), lowest.end());
    state.counters["median_ns"] = median;
    state.counters["slowest_ns"] = *slowest;
    state.counters["slowest_at"] = static_cast<double>(slowest - lowest.begin());
    state.counters["x_median"] = *slowest / median;
}
// The charts' summary of range(0) samples made anew for the eight
// quantities the charts draw, as the open of a record file makes it: the
// time per sample, and the summary's bytes per sample.
void BM_SummariseForCharts(benchmark::State& state)
{
    const int64_t n = state.range(0);
    auto clock = std::make_shared<StepClock>();
    SampleData data;
    PrepareStore(data, clock, TestModeNormal);
    for (int64_t i = 0; i < n; ++i)
        data.AddSampleFromFile(i * 0.5, 220000.0 + (i * 7919) % 20000, 1000.0 + i % 3000, 220.0 + i % 100, 0.99,
                               50.0, i * 1e-5, i * 1.1e-5, i * 1e-6);
    std::size_t bytes = 0;
    for (auto _ : state) {
        SampleSummary summary;
        summary.Build(data.Records(), TupleVoltage, TupleEInvalidEnergy);
        bytes = summary.HeldBytes();
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["B_per_sample"] = static_cast<double>(bytes) / static_cast<double>(n);
}

// The window's time to empty a store of the test it held (a new file, or
// a record file opened over a long test): its memory goes back meanwhile.
void BM_ClearStore(benchmark::State& state)
{
    auto clock = std::make_shared<StepClock>();
    for (auto _ : state) {
        state.PauseTiming();
        SampleData data;
        PrepareStore(data, clock, TestModeNormal);
        for (int64_t i = 0; i < state.range(0); ++i)
            data.AddSampleFromFile(i * 0.5, 220000.0 + i % 50000, 1000.0, 220.0, 0.99, 50.0, 0, 0, 0);
        data.SummariseForCharts();
        const auto t0 = std::chrono::steady_clock::now();
        data.Clear();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.ResumeTiming();
    }
}

// One time text with milliseconds and one value text, for times across a
// long test (a sample every 500 ms, up to 100 days in).
void BM_Texts(benchmark::State& state)
{
    const bool bDays = state.range(0) != 0;
    double t = bDays ? 86400.0 * 100 : 0.001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SampleData::TimeToStringMs(t));
        benchmark::DoNotOptimize(SampleData::ValueText(t * 1e-7 - 0.25, 4));
        t += 0.5;
    }
}
} // namespace

BENCHMARK(BM_ClearStore)->ArgName("samples")->Arg(1000)->Arg(1000000)->Arg(10000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Texts)->ArgName("days")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SummariseForCharts)->ArgName("samples")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendStalls)->ArgName("appends")->Arg(1 << 21)->Iterations(1)->Unit(benchmark::kMillisecond);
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
