#include "uHttpWebSocket.h"

#include "KNetLayer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uWS {

namespace {

const unsigned int kMaxPayload = 16777216;   // 16 MiB per WebSocket message
// A connection with more than this still to write to its peer has stopped
// reading; it is dropped rather than kept growing.
const size_t kMaxPendingWrite = 16777216;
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

// Reads a whole regular file.
bool ReadWholeFile(const std::string& path, std::string& body)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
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
    return ok;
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

// A WebSocket upgrade is accepted when it carries no Origin (not a browser)
// or its Origin names the host the request was sent to.
bool OriginAllowed(HttpRequest& req)
{
    Header origin = req.getHeader("origin", 6);
    if (!origin)
        return true;
    std::string o = Lower(Trimmed(origin));
    const size_t scheme = o.find("://");
    if (scheme == std::string::npos)
        return false;   // "null" and other opaque origins
    o.erase(0, scheme + 3);
    while (!o.empty() && o.back() == '/')
        o.pop_back();
    Header host = req.getHeader("host", 4);
    return host && !o.empty() && o == Lower(Trimmed(host));
}

// What a socket still has to write to its peer. The library keeps it in a
// protected queue; this view only reads it.
struct PendingWrites : uS::Socket
{
    static size_t Bytes(uS::Socket* socket)
    {
        size_t bytes = 0;
        for (const Queue::Message* m = (socket->*(&PendingWrites::messageQueue)).head; m; m = m->nextMessage)
            bytes += m->length;
        return bytes;
    }
};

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

    uHttpWebSocket* owner = nullptr;
    std::shared_ptr<Hub> hub;
    Async* wake = nullptr;        // owned by the loop; closed by the worker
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

    // On the worker: no task is taken any more; the wake-up handle closes.
    void CloseWake()
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            closed = true;
            queue.clear();
        }
        wake->close();
        wake = nullptr;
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
    mWebRoot = std::move(webRoot);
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

    HubSlot* s = slot.get();
    hub.onMessage([this](WebSocket<SERVER>* ws, char* message, size_t length, OpCode opCode) {
        OnMessage(ws, message, length, opCode);
    });
    hub.onHttpRequest([this](HttpResponse* res, HttpRequest req, char* data, size_t length, size_t remaining) {
        OnHttpRequest(res, req, data, length, remaining);
    });
    hub.onConnection([s](WebSocket<SERVER>* ws, HttpRequest req) {
        ++s->clients;
        // The library has already answered the handshake; a page of another
        // site is closed here (1008, policy violation), before any of its
        // messages is read or any broadcast reaches it.
        if (!OriginAllowed(req)) {
            static const char kReason[] = "origin not allowed";
            ws->close(1008, kReason, sizeof kReason - 1);
            ws->terminate();
        }
    });
    hub.onDisconnection([s](WebSocket<SERVER>*, int, char*, size_t) { --s->clients; });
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
        slot->CloseWake();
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
        group.broadcast(task.text->data(), task.text->size(), OpCode::TEXT);
    }
    // A page that stopped reading is dropped before its backlog grows without
    // bound; when it connects again, it asks for the whole state anew.
    std::vector<WebSocket<SERVER>*> stalled;
    group.forEach([&stalled](WebSocket<SERVER>* ws) {
        if (PendingWrites::Bytes(ws) > kMaxPendingWrite)
            stalled.push_back(ws);
    });
    for (WebSocket<SERVER>* ws : stalled)
        ws->terminate();
}

void uHttpWebSocket::StopHub(HubSlot& slot)
{
    Hub& hub = *slot.hub;
    slot.CloseWake();
    CloseAndDrop(hub.getDefaultGroup<CLIENT>());
    CloseAndDrop(hub.getDefaultGroup<SERVER>());
    hub.getDefaultGroup<SERVER>().terminate();   // also closes the listening socket
    hub.getDefaultGroup<SERVER>().forEachHttpSocket([](HttpSocket<SERVER>* http) { http->terminate(); });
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
    if (message && length)
        ws->send(message, length, opCode);
}

void uHttpWebSocket::OnHttpRequest(HttpResponse* res, HttpRequest req, char*, size_t, size_t)
{
    // A client that sends requests without reading the answers would make
    // the answers pile up here.
    if (PendingWrites::Bytes(res->getHttpSocket()) > kMaxPendingWrite) {
        res->getHttpSocket()->terminate();
        return;
    }
    if (req.getMethod() != METHOD_GET) {
        res->end();
        return;
    }
    const Header urlHeader = req.getUrl();
    const std::string url = urlHeader.value ? std::string(urlHeader.value, urlHeader.valueLength) : std::string();
    std::string relative;
    std::string body;
    const std::string path = mWebRoot + (UrlToRelativePath(url, mDefaultPage, relative) ? relative : std::string());
    if (relative.empty() || !ReadWholeFile(path, body)) {
        static const char kNotFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        res->hasHead = true;
        res->end(kNotFound, sizeof kNotFound - 1);
        return;
    }
    // A UTF-8 byte-order mark is dropped, except from HTML pages.
    size_t skip = 0;
    if (!EndsWith(path, ".html") && body.size() >= 4 && std::memcmp(body.data(), "\xEF\xBB\xBF", 3) == 0)
        skip = 3;

    std::string response = "HTTP/1.1 200 OK\r\n";
    if (const char* type = GetContentType(path.c_str())) {
        response += "content-type: ";
        response += type;
        response += "\r\nconnection: keep-alive\r\n";
    }
    response += "Content-Length: ";
    response += std::to_string(body.size() - skip);
    response += "\r\n\r\n";
    response.append(body, skip, std::string::npos);
    res->hasHead = true;
    res->end(response.data(), response.size());
}

}
