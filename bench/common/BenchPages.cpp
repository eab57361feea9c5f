/*
 * Opens count WebSocket clients on the hub, then runs its loop on a thread of its own, so the
 * handlers bump the atomic counters from that thread while the benchmark polls them through
 * BenchWait.
 */
#include "BenchPages.h"

BenchPages::BenchPages(int count, int port, std::string marker)
{
    hub.onConnection([this](uWS::WebSocket<uWS::CLIENT>*, uWS::HttpRequest) { ++connected; });
    hub.onMessage([this, marker](uWS::WebSocket<uWS::CLIENT>*, char* data, size_t length, uWS::OpCode) {
        ++received;
        // Each message is copied into a string to be searched, so a marker is counted at most once
        // per message.
        if (!marker.empty() && std::string(data, length).find(marker) != std::string::npos)
            ++marked;
    });
    for (int i = 0; i < count; ++i)
        hub.connect("ws://127.0.0.1:" + std::to_string(port), nullptr);
    loop = std::thread([this] { hub.run(); });
}

BenchPages::~BenchPages()
{
    loop.join();
}

bool BenchWait(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
