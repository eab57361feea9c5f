#!/usr/bin/env bash
# Builds and runs every benchmark (or those named: bash scripts/bench.sh
# newsample ksql) and prints one table: each measure with few samples (1,000,
# or 10,000 for the charts) and with 1,000,000 where it applies, the ratio of
# their real and of their CPU times, and the goal (judged on real time); the
# "vs QCustomPlot" rows set our chart at 1,000,000 samples against
# QCustomPlot's on the same data. BENCH_TABLE_ONLY=1 prints the table from
# the results of the last run without running anything. The full output of each benchmark stays in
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
results="$BUILD_DIR/bench/results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
failed=()
run=("${names[@]}")
if [ "${BENCH_TABLE_ONLY:-0}" = 1 ]; then
  run=()
else
  targets=()
  for n in "${names[@]}"; do targets+=("bench_$n"); done
  bash scripts/build.sh "${targets[@]}"
fi
# The machine's load (1-minute average) before and after each benchmark,
# printed under the table: the figures are only as steady as the machine.
[ ${#run[@]} -gt 0 ] && { date -u '+%Y-%m-%d %H:%M UTC' >"$results/load.txt"; nproc >>"$results/load.txt"; }
for n in "${run[@]}"; do
  echo "bench: running bench_$n ..." >&2
  echo "$n $(cut -d' ' -f1 /proc/loadavg)" >>"$results/load.txt"
  rm -f "$results/$n.json"
  # The chart repaints take a millisecond or two and swing with the
  # machine's load, and a virtual machine's speed drifts by half for
  # minutes at a time: five runs of each, taken in random order so that a
  # slow spell falls on both sizes alike, and the table keeps their median.
  opts=(--benchmark_repetitions=1)
  [ "$n" = chart ] && opts=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
  if ! "$BUILD_DIR/bench/bench_$n" --benchmark_out="$results/$n.json" --benchmark_out_format=json \
      "${opts[@]}" >"$results/$n.txt" 2>&1; then
    failed+=("$n")
    echo "bench: bench_$n failed, see $results/$n.txt" >&2
  fi
  echo "$n $(cut -d' ' -f1 /proc/loadavg)" >>"$results/load.txt"
done

python3 - "$results" "${names[@]}" <<'EOF' || failed+=("table")
import json, os, sys

results, names = sys.argv[1], sys.argv[2:]
SMALL = {1000, 10000}
LARGE = 1000000
# Benchmarks whose first argument is not a number of samples.
NO_SIZE = {"BM_MarkScrollBarPaint", "BM_Report", "BM_LoopAlone", "BM_GreetingFanOut"}
FLAT = ("flat: 1,000,000 <= 1.5 x", lambda r: r["ratio"] is not None and r["ratio"] <= 1.5)
STALL = ("window stall < 100 ms", lambda r: max(r["counters"].get("longestStallMs", 1e9),
                                                r.get("small_counters", {}).get("longestStallMs", 0)) < 100)
GOALS = {
    "BM_NewSample": FLAT,
    "BM_AddSample": FLAT,
    "BM_AddSampleToOpenFile": FLAT,
    "BM_InsertData": FLAT,
    "BM_OneSample": FLAT,
    "BM_ScrollHistory": FLAT,
    "BM_CurveChartRepaint": FLAT,
    "BM_SixChartsNewSample": FLAT,
    "BM_RemoveDataRows": ("< 100 ms at 1,000,000",
                          lambda r: r["large_s"] is not None and r["large_s"] < 0.1),
    "BM_SilentMeterStall": ("< 100 ms", lambda r: r["large_s"] is not None and r["large_s"] < 0.1),
    "BM_PageFloodSampleGap": ("gap <= 1 s + 250 ms, p99 < 250 ms",
                              lambda r: r["large_s"] is not None and r["large_s"] <= 1.25
                              and r["counters"].get("p99_ms", 1e9) < 250),
    "BM_PageFloodLargeTexts": ("gap <= 1 s + 250 ms, p99 < 250 ms",
                               lambda r: r["large_s"] is not None and r["large_s"] <= 1.25
                               and r["counters"].get("p99_ms", 1e9) < 250),
    # What one page's requests cost the others: nothing.
    "BM_RefusalFlood": ("log < 1 MB/min, no status to the other page",
                        lambda r: r["counters"].get("log_MB_per_min", 1e9) < 1
                        and r["counters"].get("pushes_to_other_per_s", 1e9) == 0),
    "BM_GreetingFanOut": ("nothing to the other page",
                          lambda r: r["counters"].get("other_msgs_per_greeting", 1e9) == 0),
    "BM_ExportExcel": ("< 15 s, < 50 MB above the store",
                       lambda r: r["large_s"] is not None and r["large_s"] < 15
                       and r["counters"].get("peak_above_store_MB", 1e9) < 50),
    # Ratios taken in one run, the two sides interleaved.
    "BM_OpenFileAgainstFloor": ("<= 1.2 x the C loop, peak <= 1.2 x what stays",
                                lambda r: r["counters"].get("x_floor", 1e9) <= 1.2
                                and r["counters"].get("peak_x_store", 1e9) <= 1.2),
    "BM_FirstSampleAfterOpen": ("first <= 2 x a steady one", lambda r: r["counters"].get("x_steady", 1e9) <= 2),
    "BM_AppendStalls": ("slowest <= 5 x the median", lambda r: r["counters"].get("x_median", 1e9) <= 5),
    "BM_ClearStore": ("< 16 ms", lambda r: r["large_s"] is not None and r["large_s"] < 0.016),
    # Many against few, taken by turns in one run ("x_few").
    "BM_NewSampleAgainstFew": ("<= 1.15 x 1,000's", lambda r: r["counters"].get("x_few", 1e9) <= 1.15),
    "BM_HistoryAppend": ("<= 1.2 x 1,000's", lambda r: r["counters"].get("x_few", 1e9) <= 1.2),
    "BM_OpenStallAgainstFew": ("stall <= 1.5 x 1,000's", lambda r: r["counters"].get("x_few", 1e9) <= 1.5),
    # Long work beside the window: the event loop's longest gap meanwhile.
    "BM_Report": STALL,
    "BM_ExportExcelBesideTheWindow": STALL,
    "BM_OpenBesideTheWindow": STALL,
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
                     "counters": {}, "failed": True, "label": "", "small_cpu": None, "large_cpu": None}
        order.append(key)
        continue
    with open(path) as f:
        data = json.load(f)
    # Repeated benchmarks count by their median, the others by their one run.
    medians = {b["run_name"] for b in data.get("benchmarks", []) if b.get("aggregate_name") == "median"}
    # In the order the benchmarks are declared, even when their runs were
    # interleaved.
    runs = sorted(data.get("benchmarks", []),
                  key=lambda b: (b.get("family_index", 0), b.get("per_family_instance_index", 0)))
    for b in runs:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("run_type") != "aggregate" and b.get("run_name") in medians:
            continue
        parts = [p for p in b["run_name" if "run_name" in b else "name"].split("/") if not p.startswith(SKIP)]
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
                   "failed": False, "label": "", "small_cpu": None, "large_cpu": None}
            rows[key] = row
            order.append(key)
        seconds = None if b.get("error_occurred") else b["real_time"] * UNIT[b.get("time_unit", "ns")]
        cpu = None if b.get("error_occurred") else b["cpu_time"] * UNIT[b.get("time_unit", "ns")]
        if b.get("error_occurred"):
            row["failed"] = True
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
            "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
            "family_index", "per_family_instance_index")}
        if size is None or size == LARGE:
            row["large_s"] = seconds
            row["large_cpu"] = cpu
            row["counters"] = counters
        else:
            row["small"] = seconds
            row["small_cpu"] = cpu
            row["small_n"] = size
            row["small_counters"] = counters

