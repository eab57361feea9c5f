"""Steps of the page's test on what a user sees, on a phone (360 x 740): the
pager's fields with a reason shown, the progress of long work, the names
the page proposes for a workbook and a report, and a report printed from the
page after a round trip through English, whose form and PDF follow the
language in force."""
import os
import subprocess
import urllib.request

from pagetest import By, click, dialog_closed, expect_dialog, greet_again, js, set_value, state, viewport, wait_for
import webpage_forms

# The desktop's own texts: the check of a number, the report's default title.
NOT_NUMBER = "请输入数值"
TITLE_ZH = "测试报告"
TITLE_EN = "Test Report"


def box(drv, elem_id):
    """Left, top, width, height of an element on the page, in CSS pixels."""
    return js(drv, """var r = document.getElementById(arguments[0]).getBoundingClientRect();
                      return [Math.round(r.left + window.scrollX), Math.round(r.top + window.scrollY),
                              Math.round(r.width), Math.round(r.height)];""", elem_id)


def reason(drv, field):
    """The reason shown under a field, empty when none is."""
    return js(drv, """var r = document.getElementById(arguments[0] + '_reason');
                      return r && !r.hidden ? r.textContent : '';""", field)


def pdf_text(url, path):
    with urllib.request.urlopen(url, timeout=30) as r, open(path, "wb") as f:
        f.write(r.read())
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, stdout=subprocess.PIPE,
                          timeout=60).stdout.decode("utf-8", "replace")


