#include "uHttpWebSocket.h"

#include "KNetLayer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace uWS {

namespace {

const unsigned int kMaxPayload = 16777216;   // 16 MiB per WebSocket message
const int kProbeSpan = 50;
const int kHighestPort = 65534;

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a URL path; a '%' that does not start an escape stays.
std::string PercentDecode(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// The file path below the web folder that a request URL names, or false when
// the URL may not be served: no leading '/', a NUL, or a ".." segment
// (separators '/' and '\'), all judged after percent-decoding.
bool UrlToRelativePath(std::string url, const std::string& defaultPage, std::string& relative)
{
    url = url.substr(0, url.find_first_of("?#"));
    if (url == "/")
        url += defaultPage;
    url = PercentDecode(url);
    if (url.empty() || url[0] != '/' || url.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= url.size()) {
        size_t end = url.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = url.size();
        if (url.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    relative = url;
    return true;
}

enum class FileRead { Ok, NotFound, NoDescriptors };

// The canonical path of a folder followed by '/', or empty when it has none.
std::string CanonicalFolder(const std::string& folder)
{
    char canonical[PATH_MAX];
    if (!realpath(folder.c_str(), canonical))
        return std::string();
    std::string inside = canonical;
    if (inside.back() != '/')
        inside += '/';
    return inside;
}

// Reads a whole regular file below the web folder. Links are followed only as
// far as the web folder reaches: the file's canonical path must lie inside the
// folder's. The file is checked to be regular before it is opened, and opened
// without blocking, so a FIFO or a device cannot hold a worker.
// inside: the web folder's canonical path followed by '/', or empty when it
// is to be found now.
FileRead ReadWebFile(const std::string& root, std::string inside, const std::string& relative, std::string& body)
{
    char canonical[PATH_MAX];
    if (inside.empty() && (inside = CanonicalFolder(root)).empty())
        return FileRead::NotFound;
    const std::string path = root + relative;
    if (!realpath(path.c_str(), canonical) || std::strncmp(canonical, inside.c_str(), inside.size()) != 0)
        return FileRead::NotFound;
    struct stat st {};
    if (stat(canonical, &st) != 0 || !S_ISREG(st.st_mode))
        return FileRead::NotFound;
    const int fd = open(canonical, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? FileRead::NoDescriptors : FileRead::NotFound;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        body.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < body.size()) {
            const ssize_t got = read(fd, &body[done], body.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        ok = done == body.size();
    }
    close(fd);
    return ok ? FileRead::Ok : FileRead::NotFound;
}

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

// The name part of a Host header ("name", "name:port", "[v6]:port").
bool HostName(const std::string& host, std::string& name)
{
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        name = host.substr(1, close - 1);
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos))
            return false;
        in6_addr v6 {};
        return inet_pton(AF_INET6, name.c_str(), &v6) == 1;
    }
    const size_t colon = host.find(':');
    name = host.substr(0, colon);
    return !name.empty()
        && (colon == std::string::npos || host.find_first_not_of("0123456789", colon + 1) == std::string::npos);
}

// A page may only be reached under a name that cannot be pointed at this
// machine by someone else's DNS: an IP address, "localhost" or the machine's
// own host name (also as its ".local" name).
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

// A WebSocket upgrade is accepted when its Host is one the page may be
// reached under and its Origin, when it has one (a browser), names exactly
// that host: scheme http or https, same name, same port.
bool UpgradeAllowed(HttpRequest& req)
{
    Header host = req.getHeader("host", 4);
    const std::string h = host ? Lower(Trimmed(host)) : std::string();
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

// What a socket still has to write to its peer. The library keeps it in a
// protected queue; this view only reads it.
struct PendingWrites : uS::Socket
{
    // Bytes held, with each message's bookkeeping.
    static size_t Bytes(uS::Socket* socket) { return (socket->*(&PendingWrites::messageQueue)).bytes; }
    // The message being written and what is left of it (null when nothing is
    // left to write).
    static const void* Front(uS::Socket* socket, size_t& left)
    {
        const Queue::Message* m = (socket->*(&PendingWrites::messageQueue)).head;
        left = m ? m->length : 0;
        return m;
    }
};

// Where a connection's output stands: while none of it changes, the peer
// takes nothing. The kernel's own queue moves as the peer acknowledges data,
// long before the socket is writable again.
struct OutputMark
{
    const void* front = nullptr;
    size_t left = 0;
    int kernelQueue = 0;

    static OutputMark Of(uS::Socket* socket)
    {
        OutputMark m;
        m.front = PendingWrites::Front(socket, m.left);
        if (m.front && ioctl(socket->getFd(), TIOCOUTQ, &m.kernelQueue) != 0)
            m.kernelQueue = -1;
        return m;
    }
    bool operator==(const OutputMark& o) const { return front == o.front && left == o.left && kernelQueue == o.kernelQueue; }
};

using Clock = std::chrono::steady_clock;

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

// One worker's hub with the queue of tasks handed to it from other threads.
struct uHttpWebSocket::HubSlot
{
    struct Task
    {
        bool stop;
        std::shared_ptr<const std::string> text;
    };

    // Where a connection's output stood when it last moved.
    struct Progress
    {
        OutputMark mark;
        Clock::time_point since;
    };

    uHttpWebSocket* owner = nullptr;
    std::shared_ptr<Hub> hub;
    Async* wake = nullptr;        // owned by the loop; closed by the worker
    Timer* sweep = nullptr;       // looks for stalled output; worker only
    std::unordered_map<const uS::Socket*, Progress> progress;   // worker only
    std::mutex queueMutex;
    std::vector<Task> queue;
    bool closed = false;          // the wake-up is gone; nothing more is queued
    std::atomic<int> clients {0};

    void Post(Task task)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (closed)
            return;
        queue.push_back(std::move(task));
        wake->send();
    }

    // On the worker: no task is taken any more; the wake-up and the sweep
    // close, so the loop can run out.
    void CloseHandles()
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            closed = true;
            queue.clear();
        }
        wake->close();
        wake = nullptr;
        sweep->stop();
        sweep->close();
        sweep = nullptr;
    }
};

