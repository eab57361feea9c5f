#pragma once
// WebSocket and HTTP clients on plain sockets, for what a browser would never
// send: raw requests, frames of any shape, and peers that stop reading or
// never answer. For the web server's test and the whole program's.
#include <QByteArray>
#include <QElapsedTimer>

#include <cerrno>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "WebFuzz.h"

// A plain TCP client with a small receive buffer that reads only when told.
struct RawClient
{
    int fd = -1;
    bool ended = false;   // the server closed the connection

    // from: the loopback address it comes from (0: 127.0.0.1).
    explicit RawClient(int port, uint32_t from = 0) : fd(webfuzz::ConnectLoopback(port, 64 * 1024, from)) {}
    ~RawClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Send(const QByteArray& bytes) const
    {
        return fd >= 0 && ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads until the body bytes after the first head reach bodySize (or
    // done says so), the connection ends, or nothing comes for 20 s.
    QByteArray ReadUntil(qint64 bodySize, const std::function<bool(const QByteArray&)>& done = nullptr)
    {
        const timeval wait {20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray data;
        char buf[65536];
        for (;;) {
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) {
                ended = got == 0 || errno == ECONNRESET;
                break;
            }
            data.append(buf, static_cast<int>(got));
            const int headEnd = data.indexOf("\r\n\r\n");
            if (done ? done(data) : headEnd >= 0 && data.size() - headEnd - 4 >= bodySize)
                break;
        }
        return data;
    }
};

// A WebSocket page on a plain socket, for what a browser would never send.
struct RawPage : RawClient
{
    struct Frame
    {
        int opcode = -1;   // -1: none came
        QByteArray payload;
        int CloseCode() const
        {
            return payload.size() >= 2 ? (static_cast<uchar>(payload[0]) << 8) | static_cast<uchar>(payload[1]) : -1;
        }
    };
    QByteArray in;   // received and not yet taken

    using RawClient::RawClient;

    // Sends the upgrade with these headers (left out when empty); true when
    // the server switched protocols.
    bool Upgrade(const QByteArray& host, const QByteArray& origin = QByteArray())
    {
        QByteArray req = "GET / HTTP/1.1\r\n";
        if (!host.isEmpty())
            req += "Host: " + host + "\r\n";
        if (!origin.isEmpty())
            req += "Origin: " + origin + "\r\n";
        req += "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n";
        if (!Send(req))
            return false;
        while (in.indexOf("\r\n\r\n") < 0)
            if (!Fill(20000))
                return false;
        const bool switched = in.startsWith("HTTP/1.1 101");
        in.remove(0, in.indexOf("\r\n\r\n") + 4);
        return switched;
    }

    // A client frame; masked unless told otherwise. claimed: the length the
    // header states, when it is to differ from the payload's.
    static QByteArray Encode(int opcode, const QByteArray& payload, bool masked = true, qint64 claimed = -1)
    {
        const quint64 n = claimed < 0 ? static_cast<quint64>(payload.size()) : static_cast<quint64>(claimed);
        const char key[4] = {0x11, 0x22, 0x33, 0x44};
        return QByteArray::fromStdString(
            webfuzz::EncodeFrame(static_cast<uint8_t>(0x80 | opcode), payload.toStdString(), masked, n, key));
    }

    // Reads what comes within ms; false when nothing came or the server ended.
    bool Fill(int ms)
    {
        pollfd p {fd, POLLIN, 0};
        if (fd < 0 || poll(&p, 1, ms) <= 0)
            return false;
        char buf[65536];
        const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got <= 0) {
            ended = true;
            return false;
        }
        in.append(buf, static_cast<int>(got));
        return true;
    }

    // The next whole frame from the server within ms.
    Frame Next(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const int size = in.size() - mAt;
            const uchar* b = reinterpret_cast<const uchar*>(in.constData()) + mAt;
            if (size >= 2) {
                qint64 n = b[1] & 0x7F;
                int head = 2;
                if (n == 126 && size >= 4) {
                    n = (b[2] << 8) | b[3];
                    head = 4;
                } else if (n == 127 && size >= 10) {
                    n = 0;
                    for (int i = 2; i < 10; ++i)
                        n = (n << 8) | b[i];
                    head = 10;
                }
                if ((n < 126 || head > 2) && size >= head + n) {
                    Frame f {b[0] & 0x0F, in.mid(mAt + head, static_cast<int>(n))};
                    mAt += head + static_cast<int>(n);
                    if (mAt == in.size() || mAt > (1 << 20)) {
                        in.remove(0, mAt);
                        mAt = 0;
                    }
                    return f;
                }
            }
            const qint64 left = ms - t.elapsed();
            if (left <= 0 || !Fill(static_cast<int>(left)))
                return Frame();
        }
    }

private:
    int mAt = 0;   // where the next frame starts in `in`
};
