// The page flood, measured: the largest gap between consecutive samples in
// the record file while 10 pages send 1,000 greetings each without reading
// and 20 clients download a 100 MB file slowly during a 1 s test, or while a
// page sends texts of 16 MiB, and the 99th percentile of a monitoring page's
// command round trip; and what the pages receive for one page's refused
// commands and greetings.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "PageAnswers.h"
#include "PageFlood.h"

static void BM_PageFloodSampleGap(benchmark::State& state)
{
    for (auto _ : state) {
        const PageFloodResult r = RunPageFlood(PageFloodSetup());
        if (!r.error.isEmpty()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(r.dbLargestGapS);
        state.counters["p99_ms"] = r.P99Ms();
        state.counters["samples"] = r.iSamples;
    }
}
BENCHMARK(BM_PageFloodSampleGap)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same measures while a page sends six texts of 16 MiB, each a JSON
// array of 8 million zeros, during a 1 s test; and how much the program's
// resident memory grew.
static void BM_PageFloodLargeTexts(benchmark::State& state)
{
    PageFloodSetup setup;
    setup.iFloodPages = 0;
    setup.iDownloads = 0;
    setup.iLargeTexts = 6;
    for (auto _ : state) {
        const PageFloodResult r = RunPageFlood(setup);
        if (!r.error.isEmpty() || r.iLargeRefused != setup.iLargeTexts) {
            state.SkipWithError(r.error.isEmpty() ? "a large text was not refused" : r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(r.dbLargestGapS);
        state.counters["p99_ms"] = r.P99Ms();
        state.counters["samples"] = r.iSamples;
        state.counters["rss_growth_MiB"] = r.dbRssGrowthMiB;
    }
}
BENCHMARK(BM_PageFloodLargeTexts)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One page repeats a command the program refuses (a page number that does
// not exist) as fast as it is answered, for 10 s, beside a page that only
// watches: the log's growth a minute, the status messages a second the
// watching page receives, and the refusals a second the flooding page gets.
static void BM_RefusalFlood(benchmark::State& state)
{
    for (auto _ : state) {
        const RefusalFloodResult r = RunRefusalFlood(10);
        if (!r.error.isEmpty()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(r.dbSeconds);
        state.counters["log_MB_per_min"] = r.LogBytesPerMinute() / 1e6;
        state.counters["pushes_to_other_per_s"] = r.PushesPerSecond();
        state.counters["refusals_per_s"] = r.RefusalsPerSecond();
    }
}
BENCHMARK(BM_RefusalFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A page greets 20 times, one greeting at a time, with a record file of
// 10,000 samples open, at 30 and at 10,000 rows a history page: what the
// other page connected receives for each greeting, and what the page that
// greets receives.
static void BM_GreetingFanOut(benchmark::State& state)
{
    for (auto _ : state) {
        const GreetingFanOutResult r = RunGreetingFanOut(10000, int(state.range(0)), 20);
        if (!r.error.isEmpty()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(1.0);
        state.counters["other_KB_per_greeting"] = r.dbOtherBytes / 1e3;
        state.counters["other_msgs_per_greeting"] = r.dbOtherMessages;
        state.counters["own_KB_per_greeting"] = r.dbOwnBytes / 1e3;
    }
}
BENCHMARK(BM_GreetingFanOut)->ArgName("rows")->Arg(30)->Arg(10000)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
