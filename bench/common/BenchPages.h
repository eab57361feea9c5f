#pragma once
// Web pages for benchmarks: WebSocket clients on a uWS hub of their own,
// run on a thread of their own, counting what they receive.
#include <Hub.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

struct BenchPages
{
    uWS::Hub hub;
    std::atomic<int> connected{0};
    std::atomic<long> received{0};
    // Messages holding the marker text (when one is given).
    std::atomic<long> marked{0};
    std::thread loop;

    // count clients to ws://127.0.0.1:port.
    BenchPages(int count, int port, std::string marker = std::string());
    // Returns when the server has closed every client (stop the server first).
    ~BenchPages();
};

// Spins until done() is true: true then, false after a minute without it
// (the benchmark then says so and stops rather than hang).
bool BenchWait(const std::function<bool()>& done);
