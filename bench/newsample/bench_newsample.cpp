// One whole sample of a running test in the main window, ORPEX::NewSample:
// the store takes it and the record file commits its row, the three pushes
// reach 10 pages on the loopback, the models, tables and charts follow and
// repaint. Measured with 1,000 and with 1,000,000 samples already in the
// store and the record file: the per-sample path must not grow with them.
// And the first such sample right after a 1,000,000-sample file was opened
// against the samples after it; and the window's longest stall while it
// opens such a file. And, each as a ratio taken within one run, the two
// sizes by turns: one sample with 2,600,000 (a 30-day test at 1 s) and with
// 10,000,000 stored samples against 1,000, and the window's longest stall
// while it opens 2,600,000 samples against its stall while it opens 1,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchPages.h"
#include "BenchSupport.h"
#include "HistoryTable.h"
#include "KModal.h"
#include "KSql.h"
#include "LoopStall.h"
#include "ORPEX.h"
#include "QtuHttpWebSocket.h"
#include "QtKSerialPort.h"
#include "StoreFile.h"
#include "SampleData.h"
#include "TestSupport.h"

namespace {

const int kPages = 10;
// The last of a sample's three pushes.
const char* const kLastPush = "\"exceedLimit\"";

std::unique_ptr<TestAppFolder> g_app;
std::unique_ptr<ORPEX> g_window;
std::unique_ptr<BenchPages> g_pages;

SampleData& Store()
{
    return *SampleData::GetInstance();
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window, shown, with its pages connected.
ORPEX* Window()
{
    if (!g_window) {
        g_app = std::make_unique<TestAppFolder>();
        qputenv("ORPEX_WEB_PORT", "3770");
        g_window = std::make_unique<ORPEX>();
        g_window->resize(1600, 900);
        g_window->show();
        Settle();
        const int port = QtuHttpWebSocket::GetInstance()->Port();
        if (port <= 0)
            return nullptr;
        g_pages = std::make_unique<BenchPages>(kPages, port, kLastPush);
        BenchWait([] { return g_pages->connected.load() == kPages; });
    }
    return g_window.get();
}

// The record file at path opened into the store, as a test running on it
// sees it: normal mode, energy on, a voltage limit, the start time set so
// that new samples come after the stored ones.
bool ShowRecordFile(ORPEX& window, const QString& path)
{
    KSql::GetInstance()->CloseFile();
    Store().Clear();
    if (!StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), path, &QtKSerialPort::AvailablePorts))
        return false;
    const int n = Store().Count();
    Store().SetTestMode(TestModeNormal);
    Store().SetCalcElectricEnergy(true);
    Store().SetLimit(TupleVoltage, {200000.0, 240000.0});
    Store().SetStartTime(QDateTime::currentDateTime().addSecs(-(n / 2 + 1)));
    window.Tables().RefreshModels();
    window.Tables().History().ScrollToBottom();
    Settle();
    return true;
}

// A new record file of n samples, shown.
bool OpenRecordFileOf(ORPEX& window, int64_t n)
{
    KSql* sql = KSql::GetInstance();
    sql->CloseFile();
    Store().Clear();
    Store().SetTestMode(TestModeNormal);
    if (!StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()))
        return false;
    const QString path = sql->GetFileName();
    sql->CloseFile();
    return FillRecordRows(path, n) && ShowRecordFile(window, path) && Store().Count() == n;
}

