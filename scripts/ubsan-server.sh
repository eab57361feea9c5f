#!/usr/bin/env bash
# Builds the web server's tests (tests/webserver, with the fetched uWebSockets
# sources) under the undefined-behaviour sanitizer into a folder of its own
# (build-ubsan/, or UBSAN_BUILD_DIR) and runs them. Any undefined behaviour,
# ours or the library's, stops the test with its report and fails the run.
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh iproute2
BUILD_DIR=${UBSAN_BUILD_DIR:-build-ubsan}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
flags="-fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DORPEX_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=undefined" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target tst_webserver

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# The test's ports are fixed: in a network namespace of its own (loopback
# only) when the machine allows one, so another run's tests cannot take them.
ns=()
if unshare --net true 2>/dev/null; then
  ns=(unshare --net)
elif unshare --user --map-root-user --net true 2>/dev/null; then
  ns=(unshare --user --map-root-user --net)
fi
if [ ${#ns[@]} -gt 0 ]; then
  exec "${ns[@]}" bash -c 'ip link set lo up; exec ctest --output-on-failure -R "^tst_webserver$" "$@"' ubsan "$@"
fi
exec ctest --output-on-failure -R '^tst_webserver$' "$@"
