// Chart drawing costs: the sample store's line data, one line's drawing,
// whole chart repaints against QCustomPlot on the same data, the energy
// chart, the six charts of the main window on each new sample, and the
// history scroll bar.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <qcustomplot.h>

#include "BenchSupport.h"
#include "KCurveChart.h"
#include "KFonts.h"
#include "KGraph.h"
#include "QKMarkScrollBar.h"
#include "SampleData.h"

namespace {

// The size of the main chart in the window.
constexpr int kWidth = 1600;
constexpr int kHeight = 500;

// n samples at 100 ms intervals (a normal test), energy on: voltage with
// noise, a slow wave and a spike up or down every `spikeEvery` samples or so
// (every 100 s: at a million samples half the pixel columns of a full range
// hold one, a forest of strokes; every 2000 s: a band with rare spikes).
void Fill(SampleData& store, int n, int spikeEvery = 1000)
{
    store.SetTestMode(TestModeNormal);
    QRandomGenerator rng(1);
    double active = 0.0;
    double apparent = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.1;
        double mV = 230000.0 + rng.bounded(2000.0) + 3000.0 * std::sin(t / 600.0);
        if (rng.bounded(spikeEvery) == 0)
            mV = rng.bounded(2) ? 260000.0 + rng.bounded(20000.0) : 200000.0 - rng.bounded(20000.0);
        const double mA = 1500.0 + rng.bounded(100.0);
        const double w = mV * mA / 1e6 * 0.95;
        active += w / 1000.0 * 0.1 / 3600.0;
        apparent += mV * mA / 1e9 * 0.1 / 3600.0;
        store.AddSampleFromFile(t, mV, mA, w, 0.95, 50.0, active, apparent, apparent - active);
    }
    store.SetAutoUnit(TupleVoltage, false);
    store.SetVoltageUnit(1);
}

QSharedPointer<SampleData> Store(int n, int spikeEvery = 1000)
{
    static std::map<std::pair<int, int>, QSharedPointer<SampleData>> stores;
    auto& store = stores[{n, spikeEvery}];
    if (!store) {
        store.reset(new SampleData);
        Fill(*store, n, spikeEvery);
    }
    return store;
}

std::pair<double, double> Window(int n, bool full)
{
    const double last = (n - 1) * 0.1;
    return full ? std::make_pair(0.0, last) : std::make_pair(last / 2, last / 2 + 60.0);
}

std::string Label(int n, bool full)
{
    return std::to_string(n) + " samples, " + (full ? "full range" : "60 s window");
}

std::string Label(int n, bool full, int spikeEvery)
{
    return Label(n, full) + ", spikes every " + std::to_string(spikeEvery);
}

