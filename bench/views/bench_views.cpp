// The main window's views: what one new sample costs in the tables and
// charts (model update plus the repaint it causes) with few and with very
// many stored samples, and the paint cost of one history screen while the
// history table is scrolled from top to bottom.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <cmath>
#include <memory>

#include "ORPEX.h"
#include "QtuHttpWebSocket.h"
#include "TestSupport.h"

namespace {

std::unique_ptr<TestAppFolder> g_app;
std::unique_ptr<ORPEX> g_window;
int g_stored = -1;

SampleData& Store()
{
    return *SampleData::GetInstance();
}

// One sample of a normal test at 1 s intervals.
void AddSample(int i)
{
    const double t = i;
    const double mV = 230000.0 + 2000.0 * std::sin(t / 50.0);
    const double mA = 1500.0 + 100.0 * std::cos(t / 70.0);
    Store().AddSampleFromFile(t, mV, mA, mV * mA / 1e6 * 0.95, 0.95, 50.0, 0.0, 0.0, 0.0);
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window, shown, over a store of n samples with the history at its bottom.
ORPEX& Window(int n)
{
    if (!g_window) {
        g_app = std::make_unique<TestAppFolder>();
        qputenv("ORPEX_WEB_PORT", "3790");
        g_window = std::make_unique<ORPEX>();
        g_window->resize(1600, 900);
        g_window->show();
        Settle();
    }
    if (g_stored != n) {
        Store().Clear();
        Store().SetTestMode(TestModeNormal);
        for (int i = 0; i < n; ++i)
            AddSample(i);
        g_window->Tables().RefreshModels();
        g_window->Ui().mtableWidgetHistory->scrollToBottom();
        Settle();
        g_stored = n;
    }
    return *g_window;
}

// One sample: the store takes it, the views are updated; with range(1) the
// repaint of tables and charts that this causes is included.
void BM_OneSample(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool bPaint = state.range(1) != 0;
    ORPEX& window = Window(n);
    int next = Store().Count();
    for (auto _ : state) {
        AddSample(next++);
        window.RefreshViewsAfterSample();
        if (bPaint)
            Settle(); // the layout and the repaint of tables and charts
    }
    Settle();
    g_stored = -1; // the store grew
    state.SetLabel(std::to_string(n) + " stored samples, " + (bPaint ? "model update + repaint" : "model update"));
}
BENCHMARK(BM_OneSample)
    ->ArgNames({"stored", "paint"})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The history table scrolled from its top to its bottom in evenly spaced
// screens; each step repaints the table (and the charts, which follow the
// scroll position).
void BM_ScrollHistory(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ORPEX& window = Window(n);
    QTableView* view = window.Ui().mtableWidgetHistory;
    QScrollBar* bar = view->verticalScrollBar();
    const int steps = 1000;
    int step = 0;
    for (auto _ : state) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * step / (steps - 1)));
        view->viewport()->repaint();
        Settle();
        step = (step + 1) % steps;
    }
    state.SetLabel(std::to_string(n) + " rows, one screen: " + std::to_string(bar->pageStep()) + " rows");
}
BENCHMARK(BM_ScrollHistory)->Arg(1000)->Arg(1000000)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QtuHttpWebSocket::GetInstance()->Stop();
    g_window.reset();
    g_app.reset(); // while the application folder's own statics still live
    return 0;
}
