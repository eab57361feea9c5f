# uWebSockets 0.14: the C++ sources of the npm package "uws" 0.14.5.
# They are fetched into the build tree at configure time (never committed),
# checked against the registry's integrity hash, and built with libuv.
include(${CMAKE_CURRENT_LIST_DIR}/NpmPack.cmake)
set(UWS_VERSION 0.14.5)
# The registry's sha512 integrity of uws-0.14.5.tgz, in hex.
set(UWS_SHA512 a0c53d58999bb2ed0cda819727cbe06c34932f100609fbcb1a0d649e31f4ec4f4b80a4d0d5c7434c6330525f1bbc4c2c7ca8808b02c45916c4fa10bf42fb6c8f)
set(UWS_DIR ${CMAKE_BINARY_DIR}/_deps/uws)
set(UWS_TGZ ${UWS_DIR}/uws-${UWS_VERSION}.tgz)

# The sources are extracted afresh whenever this file changes, so every
# correction below is applied to the pristine text.
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} UWS_PATCH_STAMP)
set(UWS_STAMP_FILE ${UWS_DIR}/patched.stamp)
if(EXISTS ${UWS_STAMP_FILE})
  file(READ ${UWS_STAMP_FILE} uws_old_stamp)
else()
  set(uws_old_stamp "")
endif()
if(NOT uws_old_stamp STREQUAL UWS_PATCH_STAMP)
  file(REMOVE_RECURSE ${UWS_DIR}/package)
endif()

if(NOT EXISTS ${UWS_DIR}/package/src/Hub.cpp)
  npm_pack_checked(uws ${UWS_VERSION} ${UWS_SHA512} ${UWS_DIR})
  file(ARCHIVE_EXTRACT INPUT ${UWS_TGZ} DESTINATION ${UWS_DIR} PATTERNS package/src/* package/LICENSE)
endif()

set(UWS_SRC ${UWS_DIR}/package/src)

# Small corrections to the fetched sources, each applied once and marked with a
# comment; a source that does not hold the expected text stops the configure.
function(uws_patch file mark from to)
  file(READ ${UWS_SRC}/${file} text)
  string(FIND "${text}" "${mark}" mark_at)
  if(NOT mark_at EQUAL -1)
    return()
  endif()
  string(FIND "${text}" "${from}" from_at)
  if(from_at EQUAL -1)
    message(FATAL_ERROR "uws ${UWS_VERSION}: ${file} does not hold the code to correct (${mark})")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${UWS_SRC}/${file} "${text}")
endfunction()

# A message received in pieces is gathered in a buffer of its connection that
# kept its largest size for as long as the connection lived: a page that once
# sent a large text (refused or not) held that memory. A large buffer is given
# back once its message is handled.
uws_patch(WebSocket.cpp "/* give back a large buffer */"
  "                webSocket->fragmentBuffer.clear();\n"
  "                /* give back a large buffer */ if (webSocket->fragmentBuffer.capacity() > 65536) {\n                    std::string().swap(webSocket->fragmentBuffer);\n                } else {\n                    webSocket->fragmentBuffer.clear();\n                }\n")

# The library checks its maximum payload per frame only: a message sent in many
# small fragments would grow without bound. Close such a connection as soon as
# its fragments pass the limit, as a single oversized frame is closed.
uws_patch(WebSocket.cpp "/* fragment limit */"
  "webSocket->fragmentBuffer.append(data, length);\n            if (!remainingBytes && fin) {"
  "webSocket->fragmentBuffer.append(data, length);\n            /* fragment limit */ if (webSocket->fragmentBuffer.length() > group->maxPayload) { tooBig(webSocketState, webSocket->fragmentBuffer.length()); return true; }\n            if (!remainingBytes && fin) {")

