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
#include <deque>
#include <unordered_map>

namespace uWS {

namespace {

const unsigned int kMaxPayload = 16777216;   // 16 MiB per WebSocket message
const int kProbeSpan = 50;
const int kHighestPort = 65534;
// A large file goes out in chunks of this size, at most kChunksQueued of them
// waiting in a connection's output; one turn of the loop sends at most
// kChunksPerTurn of them to one connection.
const size_t kChunk = 262144;
const int kChunksQueued = 2;
const int kChunksPerTurn = 4;
// What a request waiting behind a download counts against the output cap
// besides its answer's body.
const size_t kWaitingCost = 512;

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

// A file of the web folder opened for an answer; closed with this object
// unless released.
struct WebFile
{
    int fd = -1;
    struct stat st {};

    WebFile() = default;
    WebFile(const WebFile&) = delete;
    WebFile& operator=(const WebFile&) = delete;
    ~WebFile()
    {
        if (fd >= 0)
            close(fd);
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// Opens a regular file below the web folder. Links are followed only as far
// as the web folder reaches: the file's canonical path must lie inside the
// folder's. The file is checked to be regular before it is opened, and opened
// without blocking, so a FIFO or a device cannot hold a worker.
// inside: the web folder's canonical path followed by '/', or empty when it
// is to be found now.
FileRead OpenWebFile(const std::string& root, std::string inside, const std::string& relative, WebFile& file)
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
    file.fd = open(canonical, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file.fd < 0)
        return errno == EMFILE || errno == ENFILE ? FileRead::NoDescriptors : FileRead::NotFound;
    if (fstat(file.fd, &file.st) != 0 || !S_ISREG(file.st.st_mode))
        return FileRead::NotFound;
    return FileRead::Ok;
}

// Reads size bytes from offset on; false when fewer were there.
bool ReadAt(int fd, off_t offset, char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The value of a Content-Disposition that offers a file under its own name
// (RFC 6266): the name as UTF-8 in the extended form of RFC 5987, and for
// clients that know only the plain form an ASCII name in which every other
// character stands as '_'.
std::string AttachmentDisposition(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string ascii;
    std::string encoded;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || (c && std::strchr("!#$&+-.^_`|~", c))) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '%')
            ascii += ch;
        else if (c < 0x80 || c >= 0xC0)   // one '_' per character, not per byte
            ascii += '_';
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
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

// The hub slot of the worker running on this thread (an HTTP request comes
// to the handler without it).
thread_local void* tWorkerSlot = nullptr;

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

// A connection on which a large file is being sent, with the requests that
// came behind it on that connection; they are answered in their order once
// the file is out. Worker only.
struct uHttpWebSocket::Stream
{
    struct Waiting
    {
        HttpResponse* res;
        bool found;             // the URL names a file that may be served
        std::string relative;
        bool headOnly;
        size_t cost;            // counted in owed
    };

    HubSlot* slot = nullptr;
    int key = -1;                           // the connection's descriptor
    HttpSocket<SERVER>* socket = nullptr;
    HttpResponse* res = nullptr;            // the answer being sent; null between files
    int fd = -1;
    off_t next = 0;                         // the next byte of the file to send
    off_t end = 0;
    off_t size = 0;                         // the file as it was when its head went out
    timespec mtime {};
    int queued = 0;                         // chunks in the output, not yet written
    bool pumping = false;
    bool scheduled = false;                 // waits for the next turn of the loop
    bool failed = false;                    // the file changed or a write failed
    bool gone = false;                      // the connection has closed
    std::deque<Waiting> waiting;
    size_t owed = 0;                        // what the waiting answers will add to the output

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { CloseFile(); }
    void CloseFile()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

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
    // Downloads in progress by connection descriptor, those to go on at the
    // next turn of the loop, and the buffer chunks are read into. Worker only.
    Timer* pump = nullptr;
    bool pumpArmed = false;
    std::unordered_map<int, std::shared_ptr<Stream>> streams;
    std::vector<std::weak_ptr<Stream>> ready;
    std::vector<char> chunk;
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
        pump->stop();
        pump->close();
        pump = nullptr;
    }

    // The connection closed (or became a WebSocket): its download ends here.
    // True when it had one.
    bool Forget(int key)
    {
        const auto it = streams.find(key);
        if (it == streams.end())
            return false;
        Stream& s = *it->second;
        s.gone = true;
        s.res = nullptr;
        s.waiting.clear();
        s.CloseFile();
        streams.erase(it);
        return true;
    }