void BM_GetLineData(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const auto store = Store(n);
    const auto window = Window(n, full);
    for (auto _ : state) {
        QVector<QPointF> points;
        store->GetLineData(0, TupleVoltage, window, &points);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetLabel(Label(n, full));
}

// The fetch the chart makes: of dense columns only what it keeps.
void BM_GetLineDataColumns(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const auto store = Store(n);
    const auto window = Window(n, full);
    const KKeyColumns columns{window.first, 60.0, 1500.0 / (window.second - window.first)};
    QVector<QPointF> points;
    int count = 0;
    store->GetLineDataColumns(0, TupleVoltage, window, columns, &points, &count); // the summary, once
    for (auto _ : state) {
        points.resize(0);
        store->GetLineDataColumns(0, TupleVoltage, window, columns, &points, &count);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetLabel(Label(n, full) + ", " + std::to_string(points.size()) + " points of " + std::to_string(count));
}

// The same after the caches were filled with other data, as they are after
// the rest of a chart has been painted.
void BM_GetLineDataColumnsCold(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto store = Store(n);
    const auto window = Window(n, true);
    const KKeyColumns columns{window.first, 60.0, 1500.0 / (window.second - window.first)};
    QVector<QPointF> points;
    int count = 0;
    store->GetLineDataColumns(0, TupleVoltage, window, columns, &points, &count);
    std::vector<char> other(64 << 20, 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < other.size(); i += 64)
            other[i] = char(other[i] + 1);
        state.ResumeTiming();
        points.resize(0);
        store->GetLineDataColumns(0, TupleVoltage, window, columns, &points, &count);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetLabel(Label(n, true));
}

// Columns the store has not remembered, so that each one is found in its
// summary: the full range moved on by half a column and back at each fetch,
// as when a chart is panned; with warm caches, or after the caches were
// filled with other data.
void BM_GetLineDataColumnsPanned(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const auto store = Store(n);
    const auto window = Window(n, true);
    const double factor = 1500.0 / (window.second - window.first);
    const double half = 0.5 / factor; // half a column, in seconds
    QVector<QPointF> points;
    int count = 0;
    std::vector<char> other(cold ? 64 << 20 : 0, 1);
    int turn = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (std::size_t i = 0; i < other.size(); i += 64)
                other[i] = char(other[i] + 1);
            state.ResumeTiming();
        }
        const double shift = turn++ % 2 ? half : 0.0;
        const KKeyColumns columns{window.first + shift, 60.0, factor};
        points.resize(0);
        store->GetLineDataColumns(0, TupleVoltage, {window.first + shift, window.second + shift}, columns, &points,
                                  &count);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetLabel(Label(n, true) + (cold ? ", panned, cold caches" : ", panned"));
}

// A chart of the main chart's size on the store, painted once so that the
// axes map.
std::unique_ptr<KCurveChart> MakeChart(QSharedPointer<SampleData> store, std::pair<double, double> window,
                                       int graph, QSize size = QSize(kWidth, kHeight))
{
    auto chart = std::make_unique<KCurveChart>();
    chart->resize(size);
    chart->setLocaleC();
    chart->setGraphId(graph);
    chart->setGraphDatas(store);
    chart->keyTicker()->setRange(window);
    chart->rescaleValueAxis(false);
    chart->drawChart(chart->rect());
    return chart;
}

void BM_DrawGraph(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    auto chart = MakeChart(Store(n), Window(n, full), TupleVoltage);
    KGraph graph(chart.get(), 0, chart->keyTicker(), chart->valueTicker(), Store(n));
    QImage target(chart->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state)
        graph.DrawGraph(&painter, chart->plotRect(), chart->rect());
    state.SetLabel(Label(n, full));
}

// The voltage chart as the window shows it (1.5 px pen), 1600 x 500.
void BM_CurveChartRepaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const int spikeEvery = static_cast<int>(state.range(2));
    auto chart = MakeChart(Store(n, spikeEvery), Window(n, full), TupleVoltage);
    for (auto _ : state)
        chart->drawChart(chart->rect());
    state.SetLabel(Label(n, full, spikeEvery));
}

// QCustomPlot on the same samples and size, with its default pen (1 px,
// cosmetic) in our colour and its adaptive sampling.
std::unique_ptr<QCustomPlot> MakeQCustomPlot(int n, bool full, int spikeEvery)
{
    const auto store = Store(n, spikeEvery);
    auto owned = std::make_unique<QCustomPlot>();
    QCustomPlot& plot = *owned;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    QPen pen = graph->pen();
    pen.setColor(store->LineColor(0, TupleVoltage));
    graph->setPen(pen);
    graph->setAdaptiveSampling(true);
    QVector<double> keys(n);
    QVector<double> values(n);
    for (int i = 0; i < n; ++i) {
        keys[i] = store->RecordTime(i);
        values[i] = store->Value(i, TupleVoltage); // in the unit the chart shows: V
    }
    graph->setData(keys, values, true);
    // The same key and value ranges as the curve chart's (which leaves a
    // margin above and below the values): the same number of pixels to ink.
    const auto window = Window(n, full);
    const auto chart = MakeChart(store, window, TupleVoltage);
    plot.xAxis->setRange(chart->keyTicker()->range().first, chart->keyTicker()->range().second);
    plot.yAxis->setRange(chart->valueTicker()->range().first, chart->valueTicker()->range().second);
    plot.replot(QCustomPlot::rpQueuedRefresh);
    return owned;
}

