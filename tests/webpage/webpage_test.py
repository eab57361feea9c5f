#!/usr/bin/python3
"""The live web page in a real browser.

Starts the built program offscreen in an application folder of its own, with
the simulated meter reconnected at start, opens the page in headless Chromium
at phone size and runs a whole test through the page: load and greeting, the
tool bar against the window's own rule, every form refusing what the desktop
dialog refuses (and the program's reasons shown in the dialog), a normal test
with live samples and a growing chart, a limit and its coloured violation,
history paging, a second page whose dialogs are its own (the first page's
dialog and its close never reach it), stop, workbook export and download, a
dropped connection that reconnects, and the language. Then, against record files opened from the
program's command line: the page's row numbers, times, statistics and count
equal the desktop's (an empty file's too), and a page opened on a long test
charts the whole test. Last, on a meter that triggers again and again: the
page's time and value texts against the desktop's table, and its trigger
rows against the desktop's after every sample.
Screenshots at 360 x 740 and 1280 x 800 are kept in the artefact folder.
Exit codes: 0 all passed, 1 a step failed or the browser is missing.
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

from pagetest import (By, CHROMEDRIVER, CHROMIUM, Program, Step, chart_info, check_time_ticks, click,
                      dialog_closed, expect_dialog, greet_again, js, make_driver, shot, cannot_run, state,
                      set_value, viewport, wait_for)
import webpage_forms
import webpage_numbers
import webpage_parity
import webpage_records
import webpage_shown

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--first-port", type=int, default=3790)
    args = ap.parse_args()
    args.bin_dir = os.path.abspath(args.bin_dir)
    args.out_dir = os.path.abspath(args.out_dir)

    for exe, what in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromedriver (Debian's chromium-driver)")):
        if not os.access(exe, os.X_OK):
            cannot_run("%s is not installed (scripts/install-deps.sh installs it)" % what)
    for exe in ("ORPEX", "meter-sim", "action-states", "page-messages", "desktop-texts"):
        if not os.access(os.path.join(args.bin_dir, exe), os.X_OK):
            print("FAIL: %s is not built in %s" % (exe, args.bin_dir))
            return 1
    os.makedirs(args.out_dir, exist_ok=True)
    for f in os.listdir(args.out_dir):
        if f.endswith(".png"):
            os.remove(os.path.join(args.out_dir, f))

    work = tempfile.mkdtemp(prefix="orpex-webpage-")
    program = Program(args.bin_dir, os.path.join(work, "meter-run"))
    drv = None
    steps = Step()
    try:
        url = program.start(args.first_port)
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        drv = make_driver(downloads, os.path.join(work, "profile"))
        run_steps(drv, steps, url, args.out_dir, downloads, args.bin_dir)
        program.stop()
        webpage_records.run_steps(drv, steps, args.bin_dir, work, args.first_port + 50, args.out_dir)
        webpage_numbers.run_steps(drv, steps, args.bin_dir, work, args.first_port + 100)
    except Exception as e:  # noqa: BLE001
        traceback.print_exc()
        steps.results.append(("setup", "FAIL", str(e)))
    finally:
        if drv is not None:
            try:
                for entry in drv.get_log("browser"):
                    if entry.get("level") == "SEVERE":
                        print("browser: %s" % entry.get("message"))
            except Exception:  # noqa: BLE001
                pass
            drv.quit()
        program.stop()
        print("---- program output (last 40 lines) ----")
        print("\n".join(program.output().splitlines()[-40:]))
        if any(r == "FAIL" for _, r, _ in steps.results):
            print("---- the program's log ----")
            print(program.log_files())
        shutil.rmtree(work, ignore_errors=True)

    print("---- summary ----")
    for name, res, why in steps.results:
        print("%-5s %s%s" % (res, name, (": " + why) if why else ""))
    return 1 if any(r == "FAIL" for _, r, _ in steps.results) else 0


# ---- The steps --------------------------------------------------------------

# The page's words for a connection closed as one page too many (texts.js).
TEXT_TOO_MANY_PAGES = {"zh": "打开的页面太多", "en": "too many pages are open"}


def raw_page(port):
    """A WebSocket connection on a plain socket, held open without a word."""
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    s.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" % port).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        got = s.recv(4096)
        assert got, "the program ended the connection before its answer"
        head += got
    assert head.startswith(b"HTTP/1.1 101"), head[:40]
    return s


# Each button of the page's tool bar and the window's action whose state it
# takes (app/commands/ActionStates.h): enabled, and shown (None: always shown).
TOOLBAR_ACTIONS = {
    "btnStart": ("bStartEnabled", "bStartVisible"),
    "btnStop": ("bStopVisible", "bStopVisible"),
    "btnOneShot": ("bOneShot", None),
    "btnNewFile": ("bNew", None),
    "btnTimer": ("bTimer", None),
    "btnLimit": ("bSetLimit", None),
    "btnUnit": ("bSetUnit", None),
    "btnExport": ("bExportExcel", None),
    "btnPrint": ("bPrint", None),
    "btnSearch": ("bSearch", None),
}

LOAD = "load the page (script, style, uPlot)"
HELLO = "hello and state (Status, units, limits, rows per page)"
START = "start a normal test from the page"
SAMPLES = "live samples arrive, the chart grows"
PICK = "pick the chart's quantity"

def run_steps(drv, steps, url, out_dir, downloads, bin_dir):
    ctx = {}

    def load():
        viewport(drv, 360, 740)
        drv.get(url)
        wait_for(lambda: js(drv, "return !!window.orpexPage && typeof uPlot === 'function';"), 60,
                 "the page's script and uPlot")
        assert drv.title == "ORPEX", drv.title
        width = js(drv, "return document.documentElement.scrollWidth;")
        assert width <= 360, "the page is %d px wide at 360 px" % width
    if not steps.run(LOAD, load):
        return

    def hello():
        wait_for(lambda: js(drv, "return window.orpexPage.connected();"), 60, "the greeting")
        assert "conn-ok" in drv.find_element(By.ID, "conn").get_attribute("class")
        # The simulated meter is reconnected at start: the port is open.
        wait_for(lambda: state(drv, "serialOpen"), 60, "SerialOpenStatus 1")
        assert state(drv, "fileOpen"), "a record file is open after the reconnection"
        assert drv.find_element(By.ID, "btnStart").is_enabled()
        assert not drv.find_element(By.ID, "btnStop").is_displayed()
    steps.run(HELLO, hello)

    webpage_forms.run_steps(drv, steps, out_dir, HELLO)
    webpage_forms.run_edge_steps(drv, steps, HELLO)

    def toolbar_rule():
        # The window's rule, from the C++ itself.
        table = json.loads(subprocess.run([os.path.join(bin_dir, "action-states")], check=True,
                                          stdout=subprocess.PIPE).stdout)
        assert len(table) == 16, table
        # The program's own "Status" carries the window's states for its facts.
        greet_again(drv)
        facts = js(drv, "var S = window.orpexPage.state;"
                        "return [S.serialOpen, S.onTest, S.fileOpen, S.busy, S.states];")
        row = [r for r in table if [r["port"], r["run"], r["file"], r["busy"]] == facts[:4]]
        assert len(row) == 1 and {k: bool(v) for k, v in facts[4].items()} == row[0]["states"], (facts, row)
        # The page's buttons for each combination, pushed as "Status" with the
        # states the program sends for it, in one turn of the page's script
        # (nothing the program pushes comes between), and put back as they were.
        shown = js(drv, """
            var S = window.orpexPage.state, was = [S.serialOpen, S.onTest, S.fileOpen, S.busy, S.states], out = [];
            var status = function (p, r, f, b, states) {
              var m = { msgType: 'Status', SerialOpenStatus: p ? 1 : 0, IsOnTest: r ? 1 : 0,
                        FileIsOpen: f ? 1 : 0, IsBusy: b ? 1 : 0 };
              if (states) m.states = states;
              window.orpexPage.receive(m);
            };
            var buttons = function () {
              var got = {};
              document.querySelectorAll('#toolbar button').forEach(function (b) {
                got[b.id] = { enabled: !b.disabled, shown: !b.hidden };
              });
              return got;
            };
            try {
              arguments[0].forEach(function (c) {
                var states = {};
                for (var k in c.states) states[k] = c.states[k] ? 1 : 0;
                status(c.port, c.run, c.file, c.busy, states);
                var bar = document.getElementById('workProgress');
                out.push({ buttons: buttons(), progress: !!bar && getComputedStyle(bar).visibility !== 'hidden' });
              });
              // Facts without states: the page makes up none, every button is off.
              status(1, 0, 1, 0, null);
              out.push({ bare: buttons() });
              // A progress push while busy: its bar and words.
              status(0, 0, 1, 1, null);
              window.orpexPage.receive({ msgType: 'workProgress', percent: 40, text: '第 3 页，共 10 页' });
              var bar = document.getElementById('workProgress');
              out.push({ progressShown: getComputedStyle(bar).visibility !== 'hidden', value: bar.querySelector('progress').value,
                         text: document.getElementById('workProgressText').textContent });
            } finally {
              status(was[0], was[1], was[2], was[3], was[4]);
            }
            return out;""", table)
        pushed = shown.pop()
        assert pushed == {"progressShown": True, "value": 40, "text": "第 3 页，共 10 页"}, pushed
        bare = shown.pop()["bare"]
        assert all(not b["enabled"] for b in bare.values()), "buttons on without the program's states: %r" % bare
        for row, page in zip(table, shown):
            facts = "port %(port)s, run %(run)s, file %(file)s, busy %(busy)s" % row
            assert sorted(page["buttons"]) == sorted(TOOLBAR_ACTIONS), sorted(page["buttons"])
            # The long work's progress shows exactly while the program is busy.
            assert page["progress"] == row["busy"], "progress shown (%s): %r" % (facts, page["progress"])
            for button, (enabled, shown_by) in TOOLBAR_ACTIONS.items():
                want = {"enabled": row["states"][enabled], "shown": row["states"][shown_by] if shown_by else True}
                assert page["buttons"][button] == want, "%s (%s): %r, the window's states: %r" % (
                    button, facts, page["buttons"][button], want)
    steps.run("the tool bar follows the states the program sends", toolbar_rule, after=[HELLO])

    def message_names():
        # The page's names of the messages, from the C++ itself.
        table = json.loads(subprocess.run([os.path.join(bin_dir, "page-messages")], check=True,
                                          stdout=subprocess.PIPE).stdout)
        page = js(drv, "return window.Orpex.MSG;")
        assert page == table, "the page's message names differ from the program's: %r" % (
            sorted(set(page.items()) ^ set(table.items())))
    steps.run("the page's message names are the program's", message_names, after=[HELLO])

    def start():
        click(drv, "btnStart")
        expect_dialog(drv, "toolbar-btnStartNewTest")
        ctx["start_dialog"] = shot(drv, out_dir, "start-dialog", 360, 740)
        click(drv, "tabNormal")
        set_value(drv, "st_interval", 1)
        energy = drv.find_element(By.ID, "st_energy")
        if not energy.is_selected():
            energy.click()
        for k in ("day", "hour", "minute", "second"):
            set_value(drv, "cd_" + k, 0)
        # The record file holds no test yet: "start" is the way offered.
        assert [b for b in range(4) if drv.find_element(By.ID, "dlgStart%d" % b).is_displayed()] == [2]
        click(drv, "dlgStart2")
        wait_for(lambda: dialog_closed(drv), 60, "the start dialog to close")
        wait_for(lambda: state(drv, "onTest"), 60, "IsOnTest 1")
        assert state(drv, "mode") == 1, state(drv, "mode")
        assert drv.find_element(By.ID, "btnStop").is_displayed()
    steps.run(START, start, after=[HELLO])

    def samples():
        n0 = js(drv, "return window.orpexPage.chartPoints();")
        wait_for(lambda: js(drv, "return window.orpexPage.chartPoints();") >= n0 + 3, 60, "three new chart points")
        # Read in one step: each sample renders the values anew.
        volt = js(drv, "return document.querySelector('#values .val[data-key=\"voltage\"] .num').textContent;")
        assert abs(float(volt) - 220.0) < 1.0, "newest voltage %s" % volt
        paths = js(drv, "return document.querySelectorAll('#chart .u-over').length;")
        assert paths == 1, "the chart is drawn"
        assert state(drv, "stats") is not None, "MinMaxAverageData arrived"
        rows = js(drv, "return document.querySelectorAll('#historyTable tbody tr').length;")
        assert rows >= 3, "the newest history page follows (%d rows)" % rows
        # A fresh page shows the voltage alone, on an axis with its unit, and
        # the legend the newest values while the cursor is not on the chart.
        c = chart_info(drv)
        assert c["view"] == "voltage" and c["series"] == ["电压 (V)"], c
        assert c["axisLabel"] == "电压 (V)" and c["title"] == "电压(V)曲线", c
        legend = js(drv, "return Array.from(document.querySelectorAll('#chart .u-legend .u-value'))"
                         ".map(function(e){return e.textContent;});")
        assert len(legend) == 2 and "–" not in legend and float(legend[1]) == float(volt), legend
        # A few seconds on a wide chart: tenths, not the same second again.
        for width, height in ((1280, 800), (360, 740)):
            viewport(drv, width, height)
            time.sleep(0.5)
            check_time_ticks(drv)
    steps.run(SAMPLES, samples, after=[START])

    def pick():
        colours = {}
        for view, series, label, title in (
                ("power", ["功率 (W)"], "功率 (W)", "功率(W)曲线"),
                ("powerFactor", ["功率因数 (PF)"], "功率因数 (PF)", "功率因数(PF)曲线"),
                ("Frequency", ["频率 (Hz)"], "频率 (Hz)", "频率(Hz)曲线"),
                ("current", ["电流 (mA)"], "电流 (mA)", "电流(mA)曲线")):
            click(drv, "chartPick-" + view)
            c = wait_for(lambda: (lambda c: c if c and c["view"] == view else None)(chart_info(drv)), 60,
                         "the chart to show " + view)
            assert (c["series"], c["axisLabel"], c["title"]) == (series, label, title), c
            pressed = js(drv, "return Array.from(document.querySelectorAll('#chartPick button.sel'))"
                              ".map(function(b){return b.getAttribute('data-view');});")
            assert pressed == [view], pressed
            # The axis is drawn in the colour of its one line.
            line = js(drv, "return document.querySelector('#chart .u-legend .u-series:nth-child(2) .u-marker')"
                           ".style.borderColor;")
            axis = c["axisColor"].lstrip("#")
            assert line == "rgb(%d, %d, %d)" % tuple(int(axis[i:i + 2], 16) for i in (0, 2, 4)), (line, axis)
            colours[view] = axis
            assert len(c["yTicks"]) >= 2 and len(set(c["yTicks"])) == len(c["yTicks"]), c["yTicks"]
        assert len(set(colours.values())) == len(colours), "every quantity has a colour of its own: %r" % colours
        if state(drv, "energy"):
            click(drv, "chartPick-energy")
            c = wait_for(lambda: (lambda c: c if c and c["view"] == "energy" else None)(chart_info(drv)), 60,
                         "the energy chart")
            assert c["series"] == ["有效电量 (kW·h)", "视在电量 (kW·h)", "无功电量 (kW·h)"], c
            assert c["axisLabel"] == "电能量 (kW·h)" and c["title"] == "电能量(kW·h)曲线", c
        else:
            assert not drv.find_elements(By.ID, "chartPick-energy"), "no energy curve without energy"
        # The pictures show the power; a new page of this browser starts with it.
        click(drv, "chartPick-power")
        wait_for(lambda: chart_info(drv)["view"] == "power", 60, "the power chart")
        check_time_ticks(drv)
    steps.run(PICK, pick, after=[SAMPLES])

    def limit():
        click(drv, "btnLimit")
        expect_dialog(drv, "toolbar-btnLimitSet")
        set_value(drv, "lim_voltage-lower", 1)
        set_value(drv, "lim_voltage-upper", 2)
        click(drv, "dlgConfirm")
        wait_for(lambda: dialog_closed(drv), 60, "the limit dialog to close")
        wait_for(lambda: state(drv, "limits")["1"] == [1, 2], 60, "the new voltage limit")
        wait_for(lambda: drv.find_elements(By.CSS_SELECTOR, '#values .val.over[data-key="voltage"]'), 60,
                 "the newest voltage coloured as a violation")
        wait_for(lambda: state(drv, "exceed") > 0, 60, "a violation count")
        color = js(drv, "return getComputedStyle(document.querySelector('#values .val.over .num')).color;")
        assert color == "rgb(198, 40, 40)", color
        assert drv.find_elements(By.CSS_SELECTOR, "#historyTable td.over"), "violations coloured in the history"
    steps.run("set a limit, see the violation coloured", limit,
              after=[SAMPLES])

    def limit_not_in_force():
        # The meter's steady 220 V at either end of a limit is inside it;
        # lower = upper is no limit, whatever the values (220 V is far from
        # 5 V). No value of any quantity is coloured then.
        volt = 220 if state(drv, "units")["1"] == "V" else 220000
        for lower, upper in ((volt, volt + 10), (volt - 10, volt), (5, 5)):
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            set_value(drv, "lim_voltage-lower", lower)
            set_value(drv, "lim_voltage-upper", upper)
            click(drv, "dlgConfirm")
            wait_for(lambda: dialog_closed(drv), 60, "the limit dialog to close")
            wait_for(lambda: state(drv, "limits")["1"] == [lower, upper], 60, "the voltage limit %s - %s" % (
                lower, upper))
            n = js(drv, "return window.orpexPage.chartPoints();")
            wait_for(lambda: js(drv, "return window.orpexPage.chartPoints();") > n, 60, "a sample after the limit")
            shown = js(drv, "return ['#values .val', '#historyTable tbody td', '#statsTable tbody td'].map("
                            "function (s) { return document.querySelectorAll(s).length; });")
            assert all(shown), "values, history and statistics shown: %r" % shown
            over = js(drv, "return Array.from(document.querySelectorAll('#values .over, #historyTable .over,"
                           " #statsTable .over')).map(function (e) { return e.textContent; });")
            assert over == [], "coloured within the limit %s - %s: %r" % (lower, upper, over)
    steps.run("a value at a limit is within it; lower = upper colours no value", limit_not_in_force, after=[SAMPLES])

    def paging():
        wait_for(lambda: state(drv, "count") >= 5, 60, "five records")
        set_value(drv, "pgRows", 2)
        click(drv, "pgRowsSet")
        wait_for(lambda: state(drv, "rowsPerPage") == 2, 60, "two rows per page")
        click(drv, "pgOlder")
        wait_for(lambda: state(drv, "pageIndex") == 1, 60, "page index 1")
        idx = js(drv, "return window.orpexPage.state.pageRows.map(function(r){return r.index;});")
        count = state(drv, "count")
        assert len(idx) == 2, idx
        assert idx[-1] < count - 1, "page 1 holds older records than the newest (%r of %d)" % (idx, count)
        set_value(drv, "pgGoto", 1)
        click(drv, "pgGo")
        wait_for(lambda: state(drv, "pageIndex") == 0, 60, "back on the newest page")
        set_value(drv, "pgRows", 30)
        click(drv, "pgRowsSet")
        wait_for(lambda: state(drv, "rowsPerPage") == 30, 60, "30 rows per page")
    steps.run("page through the history", paging,
              after=[SAMPLES])

    if steps.passed(SAMPLES):
        ctx["phone"] = shot(drv, out_dir, "running", 360, 740)
        ctx["desktop"] = shot(drv, out_dir, "running", 1280, 800)
        check_time_ticks(drv)
        viewport(drv, 360, 740)
        time.sleep(0.6)
        # Below the sticky header.
        js(drv, "document.getElementById('chartPick').scrollIntoView(); window.scrollBy(0, -90);")
        time.sleep(0.3)
        drv.save_screenshot(os.path.join(out_dir, "chart-360x740.png"))
        viewport(drv, 360, 740)
        js(drv, "document.getElementById('historyTable').scrollIntoView();")
        time.sleep(0.3)
        drv.save_screenshot(os.path.join(out_dir, "history-360x740.png"))
        viewport(drv, 360, 740)

    def second_page():
        first = drv.current_window_handle
        drv.switch_to.new_window("window")
        second = drv.current_window_handle
        try:
            viewport(drv, 360, 740)
            drv.get(url)
            wait_for(lambda: js(drv, "return window.orpexPage && window.orpexPage.connected();"), 60,
                     "the second page's greeting")
            if steps.passed(PICK):
                view = chart_info(drv)["view"]
                assert view == "power", "the chart's quantity is kept for the next page (%s)" % view
            # Every count-down dialog and every close the second page is sent.
            js(drv, """var O = window.Orpex, open = O.openCountDown, close = O.closeModal;
                       window.seen = { countDown: 0, closed: 0 };
                       O.openCountDown = function (m) { window.seen.countDown++; return open(m); };
                       O.closeModal = function () { window.seen.closed++; return close(); };""")
            drv.switch_to.window(first)
            click(drv, "btnTimer")
            expect_dialog(drv, "toolbar-btnTestTimer")
            drv.switch_to.window(second)
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            drv.switch_to.window(first)
            click(drv, "dlgCancel")
            wait_for(lambda: dialog_closed(drv), 60, "the first page's dialog to close")
            drv.switch_to.window(second)
            click(drv, "dlgCancel")
            wait_for(lambda: dialog_closed(drv), 60, "the second page's dialog to close")
            # Its own close came after the first page's: it was sent neither
            # that dialog nor its close.
            seen = js(drv, "return window.seen;")
            assert seen == {"countDown": 0, "closed": 1}, "the first page's dialog reached the second: %r" % seen
        finally:
            drv.switch_to.window(second)
            drv.close()
            drv.switch_to.window(first)
    steps.run("each page has its own dialogs", second_page, after=[HELLO])

    def stop():
        click(drv, "btnStop")
        wait_for(lambda: not state(drv, "onTest"), 60, "IsOnTest 0")
        assert drv.find_element(By.ID, "btnStart").is_displayed()
    steps.run("stop the test from the page", stop, after=[START])
    # The energy is calculated since the start: the current sum has limits.
    webpage_forms.run_shown_as_is_steps(drv, steps, "stop the test from the page")

    def export():
        click(drv, "btnExport")
        expect_dialog(drv, "toolbar-btnExportExcel-question")
        set_value(drv, "excelName", "webpage-test")
        click(drv, "dlgConfirm")
        wait_for(lambda: dialog_closed(drv), 60, "the export dialog to close")
        link = wait_for(lambda: drv.find_element(By.ID, "downloadLink"), 60, "the download link")
        assert link.text == "webpage-test.xlsx", link.text
        href = link.get_attribute("href")
        with urllib.request.urlopen(href, timeout=10) as r:
            body = r.read()
        assert body[:2] == b"PK", "the workbook (a zip) is served, %d bytes" % len(body)
        got = os.path.join(downloads, "webpage-test.xlsx")
        wait_for(lambda: os.path.exists(got) and os.path.getsize(got) == len(body), 60,
                 "the browser's automatic download")
    steps.run("export a workbook and download it", export, after=[HELLO])

    def reconnect():
        hellos = state(drv, "hellos")
        js(drv, "window.orpexPage.dropConnection();")
        wait_for(lambda: "conn-down" in drv.find_element(By.ID, "conn").get_attribute("class"), 60,
                 "the dropped state shown")
        wait_for(lambda: js(drv, "return window.orpexPage.state.connected;"), 60, "the reconnection")
        assert "conn-ok" in drv.find_element(By.ID, "conn").get_attribute("class")
        if steps.passed(HELLO):
            wait_for(lambda: state(drv, "hellos") > hellos, 60, "the greeting after the reconnection")
    steps.run("a dropped connection reconnects by itself", reconnect)

    def past_the_bound():
        # Plain WebSocket connections take every place the program has for
        # pages (64, this page's among them); a page opened now is closed at
        # once and says why, and connects once places come free.
        port = int(url.rstrip("/").rsplit(":", 1)[1])
        held = [raw_page(port) for _ in range(70)]
        first = drv.current_window_handle
        drv.switch_to.new_window("tab")
        try:
            drv.get(url)
            why = TEXT_TOO_MANY_PAGES[js(drv, "return window.orpexPage.state.lang;")]
            wait_for(lambda: why in drv.find_element(By.ID, "conn").text, 60, "the reason shown")
            assert "conn-down" in drv.find_element(By.ID, "conn").get_attribute("class")
            ctx["bound"] = shot(drv, out_dir, "too-many-pages", 360, 740)
            for s in held:
                s.close()
            held = []
            wait_for(lambda: js(drv, "return window.orpexPage.connected();"), 60, "the page connected")
        finally:
            for s in held:
                s.close()
            drv.close()
            drv.switch_to.window(first)
    steps.run("a page past the bound of pages says why", past_the_bound, after=[LOAD])

    def language():
        click(drv, "btnLang")
        try:
            wait_for(lambda: state(drv, "lang") == "en", 60, "English")
        except AssertionError:
            raise AssertionError("the program did not answer toolbar-btnTranslateEn with languageChange")
        assert drv.find_element(By.ID, "btnStart").text == "Start test" or not drv.find_element(By.ID, "btnStart").is_displayed()
        ctx["en"] = shot(drv, out_dir, "english", 360, 740)
        click(drv, "btnLang")
        wait_for(lambda: state(drv, "lang") == "zh", 60, "Chinese")
    steps.run("switch the language from the page", language,
              after=[HELLO])

    webpage_shown.run_steps(drv, steps, downloads, out_dir, after=[SAMPLES, "stop the test from the page"])
    webpage_forms.run_suffix_steps(drv, steps, after=[SAMPLES, "stop the test from the page"])
    # Last: its steps make new record files.
    webpage_parity.run_steps(drv, steps, url, after=[SAMPLES, "stop the test from the page"])

    if "phone" not in ctx:
        shot(drv, out_dir, "idle", 360, 740)
        shot(drv, out_dir, "idle", 1280, 800)




if __name__ == "__main__":
    sys.exit(main())
