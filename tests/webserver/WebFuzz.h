/*
 * Generates repeatable random traffic against a server on 127.0.0.1. Run alternates rounds: about
 * one in three opens a WebSocket upgrade and follows it with a burst of encoded frames, and the
 * rest send one to three HTTP heads, each a seed or a mutation of one. Every round opens its own
 * connection through Connect, writes in random pieces through SendPieces and ends in Finish, which
 * reads briefly and closes, sometimes with a reset. All choices come from one mt19937 seeded by
 * the caller, and the tallies in mCounts build up across calls to Run. Healthy afterwards checks
 * that a plain GET still gets a 200.
 */
#pragma once
// A small fuzzer for the web server: HTTP request heads and WebSocket frames,
// mutated from seeds that once broke it, sent over the loopback interface.
// Used by the test (a few seconds) and by bench/webserver/fuzz.sh (minutes).
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace webfuzz {

// A client frame: the first byte as given, the length the header states
// (claimed), and the payload, masked with key when masked.
inline std::string EncodeFrame(uint8_t first, const std::string& payload, bool masked, uint64_t claimed,
                               const char key[4])
{
    // The frame is built in order: the first byte unchanged, then the length field, the optional
    // key and the payload. claimed is written as given and need not equal payload.size(), so a
    // frame can promise more or fewer bytes than it carries.
    std::string f(1, static_cast<char>(first));
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    // The shortest length form is chosen. Below 126, claimed fits in the seven low bits of the
    // second byte. Up to 0xFFFF, the marker 126 is followed by two big-endian bytes. Anything
    // larger gets marker 127 and eight big-endian bytes. For example, a masked frame claiming 300
    // gets 0xFE, then 0x01 and 0x2C.
    if (claimed < 126) {
        f += static_cast<char>(maskBit | static_cast<char>(claimed));
    } else if (claimed <= 0xFFFF) {
        f += static_cast<char>(maskBit | 126);
        f += static_cast<char>(claimed >> 8);
        f += static_cast<char>(claimed & 0xFF);
    } else {
        f += static_cast<char>(maskBit | 127);
        // The eight length bytes go most significant first, from shift 56 down to 0.
        for (int i = 7; i >= 0; --i)
            f += static_cast<char>((claimed >> (8 * i)) & 0xFF);
    }
    if (masked)
        f.append(key, 4);
    // Masking XORs payload byte i with key[i % 4], so byte 5 uses key[1]. key must hold four bytes
    // whenever masked is true; unmasked frames copy the payload as is.
    for (size_t i = 0; i < payload.size(); ++i)
        f += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
    return f;
}

// A TCP connection to 127.0.0.1:port, or -1; receiveBuffer, when not 0, is
// set before connecting (so the window stays that small). from, when not 0,
// is the loopback address (127.x.y.z, host order) it comes from, as if from
// a machine of its own.
inline int ConnectLoopback(int port, int receiveBuffer = 0, uint32_t from = 0)
{
    // SOCK_CLOEXEC keeps the descriptor out of child processes. Every failure path below closes
    // the socket it made, so the caller owns a descriptor only when the result is not negative.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) {
        sockaddr_in source {};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        // source was zero-filled, so only the address is fixed and the system picks the source
        // port; a bind failure gives -1 rather than a connection from the default address.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Running tallies kept by a Fuzzer; they are never reset, so each Run returns totals since
// construction.
struct Counts
{
    // Counted only after Connect succeeded.
    long connections = 0;
    // Counted before the head is sent, so a head whose send fails still counts.
    long heads = 0;
    // Counted as frames are encoded, before the combined data is sent.
    long frames = 0;
};

class Fuzzer
{
public:
    // The same seed gives the same sequence of choices, though how many rounds fit in a time limit
    // depends on the machine.
    Fuzzer(int port, uint32_t seed) : mPort(port), mRandom(seed) {}

    // Runs rounds until the time is up or maxConnections were used.
    Counts Run(double seconds, long maxConnections)
    {
        // Both limits are checked only between rounds, so a round already under way finishes even
        // past end. maxConnections is compared with the running total in mCounts, so once that
        // total is reached, a later call with the same maxConnections returns at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && mCounts.connections < maxConnections) {
            if (Pick(3) == 0)
                WebSocketRound();
            else
                HttpRound();
        }
        return mCounts;
    }

    // One plain request; true when the answer's status line is "HTTP/1.1 200".
    static bool Healthy(int port)
    {
        // Connect gives this probe the same one-second send timeout as the rounds.
        const int fd = Connect(port);
        if (fd < 0)
            return false;
        const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::string in;
        // The answer is read only when the whole request went out, waiting at most 3 s and
        // stopping at the end of the head.
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size()))
            in = Drain(fd, 3000, true);
        ::close(fd);
        // compare over 12 bytes fails for a shorter or empty answer, so a server that closed
        // without answering counts as not healthy.
        return in.compare(0, 12, "HTTP/1.1 200") == 0;
    }

