#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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
