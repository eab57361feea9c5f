"""The page on record files opened from the program's command line: the
same sample has the same row number and time text on the page as in the
desktop's history table, and the page counts the samples as the desktop's
status bar does, in both languages; a page opened on a long test charts the
whole test."""
import os
import time

from pagetest import (Program, chart_info, check_time_ticks, click, desktop_texts, js, make_record_file,
                      open_page, shot, state, viewport, wait_for)

NUMBERS = "row numbers, times and count as on the desktop"
WHOLE = "a page opened after 20,000 samples charts the whole test"


def page_rows(drv):
    """The history table as shown: {index: (row number, time)}."""
    rows = js(drv, "return Array.from(document.querySelectorAll('#historyTable tbody tr')).map(function (tr) {"
                   " return [tr.getAttribute('data-index'), tr.cells[0].textContent, tr.cells[1].textContent]; });")
    return {int(i): (row, t) for i, row, t in rows}


def page_stats(drv):
    """The statistics table as shown: {key: [minimum, maximum, average,
    time of the minimum, time of the maximum]}."""
    rows = js(drv, "return Array.from(document.querySelectorAll('#statsTable tbody tr')).map(function (tr) {"
                   " return [tr.getAttribute('data-key'), Array.from(tr.cells).slice(1).map(function (td) {"
                   " return td.textContent; })]; });")
    return {k: cells for k, cells in rows}


def check_stats(drv, desktop, lang):
    """The page's minimum, maximum and average of every quantity it shows
    are the desktop's statistics table's; without samples both show a dash,
    and so do the page's times."""
    keys = js(drv, "return window.Orpex.shownQuantities().map(function (q) { return window.Orpex.KEYS[q]; });")
    all_keys = js(drv, "return window.Orpex.KEYS;")
    shown = page_stats(drv)
    assert sorted(shown) == sorted(keys), (sorted(shown), keys)
    for key in keys:
        want = desktop[lang]["stats"][str(all_keys.index(key))]
        assert shown[key][:3] == want, "%s (%s): page %r, desktop %r" % (key, lang, shown[key][:3], want)
        if want == ["-", "-", "-"]:
            assert shown[key][3:] == ["-", "-"], (key, shown[key])


def whole_test_charted(drv, first, last):
    """The chart's data run from the test's first sample to its last, and
    its time axis shows all of them."""
    c = chart_info(drv)
    return c and c["first"] == first and c["last"] == last and c["xMin"] <= first and c["xMax"] >= last and c


