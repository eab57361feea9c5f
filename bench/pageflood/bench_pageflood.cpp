// The page flood, measured: the largest gap between consecutive samples in
// the record file while 10 pages send 1,000 greetings each without reading
// and 20 clients download a 100 MB file slowly during a 1 s test, or while a
// page sends texts of 16 MiB, and the 99th percentile of a monitoring page's
// command round trip.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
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

int main(int argc, char** argv)
{
    return RunQuietBenchmarks(argc, argv);
}
