#include "uHttpWebSocket.h"
#include "uHttpWebSocketInternal.h"

#include "KNetLayer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

// The server's life: starting and stopping the workers, their loops, the
// WebSocket side (admission of upgrades, messages, broadcasts, the caps on
// what a connection may hold) and the sweep for stalled output. The HTTP
// side, serving the web folder's files, is in uHttpWebSocketFiles.cpp.

namespace uWS {

namespace detail {

thread_local void* tWorkerSlot = nullptr;

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trimmed(const Header& h)
{
    std::string s = h.value ? std::string(h.value, h.valueLength) : std::string();
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// What follows the name in a Host header: nothing, or ':' and a port of one
// to five digits ("name:" with no port is no address the page gives out).
bool PortPart(const std::string& rest)
{
    return rest.empty()
        || (rest[0] == ':' && rest.size() >= 2 && rest.size() <= 6
            && rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// The name part of a Host header ("name", "name:port", "[v6]:port").
bool HostName(const std::string& host, std::string& name)
{
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        name = host.substr(1, close - 1);
        in6_addr v6 {};
        return PortPart(host.substr(close + 1)) && inet_pton(AF_INET6, name.c_str(), &v6) == 1;
    }
    const size_t colon = host.find(':');
    name = host.substr(0, colon);
    return !name.empty() && PortPart(colon == std::string::npos ? std::string() : host.substr(colon));
}

}

bool HostAllowed(const std::string& host)
{
    std::string name;
    if (!HostName(host, name))
        return false;
    if (host[0] == '[')
        return true;   // an IPv6 address, checked above
    in_addr v4 {};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1 || name == "localhost")
        return true;
    char own[256] = {};
    if (gethostname(own, sizeof own - 1) != 0 || !own[0])
        return false;
    const std::string self = Lower(own);
    return name == self || name == self + ".local";
}

std::string RequestHost(HttpRequest& req)
{
    Header host = req.getHeader("host", 4);
    return host ? Lower(Trimmed(host)) : std::string();
}

} // namespace detail

using namespace detail;

namespace {

// The number of the next page that connects, to any server of the process.
std::atomic<std::uint64_t> gNextPage {1};
const int kProbeSpan = 50;
const int kHighestPort = 65534;

// Lets the process open as many files as its hard limit allows, so that many
// connections do not leave the web files unreadable.
void RaiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A WebSocket upgrade is accepted when its Host is one the page may be
// reached under and its Origin, when it has one (a browser), names exactly
// that host: scheme http or https, same name, same port.
bool UpgradeAllowed(HttpRequest& req)
{
    const std::string h = RequestHost(req);
    if (!HostAllowed(h))
        return false;
    Header origin = req.getHeader("origin", 6);
    if (!origin)
        return true;
    std::string o = Lower(Trimmed(origin));
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::strlen(scheme);
        if (o.compare(0, n, scheme) == 0) {
            o.erase(0, n);
            while (!o.empty() && o.back() == '/')
                o.pop_back();
            return o == h;
        }
    }
    return false;   // "null" and other opaque origins
}

// Each WebSocket of the group gets the close frame (1000) and is then dropped
// without waiting for the peer's answer, so a silent peer cannot hold a stop.
template <bool isServer>
void CloseAndDrop(Group<isServer>& group)
{
    std::vector<WebSocket<isServer>*> sockets;
    group.forEach([&](WebSocket<isServer>* ws) { sockets.push_back(ws); });
    for (WebSocket<isServer>* ws : sockets) {
        ws->close(1000);
        ws->terminate();
    }
}

}

uHttpWebSocket::uHttpWebSocket() = default;

uHttpWebSocket::~uHttpWebSocket()
{
    Stop();
}

int uHttpWebSocket::WorkerCountFor(unsigned hardwareThreads)
{
    return std::clamp(static_cast<int>(hardwareThreads / 2), 2, 6);
}