// One sample of the window, until its pushes reached every page and the
// window repainted; its time in seconds.
double TimedSample(ORPEX& window, int i, long& pushed)
{
    const auto start = std::chrono::steady_clock::now();
    const double mV = 230000.0 + 2000.0 * std::sin(i / 50.0);
    window.NewSample(0.0, mV, 1500.0, mV * 1.5e-3 * 0.95, 0.95, 50.0);
    pushed += kPages;
    BenchWait([&] { return g_pages->marked.load() >= pushed; });
    Settle(); // the repaint of tables and charts
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_NewSample(benchmark::State& state)
{
    const int64_t n = state.range(0);
    ORPEX* window = Window();
    if (!window || !OpenRecordFileOf(*window, n)) {
        state.SkipWithError("set-up failed");
        return;
    }
    long pushed = g_pages->marked.load();
    int i = 0;
    for (auto _ : state)
        TimedSample(*window, i++, pushed);
    state.counters["stored"] = Store().Count();
    state.SetLabel(std::to_string(n) + " stored samples, " + std::to_string(kPages) + " pages");
    KSql::GetInstance()->CloseFile();
    Store().Clear();
}
BENCHMARK(BM_NewSample)->ArgName("stored")->Arg(1000)->Arg(1000000)->Iterations(500)->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The first sample after a 1,000,000-sample record file was opened (the
// store replaced, tables and charts showing the file) against the 20 after
// it: each round opens the file anew; the ratio is the median of the
// rounds' ratios of the first to the median of the others.
void BM_FirstSampleAfterOpen(benchmark::State& state)
{
    ORPEX* window = Window();
    if (!window || !OpenRecordFileOf(*window, state.range(0))) {
        state.SkipWithError("set-up failed");
        return;
    }
    const QString path = KSql::GetInstance()->GetFileName();
    long pushed = g_pages->marked.load();
    std::vector<double> steadies, ratios;
    int i = 0;
    for (auto _ : state) {
        if (!ShowRecordFile(*window, path)) {
            state.SkipWithError("open failed");
            break;
        }
        const double first = TimedSample(*window, i++, pushed);
        std::vector<double> after;
        for (int k = 0; k < 20; ++k)
            after.push_back(TimedSample(*window, i++, pushed));
        const double steady = Median(after);
        state.SetIterationTime(first);
        steadies.push_back(steady);
        ratios.push_back(first / steady);
    }
    state.counters["steady_us"] = Median(steadies) * 1e6;
    state.counters["x_steady"] = Median(ratios);
    KSql::GetInstance()->CloseFile();
    Store().Clear();
}
BENCHMARK(BM_FirstSampleAfterOpen)
    ->ArgName("samples")
    ->Arg(1000000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Opens the file the chooser answers with through the window's Open, until
// it is shown (tables and charts repainted): the window's longest stall
// meanwhile, seen by a timer of that interval.
struct OpenStall
{
    qint64 ms;     // the longest gap of the window's event loop
    double busyMs; // the most processor time the window's thread spent in one
};
OpenStall OpenThroughWindow(ORPEX& window, int iIntervalMs = 5)
{
    LoopStall stall(iIntervalMs);
    window.SlotActionOpenFile();
    while (!window.Ui().action_Open->isEnabled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settle(); // the repaint of tables and charts
    return {stall.LongestMs(), stall.LongestBusyMs()};
}

// Opening a record file of n samples through the window's Open, the file
// chooser answered at once: the whole open, until the file is shown, and the
// window's longest stall meanwhile (its event loop's longest gap, over the
// reading beside it, the swap-in and the refresh of tables, charts and
// pages).
void BM_OpenBesideTheWindow(benchmark::State& state)
{
    const int64_t n = state.range(0);
    ORPEX* window = Window();
    if (!window || !OpenRecordFileOf(*window, n)) {
        state.SkipWithError("set-up failed");
        return;
    }
    const QString path = KSql::GetInstance()->GetFileName();
    KModal::Handler handler;
    handler.fileName = [path](const QString&, const QString&, const QString&, bool, bool) { return path; };
    KModal::SetHandler(handler);
    qint64 stallMs = 0;
    for (auto _ : state) {
        stallMs = std::max(stallMs, OpenThroughWindow(*window).ms);
        if (Store().Count() != n || KSql::GetInstance()->GetFileName() != path) {
            state.SkipWithError("open failed");
            break;
        }
    }
    state.counters["longestStallMs"] = static_cast<double>(stallMs);
    KModal::SetHandler(KModal::Handler{});
    KSql::GetInstance()->CloseFile();
    Store().Clear();
}
BENCHMARK(BM_OpenBesideTheWindow)
    ->ArgName("samples")
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A test the window can show by turns with another: its record file, and
// its store while the other is shown.
struct Side
{
    QString path;
    std::unique_ptr<SampleData> parked;
};

// The window's test is parked in from, to's is shown: the store takes to's
// records (a swap of their blocks, the charts' summary with them), to's file
// becomes the record file, tables and charts show it at its newest.
bool ShowSide(ORPEX& window, Side& from, Side& to)
{
    KSql* sql = KSql::GetInstance();
    sql->CloseFile();
    from.parked->TakeTestOf(Store());
    Store().TakeTestOf(*to.parked);
    if (!sql->OpenDatabase(to.path))
        return false;
    Store().SetStartTime(QDateTime::currentDateTime().addSecs(-(Store().Count() / 2 + 1)));
    window.Tables().RefreshModels();
    window.Tables().History().ScrollToBottom();
    Settle();
    return true;
}

// One sample through the whole path with range(0) stored samples against
// 1,000, the two tests shown by turns in rounds of 60 samples after 5 not
// timed; the ratio is the median of the rounds' ratios of their medians.
// The iteration's time is the large test's median; bytes per stored sample
// are what the process grew by when the large test was opened (its store
// and the charts' summary of it), what the store holds and what the
// summary holds.
void BM_NewSampleAgainstFew(benchmark::State& state)
{
    const int64_t n = state.range(0);
    ORPEX* window = Window();
    if (!window) {
        state.SkipWithError("set-up failed");
        return;
    }
    Side few, many;
    few.parked = Store().NewEmptyStore();
    many.parked = Store().NewEmptyStore();
    if (!OpenRecordFileOf(*window, 1000)) {
        state.SkipWithError("set-up failed");
        return;
    }
    few.path = KSql::GetInstance()->GetFileName();
    Store().SummariseForCharts();
    KSql::GetInstance()->CloseFile();
    few.parked->TakeTestOf(Store());
    const long before = StatusBytes("VmRSS:");
    if (!OpenRecordFileOf(*window, n)) {
        state.SkipWithError("set-up failed");
        return;
    }
    many.path = KSql::GetInstance()->GetFileName();
    Store().SummariseForCharts(); // as the window's open does
    Settle();
    const double grown = static_cast<double>(StatusBytes("VmRSS:") - before);
    const double held = static_cast<double>(Store().HeldBytes());
    const double summary = static_cast<double>(Store().SummaryBytes());

    long pushed = g_pages->marked.load();
    int i = 0;
    std::vector<double> fewTimes, manyTimes, ratios;
    Side* shown = &many;
    int round = 0;
    for (auto _ : state) {
        double medians[2];
        // Each first in every other round, so that a slow spell of the
        // machine falls on both alike.
        Side* const order[2] = {round % 2 ? &few : &many, round % 2 ? &many : &few};
        ++round;
        for (Side* side : order) {
            if (side != shown && !ShowSide(*window, *shown, *side)) {
                state.SkipWithError("switch failed");
                return;
            }
            shown = side;
            for (int k = 0; k < 5; ++k)
                TimedSample(*window, i++, pushed);
            std::vector<double> times;
            for (int k = 0; k < 60; ++k)
                times.push_back(TimedSample(*window, i++, pushed));
            medians[side == &many] = Median(times);
        }
        state.SetIterationTime(medians[1]);
        fewTimes.push_back(medians[0]);
        manyTimes.push_back(medians[1]);
        ratios.push_back(medians[1] / medians[0]);
    }
    state.counters["few_us"] = Median(fewTimes) * 1e6;
    state.counters["many_us"] = Median(manyTimes) * 1e6;
    state.counters["x_few"] = Median(ratios);
    state.counters["B_per_sample"] = grown / static_cast<double>(n);
    state.counters["store_B_per_sample"] = held / static_cast<double>(n);
    state.counters["summary_B_per_sample"] = summary / static_cast<double>(n);
    KSql::GetInstance()->CloseFile();
    Store().Clear();
    QFile::remove(few.path);
    QFile::remove(many.path);
}
BENCHMARK(BM_NewSampleAgainstFew)
    ->ArgName("stored")
    ->Arg(2600000)
    ->Arg(10000000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The window's longest stall while it opens a record file of range(0)
// samples, against its longest stall while it opens one of 1,000: the two
// opened by turns through the window's Open, each into an empty window, the
// ratio that of the medians of their stalls. The iteration's time is the
// large open's whole time.
void BM_OpenStallAgainstFew(benchmark::State& state)
{
    ORPEX* window = Window();
    if (!window || !OpenRecordFileOf(*window, 1000)) {
        state.SkipWithError("set-up failed");
        return;
    }
    const QString small = KSql::GetInstance()->GetFileName();
    if (!OpenRecordFileOf(*window, state.range(0))) {
        state.SkipWithError("set-up failed");
        return;
    }
    const QString large = KSql::GetInstance()->GetFileName();
    QString next;
    KModal::Handler handler;
    handler.fileName = [&next](const QString&, const QString&, const QString&, bool, bool) { return next; };
    KModal::SetHandler(handler);
    // Each open into an empty window: what it replaces is let go before.
    const auto empty = [window] {
        KSql::GetInstance()->CloseFile();
        Store().Clear();
        window->Tables().RefreshModels();
        Settle();
        WaitUnmapped();
    };
    std::vector<double> smallStalls, largeStalls, smallBusy, largeBusy;
    for (auto _ : state) {
        empty();
        next = small;
        const OpenStall few = OpenThroughWindow(*window, 1);
        empty();
        next = large;
        const auto start = std::chrono::steady_clock::now();
        const OpenStall many = OpenThroughWindow(*window, 1);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (KSql::GetInstance()->GetFileName() != large || Store().Count() != state.range(0)) {
            state.SkipWithError("open failed");
            break;
        }
        smallStalls.push_back(static_cast<double>(few.ms));
        largeStalls.push_back(static_cast<double>(many.ms));
        smallBusy.push_back(few.busyMs);
        largeBusy.push_back(many.busyMs);
    }
    state.counters["few_stall_ms"] = Median(smallStalls);
    state.counters["stall_ms"] = Median(largeStalls);
    state.counters["few_busy_ms"] = Median(smallBusy);
    state.counters["busy_ms"] = Median(largeBusy);
    state.counters["x_few"] = Median(largeStalls) / std::max(1.0, Median(smallStalls));
    state.counters["busy_x_few"] = Median(largeBusy) / std::max(0.1, Median(smallBusy));
    KModal::SetHandler(KModal::Handler{});
    KSql::GetInstance()->CloseFile();
    Store().Clear();
    QFile::remove(small);
    QFile::remove(large);
}
BENCHMARK(BM_OpenStallAgainstFew)
    ->ArgName("samples")
    ->Arg(2600000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QtuHttpWebSocket::GetInstance()->Stop();
    g_pages.reset(); // the server has closed every page
    g_window.reset();
    KSql::GetInstance()->Shutdown();
    g_app.reset(); // while the application folder's own statics still live
    return 0;
}
