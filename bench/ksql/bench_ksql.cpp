// The record file's per-sample write (each row committed) on files holding
// 1,000 and 1,000,000 rows, the sample store's whole per-sample path into an
// open file of either size, opening a 1,000,000-sample file into the sample
// store (time and memory, and against the C loop that reads the same rows),
// the page check that opening runs, and removing checked rows from a file of
// either size.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "KAppFolder.h"
#include "KSql.h"
#include "SampleData.h"
#include "QtKSerialPort.h"
#include "StoreFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {
void DropDebug(QtMsgType, const QMessageLogContext&, const QString&) {}

QString MakeFile(int64_t n);

// The record file of n rows, made once and shared by the benchmarks.
QString FileOf(int64_t n)
{
    static std::map<int64_t, QString> files;
    QString& path = files[n];
    if (path.isEmpty())
        path = MakeFile(n);
    return path;
}

// A new record file holding n sample rows; returns its path (closed).
QString MakeFile(int64_t n)
{
    KSql* sql = KSql::GetInstance();
    SampleData::GetInstance()->SetTestMode(TestModeNormal);
    if (!StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance()))
        return QString();
    const QString path = sql->GetFileName();
    sql->CloseFile();
    return FillRecordRows(path, n) ? path : QString();
}

double SecondsOf(const std::function<bool()>& fn, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = fn() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor of opening a record file: SQLite's C interface reading the same
// rows, each value with sqlite3_column_double, into a vector made for them
// beforehand, and nothing else (no check, no statistics). Returns the rows
// read, -1 on failure.
long ReadRowsInC(const QString& path, long expected)
{
    sqlite3* db = nullptr;
    long rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select time,voltage,current,power,powerFactor,frequency,EValidEnergy,"
                               "ETheoryEnergy,EInvalidEnergy from [data]",
                               -1, &statement, nullptr)
            == SQLITE_OK) {
            std::vector<std::array<double, 9>> values;
            values.reserve(static_cast<size_t>(expected));
            std::array<double, 9> row;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                for (int i = 0; i < 9; ++i)
                    row[size_t(i)] = sqlite3_column_double(statement, i);
                values.push_back(row);
            }
            if (rc == SQLITE_DONE)
                rows = static_cast<long>(values.size());
            benchmark::DoNotOptimize(values.data());
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The program before an opening: no file, an empty store, and the memory of
// the last one given back, so that the figures start from the same ground.
void EmptyProgram()
{
    KSql::GetInstance()->CloseFile();
    SampleData::GetInstance()->Clear();
    malloc_trim(0);
}

// One committed row. Nearly all of its time is the file system's sync, which
// on a busy disk now and then takes tens of milliseconds whatever the file's
// size. With the iteration count Google Benchmark picks, each trial run
// started over on a new file and the reported run could be a short one that
// a few such stalls dominated, so the two sizes differed by chance. The
// count is therefore fixed, and a warm-up outside the measurement first
// brings the opened file into its steady state: SQLite's page cache holding
// the table's right edge (read from the file by the first inserts) and the
// journal created once.
void BM_InsertData(benchmark::State& state)
{
    const QString path = MakeFile(state.range(0)); // written to: a file of its own
    KSql* sql = KSql::GetInstance();
    if (path.isEmpty() || !sql->OpenDatabase(path)) {
        state.SkipWithError("no record file");
        return;
    }
    double t = 0.0;
    const auto insert = [&] {
        t += 0.5;
        return sql->InsertData(t, 230000, 1500, 300, 0.98, 50, 1e-3, 1.1e-3, 1e-4);
    };
    for (int i = 0; i < 50; ++i) {
        if (!insert()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    for (auto _ : state) {
        if (!insert()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    sql->CloseFile();
}

// The whole per-sample path of a running test: AddSample with the record
// file open, so every sample is appended to the store and committed to the
// file, on a store and file already holding n samples. Run once with a fixed
// number of samples: "stored" is n plus that number.
void BM_AddSampleToOpenFile(benchmark::State& state)
{
    const QString path = MakeFile(state.range(0)); // written to: a file of its own
    KSql* sql = KSql::GetInstance();
    QSharedPointer<SampleData> store = SampleData::GetInstance();
    store->Clear();
    if (path.isEmpty() || !StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), path, &QtKSerialPort::AvailablePorts)) {
        state.SkipWithError("open failed");
        return;
    }
    store->SetCalcElectricEnergy(true);
    store->SetLimit(TupleVoltage, {200000.0, 240000.0});
    store->SetStartTime(QDateTime::currentDateTime().addSecs(-state.range(0) / 2));
    int64_t n = 0;
    for (auto _ : state) {
        store->AddSample(0.0, 230000.0 + n % 20000, 1500.0, 300.0, 0.98, 50.0);
        ++n;
    }
    state.counters["stored"] = store->Count();
    sql->CloseFile();
    store->Clear();
    store->SetLimit(TupleVoltage, {0.0, 0.0});
}

// Time and memory of opening a file into an empty store. The store lets its
// memory go when it is cleared, so every repetition grows it anew; "store MB"
// is what the store holds after the opening, "RSS growth MB" what the process
// grew by (the store plus what SQLite and the reading kept), "process peak
// MB" the highest the process ever stood.
void BM_OpenFile(benchmark::State& state)
{
    const QString path = FileOf(state.range(0));
    KSql* sql = KSql::GetInstance();
    QSharedPointer<SampleData> store = SampleData::GetInstance();
    long resident = 0;
    double held = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        sql->CloseFile();
        store->Clear();
        const long before = StatusBytes("VmRSS:");
        state.ResumeTiming();
        if (!StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), path, &QtKSerialPort::AvailablePorts)) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        resident = std::max(resident, StatusBytes("VmRSS:") - before);
        held = static_cast<double>(store->HeldBytes());
        state.ResumeTiming();
    }
    state.counters["samples"] = store->Count();
    state.counters["store MB"] = held / 1e6;
    state.counters["RSS growth MB"] = resident / 1e6;
    state.counters["process peak MB"] = StatusBytes("VmHWM:") / 1e6;
    sql->CloseFile();
    store->Clear();
    state.counters["RSS after clear MB"] = StatusBytes("VmRSS:") / 1e6;
}