bool uHttpWebSocket::Start(std::string host, int port, std::string webRoot, std::string defaultPage)
{
    Stop();
    RaiseOpenFileLimit();
    mWebRoot = std::move(webRoot);
    mCanonicalRoot = CanonicalFolder(mWebRoot);
    mDefaultPage = std::move(defaultPage);
    const int workers = WorkerCountFor(std::thread::hardware_concurrency());
    for (mPort = port; mPort < port + kProbeSpan && mPort <= kHighestPort; ++mPort) {
        mPortClaim = KNetLayer::ClaimPort(mPort);
        if (mPortClaim < 0)
            continue;
        if (!KNetLayer::IsPortFree(host, mPort)) {
            ReleasePort();
            continue;
        }
        if (RunWorkers(workers)) {
            std::printf("uHttpWebSocket::port:%d\n", mPort);
            std::fflush(stdout);
            return true;
        }
        // Free on host but not on every interface: no worker could listen.
        Stop();
    }
    return false;
}

bool uHttpWebSocket::RunWorkers(int count)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReported = 0;
        mListening = 0;
        mStopping = false;
    }
    for (int i = 0; i < count; ++i)
        mThreads.emplace_back(&uHttpWebSocket::WorkThread, this);
    std::unique_lock<std::mutex> lock(mMutex);
    mStartCv.wait(lock, [&] { return mReported == count; });
    return mListening > 0;
}

void uHttpWebSocket::WorkThread()
{
    ++mRunningCount;
    auto slot = std::make_shared<HubSlot>();
    slot->owner = this;
    // No message longer than a page text is ever gathered.
    const unsigned int maxPayload = static_cast<unsigned int>(
        std::clamp<size_t>(mLimits.pageText, 1, std::numeric_limits<unsigned int>::max()));
    slot->hub = std::make_shared<Hub>(0, false, maxPayload);
    Hub& hub = *slot->hub;
    slot->wake = new Async(hub.getLoop());
    slot->wake->setData(slot.get());
    slot->wake->start(&uHttpWebSocket::OnWakeUp);
    slot->sweep = new Timer(hub.getLoop());
    slot->sweep->setData(slot.get());
    const int sweepMs = std::clamp(std::min({mLimits.stallMs, mLimits.messageMs, mLimits.pingMs}) / 4, 50, 1000);
    slot->nextPing = Clock::now() + std::chrono::milliseconds(mLimits.pingMs);
    slot->sweep->start(&uHttpWebSocket::OnSweep, sweepMs, sweepMs);
    slot->pump = new Timer(hub.getLoop());
    slot->pump->setData(slot.get());
    tWorkerSlot = slot.get();

    HubSlot* s = slot.get();
    hub.onMessage([this](WebSocket<SERVER>* ws, char* message, size_t length, OpCode opCode) {
        if (Connection* c = Connection::Of(ws))
            ++c->messages;
        OnMessage(ws, message, length, opCode);
    });
    hub.getDefaultGroup<SERVER>().onTooBig([this](WebSocket<SERVER>* ws, std::uint64_t length) { OnTooLong(ws, length); });
    hub.onHttpRequest([this](HttpResponse* res, HttpRequest req, char* data, size_t length, size_t remaining) {
        OnHttpRequest(res, req, data, length, remaining);
    });
    hub.onConnection([this, s](WebSocket<SERVER>* ws, HttpRequest req) { Connected(*s, ws, req); });
    hub.onDisconnection([this, s](WebSocket<SERVER>* ws, int, char*, size_t) {
        --s->clients;
        --mOpenPages;
        delete Connection::Of(ws);
        ws->setUserData(nullptr);
    });
    hub.onDisconnection([](WebSocket<CLIENT>*, int, char*, size_t) {});
    hub.onHttpConnection([](HttpSocket<SERVER>*) {});
    hub.onHttpDisconnection([s](HttpSocket<SERVER>* http) { s->Forget(http->getFd()); });
    hub.onHttpData([](HttpResponse*, char*, size_t, size_t) {});
    hub.onCancelledHttpRequest([](HttpResponse*) {});
    hub.onError([](int) {});

    bool stopping;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        stopping = mStopping;
        mHubs.push_back(slot);
    }
    const bool listening = !stopping && hub.listen(nullptr, mPort, uS::TLS::Context(), uS::REUSE_PORT | uS::ONLY_IPV4);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mReported;
        if (listening)
            ++mListening;
    }
    mStartCv.notify_all();

    if (!listening)
        slot->CloseHandles();
    // Returns when nothing is left to watch: after the stop, or at once
    // (closing the wake-up) when the listen failed.
    hub.run();
    --mRunningCount;
}