# Our chart against QCustomPlot on the same data, at 10,000 and at 1,000,000
# samples: "few samples" holds QCustomPlot's time, "1,000,000 / single" ours.
# Both are painted by turns in one benchmark, each paint timed (the medians
# of both): the repaints on the same axes, and the charts following each
# new sample.
for key in list(order):
    fn = key.split("/")[0]
    if fn not in ("BM_ChartAgainstQCustomPlot", "BM_FollowAgainstQCustomPlot"):
        continue
    ours = rows[key]
    ours["hidden"] = True
    for n, counters in (("10,000", "small_counters"), ("1,000,000", "counters")):
        c = ours.get(counters) or {}
        if "ours_ms" not in c or not c.get("qcp_ms"):
            continue
        vs = "KCurveChart vs QCustomPlot @ %s/%s%s" % (n, "follow/" if fn == "BM_FollowAgainstQCustomPlot" else "",
                                                      key.split("/", 1)[1] if "/" in key else "")
        rows[vs] = {"measure": vs, "small": c["qcp_ms"] / 1e3, "small_n": "QCP", "large_s": c["ours_ms"] / 1e3,
                    "counters": {}, "failed": ours["failed"], "label": "", "small_cpu": None,
                    "large_cpu": None, "versus": True, "follow": fn == "BM_FollowAgainstQCustomPlot",
                    "at": n}
        order.append(vs)

