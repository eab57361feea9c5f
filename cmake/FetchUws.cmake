# uWebSockets 0.14: the C++ sources of the npm package "uws" 0.14.5.
# They are fetched into the build tree at configure time (never committed),
# checked against the registry's integrity hash, and built with libuv.
set(UWS_VERSION 0.14.5)
# The registry's sha512 integrity of uws-0.14.5.tgz, in hex.
set(UWS_SHA512 a0c53d58999bb2ed0cda819727cbe06c34932f100609fbcb1a0d649e31f4ec4f4b80a4d0d5c7434c6330525f1bbc4c2c7ca8808b02c45916c4fa10bf42fb6c8f)
set(UWS_DIR ${CMAKE_BINARY_DIR}/_deps/uws)
set(UWS_TGZ ${UWS_DIR}/uws-${UWS_VERSION}.tgz)

if(NOT EXISTS ${UWS_DIR}/package/src/Hub.cpp)
  file(MAKE_DIRECTORY ${UWS_DIR})
  if(NOT EXISTS ${UWS_TGZ})
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
      message(FATAL_ERROR "npm is needed to fetch the uws ${UWS_VERSION} sources (Node.js's npm)")
    endif()
    message(STATUS "Fetching uws@${UWS_VERSION} from the npm registry")
    execute_process(
      COMMAND ${NPM_EXECUTABLE} pack uws@${UWS_VERSION} --silent
      WORKING_DIRECTORY ${UWS_DIR}
      RESULT_VARIABLE npm_rc OUTPUT_VARIABLE npm_out ERROR_VARIABLE npm_err)
    if(NOT npm_rc EQUAL 0 OR NOT EXISTS ${UWS_TGZ})
      message(FATAL_ERROR "Could not fetch uws@${UWS_VERSION} with npm pack (${npm_rc}):\n${npm_err}")
    endif()
  endif()
  file(SHA512 ${UWS_TGZ} got_sha512)
  if(NOT got_sha512 STREQUAL UWS_SHA512)
    file(REMOVE ${UWS_TGZ})
    message(FATAL_ERROR "uws-${UWS_VERSION}.tgz has SHA-512 ${got_sha512}, expected ${UWS_SHA512}; refusing it")
  endif()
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
  "webSocket->fragmentBuffer.append(data, length);\n            /* fragment limit */ if (webSocket->fragmentBuffer.length() > group->maxPayload) { forceClose(webSocketState); return true; }\n            if (!remainingBytes && fin) {")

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