void uHttpWebSocket::OnWakeUp(Async* wake)
{
    HubSlot* slot = static_cast<HubSlot*>(wake->getData());
    std::vector<HubSlot::Task> tasks;
    {
        std::lock_guard<std::mutex> lock(slot->queueMutex);
        tasks.swap(slot->queue);
    }
    Group<SERVER>& group = slot->hub->getDefaultGroup<SERVER>();
    for (const HubSlot::Task& task : tasks) {
        if (task.stop) {
            StopHub(*slot);
            return;
        }
        // A page that stopped reading is dropped before its backlog grows
        // without bound; when it connects again, it asks for the whole state
        // anew.
        std::vector<WebSocket<SERVER>*> full;
        WebSocket<SERVER>* target = nullptr;
        group.forEach([&](WebSocket<SERVER>* ws) {
            if (task.page != 0) {
                if (PageOf(ws) != task.page)
                    return;
                target = ws;
            }
            if (slot->owner->OverCap(ws, task.text->size()))
                full.push_back(ws);
        });
        for (WebSocket<SERVER>* ws : full)
            ws->terminate();
        if (task.page == 0)
            group.broadcast(task.text->data(), task.text->size(), OpCode::TEXT);
        else if (target && full.empty())
            target->send(task.text->data(), task.text->size(), OpCode::TEXT);
    }
}

void uHttpWebSocket::OnSweep(Timer* timer)
{
    HubSlot* slot = static_cast<HubSlot*>(timer->getData());
    const Clock::time_point now = Clock::now();
    const Clock::duration stall = std::chrono::milliseconds(slot->owner->mLimits.stallMs);
    std::unordered_map<const uS::Socket*, HubSlot::Progress> seen;
    // True when the socket's output has not moved for the stall time.
    auto stalled = [&](uS::Socket* socket) {
        const OutputMark mark = OutputMark::Of(socket);
        if (!mark.front)
            return false;
        HubSlot::Progress p {mark, now};
        const auto before = slot->progress.find(socket);
        if (before != slot->progress.end() && before->second.mark == mark)
            p.since = before->second.since;
        seen.emplace(socket, p);
        return now - p.since >= stall;
    };
    Group<SERVER>& group = slot->hub->getDefaultGroup<SERVER>();
    std::vector<HttpSocket<SERVER>*> downloads;
    std::vector<WebSocket<SERVER>*> pages;
    group.forEachHttpSocket([&](HttpSocket<SERVER>* http) {
        if (stalled(http))
            downloads.push_back(http);
    });
    group.forEach([&](WebSocket<SERVER>* ws) {
        if (stalled(ws))
            pages.push_back(ws);
    });
    slot->progress.swap(seen);
    for (HttpSocket<SERVER>* http : downloads)
        http->terminate();
    for (WebSocket<SERVER>* ws : pages)
        ws->terminate();
    slot->owner->SweepPages(*slot, now);
}

void uHttpWebSocket::Connected(HubSlot& slot, WebSocket<SERVER>* ws, HttpRequest& req)
{
    ++slot.clients;
    const int open = ++mOpenPages;
    auto* connection = new Connection;
    connection->backlog = std::make_shared<Backlog>(gNextPage++);
    connection->address = ws->getAddress().address;
    ws->setUserData(connection);
    // An upgrade sent behind a download that is still going out: the
    // connection is no page.
    if (slot.Forget(ws->getFd())) {
        ws->terminate();
        return;
    }
    // The library has already answered the handshake. Closed here, before
    // any of its messages is read or any broadcast reaches it: a page of
    // another site, or one reached under a name that is not this machine's
    // (1008, policy violation); a page from where one was closed for
    // sending too much, while what that one sent still waits (a new page
    // would come with a budget of its own); a page past the bound. 1013 (try
    // again later) would say it better, but clients that know only the codes
    // of RFC 6455 itself take it for a protocol error.
    if (!UpgradeAllowed(req))
        ClosePage(ws, 1008, "origin not allowed", true);
    else if (StillFlooding(connection->address))
        ClosePage(ws, 1008, kTooManyMessages, true);
    else if (open > mLimits.pages)
        ClosePage(ws, 1008, "too many pages", true);
}