# The same picture from few and many samples: 10,000 samples with a spike
# every 10 put a spike into about as many pixel columns as 1,000,000 with a
# spike every 1,000, so the two draw the same ink. The flatness goal of the
# charts counts on these rows; with a spike every 1,000 at both sizes the
# million-sample chart has a hundred times the spikes to draw.
SAME_INK = {}
for key in list(order):
    fn, *params = key.split("/")
    if fn not in ("BM_CurveChartRepaint", "BM_SixChartsNewSample") or params[-1] != "10":
        continue
    dense = rows.get("/".join([fn] + params[:-1] + ["1000"]))
    same = "/".join([fn] + params[:-1] + ["same"])
    rows[same] = dict(rows.pop(key), measure=same)
    rows[same]["large_s"] = dense["large_s"] if dense else None
    rows[same]["large_cpu"] = dense["large_cpu"] if dense else None
    order[order.index(key)] = same
    if dense:
        SAME_INK["/".join([fn] + params[:-1] + ["1000"])] = same

# The six charts' same picture, where the two sizes were also painted by
# turns in one benchmark: the medians of those paints.
turns = rows.get("BM_SixChartsSamePicture")
if turns:
    turns["hidden"] = True
    six = rows.get("BM_SixChartsNewSample/N/same")
    c = turns["counters"]
    if six and c.get("small_ms") and c.get("large_ms"):
        six.update(small=c["small_ms"] / 1e3, large_s=c["large_ms"] / 1e3, small_cpu=None, large_cpu=None)