// Runs a and b by turns, each timed on its own, and sets the medians of
// their times in ms as counters aName and bName and their quotient b / a as
// ratioName: a slow spell of the machine falls on both alike, so the ratio
// holds where two runs a second apart differ by a third.
template <typename A, typename B>
void ByTurns(benchmark::State& state, A a, B b, const char* aName, const char* bName, const char* ratioName)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> aMs;
    std::vector<double> bMs;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        a();
        const Clock::time_point t1 = Clock::now();
        b();
        const Clock::time_point t2 = Clock::now();
        aMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double aMedian = Median(aMs);
    const double bMedian = Median(bMs);
    state.counters[aName] = aMedian;
    state.counters[bName] = bMedian;
    state.counters[ratioName] = aMedian > 0.0 ? bMedian / aMedian : 0.0;
}

// Ours and QCustomPlot repainted by turns on the same data.
void BM_ChartAgainstQCustomPlot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const int spikeEvery = static_cast<int>(state.range(2));
    auto chart = MakeChart(Store(n, spikeEvery), Window(n, full), TupleVoltage);
    const auto plot = MakeQCustomPlot(n, full, spikeEvery);
    ByTurns(
        state, [&] { plot->replot(QCustomPlot::rpQueuedRefresh); }, [&] { chart->drawChart(chart->rect()); },
        "qcp_ms", "ours_ms", "x_qcp");
    state.SetLabel(Label(n, full, spikeEvery));
}

// A running test, as the chart follows it: each new sample goes into the
// data of both charts, the time axis moves on with it (the 60 s window
// ending at it, or the full range from the start to it) and both repaint,
// ours and QCustomPlot by turns.
void BM_FollowAgainstQCustomPlot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    QSharedPointer<SampleData> store(new SampleData);
    Fill(*store, n);
    auto chart = MakeChart(store, Window(n, full), TupleVoltage);
    const auto plot = MakeQCustomPlot(n, full, 1000);
    QCPGraph* graph = plot->graph(0);
    int next = n;
    const auto keys = [full](double t) { return full ? std::make_pair(0.0, t) : std::make_pair(t - 60.0, t); };
    const auto milliVolts = [](int i) { return 230000.0 + (i % 97) * 10.0; };
    ByTurns(
        state,
        [&] {
            const double t = next * 0.1;
            graph->addData(t, milliVolts(next) / 1000.0);
            plot->xAxis->setRange(keys(t).first, keys(t).second);
            plot->replot(QCustomPlot::rpQueuedRefresh);
        },
        [&] {
            const double t = next * 0.1;
            store->AddSampleFromFile(t, milliVolts(next), 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
            chart->keyTicker()->setRange(keys(t));
            chart->drawChart(chart->rect());
            ++next;
        },
        "qcp_ms", "ours_ms", "x_qcp");
    state.SetLabel(Label(n, full) + " moving with each new sample");
}

// The energy chart: three lines.
void BM_EnergyChartRepaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    auto chart = MakeChart(Store(n), Window(n, full), 6);
    chart->setShowLegend(true);
    for (auto _ : state)
        chart->drawChart(chart->rect());
    state.SetLabel(Label(n, full) + ", three lines");
}

