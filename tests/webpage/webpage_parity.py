"""Steps of the page's test on what the page shares with the desktop and
what it must not keep: the tool bar stays where it is when the status line
or the progress shows; the limit dialog has the desktop's fields and named
limit sets; a download link is the asking page's alone and goes when that
page asks for another file; a reason beside a pager field goes when the
records or the language change. They run last on the meter's program: the
last one makes new record files."""
import time

from pagetest import By, click, close_dialog, dialog_closed, expect_dialog, js, state, viewport, wait_for
import webpage_forms

PAGE_ERROR = "页码错误"


def boxes(drv, ids):
    """Left, top, width, height of each element, in CSS pixels of the page."""
    return js(drv, """return arguments[0].map(function (id) {
                        var r = document.getElementById(id).getBoundingClientRect();
                        return [Math.round(r.left + window.scrollX), Math.round(r.top + window.scrollY),
                                Math.round(r.width), Math.round(r.height)]; });""", ids)


def link_text(drv):
    return js(drv, "var a = document.getElementById('downloadLink'), d = document.getElementById('download');"
                   "return a && !d.hidden ? a.textContent : null;")


def run_steps(drv, steps, url, after):
    def buttons_stay():
        # A finger aims at a button while a message or the progress comes:
        # the button is still there when it lands.
        for width, height in ((390, 844), (1280, 800)):
            viewport(drv, width, height)
            js(drv, "window.scrollTo(0, 0);")
            time.sleep(0.3)
            ids = js(drv, "return Array.from(document.querySelectorAll('#toolbar button, #chips .chip'))"
                          ".map(function (e) { return e.id; });")
            before = boxes(drv, ids)
            # A message long enough for two lines on a phone, then the progress.
            js(drv, "window.orpexPage.receive({ msgType: 'statusBarMsg', color: 3, timeoutMs: 0,"
                    " msg: '导出Excel失败，错误：无法写入文件 /home/user/very/long/folder/name/test.xlsx' });")
            with_message = boxes(drv, ids)
            js(drv, """var S = window.orpexPage.state;
                       window.orpexPage.receive({ msgType: 'Status', SerialOpenStatus: S.serialOpen ? 1 : 0,
                         IsOnTest: S.onTest ? 1 : 0, FileIsOpen: S.fileOpen ? 1 : 0, IsBusy: 1, states: S.states });
                       window.orpexPage.receive({ msgType: 'workProgress', percent: 40, text: '第 3 页，共 10 页' });""")
            assert js(drv, "return getComputedStyle(document.getElementById('workProgress')).visibility;") == "visible"
            with_progress = boxes(drv, ids)
            js(drv, """var S = window.orpexPage.state;
                       window.orpexPage.receive({ msgType: 'Status', SerialOpenStatus: S.serialOpen ? 1 : 0,
                         IsOnTest: S.onTest ? 1 : 0, FileIsOpen: S.fileOpen ? 1 : 0, IsBusy: 0, states: S.states });
                       window.orpexPage.receive({ msgType: 'statusBarMsg', color: 0, timeoutMs: 0, msg: '' });""")
            for name, now in (("a two-line message", with_message), ("the progress", with_progress)):
                wrong = [(i, b, a) for i, b, a in zip(ids, before, now) if b != a]
                assert not wrong, "%d x %d: with %s shown these moved: %r" % (width, height, name, wrong)
        viewport(drv, 390, 844)
    steps.run("the tool bar stays where it is when a message or the progress shows", buttons_stay, after=after)

    def limit_sets():
        # The desktop's fields (the energies too, whether or not energy is
        # calculated) and its named limit sets, kept by the program.
        viewport(drv, 390, 844)
        limits = state(drv, "limits")
        click(drv, "btnLimit")
        expect_dialog(drv, "toolbar-btnLimitSet")
        fields = js(drv, "return Array.from(document.querySelectorAll('#modalBody .qrow input'))"
                         ".filter(function (e) { return e.offsetParent !== null; })"
                         ".map(function (e) { return e.id; });")
        if not fields or fields[0] != "lim_voltage-lower":
            close_dialog(drv)
        assert fields == ["lim_%s-%s" % (k, end) for k in ("voltage", "current", "power", "powerFactor", "Frequency",
                                                             "EValidEnergy", "ETheoryEnergy", "EInvalidEnergy")
                          for end in ("lower", "upper")], fields
        webpage_forms.fill(drv, "lim_product", "page product")
        webpage_forms.fill(drv, "lim_voltage-lower", "1")
        webpage_forms.fill(drv, "lim_voltage-upper", "3")
        click(drv, "dlgConfirm")
        wait_for(lambda: dialog_closed(drv), 60, "the limit dialog to close")
        wait_for(lambda: state(drv, "limits")["1"] == [1, 3], 60, "the voltage's limits")
        try:
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            got = js(drv, """return { product: document.getElementById('lim_product').value,
                                      sets: Array.from(document.getElementById('lim_pick').options)
                                        .map(function (o) { return o.textContent; }) };""")
            # The set saved last heads the list and is chosen, as on the desktop.
            assert got["product"] == "page product" and got["sets"][:2] == ["", "page product"], got
            # Another set's limits, and back to this one's by choosing it.
            webpage_forms.fill(drv, "lim_voltage-upper", "7")
            js(drv, "var p = document.getElementById('lim_pick'); p.value = '0';"
                    "p.dispatchEvent(new Event('change'));")
            assert js(drv, "return document.getElementById('lim_voltage-upper').value;") in ("3", "3.0", "3.00",
                                                                                             "3.000"), "the set's limit"
            # "Reset": every limit 0.
            click(drv, "dlgReset")
            values = js(drv, "return Array.from(document.querySelectorAll('#modalBody .qrow input'))"
                             ".map(function (e) { return e.value; });")
            assert set(values) == {"0"}, values
        finally:
            if not dialog_closed(drv):
                close_dialog(drv)
            # The limits as they were.
            msg = {"msgType": "modalLimit-save"}
            keys = ("voltage", "current", "power", "powerFactor", "Frequency", "EValidEnergy", "ETheoryEnergy",
                    "EInvalidEnergy", "CurrentSum")
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            for q, k in enumerate(keys, 1):
                msg[k + "-lower"], msg[k + "-upper"] = limits[str(q)]
            js(drv, "window.orpexPage.sendFromDialog(arguments[0]);", msg)
            wait_for(lambda: dialog_closed(drv), 60, "the limit dialog to close")
    steps.run("the limit dialog has the desktop's fields and named limit sets", limit_sets, after=after)

    def export(name):
        click(drv, "btnExport")
        expect_dialog(drv, "toolbar-btnExportExcel-question")
        webpage_forms.fill(drv, "excelName", name)
        click(drv, "dlgConfirm")
        wait_for(lambda: link_text(drv) == name + ".xlsx", 120, "the page's own link to " + name)

    def downloads():
        viewport(drv, 390, 844)
        first = drv.current_window_handle
        mine = "first-page.xlsx"
        export("first-page")
        drv.switch_to.new_window("window")
        try:
            viewport(drv, 390, 844)
            drv.get(url)
            wait_for(lambda: js(drv, "return window.orpexPage && window.orpexPage.connected();"), 60,
                     "the second page's greeting")
            time.sleep(0.5)
            if not dialog_closed(drv):
                close_dialog(drv)
            export("second-page")
        finally:
            drv.close()
            drv.switch_to.window(first)
        time.sleep(1.0)
        # The first page shows no link to the file the second asked for.
        assert link_text(drv) == mine, "the first page shows %r, had %r" % (link_text(drv), mine)
        # Asking for a new report, the page drops its old link at once: a
        # report that is then cancelled, or fails, leaves none standing.
        click(drv, "btnPrint")
        expect_dialog(drv, "toolbar-btnPrintReport")
        webpage_forms.fill(drv, "pdfName", "cancelled")
        click(drv, "dlgConfirm")
        js(drv, "window.orpexPage.send({ msgType: 'workCancel' });")
        wait_for(lambda: dialog_closed(drv), 60, "the print dialog to close")
        wait_for(lambda: not state(drv, "busy"), 180, "the report's end")
        assert link_text(drv) in (None, "cancelled.pdf"), "the old link stands: %r" % link_text(drv)
    steps.run("a download link is the asking page's, and goes when it asks again", downloads, after=after)

    def stale_reasons():
        # A page number the test does not have: the program's reason stands
        # beside the field until the records or the language change.
        viewport(drv, 390, 844)

        def refuse_goto():
            webpage_forms.fill(drv, "pgGoto", "9999")
            click(drv, "pgGo")
            wait_for(lambda: webpage_forms.shown_reason(drv, "pgGoto") == {"bad": True, "reason": PAGE_ERROR}, 60,
                     "the program's reason beside the page field")

        def gone(what):
            wait_for(lambda: webpage_forms.shown_reason(drv, "pgGoto") == {"bad": False, "reason": None}, 60,
                     "the page field's reason to go after " + what)

        def status_text():
            return drv.find_element(By.ID, "statusMsg").text

        refuse_goto()
        for _ in range(2):
            # A file with samples asks first; an empty one does not. A
            # command the program refused (the cancelled report's end may
            # still be under way) is given again.
            for attempt in range(3):
                js(drv, "document.getElementById('statusMsg').textContent = '';")
                click(drv, "btnNewFile")
                try:
                    wait_for(lambda: not dialog_closed(drv) or "新建文件成功" in status_text(), 20,
                             "the new-file question or the new file")
                    break
                except AssertionError:
                    if attempt == 2:
                        raise AssertionError("no new file: %r" % status_text())
            if not dialog_closed(drv):
                click(drv, "dlgConfirm")
            wait_for(lambda: "新建文件成功" in drv.find_element(By.ID, "statusMsg").text, 60, "the new file")
        gone("two new files")
        refuse_goto()
        click(drv, "btnLang")
        wait_for(lambda: state(drv, "lang") == "en", 60, "English")
        gone("the language switch")
        click(drv, "btnLang")
        wait_for(lambda: state(drv, "lang") == "zh", 60, "Chinese")
        assert "bad" not in drv.find_element(By.ID, "pgGoto").get_attribute("class")
    steps.run("a pager field's reason goes when the records or the language change", stale_reasons, after=after)
