#pragma once
// What the server's two halves share (uHttpWebSocket.cpp: the workers and
// the WebSocket side; uHttpWebSocketFiles.cpp: the HTTP side): the view of a
// socket's pending output, a worker's hub slot and a download in progress.
// Private to the server.

#include "uHttpWebSocket.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace uWS {

namespace detail {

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

// Why a page that sent more than it may was closed (1008).
constexpr char kTooManyMessages[] = "too many messages";

// What the library knows of the frames a page is sending and of its pings.
// It keeps them protected; this view only reads them (and sets the ping mark,
// as the library's own pinging does).
struct IncomingFrames : WebSocket<SERVER>
{
    // True while a message, or a control frame, has begun and not ended.
    static bool InMessage(WebSocket<SERVER>* ws)
    {
        const WebSocketState<SERVER>::State& s = static_cast<WebSocketState<SERVER>*>(ws)->state;
        return !s.wantsHead || s.spillLength != 0 || !(ws->*(&IncomingFrames::fragmentBuffer)).empty()
               || ws->*(&IncomingFrames::controlTipLength) != 0;
    }
    // Set when a ping goes out; the library clears it whenever anything
    // comes from the peer.
    static unsigned char& Unanswered(WebSocket<SERVER>* ws) { return ws->*(&IncomingFrames::hasOutstandingPong); }
};

// The hub slot of the worker running on this thread (an HTTP request comes
// to the handler without it).
extern thread_local void* tWorkerSlot;

// The canonical path of a folder followed by '/', or empty when it has none.
std::string CanonicalFolder(const std::string& folder);

// The Host header of a request, trimmed and in lower case; empty when none.
std::string RequestHost(HttpRequest& req);
// A page and its files may only be reached under a name that cannot be
// pointed at this machine by someone else's DNS (rebinding): an IP address,
// "localhost" or the machine's own host name (also as its ".local" name),
// with or without a port.
bool HostAllowed(const std::string& host);

} // namespace detail

// How a request is answered, judged before any file is opened.
enum class uHttpWebSocket::Verdict
{
    Serve,         // a file of the web folder may be served
    NotFound,      // outside the web folder, hidden or malformed: 404
    Misdirected,   // a Host that is not this machine's: 421
};

// A connection on which a large file is being sent, with the requests that
// came behind it on that connection; they are answered in their order once
// the file is out. Worker only.
struct uHttpWebSocket::Stream
{
    struct Waiting
    {
        HttpResponse* res;
        Verdict verdict;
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

// What the server keeps of one page, as the user data of its WebSocket.
// Worker only, but for the backlog.
struct uHttpWebSocket::Connection
{
    std::shared_ptr<Backlog> backlog;
    std::string address;             // the peer's, without the port
    std::uint64_t messages = 0;      // whole messages received
    // A message the sweep found begun, and the messages received by then:
    // while no further one comes, it is the same message.
    bool begun = false;
    std::uint64_t messagesWhenBegun = 0;
    detail::Clock::time_point begunAt;

    static Connection* Of(WebSocket<SERVER>* ws) { return static_cast<Connection*>(ws->getUserData()); }
};

// One worker's hub with the queue of tasks handed to it from other threads.
struct uHttpWebSocket::HubSlot
{
    struct Task
    {
        bool stop;
        std::shared_ptr<const std::string> text;
        std::uint64_t page = 0;   // the one page to send to; 0: every page
    };

    // Where a connection's output stood when it last moved.
    struct Progress
    {
        detail::OutputMark mark;
        detail::Clock::time_point since;
    };

    uHttpWebSocket* owner = nullptr;
    std::shared_ptr<Hub> hub;
    Async* wake = nullptr;        // owned by the loop; closed by the worker
    Timer* sweep = nullptr;       // looks for stalled output and overdue pages; worker only
    detail::Clock::time_point nextPing;   // worker only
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

} // namespace uWS
