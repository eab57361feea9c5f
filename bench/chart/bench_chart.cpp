// Chart drawing costs: the sample store's line data, one line's drawing, and
// whole chart repaints, for a 60-second window and for the full range.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <map>
#include <memory>

#include "KCurveChart.h"
#include "KFonts.h"
#include "KGraph.h"
#include "QKMarkScrollBar.h"
#include "SampleData.h"

namespace {

// A store with n samples at 100 ms intervals (a normal test), energy on.
QSharedPointer<SampleData> Store(int n)
{
    static std::map<int, QSharedPointer<SampleData>> stores;
    auto& store = stores[n];
    if (!store) {
        store.reset(new SampleData);
        store->SetTestMode(TestModeNormal);
        store->Reserve(n, 0);
        QRandomGenerator rng(1);
        double active = 0.0;
        double apparent = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = i * 0.1;
            const double mV = 230000.0 + rng.bounded(2000.0) + 3000.0 * std::sin(t / 600.0);
            const double mA = 1500.0 + rng.bounded(100.0);
            const double w = mV * mA / 1e6 * 0.95;
            active += w / 1000.0 * 0.1 / 3600.0;
            apparent += mV * mA / 1e9 * 0.1 / 3600.0;
            store->AddSampleFromFile(t, mV, mA, w, 0.95, 50.0, active, apparent, apparent - active);
        }
    }
    return store;
}

std::pair<double, double> Window(int n, bool full)
{
    const double last = (n - 1) * 0.1;
    return full ? std::make_pair(0.0, last) : std::make_pair(last / 2, last / 2 + 60.0);
}

void SetLabels(benchmark::State& state, int n, bool full)
{
    state.SetLabel(std::to_string(n) + " samples, " + (full ? "full range" : "60 s window"));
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
    SetLabels(state, n, full);
}

// A chart of 1000 x 400 on the store, painted once so that the axes map.
std::unique_ptr<KCurveChart> MakeChart(int n, bool full, int graph)
{
    auto chart = std::make_unique<KCurveChart>();
    chart->resize(1000, 400);
    chart->setGraphId(graph);
    chart->setGraphDatas(Store(n));
    chart->keyTicker()->setRange(Window(n, full));
    chart->rescaleValueAxis(false);
    chart->drawChart(chart->rect());
    return chart;
}

void BM_DrawGraph(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    auto chart = MakeChart(n, full, TupleVoltage);
    KGraph graph(chart.get(), 0, chart->keyTicker(), chart->valueTicker(), Store(n));
    QImage target(chart->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state)
        graph.DrawGraph(&painter, chart->plotRect(), chart->rect());
    SetLabels(state, n, full);
}

void BM_ChartRepaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    const int graph = static_cast<int>(state.range(2));
    auto chart = MakeChart(n, full, graph);
    for (auto _ : state)
        chart->drawChart(chart->rect());
    SetLabels(state, n, full);
    state.SetLabel(std::to_string(n) + " samples, " + (full ? "full range" : "60 s window")
                   + (graph == 6 ? ", energy (3 lines)" : ", voltage (1 line)"));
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
    data->Reserve(n, 0);
    const int every = n / violations;
    for (int i = 0; i < n; ++i)
        data->AddSampleFromFile(i * 0.1, i % every == 0 ? 250000.0 : 230000.0, 1000, 230, 1, 50, 0, 0, 0);
    QKMarkScrollBar bar;
    bar.resize(17, 700);
    bar.setRange(0, n - 30);
    bar.setPageStep(30);
    bar.setSampleData(data);
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        bar.render(&painter);
    }
    state.SetLabel(std::to_string(data->ExceedRecordCount()) + " violations");
}

} // namespace

BENCHMARK(BM_MarkScrollBarPaint)->Arg(10)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLineData)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGraph)->ArgsProduct({{10000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartRepaint)->ArgsProduct({{10000, 1000000}, {0, 1}, {1, 6}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KFonts::InstallSimSunSubstitute();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