bool uHttpWebSocket::OverCap(uS::Socket* socket, size_t size) const
{
    const size_t pending = PendingWrites::Bytes(socket);
    return pending != 0 && pending + size > mLimits.pendingWrite;
}

void uHttpWebSocket::StopHub(HubSlot& slot)
{
    Hub& hub = *slot.hub;
    slot.CloseHandles();
    CloseAndDrop(hub.getDefaultGroup<CLIENT>());
    CloseAndDrop(hub.getDefaultGroup<SERVER>());
    hub.getDefaultGroup<SERVER>().terminate();   // also closes the listening socket
    hub.getDefaultGroup<SERVER>().forEachHttpSocket([](HttpSocket<SERVER>* http) { http->terminate(); });
    // Pages in their closing handshake (closed for a fault, or closing
    // themselves) have left the group and wait up to 15 s for their peer;
    // they are the only sockets still shutting down. Dropped now, so the loop
    // runs out at once.
    std::vector<WebSocket<SERVER>*> closing;
    uv_walk(
        hub.getLoop(),
        [](uv_handle_t* handle, void* out) {
            if (handle->type != UV_POLL || uv_is_closing(handle) || !handle->data)
                return;
            auto* socket = static_cast<uS::Socket*>(static_cast<Poll*>(handle->data));
            if (socket->isShuttingDown())
                static_cast<std::vector<WebSocket<SERVER>*>*>(out)->push_back(static_cast<WebSocket<SERVER>*>(socket));
        },
        &closing);
    for (WebSocket<SERVER>* ws : closing)
        ws->terminate();
}

bool uHttpWebSocket::Stop()
{
    std::vector<std::shared_ptr<HubSlot>> hubs;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHubs.empty() && mThreads.empty()) {
            ReleasePort();
            return true;
        }
        mStopping = true;
        hubs = mHubs;
    }
    for (const auto& slot : hubs)
        slot->Post({true, nullptr});
    for (std::thread& t : mThreads)
        t.join();
    mThreads.clear();
    hubs.clear();
    // What the stopped workers handed on and was not taken yet came from
    // connections that are gone.
    ++mRun;
    ReleasePort();
    std::lock_guard<std::mutex> lock(mMutex);
    mHubs.clear();
    return true;
}

void uHttpWebSocket::ReleasePort()
{
    if (mPortClaim >= 0)
        close(mPortClaim);
    mPortClaim = -1;
}

bool uHttpWebSocket::Broadcast(std::string text)
{
    return SendTo(0, std::move(text));
}

bool uHttpWebSocket::SendTo(std::uint64_t page, std::string text)
{
    // Which worker serves the page is known only there: each is asked, in
    // its own order with the broadcasts.
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& slot : mHubs)
        slot->Post({false, shared, page});
    return true;
}

std::vector<int> uHttpWebSocket::ClientsPerWorker()
{
    std::vector<int> counts;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& slot : mHubs)
        counts.push_back(slot->clients.load());
    return counts;
}

void uHttpWebSocket::GetLocalIpList(std::vector<std::string>& out)
{
    KNetLayer::SelectAddresses(KNetLayer::ListAdapters(), out);
}

void uHttpWebSocket::OnMessage(WebSocket<SERVER>* ws, char* message, size_t length, OpCode opCode)
{
    if (message && length)
        SendOwn(ws, message, length, opCode);
}

void uHttpWebSocket::SendOwn(WebSocket<SERVER>* ws, const char* text, size_t length, OpCode opCode)
{
    if (OverCap(ws, length))
        ws->terminate();
    else
        ws->send(text, length, opCode);
}

} // namespace uWS