// Opening a 1,000,000-sample file into the store set against its floor, the
// C loop of ReadRowsInC over the same file, in one run: each round reads the
// file both ways, in turn first, so that a slow spell of the machine falls
// on both alike; the ratio is the median of the rounds' ratios. Memory: the
// highest the process stood during the opening over what it holds after it
// (the store and the open file's page cache), both above the empty program.
void BM_OpenFileAgainstFloor(benchmark::State& state)
{
    const QString path = FileOf(state.range(0));
    QSharedPointer<SampleData> store = SampleData::GetInstance();
    std::vector<double> opens, floors, ratios, peaks;
    int round = 0;
    for (auto _ : state) {
        bool ok = true;
        double open = 0.0;
        double floor = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            EmptyProgram();
            if ((pass + round) % 2 == 0) {
                floor = SecondsOf([&] { return ReadRowsInC(path, state.range(0)) == state.range(0); }, ok);
                continue;
            }
            ResetPeakBytes();
            const long before = StatusBytes("VmRSS:");
            open = SecondsOf([&] { return StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), path, &QtKSerialPort::AvailablePorts) && store->Count() == state.range(0); }, ok);
            const long after = StatusBytes("VmRSS:");
            peaks.push_back(static_cast<double>(StatusBytes("VmHWM:") - before) / std::max(1L, after - before));
        }
        if (!ok) {
            state.SkipWithError("open failed");
            break;
        }
        state.SetIterationTime(open);
        opens.push_back(open);
        floors.push_back(floor);
        ratios.push_back(open / floor);
        ++round;
    }
    state.counters["floor_ms"] = Median(floors) * 1e3;
    state.counters["x_floor"] = Median(ratios);
    state.counters["peak_x_store"] = Median(peaks);
    state.counters["B_per_sample"] = static_cast<double>(store->Records().HeldBytes()) / std::max(1, store->Count());
    EmptyProgram();
}

// The page-structure check (PRAGMA quick_check) that opening runs on a file
// before reading it: its share of BM_OpenFile.
void BM_QuickCheck(benchmark::State& state)
{
    const QString path = FileOf(state.range(0));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path);
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next()
            || q.value(0).toString() != QLatin1String("ok")) {
            state.SkipWithError("check failed");
            break;
        }
    }
    state.counters["file MB"] = QFileInfo(path).size() / 1e6;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// A file's content, dropped as it is read.
struct NoSink : RecordFileSink {
    void Begin(const RecordDeviceInfo&, const RecordTestInfo&) override {}
    void AddSample(const RecordRow&) override {}
    void AddTriggerRecord(const RecordRow&) override {}
    void AddInterrupt(const InterruptRecord&) override {}
    void Restart() override {}
};

// Removing 200 checked rows spread over a file of n samples, as the history's
// menu does: "gaps" 1 when rows were removed from the file before, 0 when
// none were. Each repetition works on a fresh copy of the file, opened (and
// read) as the program opens it.
void BM_RemoveDataRows(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const bool bGaps = state.range(1) != 0;
    const QString path = FileOf(n);
    const QString work = path + QStringLiteral(".remove.ed");
    KSql* sql = KSql::GetInstance();
    std::vector<int> positions;
    for (int i = 0; i < 200; ++i)
        positions.push_back(static_cast<int>((n - 2) * i / 199));
    for (auto _ : state) {
        state.PauseTiming();
        sql->CloseFile();
        QFile::remove(work);
        NoSink read;
        if (path.isEmpty() || !QFile::copy(path, work) || !sql->OpenFile(work, read)
            || (bGaps && !sql->RemoveDataRows({static_cast<int>(n / 3)}))) {
            state.SkipWithError("no record file");
            break;
        }
        state.ResumeTiming();
        if (!sql->RemoveDataRows(positions)) {
            state.SkipWithError("remove failed");
            break;
        }
    }
    sql->CloseFile();
    QFile::remove(work);
}
} // namespace

BENCHMARK(BM_InsertData)
    ->ArgName("rows")
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFile)->ArgName("samples")->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFileAgainstFloor)
    ->ArgName("samples")
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->ArgName("samples")->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDataRows)
    ->ArgNames({"samples", "gaps"})
    ->Args({1000, 0})
    ->Args({1000000, 0})
    ->Args({1000, 1})
    ->Args({1000000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSampleToOpenFile)
    ->ArgName("samples")
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(DropDebug);
    QTemporaryDir folder;
    KAppFolder::SetOverride(folder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    KSql::GetInstance()->Shutdown();
    return 0;
}