// The six charts of the main window (the main chart and the previews of
// voltage, current, power, power factor and energy) on each new sample, all
// showing the whole test, as while a test runs.
struct SixCharts
{
    SixCharts(int n, int spikeEvery)
        : store(new SampleData)
        , next(n)
    {
        Fill(*store, n, spikeEvery);
        const std::pair<double, double> all(0.0, (n - 1) * 0.1);
        charts.push_back(MakeChart(store, all, TupleVoltage));
        for (int graph : {1, 2, 3, 4, 6}) {
            charts.push_back(MakeChart(store, all, graph, QSize(400, 220)));
            charts.back()->keyTicker()->setTickLabels(false);
            charts.back()->valueTicker()->setSubTicks(false);
        }
    }
    void NewSample()
    {
        const double t = next * 0.1;
        store->AddSampleFromFile(t, 230000.0 + (next % 97) * 10.0, 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
        ++next;
        for (auto& chart : charts) {
            chart->keyTicker()->setRange({0.0, t});
            chart->rescaleValueAxis(false);
            chart->drawChart(chart->rect());
        }
    }
    QSharedPointer<SampleData> store;
    std::vector<std::unique_ptr<KCurveChart>> charts;
    int next;
};

void BM_SixChartsNewSample(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int spikeEvery = static_cast<int>(state.range(1));
    SixCharts six(n, spikeEvery);
    for (auto _ : state)
        six.NewSample();
    state.SetLabel(std::to_string(n) + " samples, full range, spikes every " + std::to_string(spikeEvery));
}

// The same picture from 10,000 samples (a spike every 10) and from 1,000,000
// (a spike every 1,000), a new sample for each by turns.
void BM_SixChartsSamePicture(benchmark::State& state)
{
    SixCharts small(10000, 10);
    SixCharts large(1000000, 1000);
    ByTurns(
        state, [&] { small.NewSample(); }, [&] { large.NewSample(); }, "small_ms", "large_ms", "x_small");
    state.SetLabel("the six charts, 1,000,000 against 10,000 samples on the same picture");
}

// The history scroll bar (700 pixels high, one row per sample) with a
// violation on every sample, or on ten of them.
void BM_MarkScrollBarPaint(benchmark::State& state)
{
    const int n = 1000000;
    const int violations = static_cast<int>(state.range(0));
    QSharedPointer<SampleData> data(new SampleData);
    data->SetTestMode(TestModeNormal);
    data->SetLimit(TupleVoltage, {220000.0, 240000.0});
    const int every = n / violations;
    for (int i = 0; i < n; ++i)
        data->AddSampleFromFile(i * 0.1, i % every == 0 ? 250000.0 : 230000.0, 1000, 230, 1, 50, 0, 0, 0);
    QKMarkScrollBar bar;
    bar.resize(17, 700);
    bar.setRange(0, n - 30);
    bar.setPageStep(30);
    bar.setMarkSource(data.data());
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        bar.render(&painter);
    }
    state.SetLabel(std::to_string(data->ExceedRecordCount()) + " violations");
}

// Prints the runs as usual and, at the end, how the curve chart compares
// with QCustomPlot and with itself at 10,000 samples.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // One run each, or the median of repetitions.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || mMedians.count(run.run_name.str()) != 0))
                continue;
            mTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
            const auto x = run.counters.find("x_qcp");
            if (x != run.counters.end())
                mAgainst[run.run_name.str()] = x->second.value;
            const auto same = run.counters.find("x_small");
            if (same != run.counters.end())
                mSamePicture[run.run_name.str()] = same->second.value;
            if (median)
                mMedians.insert(run.run_name.str());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ratio = [this](const std::string& a, const std::string& b) {
            const auto ia = mTimes.find(a);
            const auto ib = mTimes.find(b);
            if (ia == mTimes.end() || ib == mTimes.end() || ib->second <= 0.0)
                return;
            std::printf("%-72s %6.2f\n", (a + " / " + b).c_str(), ia->second / ib->second);
        };
        std::printf("\nOurs / QCustomPlot, painted by turns (goals: <= 1.0 in a 60 s window at 1,000,000\n"
                    "samples and in the full range of 10,000, <= 0.6 in the full range of 1,000,000, <= 1.0\n"
                    "following each new sample):\n");
        for (const auto& [name, x] : mAgainst)
            std::printf("%-72s %6.2f\n", name.c_str(), x);
        std::printf("The same picture (1,000 spikes) from 10,000 and 1,000,000 samples (goal: the six charts\n"
                    "at 1,000,000 <= 1.2 x at 10,000):\n");
        ratio("BM_CurveChartRepaint/1000000/1/1000", "BM_CurveChartRepaint/10000/1/10");
        for (const auto& [name, x] : mSamePicture)
            std::printf("%-72s %6.2f\n", (name + ", painted by turns").c_str(), x);
    }

