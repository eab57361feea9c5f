// Web server figures on the loopback interface:
//  - one sample's three pushes (newest sample, statistics, limit count) built
//    by WebsocketProcess and broadcast to 100 connected WebSocket clients;
//  - GET throughput of a 100 KB file over 50 concurrent keep-alive connections;
//  - the delay of a push while 20 clients download a 20 MB file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "BenchPages.h"
#include "QtuHttpWebSocket.h"
#include "WebsocketProcess.h"

namespace {

// Each benchmark uses its own port: this one, +50 for the HTTP test and +60 for the push test.
const int kPortBase = 27000;

QTemporaryDir& WebRoot()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        QFile f(dir.filePath(QStringLiteral("big.bin")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(100 * 1024, 'x'));
    }
    return dir;
}

// The store gets 1000 rising samples before the server starts, so every push has data to build
// from.
void BM_BroadcastSamplePushes(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    SampleData& store = *SampleData::GetInstance();
    store.SetTestMode(TestModeNormal);
    for (int i = 0; i < 1000; ++i)
        store.AddSampleFromFile(i * 0.1, 230000 + i, 1000 + i, 230, 0.99, 50, i * 1e-5, i * 1e-5, 0);

    QtuHttpWebSocket* server = QtuHttpWebSocket::GetInstance();
    // Uses the singleton server, unlike the other benchmarks, which own a uHttpWebSocket each.
    if (!server->Start("127.0.0.1", kPortBase, WebRoot().path().toStdString(), "websocket.html")) {
        state.SkipWithError("server did not start");
        return;
    }
    {
        // The inner block ends the pages' lifetime before the store is cleared.
        BenchPages pages(clients, server->Port());
        if (!BenchWait([&] { return pages.connected.load() == clients; }))
            state.SkipWithError("the pages did not connect");
        // The pusher builds from the store and sends through the server.
        auto pusher = WebsocketProcess::Instance();
        pusher->Attach(SampleData::GetInstance(), server);
        long expected = 0;
        for (auto _ : state) {
            pusher->SendNewestSampleData();
            pusher->SendMinMaxAverageData();
            pusher->SendExceedLimit();
            // Three messages per client per iteration; with 100 clients the total after k
            // iterations is 300k. Waiting for the pages' shared counter to reach it makes each
            // timed iteration include delivery to every page, not only the sends.
            expected += 3L * clients;
            if (!BenchWait([&] { return pages.received.load() >= expected; })) {
                state.SkipWithError("the pushes did not reach every page");
                break;
            }
        }
        // Items per second is messages received across all pages.
        state.SetItemsProcessed(expected);   // messages delivered
        server->Stop();
    }
    store.Clear();
}
// Real time is measured because delivery happens on server and page threads; 2000 fixed iterations
// keep the message count known.
BENCHMARK(BM_BroadcastSamplePushes)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

// Keep-alive HTTP clients on one epoll loop; each connection asks again as soon
// as its answer is complete.
class HttpLoad
{
public:
    // Connections are made while the sockets are still blocking, so each connect has finished
    // before the socket becomes non-blocking. Failed connects are dropped, so Connections() can be
    // lower than asked, which callers check.
    HttpLoad(int port, int connections, const std::string& path)
        : mRequest("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    {
        mEpoll = epoll_create1(0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < connections; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                close(fd);
                continue;
            }
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fcntl(fd, F_SETFL, O_NONBLOCK);
            mConns.push_back({fd, {}});
        }
        // The index into mConns is the epoll data. Registration follows all push_backs, and mConns
        // does not change afterwards, so the indices stay valid. EPOLLIN is level-triggered.
        for (size_t i = 0; i < mConns.size(); ++i) {
            epoll_event ev {};
            ev.events = EPOLLIN;
            ev.data.u64 = i;
            epoll_ctl(mEpoll, EPOLL_CTL_ADD, mConns[i].fd, &ev);
        }
    }
    ~HttpLoad()
    {
        for (const Conn& c : mConns)
            close(c.fd);
        close(mEpoll);
    }
    int Connections() const { return static_cast<int>(mConns.size()); }

    // Completes this many requests; returns the bytes of body received.
    long Run(int requests)
    {
        // Each connection first gets one request. With 500 requests over 50 connections, 50 go out
        // now, and each finished answer sends one more until 500 are sent, so a connection never
        // has more than one request in flight.
        int sent = 0;
        int done = 0;
        long bytes = 0;
        for (Conn& c : mConns)
            if (sent < requests && Send(c))
                ++sent;
        epoll_event events[64];
        // A 256 KB buffer on the stack; a 100 KB answer usually arrives in one or a few reads.
        char buf[256 * 1024];
        while (done < requests) {
            // No event for 5 s, or an error, gives -1, which callers treat as a time-out.
            const int n = epoll_wait(mEpoll, events, 64, 5000);
            if (n <= 0)
                return -1;
            for (int e = 0; e < n; ++e) {
                Conn& c = mConns[events[e].data.u64];
                ssize_t got;
                // Reads until the non-blocking socket has nothing left. Answers can span reads, so
                // bytes pile up in c.in.
                while ((got = read(c.fd, buf, sizeof buf)) > 0)
                    c.in.append(buf, static_cast<size_t>(got));
                long body;
                // One buffer can hold several answers. Each finished answer is counted and its
                // connection is reused at once.
                while ((body = TakeAnswer(c)) >= 0) {
                    ++done;
                    bytes += body;
                    if (sent < requests && Send(c))
                        ++sent;
                }
            }
        }
        return bytes;
    }