def run_steps(drv, steps, bin_dir, work, first_port, out_dir):
    # 20,000 samples 5 s apart, every other one at .9995 s past its start:
    # the milliseconds are cut, not rounded, as the desktop cuts them; the
    # last ones are more than a day into the test.
    times = [0.001 + 5.0 * i + (0.9985 if i % 2 else 0.0) for i in range(20000)]
    program = Program(bin_dir, os.path.join(work, "records-run"))
    try:
        record_file = make_record_file(bin_dir, program.app_dir, times)
        url = program.start(first_port, record_file)
        viewport(drv, 360, 740)
        open_page(drv, url)
        wait_for(lambda: state(drv, "count") == len(times), 60, "the opened file's 20,000 samples")

        def whole():
            c = wait_for(lambda: whole_test_charted(drv, times[0], times[-1]), 60, "the whole test in the chart")
            assert c["points"] < len(times) / 4, "reduced to the chart's width: %d points" % c["points"]
            check_time_ticks(drv)
            # Below the sticky header.
            js(drv, "document.getElementById('chartPick').scrollIntoView(); window.scrollBy(0, -90);")
            shot(drv, out_dir, "whole-test", 360, 740, scroll_top=False)
        steps.run(WHOLE, whole)

        def numbers():
            newest = list(range(19980, 20000))
            older = list(range(30, 60))  # page 666 of 667 holds the desktop's rows 31 to 60
            desktop = desktop_texts(bin_dir, program.app_dir, record_file, newest + older)
            for lang in ("zh", "en"):
                if state(drv, "lang") != lang:
                    click(drv, "btnLang")
                    wait_for(lambda: state(drv, "lang") == lang, 60, "the language " + lang)
                want = desktop[lang]
                assert js(drv, "return document.getElementById('chipTotal').textContent;") == want["total"], (
                    js(drv, "return document.getElementById('chipTotal').textContent;"), want["total"])
                if state(drv, "pageIndex") != 0:
                    click(drv, "pgNewest")
                wait_for(lambda: sorted(page_rows(drv)) == newest, 60, "the newest page")
                js(drv, "var e = document.getElementById('pgGoto'); e.value = '666';")
                shown = page_rows(drv)
                click(drv, "pgGo")
                wait_for(lambda: sorted(page_rows(drv)) == older, 60, "page 666")
                shown.update(page_rows(drv))
                for r in newest + older:
                    w = want["rows"][str(r)]
                    assert shown[r] == (w["row"], w["time"]), "row %d (%s): page %r, desktop %r" % (
                        r, lang, shown[r], w)
                assert shown[30][0] == "31"
                check_stats(drv, desktop, lang)
            click(drv, "btnLang")
            wait_for(lambda: state(drv, "lang") == "zh", 60, "Chinese")
        steps.run(NUMBERS, numbers)
    finally:
        program.stop()

    def empty_file():
        run = Program(bin_dir, os.path.join(work, "empty-run"))
        try:
            empty = make_record_file(bin_dir, run.app_dir, [])
            url = run.start(first_port, empty)
            open_page(drv, url)
            # The file is open and its statistics have come.
            wait_for(lambda: state(drv, "fileOpen") and state(drv, "stats") is not None, 60,
                     "the empty file's statistics")
            desktop = desktop_texts(bin_dir, run.app_dir, empty, [])
            check_stats(drv, desktop, "zh")
            assert set(map(tuple, page_stats(drv).values())) == {("-",) * 5}, page_stats(drv)
        finally:
            run.stop()
    steps.run("an empty record file: no statistics, as on the desktop", empty_file)

    def current_sum():
        # A current-sum test: the sum is shown in A, its values, statistics
        # and newest value as the desktop writes them.
        run = Program(bin_dir, os.path.join(work, "sum-run"))
        try:
            n = 40
            record_file = make_record_file(bin_dir, run.app_dir, [float(i) for i in range(n)], mode=4)
            url = run.start(first_port, record_file)
            open_page(drv, url)
            wait_for(lambda: state(drv, "count") == n and state(drv, "mode") == 4 and state(drv, "stats"), 60,
                     "the current-sum test's %d samples" % n)
            desktop = desktop_texts(bin_dir, run.app_dir, record_file, list(range(n)))
            # What the desktop shows in a current-sum test: voltage, current
            # and the sum; no power, power factor or frequency, in the values,
            # the tables and the chart's choices.
            keys = js(drv, "return window.Orpex.shownQuantities();")
            assert keys == [1, 2, 9], keys
            values = js(drv, "return Array.from(document.querySelectorAll('#values .val'))"
                             ".map(function (v) { return v.getAttribute('data-key'); });")
            assert values == ["voltage", "current", "CurrentSum"], values
            picks = js(drv, "return Array.from(document.querySelectorAll('#chartPick button'))"
                            ".map(function (b) { return b.getAttribute('data-view'); });")
            assert picks == ["voltage", "current"], picks
            wait_for(lambda: len(page_rows(drv)) > 0, 60, "the history's newest page")
            cells = js(drv, "return Array.from(document.querySelectorAll('#historyTable tbody tr')).map(function (tr) {"
                            " return [+tr.getAttribute('data-index'), Array.from(tr.cells).map(function (td) {"
                            " return td.textContent; })]; });")
            for index, shown in cells:
                d = desktop["zh"]["rows"][str(index)]
                want = [d["row"], d["time"]] + [d["cells"][q] for q in keys]
                assert shown == want, "row %d: page %r, desktop %r" % (index, shown, want)
            last = desktop["zh"]["rows"][str(n - 1)]["cells"][9]
            newest = js(drv, "var v = document.querySelector('#values .val[data-key=\"CurrentSum\"]');"
                             " return [v.querySelector('.num').textContent, v.querySelector('.unit').textContent];")
            assert newest == [last, "A"], (newest, last)
            heads = js(drv, "return Array.from(document.querySelectorAll('#historyTable thead th'))"
                            ".map(function (th) { return th.textContent; });")
            assert heads[-1].endswith("(A)"), heads
            check_stats(drv, desktop, "zh")
            # A sum of tens of samples of 100 mA and more is some amperes.
            assert float(last) > 1.0, last
        finally:
            run.stop()
    steps.run("a current-sum test shows the sum in A, as on the desktop", current_sum)

    def hundred_thousand():
        # Not a goal asserted here (the machine's speed decides): the time
        # from the page's request to the drawn curve, printed for the record.
        long_times = [float(i) for i in range(100000)]
        run = Program(bin_dir, os.path.join(work, "long-run"))
        try:
            long_file = make_record_file(bin_dir, run.app_dir, long_times)
            url = run.start(first_port, long_file)
            open_page(drv, url)
            wait_for(lambda: state(drv, "count") == len(long_times), 60, "the 100,000 samples")
            # Asked for again now the file is open, as a page that opens then.
            js(drv, "window.orpexPage.askChart();")
            # Drawn from the answer to this request, not from the history
            # that came after the open: an answer still on its way would
            # otherwise overwrite the short test below.
            c = wait_for(lambda: (lambda c: c and c["drawnAt"] >= c["askedAt"] and c)(
                             whole_test_charted(drv, long_times[0], long_times[-1])), 60,
                         "the whole test in the chart, drawn after the page asked")
            print("chart of 100,000 samples at 360 px: %d points, drawn %.0f ms after the page asked"
                  % (c["points"], c["drawnAt"] - c["askedAt"]), flush=True)

            # Nine seconds from 0.001 s on a phone's chart: 5 s steps, and
            # still two labels (the axis starts at 0). The program goes first:
            # nothing it pushes later can replace the short test.
            run.stop()
            wait_for(lambda: not state(drv, "connected"), 60, "the page to lose the stopped program")
            js(drv, "window.orpexPage.receive({ msgType: 'clearData', count: 0 });"
                    "window.orpexPage.receive({ msgType: 'chartHistory', columns: 229, index: 1,"
                    " voltage: [0.001, 220000, 9.002, 221000] });")
            wait_for(lambda: chart_info(drv)["last"] == 9.002, 60, "the short test in the chart")
            time.sleep(0.3)
            check_time_ticks(drv)
        finally:
            run.stop()
    steps.run("a page charts 100,000 samples; a short test gets two time labels", hundred_thousand)