private:
    std::map<std::string, double> mTimes;
    std::map<std::string, double> mAgainst; // ours / QCustomPlot's median paint
    std::map<std::string, double> mSamePicture; // 1,000,000 / 10,000 samples' median
    std::set<std::string> mMedians;
};

} // namespace

BENCHMARK(BM_GetLineData)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLineDataColumns)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLineDataColumnsCold)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLineDataColumnsPanned)->ArgsProduct({{1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGraph)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveChartRepaint)->ArgsProduct({{10000, 1000000}, {0, 1}, {1000, 20000}})->Unit(benchmark::kMillisecond);
// The same picture as a million samples with a spike every 1,000: 10,000
// samples with a spike every 10 draw as many spikes (a thousand) as the
// million do, so both draw the same ink and only the samples behind it differ.
BENCHMARK(BM_CurveChartRepaint)->Args({10000, 1, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartAgainstQCustomPlot)->ArgsProduct({{10000, 1000000}, {0, 1}, {1000, 20000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowAgainstQCustomPlot)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnergyChartRepaint)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
// A spike every 1,000 samples puts a tall stroke into half the pixel columns
// of a million-sample full range (ten strokes at 10,000): the ink, not the
// samples, differs. A spike every 20,000 draws much the same at both sizes,
// and so do 10,000 samples with a spike every 10 and a million with one
// every 1,000.
BENCHMARK(BM_SixChartsNewSample)->ArgsProduct({{10000, 1000000}, {1000, 20000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixChartsNewSample)->Args({10000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixChartsSamePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkScrollBarPaint)->Arg(10)->Arg(1000000)->Unit(benchmark::kMillisecond);

namespace {

// The pictures the benchmarks time, as PNG files in the folder: to look at
// them, and to compare the drawing before and after a change, pixel by pixel.
int SavePictures(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return 1;
    const auto save = [&folder](const QImage& picture, const std::string& name) {
        return picture.save(QDir(folder).filePath(QString::fromStdString(name) + ".png"));
    };
    bool ok = true;
    for (int n : {10000, 1000000})
        for (bool full : {true, false})
            for (int spikeEvery : {10, 1000, 20000}) {
                if (spikeEvery == 10 && n != 10000)
                    continue;
                const std::string name = std::to_string(n) + (full ? "-full" : "-60s") + "-spikes"
                                       + std::to_string(spikeEvery);
                ok = save(MakeChart(Store(n, spikeEvery), Window(n, full), TupleVoltage)->chartImage(),
                          "voltage-" + name)
                  && ok;
                ok = save(MakeQCustomPlot(n, full, spikeEvery)->toPixmap().toImage(), "qcustomplot-" + name) && ok;
            }
    for (int n : {10000, 1000000})
        for (bool full : {true, false}) {
            auto chart = MakeChart(Store(n), Window(n, full), 6);
            chart->setShowLegend(true);
            chart->drawChart(chart->rect());
            ok = save(chart->chartImage(), "energy-" + std::to_string(n) + (full ? "-full" : "-60s")) && ok;
        }
    for (const auto& size : {std::make_pair(10000, 10), std::make_pair(1000000, 1000)}) {
        SixCharts six(size.first, size.second);
        six.NewSample();
        for (std::size_t i = 0; i < six.charts.size(); ++i)
            ok = save(six.charts[i]->chartImage(),
                      "six-" + std::to_string(size.first) + "-chart" + std::to_string(i))
              && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KFonts::InstallSimSunSubstitute();
    // ORPEX_CHART_PNG=<folder>: save the pictures instead of timing them.
    if (!qEnvironmentVariableIsEmpty("ORPEX_CHART_PNG"))
        return SavePictures(qEnvironmentVariable("ORPEX_CHART_PNG"));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