uHttpWebSocket::uHttpWebSocket() = default;

uHttpWebSocket::~uHttpWebSocket()
{
    Stop();
}

int uHttpWebSocket::WorkerCountFor(unsigned hardwareThreads)
{
    return std::clamp(static_cast<int>(hardwareThreads / 2), 2, 6);
}

const char* uHttpWebSocket::GetContentType(const char* path)
{
    static const char* const kTypes[][2] = {
        {".ico", "image/x-icon"},
        {".gif", "image/gif"},
        {".js", "text/javascript"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".gz", "application/gzip"},
        {".JPG", "image/jpeg"},
        {".html", "text/html"},
        {".css", "text/css"},
        {".txt", "text/plain"},
        {".svg", "image/svg+xml"},
        {".ttf", "application/x-font-ttf"},
        {".otf", "application/font-woff"},
        {".woff", "application/font-woff"},
        {".xml", "application/xml"},
        // The page's downloads and data.
        {".pdf", "application/pdf"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".json", "application/json"},
    };
    if (!path)
        return nullptr;
    const size_t length = std::strlen(path);
    if (length < 5)
        return nullptr;
    for (const auto& t : kTypes) {
        const size_t n = std::strlen(t[0]);
        if (std::memcmp(path + length - n, t[0], n) == 0)
            return t[1];
    }
    return nullptr;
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
        if (!KNetLayer::IsPortFree(host, mPort))
            continue;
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
    slot->hub = std::make_shared<Hub>(0, false, kMaxPayload);
    Hub& hub = *slot->hub;
    slot->wake = new Async(hub.getLoop());
    slot->wake->setData(slot.get());
    slot->wake->start(&uHttpWebSocket::OnWakeUp);
    slot->sweep = new Timer(hub.getLoop());
    slot->sweep->setData(slot.get());
    const int sweepMs = std::clamp(mLimits.stallMs / 4, 50, 1000);
    slot->sweep->start(&uHttpWebSocket::OnSweep, sweepMs, sweepMs);

    HubSlot* s = slot.get();
    hub.onMessage([this](WebSocket<SERVER>* ws, char* message, size_t length, OpCode opCode) {
        OnMessage(ws, message, length, opCode);
    });
    hub.onHttpRequest([this](HttpResponse* res, HttpRequest req, char* data, size_t length, size_t remaining) {
        OnHttpRequest(res, req, data, length, remaining);
    });
    hub.onConnection([s](WebSocket<SERVER>* ws, HttpRequest req) {
        ++s->clients;
        ws->setUserData(new std::shared_ptr<Backlog>(std::make_shared<Backlog>()));
        // The library has already answered the handshake; a page of another
        // site, or one reached under a name that is not this machine's, is
        // closed here (1008, policy violation), before any of its messages is
        // read or any broadcast reaches it.
        if (!UpgradeAllowed(req)) {
            static const char kReason[] = "origin not allowed";
            ws->close(1008, kReason, sizeof kReason - 1);
            ws->terminate();
        }
    });
    hub.onDisconnection([s](WebSocket<SERVER>* ws, int, char*, size_t) {
        --s->clients;
        delete static_cast<std::shared_ptr<Backlog>*>(ws->getUserData());
        ws->setUserData(nullptr);
    });
    hub.onDisconnection([](WebSocket<CLIENT>*, int, char*, size_t) {});
    hub.onHttpConnection([](HttpSocket<SERVER>*) {});
    hub.onHttpDisconnection([](HttpSocket<SERVER>*) {});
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
        group.forEach([&](WebSocket<SERVER>* ws) {
            if (slot->owner->OverCap(ws, task.text->size()))
                full.push_back(ws);
        });
        for (WebSocket<SERVER>* ws : full)
            ws->terminate();
        group.broadcast(task.text->data(), task.text->size(), OpCode::TEXT);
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
}

