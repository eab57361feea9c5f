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

# The library checks its maximum payload per frame only: a message sent in many
# small fragments would grow without bound. Close such a connection as soon as
# its fragments pass the limit, as a single oversized frame is closed.
uws_patch(WebSocket.cpp "/* fragment limit */"
  "webSocket->fragmentBuffer.append(data, length);\n            if (!remainingBytes && fin) {"
  "webSocket->fragmentBuffer.append(data, length);\n            /* fragment limit */ if (webSocket->fragmentBuffer.length() > group->maxPayload) { forceClose(webSocketState, 1009); return true; }\n            if (!remainingBytes && fin) {")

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

# A Content-Length went through atoi into a size: a negative or huge value
# made the parser read before or past its buffer (and crash). A request whose
# Content-Length is not plain digits, or is above the message limit, whatever
# its method, gets 400 and its connection is closed.
uws_patch(HTTPSocket.cpp "/* plain content length */"
  "namespace uWS {\n"
  "namespace uWS {\n\n/* plain content length */ static bool plainContentLength(Header h, unsigned int limit) {\n    while (h.valueLength && (h.value[h.valueLength - 1] == ' ' || h.value[h.valueLength - 1] == '\\t')) h.valueLength--;\n    unsigned long long n = 0;\n    for (unsigned int i = 0; i < h.valueLength; i++) {\n        if (h.value[i] < '0' || h.value[i] > '9' || (n = n * 10 + (h.value[i] - '0')) > limit) return false;\n    }\n    return h.valueLength > 0;\n}\n")
uws_patch(HTTPSocket.cpp "/* refuse bad content length */"
  "                        Header contentLength;\n"
  "                        Header contentLength;\n                        /* refuse bad content length */ if ((contentLength = req.getHeader(\"content-length\", 14)) && !plainContentLength(contentLength, Group<SERVER>::from(httpSocket)->maxPayload)) {\n                            static const char badRequest[] = \"HTTP/1.1 400 Bad Request\\r\\nContent-Length: 0\\r\\nConnection: close\\r\\n\\r\\n\";\n                            res->hasHead = true;\n                            res->end(badRequest, sizeof(badRequest) - 1);\n                            httpSocket->cork(false);\n                            httpSocket->terminate();\n                            return httpSocket;\n                        }\n")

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
  "    /* close codes */ static void forceClose(WebSocketState<isServer> *webSocketState, int code = 1002) {\n        WebSocket<isServer> *webSocket = static_cast<WebSocket<isServer> *>(webSocketState);\n        if (!webSocket->isShuttingDown()) {\n            webSocket->close(code);\n        }\n    }\n")
uws_patch(WebSocket.h "/* too big */"
  "        return length > Group<isServer>::from(webSocket)->maxPayload;\n"
  "        /* too big */ if (length > Group<isServer>::from(webSocket)->maxPayload) {\n            forceClose(webSocketState, 1009);\n            return true;\n        }\n        return false;\n")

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
