#!/usr/bin/env bash
# Usage: bash scripts/stress-test.sh [N]   (N runs, 5 when not given)
# Builds once, then runs the whole suite (the test command's ctest step) N
# times in a row while a CPU hog keeps every core busy (stress-ng, installed
# when missing). Each run is in a private network namespace when this user
# may make one, so that another checkout's tests cannot take our ports.
# Prints which tests failed in which run and exits non-zero if any did; every
# run's whole output stays in build/stress/run-<n>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [number of runs]" >&2
  exit 2
fi

bash scripts/install-deps.sh stress-ng
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
logs=$BUILD_DIR/stress
mkdir -p "$logs"
cores=$(nproc)

# The namespace needs its loopback up; without the right to make one the
# suite runs on the machine's own network.
if unshare --net true 2>/dev/null; then
  ctest_cmd=(unshare --net bash -c 'ip link set lo up && exec ctest "$@"' ctest)
  where="in a private network namespace"
else
  ctest_cmd=(ctest)
  where="on the machine's network (no private namespace allowed)"
fi

hog_pid=
stop_hog() {
  if [ -n "$hog_pid" ]; then
    kill "$hog_pid" 2>/dev/null || true
    wait "$hog_pid" 2>/dev/null || true
    hog_pid=
  fi
}
trap stop_hog EXIT INT TERM

stress-ng --cpu "$cores" --timeout 0 --quiet &
hog_pid=$!
echo "stress-test: $runs run(s) of the suite $where, stress-ng on $cores core(s) (pid $hog_pid)"

summary=()
failed_runs=0
for ((run = 1; run <= runs; ++run)); do
  log=$logs/run-$run.log
  start=$(date +%s)
  rc=0
  (cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen "${ctest_cmd[@]}" --output-on-failure -j"$cores") >"$log" 2>&1 || rc=$?
  took=$(($(date +%s) - start))
  # ctest lists each failed test as "<number> - <name> (<why>)" after its
  # "The following tests FAILED:" line.
  failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]\+ - \([^ ]*\) (\(.*\))$/\1 (\2)/p' | paste -sd, - | sed 's/,/, /g')
  if [ "$rc" -ne 0 ] && [ -z "$failed" ]; then
    failed="ctest exited with $rc (see $log)"
  fi
  if [ -n "$failed" ]; then
    failed_runs=$((failed_runs + 1))
    line="run $run: FAILED ($took s): $failed"
  else
    line="run $run: passed ($took s): $(grep -o '[0-9]*% tests passed.*' "$log" | head -1)"
  fi
  echo "$line"
  summary+=("$line")
done
stop_hog

echo "---- stress-test: $((runs - failed_runs)) of $runs run(s) passed ----"
printf '%s\n' "${summary[@]}"
[ "$failed_runs" -eq 0 ]
