// The main window's views: what one new sample costs in the tables and
// charts (model update plus the repaint it causes) with few and with very
// many stored samples, and the paint cost of one history screen while the
// history table is scrolled from top to bottom. And the history table alone,
// one record appended and the newest kept in view, at ten million records
// against a thousand, taken by turns in one run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "HistoryTable.h"
#include "HistoryViewModel.h"
#include "ORPEX.h"
#include "QKMarkScrollBar.h"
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
        if (!g_app)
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
        g_window->Tables().History().ScrollToBottom();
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
    QScrollBar* bar = window.Ui().mHistoryScrollBar;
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

// A history table of its own over a store of its own, shown at the size it
// has in a 1600 x 900 window: the table the window builds (a window of rows
// moved by the mark scroll bar beside it), or a plain QTableView over every
// record with the mark scroll bar as its own, kept at its bottom as the
// window kept it before.
class HistoryRig
{
public:
    HistoryRig(QSharedPointer<SampleData> store, bool bPlain)
        : mStore(std::move(store))
        , mbPlain(bPlain)
        , mRecords(mStore)
    {
        auto* layout = new QHBoxLayout(&mHost);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        mView = new QTableView;
        mBar = new QKMarkScrollBar;
        layout->addWidget(mView);
        layout->addWidget(mBar);
        mView->verticalHeader()->setDefaultSectionSize(20);
        mView->horizontalHeader()->hide();
        mView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        mView->setAlternatingRowColors(true);
        mBar->setMarkSource(mStore.data());
        if (bPlain) {
            mBar->setParent(nullptr);
            mView->setVerticalScrollBar(mBar);
            mView->setModel(&mRecords);
        } else {
            mTable = std::make_unique<HistoryTable>(mView, mBar, &mRecords);
        }
        mHost.resize(1500, 420);
        mHost.show();
        Settle();
        ToBottom();
        Settle();
    }

    // One record more, the newest in view, laid out and painted.
    void Append(int i)
    {
        const double t = i;
        const double mV = 230000.0 + 2000.0 * std::sin(t / 50.0);
        if (mStore->TestMode() == TestModeTrigger)
            mStore->AddPeakFromFile(t, mV, 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
        else
            mStore->AddSampleFromFile(t, mV, 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
        if (mTable) {
            mTable->ShowNewRecords();
        } else {
            // The window's way before: the scroll bar moved on by the new row
            // before the layout, then to the bottom.
            const int before = mRecords.rowCount();
            mRecords.RefreshNewRecords();
            mBar->setMaximum(mBar->maximum() + mRecords.rowCount() - before);
            mBar->setValue(mBar->maximum());
            mView->scrollToBottom();
        }
        QApplication::processEvents(); // the view's layout
        mHost.repaint();
    }

    int Count() const { return mRecords.rowCount(); }

private:
    void ToBottom()
    {
        if (mTable)
            mTable->ScrollToBottom();
        else
            mView->scrollToBottom();
    }

    QSharedPointer<SampleData> mStore;
    bool mbPlain;
    HistoryViewModel mRecords;
    QWidget mHost;
    QTableView* mView = nullptr;
    QKMarkScrollBar* mBar = nullptr;
    std::unique_ptr<HistoryTable> mTable;
};

// A store of n samples and n trigger records, made once for each n.
QSharedPointer<SampleData> RecordsOf(int n)
{
    static std::map<int, QSharedPointer<SampleData>> stores;
    QSharedPointer<SampleData>& store = stores[n];
    if (!store) {
        store.reset(new SampleData);
        store->SetTestMode(TestModeNormal);
        for (int i = 0; i < n; ++i) {
            store->AddSampleFromFile(i, 230000.0, 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
            store->AddPeakFromFile(i, 230000.0, 1500.0, 330.0, 0.95, 50.0, 0.0, 0.0, 0.0);
        }
    }
    return store;
}

// The history table at range(0) records against 1,000, in the test mode
// range(1); range(2) 1 for the plain QTableView. The two tables take turns,
// each append timed; the ratio is that of the medians (the iteration's time
// is the large table's append).
void BM_HistoryAppend(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto mode = static_cast<EnumTestMode>(state.range(1));
    const bool bPlain = state.range(2) != 0;
    if (!g_app)
        g_app = std::make_unique<TestAppFolder>();
    QSharedPointer<SampleData> few = RecordsOf(1000);
    QSharedPointer<SampleData> many = RecordsOf(n);
    few->SetTestMode(mode);
    many->SetTestMode(mode);
    HistoryRig small(few, bPlain);
    HistoryRig large(many, bPlain);
    std::vector<double> smallTimes, largeTimes;
    int i = 0;
    for (auto _ : state) {
        double times[2];
        // By turns, each first in every other round.
        for (int k = 0; k < 2; ++k) {
            const bool bLarge = (k + i) % 2 == 1;
            HistoryRig& rig = bLarge ? large : small;
            const auto start = std::chrono::steady_clock::now();
            rig.Append(rig.Count());
            times[bLarge] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        smallTimes.push_back(times[0]);
        largeTimes.push_back(times[1]);
        state.SetIterationTime(times[1]);
        ++i;
    }
    state.counters["few_us"] = Median(smallTimes) * 1e6;
    state.counters["many_us"] = Median(largeTimes) * 1e6;
    state.counters["x_few"] = Median(largeTimes) / Median(smallTimes);
    state.SetLabel(std::to_string(many->Count(mode != TestModeTrigger)) + " records");
}
BENCHMARK(BM_HistoryAppend)
    ->ArgNames({"records", "mode", "plain"})
    ->Args({10000000, TestModeNormal, 0})
    ->Args({10000000, TestModeTrigger, 0})
    ->Args({10000000, TestModeNormal, 1})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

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
