// One whole sample of a running test in the main window, ORPEX::NewSample:
// the store takes it and the record file commits its row, the three pushes
// reach 10 pages on the loopback, the models, tables and charts follow and
// repaint. Measured with 1,000 and with 1,000,000 samples already in the
// store and the record file: the per-sample path must not grow with them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <cmath>
#include <memory>

#include "BenchPages.h"
#include "BenchSupport.h"
#include "KSql.h"
#include "ORPEX.h"
#include "QtuHttpWebSocket.h"
#include "StoreFile.h"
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

// A record file of n samples, opened into the store, as a test running on
// it sees it: normal mode, energy on, a voltage limit, the start time set so
// that new samples come after the stored ones.
bool OpenRecordFileOf(ORPEX& window, int64_t n)
{
    KSql* sql = KSql::GetInstance();
    sql->CloseFile();
    Store().Clear();
    Store().SetTestMode(TestModeNormal);
    if (!StoreFile::NewFile())
        return false;
    const QString path = sql->GetFileName();
    sql->CloseFile();
    if (!FillRecordRows(path, n) || !StoreFile::OpenFile(path))
        return false;
    Store().SetTestMode(TestModeNormal);
    Store().SetCalcElectricEnergy(true);
    Store().SetLimit(TupleVoltage, {200000.0, 240000.0});
    Store().SetStartTime(QDateTime::currentDateTime().addSecs(-(n / 2 + 1)));
    window.Tables().RefreshModels();
    window.Ui().mtableWidgetHistory->scrollToBottom();
    Settle();
    return Store().Count() == n;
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
    for (auto _ : state) {
        const double mV = 230000.0 + 2000.0 * std::sin(i / 50.0);
        window->NewSample(0.0, mV, 1500.0, mV * 1.5e-3 * 0.95, 0.95, 50.0);
        ++i;
        pushed += kPages;
        BenchWait([&] { return g_pages->marked.load() >= pushed; });
        Settle(); // the repaint of tables and charts
    }
    state.counters["stored"] = Store().Count();
    state.SetLabel(std::to_string(n) + " stored samples, " + std::to_string(kPages) + " pages");
    KSql::GetInstance()->CloseFile();
    Store().Clear();
}
BENCHMARK(BM_NewSample)->ArgName("stored")->Arg(1000)->Arg(1000000)->Iterations(500)->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
