#include "BenchPages.h"

BenchPages::BenchPages(int count, int port, std::string marker)
{
    hub.onConnection([this](uWS::WebSocket<uWS::CLIENT>*, uWS::HttpRequest) { ++connected; });
    hub.onMessage([this, marker](uWS::WebSocket<uWS::CLIENT>*, char* data, size_t length, uWS::OpCode) {
        ++received;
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

void BenchWait(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::yield();
}
