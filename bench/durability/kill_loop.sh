#!/usr/bin/env bash
# Kills the program with SIGKILL at random moments of a running test, again
# and again, and checks after each kill that the record file opens, is intact
# and holds every sample the page had been shown. The acceptance test does 10
# rounds; this runs as many as asked:
#   bash bench/durability/kill_loop.sh [rounds (100)]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-100}
BUILD_DIR=${BUILD_DIR:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" -j4 --target tst_acceptance
export QT_QPA_PLATFORM=offscreen
export ORPEX_KILL_ROUNDS=$ROUNDS
# Qt Test ends a test function after 5 minutes; a round takes a few seconds.
export QTEST_FUNCTION_TIMEOUT=$(( (ROUNDS * 30 + 120) * 1000 ))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
# Each round's line as it comes (pipefail: the test's failure counts).
rc=0
"$BUILD_DIR/tests/tst_acceptance" killedDuringTest 2>&1 | tee "$log" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "kill loop: FAILED (see above)"
  exit 1
fi
if grep -q '^SKIP' "$log"; then
  echo "kill loop: skipped (see above)"
  exit 1
fi
checked=$(sed -n 's/.* rounds: \([0-9]*\) pushed samples checked.*/\1/p' "$log")
echo "kill loop: $ROUNDS rounds in $(( $(date +%s) - start )) s, ${checked:-?} pushed samples checked, no committed sample lost, integrity_check ok after every kill"
