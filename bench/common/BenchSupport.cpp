/*
 * Helpers shared by the benchmarks: this process's memory figures from Linux's /proc, runs with
 * Qt's messages silenced, a SQLite data table filled with generated rows, and a median.
 * ResetPeakBytes before a step and StatusBytes("VmHWM:") after it give that step's peak.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <fstream>
#include <string>

long StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size())) * 1024;
    }
    return 0;
}

void ResetPeakBytes()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int RunQuietBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

bool FillRecordRows(const QString& strPath, int64_t n)
{
    const QString connection = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(strPath);
        if (db.open() && db.transaction()) {
            // SQLite makes the rows itself: ten million in seconds.
            QSqlQuery q(db);
            ok = q.prepare(QStringLiteral(
                     "with recursive s(i) as (select 0 union all select i + 1 from s where i + 1 < ?) "
                     "insert into [data] select i * 0.5, 220000.0 + i % 20000, 1000.0 + i % 3000, "
                     "220.0 + i % 100, 0.99, 50.0, i * 1e-5, i * 1.1e-5, i * 1e-6 from s"));
            // With n of zero or less no row is made and the empty transaction still commits, so
            // the result rests on prepare and commit alone.
            if (ok && n > 0) {
                q.bindValue(0, static_cast<qlonglong>(n));
                ok = q.exec();
            }
            ok = db.commit() && ok;
        }
        db.close();
    }
    // The database object must be destroyed before its connection is removed, hence the inner
    // block.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // For an even count, the mean of the two middle values: {1, 2, 4, 9} gives 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
