# uWebSockets 0.14: the C++ sources of the npm package "uws" 0.14.5.
# They are fetched into the build tree at configure time (never committed),
# checked against the registry's integrity hash, and built with libuv.
set(UWS_VERSION 0.14.5)
set(UWS_SHA1 67aaf33c46b2a587a5f6666d00f7691328f149dc)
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
  file(SHA1 ${UWS_TGZ} got_sha1)
  if(NOT got_sha1 STREQUAL UWS_SHA1)
    file(REMOVE ${UWS_TGZ})
    message(FATAL_ERROR "uws-${UWS_VERSION}.tgz has SHA-1 ${got_sha1}, expected ${UWS_SHA1}; refusing it")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${UWS_TGZ} DESTINATION ${UWS_DIR} PATTERNS package/src/* package/LICENSE)
endif()

set(UWS_SRC ${UWS_DIR}/package/src)

# The library checks its maximum payload per frame only: a message sent in many
# small fragments would grow without bound. Close such a connection as soon as
# its fragments pass the limit, as a single oversized frame is closed.
file(READ ${UWS_SRC}/WebSocket.cpp uws_ws_cpp)
set(uws_fragment_limit_mark "/* fragment limit */")
string(FIND "${uws_ws_cpp}" "${uws_fragment_limit_mark}" uws_mark_at)
if(uws_mark_at EQUAL -1)
  set(uws_fragment_from "webSocket->fragmentBuffer.append(data, length);\n            if (!remainingBytes && fin) {")
  set(uws_fragment_to "webSocket->fragmentBuffer.append(data, length);\n            ${uws_fragment_limit_mark} if (webSocket->fragmentBuffer.length() > group->maxPayload) { forceClose(webSocketState); return true; }\n            if (!remainingBytes && fin) {")
  string(FIND "${uws_ws_cpp}" "${uws_fragment_from}" uws_from_at)
  if(uws_from_at EQUAL -1)
    message(FATAL_ERROR "uws ${UWS_VERSION}: WebSocket.cpp does not have the expected fragment code")
  endif()
  string(REPLACE "${uws_fragment_from}" "${uws_fragment_to}" uws_ws_cpp "${uws_ws_cpp}")
  file(WRITE ${UWS_SRC}/WebSocket.cpp "${uws_ws_cpp}")
endif()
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
