#!/usr/bin/env bash
# Makes the pictures of the user's guide from the program itself: builds it,
# runs it on a virtual X screen against the simulated meter in an application
# folder of its own, starts a normal test through the page protocol and takes
# the window, the live page (phone and desktop), the QR-code dialog and page 1
# of a PDF report. Everything it starts is stopped again, also on failure.
#   bash scripts/screenshots.sh [output folder (docs)]
# Settings: SAMPLES (36) samples before the first picture, ORPEX_WEB_PORT
# (3870) the first web port tried, SCREEN (1366x768; the window is also taken at
# 1024x600).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=$(realpath -m "${1:-docs}")
BUILD_DIR=${BUILD_DIR:-build}
BIN=$ROOT/$BUILD_DIR/bin
SAMPLES=${SAMPLES:-36}
SCREEN=${SCREEN:-1366x768}
FIRST_PORT=${ORPEX_WEB_PORT:-3870}
# Picture files above this size are reduced to fewer colours.
MAX_BYTES=$((400 * 1024))

# Beyond what the build needs: the X server, the capture, the browser and
# the PDF renderer.
bash scripts/install-deps.sh xvfb xdotool imagemagick chromium chromium-driver python3-selenium \
  poppler-utils fonts-wqy-microhei fonts-dejavu-core
bash scripts/build.sh ORPEX meter-sim

work=$(mktemp -d /tmp/orpex-screenshots-XXXXXX)
app=$work/app
xvfb_pid= meter_pid= orpex_pid= helper_pid=

# Ends a process this script started: SIGTERM, then SIGKILL after `wait_s`.
stop_process() {
  local pid=$1 wait_s=$2
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq $((wait_s * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  # The helper closes its browser on SIGTERM. The program: on SIGTERM it
  # stops a running test and closes its record file. Then the meter it
  # talked to, then the screen.
  stop_process "$helper_pid" 20
  stop_process "$orpex_pid" 15
  stop_process "$meter_pid" 5
  stop_process "$xvfb_pid" 5
  if [ $rc -ne 0 ] && [ -f "$work/orpex.out" ]; then
    echo "---- program output (last 30 lines) ----" >&2
    tail -n 30 "$work/orpex.out" >&2
  fi
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The application folder: the installation data as the build made it, without
# what a run of the program left beside the executable.
mkdir -p "$app"
cp -r "$ROOT/$BUILD_DIR/appdata/." "$app/"

# The simulated meter: a ramp of current and power, so the curves move.
link=$app/ttyMETER
"$BIN/meter-sim" --link "$link" --mode ramp --steps 12 --type 1 --voltage 230 --current 800 \
  --pf 0.98 --freq 50 >"$work/meter.out" 2>"$work/meter.err" &
meter_pid=$!
for _ in $(seq 50); do [ -L "$link" ] && break; sleep 0.1; done
[ -L "$link" ] || { echo "screenshots: the simulated meter did not start" >&2; cat "$work/meter.err" >&2; exit 1; }

# The meter as the last device found by a search: the program reconnects it
# at start and begins a record file.
cat >"$app/searchDialog.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<widget><control><type>comboBox</type><name>comboBox_Serial</name><value>0</value></control><control><type>comboBox</type><name>comboBox_protocol</name><value>0</value></control><control><type>edit</type><name>lineEditSerialName</name><value>$link</value></control><control><type>edit</type><name>lineEditBaudRate</name><value>9600</value></control><control><type>edit</type><name>lineEditProtocol</name><value>1</value></control><control><type>edit</type><name>lineEditDeviceName</name><value>功率计 类型1</value></control></widget>
EOF

# A virtual screen on the first free display number.
Xvfb -displayfd 3 -screen 0 "${SCREEN}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

ORPEX_APP_DIR=$app ORPEX_WEB_PORT=$FIRST_PORT ORPEX_SERIAL_PORTS=$link QT_QPA_PLATFORM=xcb \
  LC_ALL=C.UTF-8 "$BIN/ORPEX" >"$work/orpex.out" 2>&1 &
orpex_pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/^uHttpWebSocket::port:\([0-9]*\).*/\1/p' "$work/orpex.out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$orpex_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { echo "screenshots: the program printed no web port" >&2; exit 1; }
echo "screenshots: program on display $DISPLAY, page http://127.0.0.1:$port/"

mkdir -p "$OUT"
# A picture that cannot be taken this time is not left over from the last.
rm -f "$OUT"/window.png "$OUT"/window-en.png "$OUT"/window-1024x600.png "$OUT"/window-1024x600-en.png "$OUT"/page-phone.png "$OUT"/page-desktop.png \
  "$OUT"/qrcode.png "$OUT"/report.png
# In the background, so that a signal to this script is handled at once.
/usr/bin/python3 -B scripts/screenshots.py --port "$port" --pid "$orpex_pid" --out "$OUT" \
  --work "$work" --samples "$SAMPLES" --screen "$SCREEN" &
helper_pid=$!
wait "$helper_pid"
helper_pid=
# The program's ordinary end on SIGTERM: the test was stopped before the
# report, the record file is closed.
stop_process "$orpex_pid" 15
orpex_pid=
grep -qs "software exit" "$app"/log/*.log || echo "screenshots: the program did not end on its own (see its log)" >&2

# Large pictures get a palette of 256 colours (charts and tables keep well).
for f in "$OUT"/window*.png "$OUT"/page-*.png "$OUT"/qrcode.png "$OUT"/report.png; do
  [ -f "$f" ] || continue
  if [ "$(stat -c %s "$f")" -gt $MAX_BYTES ]; then
    convert "$f" -colors 256 -define png:compression-level=9 "$f"
  fi
  echo "screenshots: $(basename "$f") $(identify -format '%wx%h' "$f") $(( $(stat -c %s "$f") / 1024 )) KB"
done
