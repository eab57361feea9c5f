#pragma once
#include "KPageSink.h"
#include <uWS.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace uWS {

// HTTP and WebSocket server on uWebSockets: 2 to 6 worker threads, each with
// an event loop (hub) of its own listening on the same port. HTTP GET serves
// files from the web folder; WebSocket texts go to OnMessage; Broadcast sends
// a text to every WebSocket client of every worker, SendTo to one of them.
// Every WebSocket client gets a page number of its own when it connects,
// never given again while the process runs.
//
// Start, Stop, Broadcast and SendTo belong to one controlling thread (the GUI
// thread).
// A hub and its sockets are touched only by their own worker: broadcasts and
// the stop are queued to the worker and its loop is woken up.
class uHttpWebSocket : public KPageSink
{
public:
    uHttpWebSocket();
    virtual ~uHttpWebSocket();
    uHttpWebSocket(const uHttpWebSocket&) = delete;
    uHttpWebSocket& operator=(const uHttpWebSocket&) = delete;

    // Stops a running server, finds a free port on host from port upward (50
    // ports at most, never above 65534), prints "uHttpWebSocket::port:<n>" and
    // starts the workers. True once at least one worker listens.
    bool Start(std::string host, int port, std::string webRoot, std::string defaultPage);
    // Closes every connection, ends the workers and waits for them. Always true.
    bool Stop();
    // Hands the text to every worker, which sends it as one text message to
    // each of its WebSocket clients, in the order of the calls. Always true.
    bool Broadcast(std::string text) override;
    // Hands the text to the workers; the one that serves the page with this
    // number sends it to that page alone, in order with the broadcasts. A
    // page that is gone gets nothing. Always true.
    bool SendTo(std::uint64_t page, std::string text) override;
    // Appends the IPv4 addresses of the machine's real network adapters.
    void GetLocalIpList(std::vector<std::string>& out);
    // Content type by the end of the path, or null.
    static const char* GetContentType(const char* path);

    // What one client may make the server hold for it. Set before Start.
    struct Limits
    {
        // Open pages at most: one more is closed as soon as it connects
        // (1008, "too many pages"), and its page says so.
        int pages = 64;
        // Unsent output a connection may hold besides the answer being
        // written; checked before every write.
        size_t pendingWrite = 16777216;
        // A connection whose unsent output has not moved for this long is
        // dropped (a download or a page that stopped reading).
        int stallMs = 60000;
        // Received messages handed to the GUI thread and not yet taken, for
        // one page and for the whole server. Half of each total is shared
        // out among the pages: a page always may hold its share (a half of
        // the total divided by `pages`), whatever the others hold; beyond its
        // share, only while all pages together hold less than the other
        // half. A page past either bound is closed (1008, "too many
        // messages"), and its address may not connect again while what it
        // sent still waits.
        int pageMessages = 1000;
        size_t pageBytes = 33554432;
        int totalMessages = 10000;
        size_t totalBytes = 67108864;
        // The longest text a page may send. The largest page message, the
        // print form with its settings, takes about 1 KB besides its 13
        // texts: this leaves each of them room for 1,500 Chinese characters.
        // It is the library's own limit: a longer message is never gathered;
        // its page is told why (OnTooLong) and closed (1009).
        size_t pageText = 65536;
        // A message (or a control frame) that a page has begun and not
        // finished within this time closes the page (1008, "message too
        // slow"): a page cannot hold a connection with a message it never
        // ends.
        int messageMs = 5000;
        // Every page is pinged this often. One from which nothing at all came
        // since the last ping, not even the answer, is dropped: a page whose
        // link went down is gone within two of these. Browsers answer from
        // their network layer, whatever the page's script is doing.
        int pingMs = 30000;
        // Files up to this size are read and answered at once; larger ones
        // are sent in chunks as the connection takes them.
        size_t wholeFile = 1048576;
    };
    void SetLimits(const Limits& limits) { mLimits = limits; }
    const Limits& GetLimits() const { return mLimits; }
    // Folders of the web root (names without separators) whose files are
    // offered as downloads: their answers carry a Content-Disposition with
    // the file's own name. Set before Start.
    void SetDownloadFolders(std::vector<std::string> folders) { mDownloadFolders = std::move(folders); }

    int Port() const { return mPort; }
    // Workers for a machine with this many hardware threads (half, 2 to 6).
    static int WorkerCountFor(unsigned hardwareThreads);
    // Connected WebSocket clients of each running worker.
    std::vector<int> ClientsPerWorker();
    // Received messages handed on and not yet taken, of all pages, and
    // their bytes.
    int WaitingMessages() const { return mWaiting.messages; }
    size_t WaitingBytes() const { return mWaiting.bytes; }
    // Pages connected to any worker.
    int OpenPages() const { return mOpenPages; }

protected:
    void OnHttpRequest(HttpResponse* res, HttpRequest req, char* data, size_t length, size_t remaining);
    // The base sends a non-empty message back to its sender.
    virtual void OnMessage(WebSocket<SERVER>* ws, char* message, size_t length, OpCode opCode);
    // A page began a message longer than Limits::pageText: nothing of it is
    // kept, and the page is closed (1009) once this returns. The base tells
    // it nothing.
    virtual void OnTooLong(WebSocket<SERVER>* ws, std::uint64_t length);
    // The server closes (or drops) the page with this number from this
    // address, for the reason given (the close frame's). On a worker; the
    // base does nothing.
    virtual void OnPageClosed(std::uint64_t page, const std::string& address, const char* why);
    void WorkThread();

