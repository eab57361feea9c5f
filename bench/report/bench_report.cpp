// The PDF report of a normal test with every chart and the whole history:
// time, pages, converter runs (chunks), peak memory and the window's longest
// stall (the event loop's longest gap while the report ran beside it), for
// growing tests.
//
// ORPEX_REPORT_KEEP=<folder> keeps each PDF there (report-<samples>-<lang>.pdf);
// ORPEX_REPORT_LANG=en prints with the compiled-in English translation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

#include "KFonts.h"
#include "KModal.h"
#include "KPdf.h"
#include "KPdfPages.h"
#include "LoopStall.h"
#include "OrpexResources.h"
#include "SampleData.h"
#include "StoreSettings.h"
#include "TestSupport.h"
#include "WidgetPrintSet.h"

namespace {

// A normal test of n samples at 1 s, voltage limit 225 V to 235 V, energy on;
// a few hundred samples leave the limit.
void FillStore(int n)
{
    SampleData* data = SampleData::GetInstance().data();
    data->Clear();
    data->SetLimit(TupleVoltage, {225000.0, 235000.0});
    data->SetTestMode(TestModeNormal);
    data->SetCalcElectricEnergy(true);
    data->ApplyDeviceConfig(ProtocolType1, QStringLiteral("PM9800"));
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 30, 0));
    data->SetStartTime(start);
    data->SetEndTime(start.addSecs(n));
    QRandomGenerator rng(7);
    double active = 0.0;
    double apparent = 0.0;
    for (int i = 0; i < n; ++i) {
        const double mV = 230000.0 + rng.bounded(2000.0) + 4500.0 * std::sin(i / 90.0);
        const double mA = 1500.0 + rng.bounded(100.0);
        const double w = mV * mA / 1e6 * 0.95;
        active += w / 1000.0 / 3600.0;
        apparent += mV * mA / 1e9 / 3600.0;
        data->AddSampleFromFile(i, mV, mA, w, 0.95, 50.0, active, apparent, apparent - active);
    }
}

// The machine's load, the 1-minute average.
double LoadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

double MaxRssMb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

// What the report is printed with: the program's store and converter, no
// delays.
PrintParts Parts(StoreSettings& settings)
{
    PrintParts parts{SampleData::GetInstance(), &settings, KPdf::GetInstance()};
    parts.iAutoPrintDelayMs = 0;
    parts.iPreviewDelayMs = 0;
    return parts;
}

void BM_Report(benchmark::State& state)
{
    StoreSettings settings(*SampleData::GetInstance());
    const int samples = static_cast<int>(state.range(0));
    TestAppFolder folder;
    FillStore(samples);
    const QString pdf = folder.FilePath(QStringLiteral("report.pdf"));
    KModal::Handler handler;
    handler.fileName = [&](const QString&, const QString&, const QString&, bool, bool) { return pdf; };
    QString message;
    handler.message = [&](QMessageBox::Icon, const QString&, const QString& text) { message = text; };
    KModal::SetHandler(handler);

    int pages = 0;
    qint64 stallMs = 0;
    LoopStall::Gap gap;
    double tookS = 0.0;
    for (auto _ : state) {
        WidgetPrintSet dialog(false, Parts(settings));
        dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxEnergyChart"))->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxEnergy"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_PHT4"))->setText(QStringLiteral("ORPEX Instruments"));
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_PHT3"))->setText(QStringLiteral("www.example.com"));
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_PHT2"))->setText(QStringLiteral("+86 571 0000 0000"));
        QMetaObject::invokeMethod(&dialog, "SlotTimeoutDelay");
        QEventLoop loop;
        QObject::connect(&dialog, &WidgetPrintSet::PrintEnded, &loop, &QEventLoop::quit);
        LoopStall stall;
        QLabel* progress = dialog.findChild<QLabel*>(QStringLiteral("labelProgress"));
        stall.SetPhase([progress] { return progress->text(); });
        QElapsedTimer took;
        took.start();
        dialog.findChild<QPushButton*>(QStringLiteral("BtnPrint"))->click();
        if (dialog.IsPrinting())
            loop.exec();
        stallMs = stall.LongestMs();
        gap = stall.LongestGap();
        tookS = took.elapsed() / 1000.0;
        pages = KPdfPages::PageCount(pdf);
        if (pages <= 0) {
            state.SkipWithError(qPrintable(QStringLiteral("no report: ") + message));
            break;
        }
    }
    const int historyPages = (samples + WidgetPrintSet::HistoryRowsPerPage - 1) / WidgetPrintSet::HistoryRowsPerPage;
    state.counters["pages"] = pages;
    const int pagesPerChunk = Parts(settings).iHistoryPagesPerChunk;
    state.counters["chunks"] = std::max(1, (historyPages + pagesPerChunk - 1) / pagesPerChunk);
    state.counters["rowsPerChunk"] = WidgetPrintSet::HistoryRowsPerPage * pagesPerChunk;
    state.counters["longestStallMs"] = static_cast<double>(stallMs);
    // What filled the longest gap: the window thread's own work, its wait for
    // a processor, and the rest (asleep in a call, the timer's lateness).
    state.counters["stallBusyMs"] = gap.busyMs;
    state.counters["stallQueuedMs"] = gap.queuedMs;
    state.counters["reportS"] = tookS;
    state.counters["load1"] = LoadAverage();
    state.SetLabel(qPrintable(QStringLiteral("gap %1 ms from \"%2\" to \"%3\"")
                                  .arg(gap.ms)
                                  .arg(gap.strBefore, gap.strAfter)));
    state.counters["peakMB"] = MaxRssMb(RUSAGE_SELF);
    state.counters["converterPeakMB"] = MaxRssMb(RUSAGE_CHILDREN);
    state.counters["sPerPage"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    const QString keep = qEnvironmentVariable("ORPEX_REPORT_KEEP");
    if (!keep.isEmpty()) {
        const QString lang = qEnvironmentVariable("ORPEX_REPORT_LANG", QStringLiteral("zh"));
        const QString target = QDir(keep).filePath(QStringLiteral("report-%1-%2.pdf").arg(samples).arg(lang));
        QFile::remove(target);
        QFile::copy(pdf, target);
    }
    KModal::SetHandler(KModal::Handler{});
}

// The same measure of an event loop with nothing to do, for as long: what
// the machine alone does to the window's thread at its present load, for
// comparison with the stall beside a report.
void BM_LoopAlone(benchmark::State& state)
{
    LoopStall::Gap gap;
    qint64 stallMs = 0;
    for (auto _ : state) {
        LoopStall stall;
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(state.range(0)) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        stallMs = stall.LongestMs();
        gap = stall.LongestGap();
    }
    state.counters["longestStallMs"] = static_cast<double>(stallMs);
    state.counters["stallBusyMs"] = gap.busyMs;
    state.counters["stallQueuedMs"] = gap.queuedMs;
    state.counters["load1"] = LoadAverage();
}

BENCHMARK(BM_LoopAlone)->Arg(30)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Report)->Arg(200)->Arg(10000)->Arg(100000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

// The converter's progress and phase lines would drown the results.
void Quiet(QtMsgType type, const QMessageLogContext&, const QString& strMsg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << strMsg << '\n';
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);
    KFonts::InstallSimSunSubstitute();
    QTranslator translator;
    if (qEnvironmentVariable("ORPEX_REPORT_LANG") == QLatin1String("en")) {
        OrpexResources::Init();
        if (translator.load(QStringLiteral(":/orpex_en.qm")))
            QApplication::installTranslator(&translator);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