# What each measure is, in words; the benchmark's own name follows in brackets.
WINDOW = {"0": "60 s window", "1": "full range"}
def label(key):
    parts = key.split("/")
    fn, args = parts[0], [a.split(":")[-1] for a in parts[1:]]
    arg = lambda i: args[i] if len(args) > i else ""
    spikes = lambda i: (", a spike every %s" % format(int(arg(i)), ",") if arg(i).isdigit()
                        else ", the same picture: 1,000 spikes at either size" if arg(i) == "same" else "")
    text = {
        "BM_GetLineData": lambda: "chart data, every point, " + WINDOW.get(arg(1), ""),
        "BM_GetLineDataColumns": lambda: "chart data, per pixel column, " + WINDOW.get(arg(1), ""),
        "BM_GetLineDataColumnsCold": lambda: "chart data after a new sample, full range",
        "BM_GetLineDataColumnsPanned": lambda: "chart data, per pixel column, full range panned by half a column"
                                               + (", cold caches" if arg(1) == "1" else ""),
        "BM_DrawGraph": lambda: "one chart line drawn, " + WINDOW.get(arg(1), ""),
        "BM_CurveChartRepaint": lambda: "voltage chart repaint, " + WINDOW.get(arg(1), "") + spikes(2),
        "BM_EnergyChartRepaint": lambda: "energy chart (3 lines) repaint, " + WINDOW.get(arg(1), ""),
        "BM_SixChartsNewSample": lambda: "the six charts on one new sample, full range" + spikes(1),
        "BM_MarkScrollBarPaint": lambda: "history scroll bar with %s marks" % format(int(arg(0)), ","),
        "BM_ExportExcel": lambda: "Excel workbook, " + {"1": "normal", "3": "trigger",
                                                        "4": "current-sum"}.get(arg(1), "") + " test",
        "BM_ExportExcelBesideTheWindow": lambda: "Excel workbook beside the window's event loop, normal test",
        "BM_InsertData": lambda: "record file: one row written and committed",
        "BM_OpenFile": lambda: "record file opened",
        "BM_OpenFileAgainstFloor": lambda: "record file opened, against a C loop reading the same rows",
        "BM_FirstSampleAfterOpen": lambda: "one sample, whole path, the first after opening 1,000,000",
        "BM_OpenBesideTheWindow": lambda: "record file opened through the window: longest stall of the window",
        "BM_AppendStalls": lambda: "store: the slowest of %s appends" % format(int(arg(0)), ","),
        "BM_ClearStore": lambda: "store emptied of its test: the window's time"
                                 + (" at %s" % format(int(arg(0)), ",") if arg(0).isdigit() else ""),
        "BM_NewSampleAgainstFew": lambda: "one sample, whole path, %s vs 1,000 stored samples by turns"
                                          % format(int(arg(0)), ","),
        "BM_OpenStallAgainstFew": lambda: "record file opened through the window, %s vs 1,000 samples by turns: "
                                          "longest stall" % format(int(arg(0)), ","),
        "BM_HistoryAppend": lambda: "history table: a record added, newest in view, %s vs 1,000 by turns, %s%s" % (
            format(int(arg(0)), ","), {"1": "normal", "3": "trigger"}.get(arg(1), ""),
            ", as it was" if arg(2) == "1" else ""),
        "BM_QuickCheck": lambda: "record file checked on opening",
        "BM_RemoveDataRows": lambda: "record file: 200 checked rows removed"
                                     + (", rows removed before" if arg(1) == "1" else ""),
        "BM_AddSampleToOpenFile": lambda: "store and record file: one sample",
        "BM_Exchange": lambda: "meter: one request and answer (pseudo-terminal)",
        "BM_DecodeAnswer": lambda: "meter: one answer decoded",
        "BM_SilentMeterStall": lambda: "a silent meter: longest stall of the window",
        "BM_LogLine": lambda: "log: one line written",
        "BM_ReadStartupSettings": lambda: "settings read at start-up",
        "BM_NewSample": lambda: "one sample, whole path: store, file, tables, charts, 10 pages",
        "BM_Report": lambda: "PDF report of %s samples" % format(int(arg(0)), ","),
        "BM_LoopAlone": lambda: "an event loop with nothing to do, %s s: the machine's own stall" % arg(0),
        "BM_AddSample": lambda: "store: one sample, " + {"1": "normal", "3": "trigger"}.get(arg(1), "") + " test",
        "BM_OneSample": lambda: "window tables: one sample" + (", repainted" if arg(1) == "1" else ", no repaint"),
        "BM_ScrollHistory": lambda: "history table scrolled one screen",
        "BM_BroadcastSamplePushes": lambda: "push of one sample to %s pages" % arg(0),
        "BM_HttpGet100KB": lambda: "%s pages each fetch 100 KB" % arg(0),
        "BM_PushWhileDownloading": lambda: "push while %s clients download 20 MB" % arg(0),
        "BM_PageFloodSampleGap": lambda: "page-flood sample gap, 1 s test: 10 pages x 1,000 hello unread, "
                                         "20 slow 100 MB downloads",
        "BM_PageFloodLargeTexts": lambda: "page-flood sample gap, 1 s test: 6 texts of 16 MiB (JSON arrays of "
                                          "8 million zeros)",
        "BM_RefusalFlood": lambda: "one page repeats a refused command as fast as answered, 10 s, another page "
                                   "watching",
        "BM_GreetingFanOut": lambda: "a page's greeting, 10,000 samples at %s rows a page" % format(int(arg(0)), ","),
    }.get(fn)
    if key.startswith("KCurveChart vs QCustomPlot"):
        at = rows[key]["at"]
        if rows[key]["follow"]:
            return "ours / QCustomPlot at %s, %s moving with each new sample" % (at, WINDOW.get(arg(2), ""))
        return "ours / QCustomPlot at %s, %s%s" % (at, WINDOW.get(arg(1), ""), spikes(2))
    try:
        return "%s [%s]" % (text(), fn[3:]) if text else key
    except (ValueError, IndexError):
        return key