    // Received messages of one page handed on and not yet taken. Shared, so
    // that a message handed on may outlive its page.
    struct Backlog
    {
        explicit Backlog(std::uint64_t number = 0) : page(number) {}
        const std::uint64_t page;   // the page's number (0: of all pages)
        std::atomic<int> messages {0};
        std::atomic<size_t> bytes {0};
    };
    // The number of the page on this connection (0 when it has none).
    static std::uint64_t PageOf(WebSocket<SERVER>* ws);
    // Sends a text to this connection (from its own worker), or drops the
    // connection when its unsent output would pass the cap.
    void SendOwn(WebSocket<SERVER>* ws, const char* text, size_t length, OpCode opCode = OpCode::TEXT);
    // Counts a received message into its page's backlog and the server's.
    // False when either would pass its limit: the page that floods is then
    // closed (1008) and the message dropped.
    bool AdmitReceived(WebSocket<SERVER>* ws, size_t length, std::shared_ptr<Backlog>& page);
    // Takes a message handed on out of both backlogs again.
    void ReleaseReceived(Backlog& page, size_t length);
    // Counts the runs of the server: a message received during one run and
    // taken after its Stop belongs to a connection that is gone.
    unsigned Run() const { return mRun; }

private:
    struct HubSlot;
    struct Stream;
    struct Connection;
    enum class Verdict;
    // Worker only: a page that connected is refused (closed at once, with
    // the reason) when it may not stay; otherwise it gets its number.
    void Connected(HubSlot& slot, WebSocket<SERVER>* ws, HttpRequest& req);
    // Worker only: closes the page with the reason (1008), or drops it when a
    // close frame would not arrive (code 0), and says so (OnPageClosed).
    // refuse: the page is dropped once its close frame is out.
    void ClosePage(WebSocket<SERVER>* ws, int code, const char* why, bool refuse = false);
    // True when a page from this address was closed for sending too much
    // and what it sent still waits; NoteFlooder remembers such a page.
    bool StillFlooding(const std::string& address);
    void NoteFlooder(const std::string& address, const std::shared_ptr<Backlog>& backlog);
    // Pages whose message is overdue, and pages that did not answer a ping.
    void SweepPages(HubSlot& slot, std::chrono::steady_clock::time_point now);
    static void OnWakeUp(Async* wake);
    static void OnSweep(Timer* timer);
    static void OnPump(Timer* timer);
    static void OnChunkWritten(void* socket, void* data, bool cancelled, void* reserved);
    static void StopHub(HubSlot& slot);
    // Answers one GET or HEAD whose response is the first one the connection
    // still owes.
    void Answer(HubSlot& slot, HttpResponse* res, Verdict verdict, const std::string& relative, bool headOnly);
    // Sends the next chunks of a file; ends the answer after the last one and
    // then answers the requests that waited behind it.
    void Pump(const std::shared_ptr<Stream>& stream);
    // The head of a file's answer.
    std::string Head(const std::string& relative, size_t length) const;
    bool RunWorkers(int count);
    void ReleasePort();
    // Before writing size more bytes to a socket: true when it already holds
    // output and would pass the cap.
    bool OverCap(uS::Socket* socket, size_t size) const;

    std::vector<std::thread> mThreads;
    std::vector<std::shared_ptr<HubSlot>> mHubs;
    std::mutex mMutex;
    int mPort = 0;
    int mPortClaim = -1;   // KNetLayer::ClaimPort's, held while the workers listen
    std::string mWebRoot;
    std::string mCanonicalRoot;   // of mWebRoot, with a '/' at the end; empty when it did not exist at Start
    std::string mDefaultPage;
    std::atomic<int> mRunningCount {0};
    std::atomic<unsigned> mRun {0};
    Limits mLimits;
    std::vector<std::string> mDownloadFolders;
    Backlog mWaiting;   // of all pages
    std::atomic<int> mOpenPages {0};
    // The backlogs of pages closed for sending too much, by their address:
    // that address may not connect again while one of them still waits.
    std::mutex mFloodMutex;
    std::unordered_map<std::string, std::weak_ptr<Backlog>> mFlooders;

    // Start-up: workers report whether they listen; a stop that comes before
    // a worker registered its hub is seen by the worker itself.
    std::condition_variable mStartCv;
    int mReported = 0;
    int mListening = 0;
    bool mStopping = false;
};

}