# A message over the limit closes its connection (1009, below). The server may
# want to tell the page why first: a handler of the group hears of it, with the
# length the frame claimed (or what its fragments came to), before the close.
uws_patch(Group.h "/* too big handler */"
  "    std::function<void(HttpSocket<isServer> *, HttpRequest)> httpUpgradeHandler;\n"
  "    std::function<void(HttpSocket<isServer> *, HttpRequest)> httpUpgradeHandler;\n    /* too big handler */ std::function<void(WebSocket<isServer> *, uint64_t)> tooBigHandler;\n")
uws_patch(Group.h "/* too big handler: set */"
  "    void onHttpUpgrade(std::function<void(HttpSocket<isServer> *, HttpRequest)> handler);\n"
  "    void onHttpUpgrade(std::function<void(HttpSocket<isServer> *, HttpRequest)> handler);\n    /* too big handler: set */ void onTooBig(std::function<void(WebSocket<isServer> *, uint64_t)> handler) { tooBigHandler = handler; }\n")

# The library drops an HTTP connection that sent no request for one to two
# seconds, even while its answer is still being written: a download larger than
# the socket buffers to a slow reader was cut short. A connection counts as idle
# only once everything is written.
uws_patch(HTTPSocket.h "/* idle while written */"
  "    bool missedDeadline = false;\n"
  "    bool missedDeadline = false;\n    /* idle while written */ using uS::Socket::hasEmptyQueue;\n")
uws_patch(Group.cpp "/* idle while written */"
  "} else if (!httpSocket->outstandingResponsesHead) {"
  "} else if (!httpSocket->outstandingResponsesHead /* idle while written */ && httpSocket->hasEmptyQueue()) {")