def run_steps(drv, steps, work, out_dir, after):
    def pager():
        viewport(drv, 360, 740)
        js(drv, "document.getElementById('pgForm').scrollIntoView();")
        controls = ("pgGoto", "pgGo", "pgRows", "pgRowsSet")
        before = {c: box(drv, c) for c in controls}
        for c in ("pgGoto", "pgRows"):
            assert before[c][2] >= 56, "%s is %d px wide" % (c, before[c][2])
        set_value(drv, "pgGoto", "")
        click(drv, "pgGo")
        wait_for(lambda: reason(drv, "pgGoto") == NOT_NUMBER, 10, "the reason under the page field")
        drv.save_screenshot(os.path.join(out_dir, "pager-reason-360x740.png"))
        # With the reason shown every field and button keeps its place and
        # size, the labels their one line.
        for c in controls:
            assert box(drv, c) == before[c], "%s moved: %r, was %r" % (c, box(drv, c), before[c])
        assert box(drv, "pgGoto_reason")[1] >= before["pgGoto"][1] + before["pgGoto"][3], "the reason stands under its field"
        label = js(drv, "return document.querySelector('label[for=pgRows]').getBoundingClientRect().height;")
        line = js(drv, "return parseFloat(getComputedStyle(document.querySelector('label[for=pgRows]')).lineHeight);")
        assert label <= line * 1.5, "the label wraps (%s px high, line %s px)" % (label, line)
        # The other field set: the first field's reason was for an earlier try.
        rows = state(drv, "rowsPerPage")
        set_value(drv, "pgRows", rows)
        click(drv, "pgRowsSet")
        wait_for(lambda: reason(drv, "pgGoto") == "", 10, "the page field's reason to go")
        assert "bad" not in drv.find_element(By.ID, "pgGoto").get_attribute("class")
        assert state(drv, "rowsPerPage") == rows
    steps.run("the pager's fields: a reason under its field, gone with the other field's success", pager, after=after)

    def progress():
        viewport(drv, 360, 740)
        text = "正在打开记录文件：第 1024323 行，共 2600000 行"
        shown = js(drv, """
            var S = window.orpexPage.state, was = [S.serialOpen, S.onTest, S.fileOpen, S.busy], states = S.states;
            var status = function (p, r, f, b) {
              window.orpexPage.receive({ msgType: 'Status', SerialOpenStatus: p ? 1 : 0, IsOnTest: r ? 1 : 0,
                                         FileIsOpen: f ? 1 : 0, IsBusy: b ? 1 : 0, states: states });
            };
            var box = function () { return document.getElementById('workProgress'); };
            try {
              status(was[0], 0, 1, 0);
              // Idle, it keeps its room unseen.
              var idle = getComputedStyle(box()).visibility === 'hidden' && box().getBoundingClientRect().height > 0;
              status(was[0], 0, 1, 1);
              window.orpexPage.receive({ msgType: 'workProgress', percent: 39, text: arguments[0] });
              var t = document.getElementById('workProgressText'), r = t.getBoundingClientRect();
              var c = document.getElementById('workProgressCancel'), cr = c.getBoundingClientRect();
              var O = window.Orpex, real = O.send, sends = [];
              O.send = function (msg) { sends.push(msg); return true; };
              try { c.click(); } finally { O.send = real; }
              return { text: t.textContent, cut: t.scrollWidth > t.clientWidth + 1, idleHidden: idle,
                       busyShown: getComputedStyle(box()).visibility !== 'hidden',
                       right: Math.max(r.right, cr.right), page: document.documentElement.clientWidth,
                       cancel: c.textContent, cancelShown: cr.width > 0 && cr.height > 0, sends: sends };
            } finally {
              status(was[0], was[1], was[2], was[3]);
            }""", text)
        assert shown["text"] == text, shown
        assert shown["idleHidden"] and shown["busyShown"], "the progress shows exactly while busy: %r" % shown
        assert not shown["cut"] and shown["right"] <= shown["page"], "the progress text is cut: %r" % shown
        # Its Cancel stops the work from the phone, as the desktop's does.
        assert shown["cancelShown"] and shown["cancel"] in ("取消", "Cancel"), shown
        assert shown["sends"] == [{"msgType": "workCancel"}], shown
    steps.run("the progress of long work reads whole on a phone", progress, after=after)

    def file_names():
        before = greet_again(drv)
        webpage_forms.check_forms(drv, webpage_forms.FILE_FORMS, by_program=True)
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("the file-name forms refuse bad names with the program's reason", file_names, after=after)

    def names():
        click(drv, "btnExport")
        expect_dialog(drv, "toolbar-btnExportExcel-question")
        value = drv.find_element(By.ID, "excelName").get_attribute("value")
        click(drv, "dlgCancel")
        wait_for(lambda: dialog_closed(drv), 30, "the export dialog to close")
        assert value == "test.xlsx", "the page proposes %r, the desktop test.xlsx" % value
    steps.run("the page proposes the desktop's name for a workbook", names, after=after)

    def print_in(lang, name):
        """Prints from the page in the language (switched from the page); the
        PDF's text and the form's title field."""
        if state(drv, "lang") != lang:
            click(drv, "btnLang")
            wait_for(lambda: state(drv, "lang") == lang, 60, "the page in %s" % lang)
        click(drv, "btnPrint")
        expect_dialog(drv, "toolbar-btnPrintReport")
        proposed = drv.find_element(By.ID, "pdfName").get_attribute("value")
        assert proposed == "test.pdf", "the page proposes %r, the desktop test.pdf" % proposed
        title = js(drv, """var items = window.orpexPage.state.modal.msg.printSet || [];
                           for (var i = 0; i < items.length; i++)
                             if (items[i].name === 'lineEditMainTitle') return document.getElementById('ps_' + i).value;
                           return null;""")
        set_value(drv, "pdfName", name)
        click(drv, "dlgConfirm")
        wait_for(lambda: dialog_closed(drv), 30, "the print dialog to close")
        link = wait_for(lambda: [a for a in drv.find_elements(By.ID, "downloadLink") if a.text == name + ".pdf"], 180,
                        "the report's download link")[0]
        return title, pdf_text(link.get_attribute("href"), os.path.join(work, name + ".pdf"))

    def language_round_trip():
        viewport(drv, 360, 740)
        _, english = print_in("en", "report-en")
        assert TITLE_EN in english, "the English report's title: %r" % english[:300]
        # Back in Chinese, the page's form and the PDF are Chinese again, as
        # the desktop's dialog is.
        title, chinese = print_in("zh", "report-zh")
        assert title == TITLE_ZH, "the page's form shows the title %r" % title
        assert TITLE_ZH in chinese and TITLE_EN not in chinese, "the Chinese report: %r" % chinese[:300]
    steps.run("after English and back, the page's print form and PDF are Chinese", language_round_trip, after=after)
