"""The page writes every number as the desktop does: its time and value texts
against the table the desktop's are held to (tests/fixtures/texts), and,
while a trigger test runs, its newest history rows against the desktop's
rows of the same moment, after each sample: a trigger record changes with
every sample while it is followed, and the page's row must change with it."""
import glob
import json
import os
import sqlite3
import time

from pagetest import (By, Program, click, desktop_texts, dialog_closed, expect_dialog, js, open_page, set_value,
                      state, viewport, wait_for)

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "texts", "shown_texts.json")

TEXTS = "the page's time and value texts are the desktop's"
TRIGGER_ROWS = "the page's trigger rows equal the desktop's after every sample"

# The page's history table as shown, with what it shows of each cell, and the
# newest records it knows (of the trigger records and of the samples).
PAGE_NOW = """
var S = window.Orpex.S;
return { newest: S.newest && { index: S.newest.index, time: S.newest.time },
         normal: S.newestNormal && S.newestNormal.index, page: S.pageIndex,
         keys: window.Orpex.shownQuantities(),
         rows: Array.from(document.querySelectorAll('#historyTable tbody tr')).map(function (tr) {
           return { index: +tr.getAttribute('data-index'),
                    cells: Array.from(tr.cells).map(function (td) { return td.textContent; }) }; }) };"""


def run_steps(drv, steps, bin_dir, work, first_port):
    with open(FIXTURE, encoding="utf-8") as f:
        table = json.load(f)
    # A meter that triggers again and again: one answer without current
    # (which re-arms the trigger), then twelve with 500 mA.
    program = Program(bin_dir, os.path.join(work, "trigger-run"))
    try:
        url = program.start(first_port, meter_args=["--mode", "trigger", "--idle", "1", "--high", "12"])
        viewport(drv, 360, 740)
        open_page(drv, url)
        wait_for(lambda: state(drv, "serialOpen"), 60, "the meter connected")

        def texts():
            got = js(drv, """
                var O = window.Orpex, S = O.S, was = S.lang, out = { times: [], values: [] };
                try {
                  arguments[0].forEach(function (r) {
                    var row = {};
                    ['zh', 'en'].forEach(function (lang) {
                      S.lang = lang; row[lang] = [O.fmtTime(r.seconds), O.fmtTime(r.seconds, false)];
                    });
                    out.times.push(row);
                  });
                } finally { S.lang = was; }
                arguments[1].forEach(function (r) { out.values.push(O.numberText(r.value, r.decimals)); });
                return out;""", table["times"], table["values"])
            wrong = []
            for want, have in zip(table["times"], got["times"]):
                for lang in ("zh", "en"):
                    if have[lang] != want[lang]:
                        wrong.append("%r %s: page %r, desktop %r" % (want["seconds"], lang, have[lang], want[lang]))
            for want, have in zip(table["values"], got["values"]):
                if have != want["text"]:
                    wrong.append("%r at %d: page %r, desktop %r" % (want["value"], want["decimals"], have,
                                                                   want["text"]))
            assert not wrong and len(got["times"]) == len(table["times"]), "\n".join(wrong)
        steps.run(TEXTS, texts)

        def trigger_rows():
            start_trigger_test(drv)
            record_file = max(glob.glob(os.path.join(program.app_dir, "RecordFiles", "*.ed")), key=os.path.getmtime)
            copy = os.path.join(program.work, "moment.ed")
            # Moments compared, and the times each trigger record had at them.
            compared, seen, changed = [], {}, 0
            deadline = time.time() + 180
            # Until the page was seen to follow a trigger record after it
            # first showed it, three times, for records past the first.
            while changed < 3:
                assert time.time() < deadline, "only %d moments in 180 s (%d with a changed record)" % (
                    len(compared), changed)
                moment = page_and_file(drv, record_file, copy)
                if moment is None or (compared and moment["normal"] == compared[-1]):
                    time.sleep(0.05)
                    continue
                page = moment["page"]
                assert page["page"] == 0 and page["rows"], page
                rows = [r["index"] for r in page["rows"]]
                desktop = desktop_texts(bin_dir, program.app_dir, copy, rows)["zh"]["rows"]
                for r in page["rows"]:
                    d = desktop[str(r["index"])]
                    want = [d["row"], d["time"]] + [d["cells"][q] for q in page["keys"]]
                    assert r["cells"] == want, "after sample %d, trigger record %d: page %r, desktop %r" % (
                        moment["normal"] + 1, r["index"] + 1, r["cells"], want)
                compared.append(moment["normal"])
                newest = page["newest"]
                if newest["index"] >= 1 and seen.get(newest["index"], newest["time"]) != newest["time"]:
                    changed += 1
                seen.setdefault(newest["index"], newest["time"])
            print("trigger rows compared after samples %s" % ", ".join(str(n + 1) for n in compared), flush=True)
        steps.run(TRIGGER_ROWS, trigger_rows)
    finally:
        program.stop()


def start_trigger_test(drv):
    """A trigger test from the page's start dialog: every trigger record is
    followed for 5 s (ten samples), the energy calculated."""
    click(drv, "btnStart")
    expect_dialog(drv, "toolbar-btnStartNewTest")
    click(drv, "tabTrigger")
    set_value(drv, "st_duration", 5)
    set_value(drv, "st_current", 100)
    energy = drv.find_element(By.ID, "st_energy")
    if not energy.is_selected():
        energy.click()
    click(drv, "dlgStart2")  # start: the new record file holds no test yet
    wait_for(lambda: dialog_closed(drv), 60, "the start dialog to close")
    wait_for(lambda: state(drv, "onTest") and state(drv, "mode") == 3, 60, "a running trigger test")


def page_and_file(drv, record_file, copy):
    """The page and a copy of the record file at one moment: the page has
    taken the sample the file holds last, and nothing came in between.
    None when no such moment was caught this time."""
    before = js(drv, PAGE_NOW)
    if before["newest"] is None or before["normal"] is None:
        return None
    if os.path.exists(copy):
        os.remove(copy)
    src = sqlite3.connect("file:%s?mode=ro" % record_file, uri=True, timeout=30)
    dst = sqlite3.connect(copy)
    try:
        src.backup(dst)
        samples = dst.execute("select count(*) from data").fetchone()[0]
        last = dst.execute("select time from dataPeak order by ID desc limit 1").fetchone()
    finally:
        src.close()
        dst.close()
    after = js(drv, PAGE_NOW)
    if after["normal"] != before["normal"] or samples != before["normal"] + 1:
        return None
    if last is None or last[0] != before["newest"]["time"]:
        return None
    return {"normal": before["normal"], "page": after}
