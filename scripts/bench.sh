#!/usr/bin/env bash
# Builds and runs every benchmark (or those named: bash scripts/bench.sh
# newsample ksql) and prints one table: each measure with few samples (1,000,
# or 10,000 for the charts) and with 1,000,000 where it applies, their ratio,
# and the goal. The full output of each benchmark stays in
# build/bench/results/ (<name>.txt and <name>.json). The exit code is 1 when
# a benchmark failed; a goal missed on this machine is marked in the table.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in bench/*/; do
    n=$(basename "$d")
    [ -f "$d/bench_$n.cpp" ] && names+=("$n")
  done
fi
targets=()
for n in "${names[@]}"; do targets+=("bench_$n"); done
bash scripts/build.sh "${targets[@]}"

results="$BUILD_DIR/bench/results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
failed=()
for n in "${names[@]}"; do
  echo "bench: running bench_$n ..." >&2
  rm -f "$results/$n.json"
  if ! "$BUILD_DIR/bench/bench_$n" --benchmark_out="$results/$n.json" --benchmark_out_format=json \
      >"$results/$n.txt" 2>&1; then
    failed+=("$n")
    echo "bench: bench_$n failed, see $results/$n.txt" >&2
  fi
done

python3 - "$results" "${names[@]}" <<'EOF' || failed+=("table")
import json, os, sys

results, names = sys.argv[1], sys.argv[2:]
SMALL = {1000, 10000}
LARGE = 1000000
# Benchmarks whose first argument is not a number of samples.
NO_SIZE = {"BM_MarkScrollBarPaint", "BM_Report"}
FLAT = ("flat: 1,000,000 <= 1.5 x", lambda r: r["ratio"] is not None and r["ratio"] <= 1.5)
GOALS = {
    "BM_NewSample": FLAT,
    "BM_AddSample": FLAT,
    "BM_AddSampleToOpenFile": FLAT,
    "BM_InsertData": FLAT,
    "BM_OneSample": FLAT,
    "BM_ScrollHistory": FLAT,
    "BM_ChartRepaint": FLAT,
    "BM_ExportExcel": ("< 15 s, < 50 MB above the store",
                       lambda r: r["large_s"] is not None and r["large_s"] < 15
                       and r["counters"].get("peak_above_store_MB", 1e9) < 50),
}
SKIP = ("iterations:", "real_time", "repeats:", "min_time:", "manual_time")
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def size_of(part):
    value = part.split(":")[-1]
    return int(value) if value.isdigit() else None

def fmt(seconds):
    if seconds is None:
        return ""
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.3g ns" % (seconds / 1e-9)

rows = {}
order = []
for name in names:
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        key = "bench_" + name
        rows[key] = {"measure": key, "small": None, "small_n": None, "large_s": None,
                     "counters": {}, "failed": True, "label": ""}
        order.append(key)
        continue
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        parts = [p for p in b["name"].split("/") if not p.startswith(SKIP)]
        fn, params = parts[0], parts[1:]
        size = None
        if fn not in NO_SIZE and params:
            s = size_of(params[0])
            if s in SMALL or s == LARGE:
                size = s
                params = [params[0].rsplit(":", 1)[0] + ":N" if ":" in params[0] else "N"] + params[1:]
        key = "/".join([fn] + params)
        row = rows.get(key)
        if row is None:
            row = {"measure": key, "small": None, "small_n": None, "large_s": None, "counters": {},
                   "failed": False, "label": ""}
            rows[key] = row
            order.append(key)
        seconds = None if b.get("error_occurred") else b["real_time"] * UNIT[b.get("time_unit", "ns")]
        if b.get("error_occurred"):
            row["failed"] = True
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
            "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
            "family_index", "per_family_instance_index")}
        if size is None or size == LARGE:
            row["large_s"] = seconds
            row["counters"] = counters
        else:
            row["small"] = seconds
            row["small_n"] = size

table = []
all_met = True
for key in order:
    r = rows[key]
    r["ratio"] = r["large_s"] / r["small"] if r["small"] and r["large_s"] else None
    fn = key.split("/")[0]
    goal, check = GOALS.get(fn, ("", None))
    if r["failed"]:
        met = "FAILED"
        all_met = False
    elif check is None:
        met = ""
    elif check(r):
        met = "yes"
    else:
        met = "NO"
        all_met = False
    extra = ""
    if fn == "BM_ExportExcel" and "peak_above_store_MB" in r["counters"]:
        extra = " (peak +%.0f MB)" % r["counters"]["peak_above_store_MB"]
    table.append((key,
                  ("%s @ %s" % (fmt(r["small"]), format(r["small_n"], ","))) if r["small"] is not None else "",
                  fmt(r["large_s"]) + extra,
                  "%.2f" % r["ratio"] if r["ratio"] is not None else "",
                  goal, met))

head = ("measure", "few samples", "1,000,000 / single", "ratio", "goal", "met")
widths = [max(len(str(row[i])) for row in table + [head]) for i in range(len(head))]
line = lambda row: " | ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip()
print(line(head))
print("-+-".join("-" * w for w in widths))
for row in table:
    print(line(row))
if not all_met:
    print("\nSome goals are not met on this machine (or a benchmark failed).")
EOF
[ ${#failed[@]} -eq 0 ]