private:
    // in holds received bytes not yet taken as a complete answer.
    struct Conn
    {
        int fd;
        std::string in;
    };

    // Counts as sent only when the whole request went out in one write.
    bool Send(Conn& c) { return write(c.fd, mRequest.data(), mRequest.size()) == static_cast<ssize_t>(mRequest.size()); }

    // Removes one complete answer from the input; its body length, or -1.
    static long TakeAnswer(Conn& c)
    {
        // An answer is complete only when the header end is there, a Content-Length header lies
        // within it, and the whole body has arrived. With the header end at offset 100 and length
        // 102400, 100 + 4 + 102400 = 102504 bytes must be buffered. The 16 skips the
        // "Content-Length: " text. A head without that exact header yields -1.
        const size_t head = c.in.find("\r\n\r\n");
        if (head == std::string::npos)
            return -1;
        const size_t cl = c.in.find("Content-Length: ");
        if (cl == std::string::npos || cl > head)
            return -1;
        const long length = std::strtol(c.in.c_str() + cl + 16, nullptr, 10);
        const size_t total = head + 4 + static_cast<size_t>(length);
        if (c.in.size() < total)
            return -1;
        c.in.erase(0, total);
        return length;
    }

    std::string mRequest;
    int mEpoll = -1;
    std::vector<Conn> mConns;
};

void BM_HttpGet100KB(benchmark::State& state)
{
    uWS::uHttpWebSocket server;
    if (!server.Start("127.0.0.1", kPortBase + 50, WebRoot().path().toStdString(), "websocket.html")) {
        state.SkipWithError("server did not start");
        return;
    }
    const int connections = static_cast<int>(state.range(0));
    // Each iteration completes 500 GETs of big.bin; 40 iterations make 20000.
    const int perIteration = 500;
    long requests = 0;
    long bytes = 0;
    {
        HttpLoad load(server.Port(), connections, "/big.bin");
        // The benchmark needs every one of the 50 connections.
        if (load.Connections() != connections) {
            state.SkipWithError("could not connect");
            return;
        }
        for (auto _ : state) {
            const long got = load.Run(perIteration);
            if (got < 0) {
                state.SkipWithError("time-out");
                break;
            }
            requests += perIteration;
            bytes += got;
        }
    }
    // Bytes processed counts body bytes only, not headers.
    state.SetItemsProcessed(requests);
    state.SetBytesProcessed(bytes);
    server.Stop();
}
BENCHMARK(BM_HttpGet100KB)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Delay of a live push to one page while clients download a large file over
// and over on the same workers, and the pace of those downloads. Large files
// go out in chunks as each connection drains, so a push waits behind one
// chunk at most, not behind whole files.
void BM_PushWhileDownloading(benchmark::State& state)
{
    // Arg 0 measures push delay with no downloads, as a baseline for Arg 20.
    const int downloaders = static_cast<int>(state.range(0));
    QTemporaryDir& root = WebRoot();
    {
        // A missing file has size 0, so the first run writes 20 MB and later runs reuse it.
        QFile f(root.filePath(QStringLiteral("large.pdf")));
        if (f.size() != 20 * 1024 * 1024 && f.open(QIODevice::WriteOnly))
            f.write(QByteArray(20 * 1024 * 1024, 'd'));
    }
    uWS::uHttpWebSocket server;
    if (!server.Start("127.0.0.1", kPortBase + 60, root.path().toStdString(), "websocket.html")) {
        state.SkipWithError("server did not start");
        return;
    }
    std::vector<double> delays;
    {
        BenchPages page(1, server.Port());
        if (!BenchWait([&] { return page.connected.load() == 1; }))
            state.SkipWithError("the page did not connect");
        // done stops the loader. downloaded sums body bytes across its rounds.
        std::atomic<bool> done {false};
        std::atomic<long> downloaded {0};
        const auto loadStart = std::chrono::steady_clock::now();
        // Each Run asks for one request per connection and waits for all of them. done is checked
        // only between rounds, so join can wait for a round to finish or hit the 5 s time-out.
        // With 0 downloaders the thread ends at once.
        std::thread load([&] {
            if (downloaders == 0)
                return;
            HttpLoad http(server.Port(), downloaders, "/large.pdf");
            long got;
            while (!done && (got = http.Run(downloaders)) >= 0)
                downloaded += got;
        });
        // A 300 ms head start so downloads are under way before the first push.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        long expected = 0;
        for (auto _ : state) {
            const auto sent = std::chrono::steady_clock::now();
            // The delay runs from just before the broadcast until the page's counter reaches
            // expected.
            server.Broadcast("{\"msgType\":\"Status\"}");
            ++expected;
            if (!BenchWait([&] { return page.received.load() >= expected; })) {
                state.SkipWithError("the push did not reach the page");
                break;
            }
            delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
            // A 5 ms gap between pushes.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
        load.join();
        // The time runs from the loader's start to after join, so it includes the 300 ms head
        // start and the wait at join.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
        // With 0 downloaders this is 0.
        state.counters["download_MBps"] = static_cast<double>(downloaded.load()) / (1024 * 1024) / seconds;
        server.Stop();
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        // The list is sorted, so with 300 delays p50 is delays[150] and p99 is delays[297].
        state.counters["p50_ms"] = delays[delays.size() / 2];
        state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
    }
}
BENCHMARK(BM_PushWhileDownloading)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}

// The application object is created before any benchmark runs and lasts through all of them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