private:
    static int Connect(int port)
    {
        const int fd = ConnectLoopback(port);
        if (fd < 0)
            return -1;
        // A one-second send timeout keeps a round from blocking when the server stops reading:
        // send then returns short or -1, and SendPieces gives up on that connection.
        const timeval wait {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        return fd;
    }

    // Reads what comes within ms (until the peer closes); with untilHead, stops
    // once a whole head is in.
    static std::string Drain(int fd, int ms, bool untilHead = false)
    {
        std::string in;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buf[65536];
        for (;;) {
            // The remaining time is recomputed on each pass, so many small reads together still
            // stop at ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            // poll has just reported data, so MSG_DONTWAIT never blocks here. A result of 0 (the
            // peer closed) or an error ends the loop.
            const ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got <= 0)
                break;
            in.append(buf, static_cast<size_t>(got));
            // The whole buffer is searched each time, so a blank line split across two reads is
            // still found.
            if (untilHead && in.find("\r\n\r\n") != std::string::npos)
                break;
        }
        return in;
    }

    // Uniform in 0..n-1. n must be at least 1; callers keep this by drawing a position only from a
    // non-empty string and by drawing from non-empty tables.
    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(mRandom); }

    std::string RandomBytes(size_t n)
    {
        // Any of the 256 byte values can come out, NUL included.
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(Pick(256));
        return s;
    }

    static const std::vector<std::string>& HttpSeeds()
    {
        // Built on first call and kept for the process. Besides plain requests, the seeds carry
        // negative and overflowing Content-Length values, a body followed by a second request,
        // traversal paths, upgrade heads with missing or broken fields, and heads that are not
        // HTTP. /link.txt and /pipe.txt name the link and the FIFO that the test's initTestCase
        // creates.
        static const std::vector<std::string> seeds = {
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET /websocket.html?x=1?y=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -100000000\r\n\r\n",
            "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2147483648\r\n\r\n",
            "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\nabcdef",
            "PUT / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
            "POST / HTTP/1.1\r\nContent-Length: 18446744073709551621\r\n\r\n",
            "GET / HTTP/1.1\r\nContent-Length: 4294967295\r\n\r\n",
            "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\n\r\n",
            "GET /../secret.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET /link.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET /pipe.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
            "GET / HTTP/1.1\r\nHost: evil.example:3000\r\nOrigin: http://evil.example:3000\r\nUpgrade: websocket\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
            "GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: short\r\n\r\n",
            "GET / HTTP/1.1\r\nHost: [::1\r\nUpgrade: websocket\r\nOrigin: null\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
            "GET /.hidden.txt HTTP/1.1\r\nHost: localhost\r\n\r\n",
            "GET /app.js HTTP/1.1\r\nHost: evil.example\r\n\r\n",
            "\x16\x03\x01\x02\x10\x01\x7f\x01\xfc\x03\x03\r\n\r\n",
            "\r\n\r\n",
            ":\r\n\r\n",
        };
        return seeds;
    }

    std::string Mutate(std::string s)
    {
        static const char* const kTokens[] = {"\r\n", "\r", "\n", ":", " ", "%", "..", "/", "\0", "-", "9999999999",
                                              "Content-Length: ", "Upgrade: websocket\r\n", "\xEF\xBB\xBF"};
        // One to six edits are applied in turn, each at a position drawn from the string as the
        // previous edit left it.
        const uint32_t rounds = 1 + Pick(6);
        for (uint32_t r = 0; r < rounds; ++r) {
            // On an empty string every edit works at 0: overwriting is skipped, erase and resize
            // leave it empty, and inserts start it.
            const size_t at = s.empty() ? 0 : Pick(static_cast<uint32_t>(s.size()));
            switch (Pick(7)) {
            case 0:
                if (!s.empty())
                    s[at] = static_cast<char>(Pick(256));
                break;
            case 1:
                s.insert(at, RandomBytes(1 + Pick(16)));
                break;
            case 2:
                // Erases up to 15 bytes; a count of 0 leaves the string unchanged, and std::string
                // clips a count that runs past the end.
                s.erase(at, Pick(16));
                break;
            case 3: {
                const char* token = kTokens[Pick(sizeof kTokens / sizeof kTokens[0])];
                // strlen of the "\0" token is 0, so the max with 1 makes it insert one NUL byte;
                // every other token goes in at its full length.
                s.insert(at, token, std::max<size_t>(1, std::strlen(token)));
                break;
            }
            case 4:
                // Duplicates up to 63 bytes starting at at, placing the copy just before the
                // original; substr clips at the end of the string.
                s.insert(at, s.substr(at, Pick(64)));
                break;
            case 5:
                // Cuts everything from at onward, so a head can lose its closing blank line.
                s.resize(at);
                break;
            default:
                // Appends a whole seed, so a mutated head gets another request queued behind it.
                s += HttpSeeds()[Pick(static_cast<uint32_t>(HttpSeeds().size()))];
                break;
            }
        }
        if (Pick(20) == 0)
            s.insert(s.size() / 2, std::string(3000 + Pick(3000), 'h'));   // over the head buffer
        if (Pick(20) == 0)
            for (int i = 0; i < 120; ++i)
                s.insert(s.find("\r\n") == std::string::npos ? 0 : s.find("\r\n") + 2, "X-A: b\r\n");
        return s;
    }

    // Sends in random pieces, so the server's reassembly is tried too.
    bool SendPieces(int fd, const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            // One piece in four is 1 to 8 bytes; otherwise the rest goes at once. For example, 40
            // bytes could go as 5 and then 35. A short or failed send returns false and leaves the
            // rest unsent.
            const size_t piece = Pick(4) == 0 ? 1 + Pick(8) : data.size() - done;
            const size_t n = std::min(piece, data.size() - done);
            if (::send(fd, data.data() + done, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                return false;
            done += n;
        }
        return true;
    }

    void Finish(int fd)
    {
        // Reads for 0 to 29 ms first; with 0, the loop ends before polling.
        Drain(fd, static_cast<int>(Pick(30)));
        // One connection in four ends this way.
        if (Pick(4) == 0) {
            const linger reset {1, 0};   // end with a reset instead of a close
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(fd);
    }

    void HttpRound()
    {
        const int fd = Connect(mPort);
        if (fd < 0)
            return;
        ++mCounts.connections;
        // One to three heads share a connection, so seeds and mutations also meet whatever a
        // previous head left behind.
        const int requests = 1 + static_cast<int>(Pick(3));
        for (int i = 0; i < requests; ++i) {
            const std::string& seed = HttpSeeds()[Pick(static_cast<uint32_t>(HttpSeeds().size()))];
            ++mCounts.heads;
            // One head in five goes out as the seed itself. A failed send stops further heads on
            // this connection but still reaches Finish.
            if (!SendPieces(fd, Pick(5) == 0 ? seed : Mutate(seed)))
                break;
        }
        Finish(fd);
    }

    std::string Frame()
    {
        // kind is drawn first, and only kind 0 (one frame in ten) makes claimed differ from the
        // payload length.
        const uint32_t kind = Pick(10);
        const uint8_t opcodes[] = {0, 1, 2, 8, 9, 10, 3, 11, 15};
        // sizeof opcodes is 9 because the elements are single bytes, so every listed value can be
        // drawn. 3, 11 and 15 are reserved opcodes in WebSocket framing, and 0 is a continuation.
        uint8_t b0 = opcodes[Pick(sizeof opcodes)];
        if (Pick(4) != 0)
            b0 |= 0x80;                                      // fin
        if (Pick(10) == 0)
            b0 |= static_cast<uint8_t>(0x10 << Pick(3));     // reserved bits
        // Three times in four the length is 0..125; otherwise it is up to 299, so a ping or close
        // can be longer than 125 bytes.
        size_t length = Pick(4) == 0 ? Pick(300) : Pick(126);
        uint64_t claimed = length;
        if (kind == 0)
            claimed = (uint64_t(1) << Pick(64)) + Pick(3);   // lengths up to 2^63 and beyond the limit
        // One frame in eight goes unmasked.
        const bool masked = Pick(8) != 0;
        const std::string key = RandomBytes(4);
        // One payload in three is random bytes, so text frames may carry bytes that are not UTF-8.
        std::string payload = Pick(3) == 0 ? RandomBytes(length) : std::string(length, 'a');
        // Half of the close frames with room for a code get one, written as 0x03 then 0xE8 + k and
        // read big-endian, so k = 0 gives 1000.
        if ((b0 & 0x0F) == 8 && payload.size() >= 2 && Pick(2) == 0) {
            payload[0] = static_cast<char>(0x03);
            payload[1] = static_cast<char>(0xE8 + Pick(40));   // close codes around 1000
        }
        // key.data() points into the local string, which EncodeFrame reads before it goes away.
        return EncodeFrame(b0, payload, masked, claimed, key.data());
    }

    void WebSocketRound()
    {
        const int fd = Connect(mPort);
        if (fd < 0)
            return;
        ++mCounts.connections;
        // A complete upgrade request apart from its closing blank line, which is added after the
        // optional Origin line.
        std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
        if (Pick(4) == 0)
            head += "Origin: http://127.0.0.1\r\n";
        head += "\r\n";
        const int frames = 1 + static_cast<int>(Pick(40));
        // The head and all frames go out as one stream, without waiting for the 101 answer, so the
        // frames follow the upgrade directly.
        std::string data = head;
        for (int i = 0; i < frames; ++i) {
            data += Frame();
            ++mCounts.frames;
        }
        // One round in ten ends with 1 to 200 random bytes after the last frame.
        if (Pick(10) == 0)
            data += RandomBytes(1 + Pick(200));
        SendPieces(fd, data);
        Finish(fd);
    }

    // Port of the server under test, used for every new connection.
    int mPort;
    // The only source of randomness; every Pick and RandomBytes call draws from it, so their order
    // fixes the sequence.
    std::mt19937 mRandom;
    // Never reset; Run returns it after every call.
    Counts mCounts;
};

}
