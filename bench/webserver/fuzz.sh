#!/usr/bin/env bash
# Fuzzes the web server for a few minutes over the loopback interface:
#   bash bench/webserver/fuzz.sh [seconds (180)] [seed (1)]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" -j4 --target fuzz_webserver
"$BUILD_DIR/bench/fuzz_webserver" "${1:-180}" "${2:-1}"