# Requests the parser would take apart on a guess get 400 and their connection
# is closed, whatever their method:
# - A Content-Length went through atoi into a size: a negative or huge value
#   made the parser read before or past its buffer (and crash). It must be plain
#   digits, at most the message limit.
# - A request line that is not HTTP (binary garbage, TLS spoken to a plain port,
#   HTTP/0.9 or HTTP/2) was cut at a fixed offset and answered as if it had
#   asked for the default page. It must be a method of capital letters (methods
#   are case-sensitive, RFC 9110 9.1: "get" is no GET), one space, a target (a
#   path, "*" or an absolute URL) without blanks, one space and "HTTP/1.0" or
#   "HTTP/1.1". The parser wrote every header name in lower case in place, the
#   method with them, so the method's case is left alone until it is checked.
# - A request line without any space ("GARBAGE", an empty line) never parsed
#   as a request at all: it was kept waiting for more until the idle timer
#   dropped the connection. It is refused as soon as its line is complete. One
#   empty line before a request line is passed over (RFC 9112, 2.2).
# - Two Host header lines: the first won. RFC 9112 (3.2) requires a 400.
# - Two Content-Length lines with different values: the first framed the body,
#   which a proxy in front may have framed by the other (request smuggling).
#   RFC 9112 (6.3) requires a 400.
uws_patch(HTTPSocket.cpp "/* request checks */"
  "namespace uWS {\n"
  "namespace uWS {\n
/* request checks */ static bool plainContentLength(Header h, unsigned int limit) {
    while (h.valueLength && (h.value[h.valueLength - 1] == ' ' || h.value[h.valueLength - 1] == '\\t')) h.valueLength--;
    unsigned long long n = 0;
    for (unsigned int i = 0; i < h.valueLength; i++) {
        if (h.value[i] < '0' || h.value[i] > '9' || (n = n * 10 + (h.value[i] - '0')) > limit) return false;
    }
    return h.valueLength > 0;
}

static bool httpRequestLine(const Header &line) {
    if (!line.keyLength || line.key[line.keyLength] != ' ' || line.value != line.key + line.keyLength + 1) return false;
    for (unsigned int i = 0; i < line.keyLength; i++) {
        if (line.key[i] < 'A' || line.key[i] > 'Z') return false;
    }
    if (line.valueLength < 10 || memcmp(line.value + line.valueLength - 9, \" HTTP/1.\", 8)
        || (line.value[line.valueLength - 1] != '0' && line.value[line.valueLength - 1] != '1')) return false;
    const unsigned int targetLength = line.valueLength - 9;
    for (unsigned int i = 0; i < targetLength; i++) {
        if ((unsigned char) line.value[i] <= 32 || line.value[i] == 127) return false;
    }
    auto startsWith = [&](const char *prefix) {
        const unsigned int n = (unsigned int) strlen(prefix);
        for (unsigned int i = 0; i < n; i++) {
            if (i == targetLength || (line.value[i] | 32) != prefix[i]) return false;
        }
        return true;
    };
    return line.value[0] == '/' || (targetLength == 1 && line.value[0] == '*') || startsWith(\"http://\") || startsWith(\"https://\");
}

static int hostLines(Header *headers) {
    int n = 0;
    for (Header *h = headers + 1; *h; h++) {
        if (h->keyLength == 4 && !strncmp(h->key, \"host\", 4)) n++;
    }
    return n;
}

static Header trimmed(Header h) {
    while (h.valueLength && (h.value[h.valueLength - 1] == ' ' || h.value[h.valueLength - 1] == '\\t')) h.valueLength--;
    return h;
}

// Content-Length lines that differ: which one frames the body is a guess.
static bool contentLengthsDiffer(Header *headers) {
    Header first = {nullptr, nullptr, 0, 0};
    for (Header *h = headers + 1; *h; h++) {
        if (h->keyLength != 14 || strncmp(h->key, \"content-length\", 14)) continue;
        Header t = trimmed(*h);
        if (!first) {
            first = t;
        } else if (t.valueLength != first.valueLength || memcmp(t.value, first.value, t.valueLength)) {
            return true;
        }
    }
    return false;
}

static const char badRequestText[] = \"HTTP/1.1 400 Bad Request\\r\\nContent-Length: 0\\r\\nConnection: close\\r\\n\\r\\n\";
static const char upgradeRequiredText[] = \"HTTP/1.1 426 Upgrade Required\\r\\nSec-WebSocket-Version: 13\\r\\nContent-Length: 0\\r\\nConnection: close\\r\\n\\r\\n\";

// The answer to a WebSocket handshake that RFC 6455 (4.2.1, 4.4) refuses, or
// null: the method must be GET over HTTP/1.1, the key 16 bytes in base64 and
// the version 13. The request line's version is behind the target.
static const char *handshakeRefusal(HttpRequest &req, Header *requestLine) {
    if (requestLine->keyLength != 3 || strncmp(requestLine->key, \"get\", 3) || requestLine->value[requestLine->valueLength + 8] != '1') {
        return badRequestText;
    }
    Header secKey = trimmed(req.getHeader(\"sec-websocket-key\", 17));
    Header version = trimmed(req.getHeader(\"sec-websocket-version\", 21));
    if (!secKey || secKey.valueLength != 24 || !version) {
        return badRequestText;
    }
    if (version.valueLength != 2 || strncmp(version.value, \"13\", 2)) {
        return upgradeRequiredText;
    }
    return nullptr;
}

template <bool isServer>
static void badRequest(HttpSocket<isServer> *httpSocket, HttpResponse *res, const char *text = badRequestText) {
    res->hasHead = true;
    res->end(text, strlen(text));
    httpSocket->cork(false);
    httpSocket->terminate();
}

// A request refused before it has a response of its own: one is queued behind
// the answers the connection still owes.
template <bool isServer>
static void refuseRequest(HttpSocket<isServer> *httpSocket, const char *text = badRequestText) {
    HttpResponse *res = HttpResponse::allocateResponse(httpSocket);
    if (httpSocket->outstandingResponsesTail) {
        httpSocket->outstandingResponsesTail->next = res;
    } else {
        httpSocket->outstandingResponsesHead = res;
    }
    httpSocket->outstandingResponsesTail = res;
    badRequest(httpSocket, res, text);
}
")
uws_patch(HTTPSocket.cpp "/* refuse bad request line */"
  "                headers->valueLength = std::max<int>(0, headers->valueLength - 9);\n"
  "                /* refuse bad request line */ if (!httpRequestLine(*headers) || hostLines(headers) > 1 || contentLengthsDiffer(headers)) {
                    refuseRequest(httpSocket);
                    return httpSocket;
                }
                for (unsigned int i = 0; i < headers->keyLength; i++) {
                    headers->key[i] |= 32;
                }
                headers->valueLength -= 9;\n")
uws_patch(HTTPSocket.cpp "/* method as sent */"
  "        for (headers->key = buffer; (*buffer != ':') & (*buffer > 32); *(buffer++) |= 32);\n"
  "        for (headers->key = buffer; (*buffer != ':') & (*buffer > 32); buffer++) {\n            /* method as sent */ if (i) *buffer |= 32;\n        }\n")
uws_patch(HTTPSocket.cpp "/* one empty line */"
  "        char *lastCursor = cursor;\n        if ((cursor = getHeaders(cursor, end, headers, MAX_HEADERS))) {\n"
  "        char *lastCursor = cursor;
        /* one empty line */ if (isServer && end - cursor >= 2 && cursor[0] == '\\r' && cursor[1] == '\\n') {
            cursor += 2;
        }
        char *requestLine = cursor;
        if ((cursor = getHeaders(cursor, end, headers, MAX_HEADERS))) {\n")
uws_patch(HTTPSocket.cpp "/* request line without space */"
  "        } else {\n            if (!httpSocket->httpBuffer.length()) {\n"
  "        } else {
            /* request line without space */ if (isServer) {
                char *lineEnd = (char *) memchr(requestLine, '\\r', end - requestLine);
                if (lineEnd && lineEnd + 1 < end && lineEnd[1] == '\\n' && !memchr(requestLine, ' ', lineEnd - requestLine)) {
                    refuseRequest(httpSocket);
                    return httpSocket;
                }
            }
            if (!httpSocket->httpBuffer.length()) {\n")
uws_patch(HTTPSocket.cpp "/* refuse bad content length */"
  "                        Header contentLength;\n"
  "                        Header contentLength;\n                        /* refuse bad content length */ if ((contentLength = req.getHeader(\"content-length\", 14)) && !plainContentLength(contentLength, Group<SERVER>::from(httpSocket)->maxPayload)) {\n                            badRequest(httpSocket, res);\n                            return httpSocket;\n                        }\n")

# A WebSocket handshake was accepted whatever its method, HTTP version and
# WebSocket version, and a handshake without a proper key was dropped without an
# answer. RFC 6455 (4.2.1, 4.4) asks for a GET over HTTP/1.1 with a 16-byte key
# and version 13: otherwise 400, and 426 naming version 13 for another version;
# the connection is closed after either. The client's Sec-WebSocket-Protocol was
# echoed as if the server spoke it: the page asks for none and the server
# speaks none, so none is named in the answer.
uws_patch(HTTPSocket.cpp "/* handshake checks */"
  "                if (req.getHeader(\"upgrade\", 7)) {\n                    if (Group<SERVER>::from(httpSocket)->httpUpgradeHandler) {"
  "                if (req.getHeader(\"upgrade\", 7)) {\n                    /* handshake checks */ if (const char *refusal = handshakeRefusal(req, headers)) {\n                        refuseRequest(httpSocket, refusal);\n                        return httpSocket;\n                    }\n                    if (Group<SERVER>::from(httpSocket)->httpUpgradeHandler) {")
uws_patch(HTTPSocket.cpp "/* no sub-protocol */"
  "subprotocol.value, subprotocol.valueLength, &perMessageDeflate"
  "/* no sub-protocol */ nullptr, 0, &perMessageDeflate")

# What a socket still has to write is kept in a queue of messages the library
# never measures. Count its bytes (with each message's bookkeeping), so a cap on
# unsent output can be checked on every write without walking the queue.
uws_patch(Socket.h "/* unsent bytes */"
  "        Message *head = nullptr, *tail = nullptr;\n"
  "        Message *head = nullptr, *tail = nullptr;\n        /* unsent bytes */ size_t bytes = 0;\n")
uws_patch(Socket.h "/* unsent bytes: pop */"
  "            Message *nextMessage;\n"
  "            Message *nextMessage;\n            /* unsent bytes: pop */ bytes -= head->length + sizeof(Message);\n")
uws_patch(Socket.h "/* unsent bytes: push */"
  "            message->nextMessage = nullptr;\n"
  "            message->nextMessage = nullptr;\n            /* unsent bytes: push */ bytes += message->length + sizeof(Message);\n")
uws_patch(Socket.h "/* unsent bytes: partly sent */"
  "messagePtr->length -= sent;"
  "messagePtr->length -= sent; /* unsent bytes: partly sent */ socket->messageQueue.bytes -= sent;")

# Every ping was answered with a pong even while the peer read nothing, so a
# ping flood piled pongs up without bound. As RFC 6455 allows, a ping that comes
# while earlier output is still unsent gets no pong of its own.
uws_patch(WebSocket.cpp "/* pong when written */"
  "                    webSocket->send(data, length, (OpCode) OpCode::PONG);\n"
  "                    /* pong when written */ if (webSocket->hasEmptyQueue()) webSocket->send(data, length, (OpCode) OpCode::PONG);\n")
uws_patch(WebSocket.cpp "/* pong when written, in pieces */"
  "                        webSocket->send(controlBuffer, webSocket->controlTipLength, (OpCode) OpCode::PONG);\n"
  "                        /* pong when written, in pieces */ if (webSocket->hasEmptyQueue()) webSocket->send(controlBuffer, webSocket->controlTipLength, (OpCode) OpCode::PONG);\n")

# RFC 6455 requires a server to close on a client frame that is not masked; the
# library read such a frame's first payload bytes as its mask.
uws_patch(WebSocketProtocol.h "/* clients mask */"
  "if ((rsv1(src) && !Impl::setCompressed(wState)) || rsv23(src) ||"
  "if (/* clients mask */ (isServer && !(src[1] & 128)) || (rsv1(src) && !Impl::setCompressed(wState)) || rsv23(src) ||")

# A protocol error or a message over the limit ended in a bare TCP drop. Close
# with the codes of RFC 6455 instead (1002 protocol error, 1009 too big): the
# close frame is sent and nothing more is read from the peer.
uws_patch(WebSocket.h "/* close codes */"
  "    static void forceClose(WebSocketState<isServer> *webSocketState) {\n        WebSocket<isServer> *webSocket = static_cast<WebSocket<isServer> *>(webSocketState);\n        webSocket->terminate();\n    }\n"
  "    /* close codes */ static void forceClose(WebSocketState<isServer> *webSocketState, int code = 1002) {\n        WebSocket<isServer> *webSocket = static_cast<WebSocket<isServer> *>(webSocketState);\n        if (!webSocket->isClosed() && !webSocket->isShuttingDown()) {\n            webSocket->close(code);\n        }\n    }\n    static void tooBig(WebSocketState<isServer> *webSocketState, uint64_t length) {\n        WebSocket<isServer> *webSocket = static_cast<WebSocket<isServer> *>(webSocketState);\n        if (!webSocket->isClosed() && !webSocket->isShuttingDown() && Group<isServer>::from(webSocket)->tooBigHandler) {\n            Group<isServer>::from(webSocket)->tooBigHandler(webSocket, length);\n        }\n        std::string().swap(webSocket->fragmentBuffer);\n        forceClose(webSocketState, 1009);\n    }\n")
uws_patch(WebSocket.h "/* too big */"
  "        return length > Group<isServer>::from(webSocket)->maxPayload;\n"
  "        /* too big */ if (length > Group<isServer>::from(webSocket)->maxPayload) {\n            tooBig(webSocketState, length);\n            return true;\n        }\n        return false;\n")

# Undefined behaviour that a sanitizer build of the server's tests finds in the
# library (scripts/ubsan-server.sh):
# - memcpy from a null pointer: an answer without a body (res->end()), a close
#   without a reason, an empty message. Undefined even for 0 bytes, and a
#   compiler may drop a later null check because of it. Nothing is copied then.
# - 16-, 32- and 64-bit words read and written at any byte offset of a frame or
#   a text: undefined, and a fault on machines that need aligned words. They go
#   through memcpy instead, which compiles to the same one load or store where
#   the machine allows it.
uws_patch(HTTPSocket.h "/* no null copy: raw */"
  "                memcpy(dst, src, length);\n"
  "                /* no null copy: raw */ if (length) memcpy(dst, src, length);\n")
uws_patch(HTTPSocket.h "/* no null copy: head */"
  "                memcpy(dst + offset, src, length);\n"
  "                /* no null copy: head */ if (length) memcpy(dst + offset, src, length);\n")
uws_patch(WebSocketProtocol.h "/* no null copy: close */"
  "            memcpy(dst + 2, message, length);\n"
  "            /* no null copy: close */ if (length) memcpy(dst + 2, message, length);\n")
uws_patch(WebSocketProtocol.h "/* no null copy: message */"
  "        memcpy(dst + headerLength, src, length);\n"
  "        /* no null copy: message */ if (length) memcpy(dst + headerLength, src, length);\n")
uws_patch(WebSocketProtocol.h "/* unaligned words */"
  "namespace uWS {\n"
  "namespace uWS {\n\n/* unaligned words */ template <typename T> inline T loadUnaligned(const void *p) { T v; memcpy(&v, p, sizeof(v)); return v; }\ntemplate <typename T> inline void storeUnaligned(void *p, T v) { memcpy(p, &v, sizeof(v)); }\n")
uws_patch(WebSocketProtocol.h "/* unaligned: utf-8 */"
  "((*(uint32_t *) s) & 0x80808080) == 0"
  "(/* unaligned: utf-8 */ loadUnaligned<uint32_t>(s) & 0x80808080) == 0")
uws_patch(WebSocketProtocol.h "/* unaligned: 16-bit length in */"
  "ntohs(*(uint16_t *) &src[2])"
  "ntohs(/* unaligned: 16-bit length in */ loadUnaligned<uint16_t>(&src[2]))")
uws_patch(WebSocketProtocol.h "/* unaligned: 64-bit length in */"
  "be64toh(*(uint64_t *) &src[2])"
  "be64toh(/* unaligned: 64-bit length in */ loadUnaligned<uint64_t>(&src[2]))")
uws_patch(WebSocketProtocol.h "/* unaligned: 16-bit length out */"
  "*((uint16_t *) &dst[2]) = htons(reportedLength);"
  "/* unaligned: 16-bit length out */ storeUnaligned<uint16_t>(&dst[2], htons(reportedLength));")
uws_patch(WebSocketProtocol.h "/* unaligned: 64-bit length out */"
  "*((uint64_t *) &dst[2]) = htobe64(reportedLength);"
  "/* unaligned: 64-bit length out */ storeUnaligned<uint64_t>(&dst[2], htobe64(reportedLength));")

file(WRITE ${UWS_STAMP_FILE} "${UWS_PATCH_STAMP}")

add_library(uws STATIC
  ${UWS_SRC}/Extensions.cpp ${UWS_SRC}/Group.cpp ${UWS_SRC}/HTTPSocket.cpp
  ${UWS_SRC}/Hub.cpp ${UWS_SRC}/Networking.cpp ${UWS_SRC}/Node.cpp
  ${UWS_SRC}/Socket.cpp ${UWS_SRC}/WebSocket.cpp)
set_target_properties(uws PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_compile_definitions(uws PUBLIC USE_LIBUV)
# Third-party code: its warnings are not ours to fix.
target_compile_options(uws PRIVATE -w)
target_include_directories(uws SYSTEM PUBLIC ${UWS_SRC})
target_link_libraries(uws PUBLIC deps::uv OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)