bool uHttpWebSocket::OverCap(uS::Socket* socket, size_t size) const
{
    const size_t pending = PendingWrites::Bytes(socket);
    return pending != 0 && pending + size > mLimits.pendingWrite;
}

bool uHttpWebSocket::AdmitReceived(WebSocket<SERVER>* ws, size_t length, std::shared_ptr<Backlog>& page)
{
    auto* held = static_cast<std::shared_ptr<Backlog>*>(ws->getUserData());
    if (!held)
        return false;
    page = *held;
    const int pageMessages = ++page->messages;
    const size_t pageBytes = page->bytes += length;
    const int totalMessages = ++mWaiting.messages;
    const size_t totalBytes = mWaiting.bytes += length;
    if (pageMessages <= mLimits.pageMessages && pageBytes <= mLimits.pageBytes
        && totalMessages <= mLimits.totalMessages && totalBytes <= mLimits.totalBytes)
        return true;
    ReleaseReceived(*page, length);
    page.reset();
    static const char kReason[] = "too many messages";
    ws->close(1008, kReason, sizeof kReason - 1);
    return false;
}

void uHttpWebSocket::ReleaseReceived(Backlog& page, size_t length)
{
    --page.messages;
    page.bytes -= length;
    --mWaiting.messages;
    mWaiting.bytes -= length;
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
        if (mHubs.empty() && mThreads.empty())
            return true;
        mStopping = true;
        hubs = mHubs;
    }
    for (const auto& slot : hubs)
        slot->Post({true, nullptr});
    for (std::thread& t : mThreads)
        t.join();
    mThreads.clear();
    hubs.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    mHubs.clear();
    return true;
}

bool uHttpWebSocket::Broadcast(std::string text)
{
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& slot : mHubs)
        slot->Post({false, shared});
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
    if (!message || !length)
        return;
    if (OverCap(ws, length))
        ws->terminate();
    else
        ws->send(message, length, opCode);
}

void uHttpWebSocket::OnHttpRequest(HttpResponse* res, HttpRequest req, char*, size_t, size_t)
{
    if (req.getMethod() != METHOD_GET) {
        res->end();
        return;
    }
    const Header urlHeader = req.getUrl();
    const std::string url = urlHeader.value ? std::string(urlHeader.value, urlHeader.valueLength) : std::string();
    std::string relative;
    std::string body;
    const FileRead read = UrlToRelativePath(url, mDefaultPage, relative) ? ReadWebFile(mWebRoot, mCanonicalRoot, relative, body)
                                                                          : FileRead::NotFound;
    if (read != FileRead::Ok) {
        static const char kNotFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        // Out of descriptors: the file is there, but cannot be opened now.
        static const char kUnavailable[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
        res->hasHead = true;
        if (read == FileRead::NoDescriptors)
            res->end(kUnavailable, sizeof kUnavailable - 1);
        else
            res->end(kNotFound, sizeof kNotFound - 1);
        return;
    }
    // A UTF-8 byte-order mark is dropped, except from HTML pages.
    const std::string path = mWebRoot + relative;
    size_t skip = 0;
    if (!EndsWith(path, ".html") && body.size() >= 4 && std::memcmp(body.data(), "\xEF\xBB\xBF", 3) == 0)
        skip = 3;

    std::string head = "HTTP/1.1 200 OK\r\n";
    if (const char* type = GetContentType(path.c_str())) {
        head += "content-type: ";
        head += type;
        head += "\r\nconnection: keep-alive\r\n";
    }
    head += "Content-Length: ";
    head += std::to_string(body.size() - skip);
    head += "\r\n\r\n";
    // A client that sends requests without reading the answers would make
    // the answers pile up here.
    if (OverCap(res->getHttpSocket(), head.size() + body.size() - skip)) {
        res->getHttpSocket()->terminate();
        return;
    }
    res->write(head.data(), head.size());
    res->end(body.data() + skip, body.size() - skip);
}

}