    // Lets a download go on at the next turn of the loop.
    void Schedule(const std::shared_ptr<Stream>& stream)
    {
        if (stream->scheduled || !pump)
            return;
        stream->scheduled = true;
        ready.push_back(stream);
        if (!pumpArmed) {
            pumpArmed = true;
            pump->start(&uHttpWebSocket::OnPump, 0, 0);
        }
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
    slot->pump = new Timer(hub.getLoop());
    slot->pump->setData(slot.get());
    tWorkerSlot = slot.get();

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
        // An upgrade sent behind a download that is still going out: the
        // connection is no page.
        if (s->Forget(ws->getFd())) {
            ws->terminate();
            return;
        }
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
    // What the stopped workers handed on and was not taken yet came from
    // connections that are gone.
    ++mRun;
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

std::string uHttpWebSocket::Head(const std::string& relative, size_t length) const
{
    const std::string path = mWebRoot + relative;
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (const char* type = GetContentType(path.c_str())) {
        head += "content-type: ";
        head += type;
        head += "\r\nconnection: keep-alive\r\n";
    }
    for (const std::string& folder : mDownloadFolders) {
        const std::string prefix = "/" + folder + "/";
        if (relative.size() > prefix.size() && relative.compare(0, prefix.size(), prefix) == 0) {
            head += "Content-Disposition: ";
            head += AttachmentDisposition(relative.substr(relative.find_last_of('/') + 1));
            head += "\r\n";
            break;
        }
    }
    head += "Content-Length: ";
    head += std::to_string(length);
    head += "\r\n\r\n";
    return head;
}

void uHttpWebSocket::OnHttpRequest(HttpResponse* res, HttpRequest req, char*, size_t, size_t)
{
    const HttpMethod method = req.getMethod();
    if (method != METHOD_GET && method != METHOD_HEAD) {
        res->end();
        return;
    }
    const Header urlHeader = req.getUrl();
    const std::string url = urlHeader.value ? std::string(urlHeader.value, urlHeader.valueLength) : std::string();
    std::string relative;
    const bool found = UrlToRelativePath(url, mDefaultPage, relative);
    const bool headOnly = method == METHOD_HEAD;
    HubSlot& slot = *static_cast<HubSlot*>(tWorkerSlot);
    HttpSocket<SERVER>* socket = res->getHttpSocket();
    const auto it = slot.streams.find(socket->getFd());
    if (it == slot.streams.end()) {
        Answer(slot, res, found, relative, headOnly);
        return;
    }
    // Behind a download still going out: the answer waits its turn. What the
    // waiting answers will add to the output counts against the cap now.
    Stream& stream = *it->second;
    size_t cost = kWaitingCost;
    WebFile file;
    if (found && !headOnly && OpenWebFile(mWebRoot, mCanonicalRoot, relative, file) == FileRead::Ok)
        cost += static_cast<size_t>(file.st.st_size);
    if (PendingWrites::Bytes(socket) + stream.owed + cost > mLimits.pendingWrite) {
        socket->terminate();
        return;
    }
    stream.owed += cost;
    stream.waiting.push_back({res, found, relative, headOnly, cost});
}

void uHttpWebSocket::Answer(HubSlot& slot, HttpResponse* res, bool found, const std::string& relative, bool headOnly)
{
    HttpSocket<SERVER>* socket = res->getHttpSocket();
    WebFile file;
    const FileRead read = found ? OpenWebFile(mWebRoot, mCanonicalRoot, relative, file) : FileRead::NotFound;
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
    const off_t size = file.st.st_size;
    off_t skip = 0;
    char start[3];
    if (!EndsWith(mWebRoot + relative, ".html") && size >= 4 && ReadAt(file.fd, 0, start, 3)
        && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0)
        skip = 3;
    const size_t length = static_cast<size_t>(size - skip);
    const std::string head = Head(relative, length);
    if (headOnly) {
        res->hasHead = true;
        res->end(head.data(), head.size());
        return;
    }
    // A client that sends requests without reading the answers would make
    // the answers pile up here.
    if (OverCap(socket, head.size() + std::min(length, mLimits.wholeFile))) {
        socket->terminate();
        return;
    }
    if (length <= mLimits.wholeFile) {
        std::string body(length, '\0');
        if (!ReadAt(file.fd, skip, &body[0], length)) {
            socket->terminate();   // shorter than it was a moment ago
            return;
        }
        res->write(head.data(), head.size());
        res->end(body.data(), body.size());
        return;
    }
    std::shared_ptr<Stream>& entry = slot.streams[socket->getFd()];
    if (!entry) {
        entry = std::make_shared<Stream>();
        entry->slot = &slot;
        entry->key = socket->getFd();
        entry->socket = socket;
    }
    const std::shared_ptr<Stream> stream = entry;
    stream->res = res;
    stream->fd = file.Release();
    stream->next = skip;
    stream->end = size;
    stream->size = size;
    stream->mtime = file.st.st_mtim;
    res->write(head.data(), head.size());
    Pump(stream);
}

void uHttpWebSocket::Pump(const std::shared_ptr<Stream>& keep)
{
    Stream& s = *keep;
    if (s.pumping || s.gone)
        return;
    s.pumping = true;
    HubSlot& slot = *s.slot;
    int budget = kChunksPerTurn;
    while (!s.gone && !s.failed) {
        if (!s.res) {
            // Between files: the next request that waited, in its order.
            if (s.waiting.empty())
                break;
            const Stream::Waiting w = std::move(s.waiting.front());
            s.waiting.pop_front();
            s.owed -= w.cost;
            s.pumping = false;   // Answer goes on with a file of its own
            Answer(slot, w.res, w.found, w.relative, w.headOnly);
            if (s.gone || s.pumping)
                return;
            s.pumping = true;
            continue;
        }
        if (s.queued >= kChunksQueued)
            break;
        if (budget-- == 0) {
            slot.Schedule(keep);
            break;
        }
        // The file must still be the one whose length went out in the head:
        // a file cut short, grown, rewritten or removed ends the connection.
        struct stat st {};
        const size_t n = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kChunk), s.end - s.next));
        slot.chunk.resize(kChunk);
        if (fstat(s.fd, &st) != 0 || st.st_size != s.size || st.st_nlink == 0 || st.st_mtim.tv_sec != s.mtime.tv_sec
            || st.st_mtim.tv_nsec != s.mtime.tv_nsec || !ReadAt(s.fd, s.next, slot.chunk.data(), n)) {
            s.failed = true;
            break;
        }
        s.next += static_cast<off_t>(n);
        if (s.next == s.end) {
            HttpResponse* res = s.res;
            s.res = nullptr;
            s.CloseFile();
            res->end(slot.chunk.data(), n);
            continue;
        }
        ++s.queued;
        s.res->write(slot.chunk.data(), n, &uHttpWebSocket::OnChunkWritten, new std::shared_ptr<Stream>(keep));
    }
    s.pumping = false;
    if (s.gone)
        return;
    if (s.failed) {
        s.socket->terminate();
        return;
    }
    if (!s.res && s.waiting.empty()) {
        const auto it = slot.streams.find(s.key);
        if (it != slot.streams.end() && it->second == keep)
            slot.streams.erase(it);
    }
}

void uHttpWebSocket::OnChunkWritten(void* socket, void* data, bool cancelled, void*)
{
    const std::unique_ptr<std::shared_ptr<Stream>> held(static_cast<std::shared_ptr<Stream>*>(data));
    const std::shared_ptr<Stream>& stream = *held;
    --stream->queued;
    if (cancelled) {
        // Null socket: the connection is closing. Otherwise the write
        // failed; the connection ends once the pump is back.
        if (!socket)
            return;
        stream->failed = true;
    }
    // Inside the pump's own write the pump goes on by itself; otherwise the
    // socket is in the middle of writing its output, which must not change
    // under it, so the next chunk follows at the next turn of the loop.
    if (!stream->pumping && !stream->gone)
        stream->slot->Schedule(stream);
}

void uHttpWebSocket::OnPump(Timer* timer)
{
    HubSlot* slot = static_cast<HubSlot*>(timer->getData());
    slot->pumpArmed = false;
    std::vector<std::weak_ptr<Stream>> ready;
    ready.swap(slot->ready);
    for (const std::weak_ptr<Stream>& w : ready) {
        if (const std::shared_ptr<Stream> stream = w.lock()) {
            stream->scheduled = false;
            slot->owner->Pump(stream);
        }
    }
}

}
