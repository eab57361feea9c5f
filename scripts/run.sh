#!/usr/bin/env bash
# Builds the program and starts it. Extra arguments go to the program
# (one argument: a record file to open).
#
#   bash scripts/run.sh --sim [meter-sim options] [-- program arguments]
#
# also starts the simulated meter on a pseudo-terminal (ramp mode unless
# other options are given) and lets the device search find it: the meter is
# /tmp/orpex-meter-<uid>, named in ORPEX_SERIAL_PORTS. The meter stops when
# the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bin="${BUILD_DIR:-build}/bin"

if [ "${1:-}" != "--sim" ]; then
  exec "$bin/ORPEX" "$@"
fi
shift
sim_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  sim_args+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
[ ${#sim_args[@]} -eq 0 ] && sim_args=(--mode ramp --current 1500 --steps 60)

link="/tmp/orpex-meter-$(id -u)"
"$bin/meter-sim" --link "$link" "${sim_args[@]}" >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "$link" ] && break
  sleep 0.1
done
[ -e "$link" ] || { echo "run.sh: the simulated meter did not start" >&2; exit 1; }
echo "run.sh: simulated meter on $link (search for a device in the program to connect it)" >&2
ORPEX_SERIAL_PORTS="$link${ORPEX_SERIAL_PORTS:+:$ORPEX_SERIAL_PORTS}" "$bin/ORPEX" "$@"