# Many against few taken by turns in one benchmark: the two medians, their
# ratio as the benchmark took it, and for the stall the ratio of the window
# thread's own processor time as the CPU ratio.
for key in order:
    r = rows[key]
    c = r["counters"]
    if "x_few" not in c:
        continue
    if "few_us" in c:
        r["small"], r["large_s"] = c["few_us"] / 1e6, c.get("many_us", 0) / 1e6
    elif "few_stall_ms" in c:
        r["small"], r["large_s"] = c["few_stall_ms"] / 1e3, c.get("stall_ms", 0) / 1e3
    r["small_n"], r["small_cpu"], r["large_cpu"] = 1000, None, None

table = []
all_met = True
for key in order:
    r = rows[key]
    if r.get("hidden"):
        continue
    r["ratio"] = r["large_s"] / r["small"] if r["small"] and r["large_s"] else None
    r["cpu_ratio"] = r["large_cpu"] / r["small_cpu"] if r["small_cpu"] and r["large_cpu"] else None
    if "x_few" in r["counters"]:
        r["ratio"] = r["counters"]["x_few"]
        r["cpu_ratio"] = r["counters"].get("busy_x_few")
    fn = key.split("/")[0]
    goal, check = GOALS.get(fn, ("", None))
    if r.get("versus"):
        # The 60 s window at 1,000,000 and the full range at 10,000 as fast as
        # QCustomPlot, the full range at 1,000,000 in 0.6 of its time; a
        # chart following each new sample as fast as QCustomPlot following
        # it, in either view and at either size.
        full = not r["follow"] and key.split("/")[2] == "1"
        window = not r["follow"] and key.split("/")[2] == "0"
        if r["follow"]:
            goal, check = ("ours <= QCustomPlot's", lambda r: r["ratio"] <= 1.0)
        elif full and r["at"] == "1,000,000":
            goal, check = ("ours <= 0.6 x QCustomPlot's", lambda r: r["ratio"] <= 0.6)
        elif (full and r["at"] == "10,000") or (window and r["at"] == "1,000,000"):
            goal, check = ("ours <= QCustomPlot's", lambda r: r["ratio"] <= 1.0)
        else:
            goal, check = ("", None)
    elif fn == "BM_CurveChartRepaint" and key.split("/")[2] == "0":
        goal, check = ("", None) # the 60 s window: fixed cost
    elif fn == "BM_CurveChartRepaint" and key.endswith("/20000"):
        # A pixel column of a million samples spans the whole noise band of
        # its 667 samples, one of 10,000 only that of its 6.7: 1.7 times the
        # ink pixels. The flatness goal counts on the same-picture row.
        goal, check = ("more ink at 1,000,000", None)
    elif key in SAME_INK:
        goal, check = ("more ink at 1,000,000", None) # counted on the same-picture row
    elif fn == "BM_HistoryAppend" and key.endswith("/plain:1"):
        goal, check = ("", None) # the table as it was, for comparison
    elif fn == "BM_SixChartsNewSample" and key.endswith("/same"):
        goal, check = ("1,000,000 <= 1.2 x", lambda r: r["ratio"] is not None and r["ratio"] <= 1.2)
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
    if "p99_ms" in r["counters"]:
        extra = " (p99 %.3g ms)" % r["counters"]["p99_ms"]
        if "rss_growth_MiB" in r["counters"]:
            extra = " (p99 %.3g ms, memory +%.0f MiB)" % (r["counters"]["p99_ms"], r["counters"]["rss_growth_MiB"])
    c = r["counters"]
    if "x_floor" in c:
        extra = " (%.2f x the C loop's %s, peak %.2f x, %.0f B/sample)" % (
            c["x_floor"], fmt(c.get("floor_ms", 0) / 1e3), c.get("peak_x_store", 0), c.get("B_per_sample", 0))
    if "x_steady" in c:
        extra = " (%.2f x a steady %s)" % (c["x_steady"], fmt(c.get("steady_us", 0) / 1e6))
    shown = fmt(r["large_s"])
    if "x_median" in c:
        # The slowest single append, not the whole run.
        shown = fmt(c.get("slowest_ns", 0) / 1e9)
        extra = " (%.2f x the median %s)" % (c["x_median"], fmt(c.get("median_ns", 0) / 1e9))
    if "B_per_sample" in c and "store_B_per_sample" in c:
        extra = " (%.0f B/sample, store %.0f%s)" % (
            c["B_per_sample"], c["store_B_per_sample"],
            ", summary %.1f" % c["summary_B_per_sample"] if "summary_B_per_sample" in c else "")
    if "busy_ms" in c:
        extra = " (busy %.3g / %.3g ms)" % (c.get("few_busy_ms", 0), c["busy_ms"])
    if fn == "BM_AddSample" and c.get("bytes/sample"):
        extra = " (%.0f B/sample)" % c["bytes/sample"]
    if fn == "BM_RefusalFlood" and "log_MB_per_min" in c:
        shown = "log %.3g MB/min" % c["log_MB_per_min"]
        extra = ", %.3g status/s to the other page (%.0f refusals/s)" % (
            c.get("pushes_to_other_per_s", 0), c.get("refusals_per_s", 0))
    if fn == "BM_GreetingFanOut" and "other_KB_per_greeting" in c:
        shown = "%.3g KB to the other page" % c["other_KB_per_greeting"]
        extra = " (%.0f messages), %.3g KB to the greeting page" % (
            c.get("other_msgs_per_greeting", 0), c.get("own_KB_per_greeting", 0))
    if "longestStallMs" in r["counters"]:
        stalls = [c["longestStallMs"] for c in (r.get("small_counters", {}), r["counters"]) if "longestStallMs" in c]
        extra = " (stall %s ms)" % " / ".join("%.0f" % v for v in stalls)
    n = r["small_n"] if isinstance(r["small_n"], str) else format(r["small_n"] or 0, ",")
    table.append((label(key),
                  ("%s @ %s" % (fmt(r["small"]), n)) if r["small"] is not None else "",
                  shown + extra,
                  "%.2f" % r["ratio"] if r["ratio"] is not None else "",
                  "%.2f" % r["cpu_ratio"] if r["cpu_ratio"] is not None else "",
                  goal, met))

head = ("measure", "few samples", "1,000,000 / single", "ratio", "CPU ratio", "goal", "met")
widths = [max(len(str(row[i])) for row in table + [head]) for i in range(len(head))]
# A Markdown table, readable as it stands and ready for the README.
line = lambda row: "| " + " | ".join(str(c).ljust(w) for c, w in zip(row, widths)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for row in table:
    print(line(row))
load_path = os.path.join(results, "load.txt")
if os.path.exists(load_path):
    with open(load_path) as f:
        lines = f.read().split("\n")
    loads = [float(l.split()[1]) for l in lines[2:] if len(l.split()) == 2]
    if loads:
        print("\nTaken %s on %s cores; load (1-minute average) %.1f to %.1f." % (
            lines[0], lines[1], min(loads), max(loads)))
if not all_met:
    print("\nSome goals are not met on this machine (or a benchmark failed).")
EOF
[ ${#failed[@]} -eq 0 ]
