// One whole sample of a running test in the main window, ORPEX::NewSample:
// the store takes it and the record file commits its row, the three pushes
// reach 10 pages on the loopback, the models, tables and charts follow and
// repaint. Measured with 1,000 and with 1,000,000 samples already in the
// store and the record file: the per-sample path must not grow with them.
// And the first such sample right after a 1,000,000-sample file was opened
// against the samples after it; and the window's longest stall while it
// opens such a file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchPages.h"
#include "BenchSupport.h"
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
    window.Ui().mtableWidgetHistory->scrollToBottom();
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
        LoopStall stall;
        window->SlotActionOpenFile();
        while (!window->Ui().action_Open->isEnabled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Settle(); // the repaint of tables and charts
        stallMs = std::max(stallMs, stall.LongestMs());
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
