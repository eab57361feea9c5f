"""The page's forms check what was typed as the desktop's dialogs check it:
every bad input of a table is marked in the dialog with the desktop's reason
and nothing is sent; what only the program can judge comes back as its
reason, shown in the dialog; none of it changes the program's state. A
comma is the decimal point. Screenshots of a form with bad input in both
languages, at phone and desktop width."""
from pagetest import (By, click, close_dialog, expect_dialog, greet_again, js, shot, state, wait_for)

RANGE = "请输入 %s 范围内的数值"
NOT_NUMBER = "请输入数值"
NOT_WHOLE = "请输入整数"

# Per form: the tool-bar button, the dialog it opens, what to do in it first
# (a tab to pick, or nothing), and rows of (field, typed text, reason). The
# reasons are the desktop dialogs' (DialogSupport, the limit dialog) and the
# program's own for file names. A row's reason may depend on the page's
# state (units, decimals): then it is a function of the state.
FORMS = [
    ("btnStart", "toolbar-btnStartNewTest", "tabNormal", "dlgStart2", [
        ("st_interval", "abc", NOT_NUMBER),
        ("st_interval", "", NOT_NUMBER),
        ("st_interval", "-1", RANGE % "0 - 3600"),
        ("st_interval", "1.5", NOT_WHOLE),
        ("st_interval", "1,5", NOT_WHOLE),
        ("st_interval", "99999", RANGE % "0 - 3600"),
        ("cd_day", "-5", RANGE % "0 - 99"),
        ("cd_day", "100000", RANGE % "0 - 99"),
        ("cd_day", "abc", NOT_NUMBER),
        ("cd_hour", "24", RANGE % "0 - 23"),
    ]),
    ("btnStart", "toolbar-btnStartNewTest", "tabTrigger", "dlgStart2", [
        ("st_duration", "abc", NOT_NUMBER),
        ("st_duration", "3601", RANGE % "0 - 3600"),
        ("st_duration", "2,5", NOT_WHOLE),
        ("st_current", "-1", lambda s: RANGE % trigger_range(s)),
        ("st_current", "1e9", lambda s: RANGE % trigger_range(s)),
        ("st_current", "", NOT_NUMBER),
    ]),
    ("btnTimer", "toolbar-btnTestTimer", None, "dlgConfirm", [
        ("cd_minute", "60", RANGE % "0 - 59"),
        ("cd_second", "x", NOT_NUMBER),
        ("cd_hour", "1.0", NOT_WHOLE),
    ]),
    ("btnLimit", "toolbar-btnLimitSet", None, "dlgConfirm", [
        ("lim_voltage-lower", "abc", NOT_NUMBER),
        ("lim_voltage-upper", "", NOT_NUMBER),
        ("lim_current-lower", "1.1234567",
         lambda s: "最多 %d 位小数" % s["precision"]["2"] if s["precision"]["2"] else NOT_WHOLE),
        ("lim_power-upper", "1e999", NOT_NUMBER),
        ("lim_power-upper", "99999999999999", lambda s: RANGE % limit_range(s, 3)),
        ("lim_voltage-lower", "-1e10", lambda s: RANGE % limit_range(s, 1)),
    ]),
    ("btnUnit", "toolbar-btnUnitPrecisionSet", None, "dlgConfirm", [
        ("prec_voltage", "7", RANGE % "0 - 6"),
        ("prec_current", "-1", RANGE % "0 - 6"),
        ("prec_power", "2.5", NOT_WHOLE),
        ("prec_Frequency", "", NOT_NUMBER),
    ]),
]

# The forms of a workbook's and a report's name: they open only once the
# record file holds samples (an export of nothing is refused before).
FILE_FORMS = [
    ("btnExport", "toolbar-btnExportExcel-question", None, "dlgConfirm", [
        ("excelName", "   ", "Excel名称不能为空"),
        ("excelName", "a/b", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("excelName", "..\\x", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("excelName", ".hidden", '文件名称不能以"."开头'),
    ]),
    ("btnPrint", "toolbar-btnPrintReport", None, "dlgConfirm", [
        ("pdfName", "", "PDF名称不能为空"),
        ("pdfName", "x..y", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("pdfName", " .report", '文件名称不能以"."开头'),
    ]),
]


def trigger_range(s):
    """The trigger currents the desktop takes, in the current's unit shown,
    with its decimals (at least two)."""
    decimals = max(2, s["precision"]["2"])
    top = 100.0 if s["units"]["2"] == "A" else 100000.0
    return "%s - %s" % (format(0.0, ".%df" % decimals), format(top, ".%df" % decimals))


def limit_range(s, q):
    """The limits a quantity takes, in its unit shown, with its decimals."""
    decimals = s["precision"][str(q)]
    return "%s - %s" % (format(-999999999.0, ".%df" % decimals), format(999999999.0, ".%df" % decimals))


def fill(drv, field, text):
    js(drv, "var e = document.getElementById(arguments[0]); e.value = arguments[1];"
            "e.dispatchEvent(new Event('input'));", field, text)


def shown_reason(drv, field):
    return js(drv, """
        var e = document.getElementById(arguments[0]), r = document.getElementById(arguments[0] + '_reason');
        return { bad: e.classList.contains('bad'), reason: r && !r.hidden ? r.textContent : null };""", field)


def sent(drv):
    return len(state(drv, "sent"))


def check_forms(drv, forms):
    """Each form of the list with each of its bad inputs: marked with the
    reason, nothing sent, the mark gone once the field is edited back."""
    page_state = js(drv, "return window.orpexPage.state;")
    for button, dialog, tab, confirm, rows in forms:
        click(drv, button)
        expect_dialog(drv, dialog)
        if tab:
            click(drv, tab)
        for field, text, reason in rows:
            want = reason(page_state) if callable(reason) else reason
            values = js(drv, "return Array.from(document.querySelectorAll('#modalBody input[type=text]'))"
                             ".map(function (e) { return [e.id, e.value]; });")
            fill(drv, field, text)
            n = sent(drv)
            click(drv, confirm)
            got = shown_reason(drv, field)
            assert got == {"bad": True, "reason": want}, "%s %r in %s: %r, want %r" % (
                field, text, dialog, got, want)
            assert sent(drv) == n, "%s %r in %s was sent: %r" % (field, text, dialog, state(drv, "sent")[-3:])
            assert js(drv, "return document.activeElement.id;") == field, "the bad field takes the focus"
            # Back as the program sent it: the mark goes as the field is edited.
            for fid, value in values:
                fill(drv, fid, value)
            assert shown_reason(drv, field) == {"bad": False, "reason": None}, shown_reason(drv, field)
        close_dialog(drv)


def run_steps(drv, steps, out_dir, hello_step):
    ctx = {}

    def bad_inputs():
        before = greet_again(drv)
        check_forms(drv, FORMS)
        # The pager's fields too.
        for field, button, text, want in (("pgGoto", "pgGo", "abc", NOT_NUMBER), ("pgGoto", "pgGo", "0", None),
                                          ("pgRows", "pgRowsSet", "0", RANGE % "1 - 10000"),
                                          ("pgRows", "pgRowsSet", "1.5", NOT_WHOLE)):
            fill(drv, field, text)
            n = sent(drv)
            click(drv, button)
            got = shown_reason(drv, field)
            assert got["bad"] and (want is None or got["reason"] == want), (field, text, got)
            assert sent(drv) == n, (field, text, state(drv, "sent")[-3:])
        fill(drv, "pgGoto", "")
        fill(drv, "pgRows", str(state(drv, "rowsPerPage")))
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("every form refuses bad input with the desktop's reason, sends nothing", bad_inputs,
              after=[hello_step])

    def program_reasons():
        # What a form cannot judge, or a hand-made message: the program's
        # reason arrives in the open dialog, beside the field it names.
        before = greet_again(drv)
        click(drv, "btnStart")
        expect_dialog(drv, "toolbar-btnStartNewTest")
        js(drv, "window.orpexPage.sendFromDialog({ msgType: 'modalStartTestSet-StartNewTest', selected: 0,"
                " btnType: 2, interval: 99999, day: 0, hour: 0, minute: 0, second: 0, triggerDuration: 1,"
                " triggerCurrent: 0, calcElectricEnergy: 0 });")
        wait_for(lambda: shown_reason(drv, "st_interval")["reason"] == RANGE % "0 - 3600", 60,
                 "the program's reason beside the interval")
        js(drv, "window.orpexPage.sendFromDialog({ msgType: 'modalStartTestSet-StartNewTest', selected: 2,"
                " btnType: 2, calcElectricEnergy: 0 });")
        wait_for(lambda: drv.find_element(By.ID, "modalReason").text == "未知测试模式", 60,
                 "the program's reason in the dialog")
        ctx["start"] = shot(drv, out_dir, "start-refused", 360, 740)
        close_dialog(drv)
        # A limit that is a number of V but none of mV.
        units = state(drv, "units")
        click(drv, "btnLimit")
        expect_dialog(drv, "toolbar-btnLimitSet")
        msg = {"msgType": "modalLimit-save"}
        for k, (lo, up) in zip(("voltage", "current", "power", "powerFactor", "Frequency", "EValidEnergy",
                                "ETheoryEnergy", "EInvalidEnergy", "CurrentSum"),
                               [state(drv, "limits")[str(q)] for q in range(1, 10)]):
            msg[k + "-lower"], msg[k + "-upper"] = lo, up
        msg["CurrentSum-upper"] = 1e308
        js(drv, "window.orpexPage.sendFromDialog(arguments[0]);", msg)
        want = RANGE % limit_range(js(drv, "return window.orpexPage.state;"), 9)
        wait_for(lambda: drv.find_element(By.ID, "modalReason").text == want, 60,
                 "the program's reason for a limit it cannot keep (%s)" % units)
        close_dialog(drv)
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("the program's reasons show in the dialog", program_reasons, after=[hello_step])

    def comma():
        # "0,5" is a half, as on the desktop: the program keeps 0.5; then
        # the limit goes again.
        for lower, upper, kept in (("0,5", "1,25", [0.5, 1.25]), ("0", "0", [0, 0])):
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            fill(drv, "lim_powerFactor-lower", lower)
            fill(drv, "lim_powerFactor-upper", upper)
            click(drv, "dlgConfirm")
            wait_for(lambda: state(drv, "limits")["4"] == kept, 60, "the power factor's limits %r" % kept)
    steps.run("a comma is the decimal point", comma, after=[hello_step])

    def ranges_from_program():
        # The forms check by the numbers the program sends with each dialog:
        # the same dialog with one bound changed refuses by the new bound.
        before = greet_again(drv)
        click(drv, "btnTimer")
        expect_dialog(drv, "toolbar-btnTestTimer")
        sent_ranges = js(drv, "return window.orpexPage.state.modal.msg.ranges;")
        assert sent_ranges == {"day": [0, 99, 0], "hour": [0, 23, 0], "minute": [0, 59, 0], "second": [0, 59, 0]}, \
            sent_ranges
        changed = js(drv, "var m = JSON.parse(JSON.stringify(window.orpexPage.state.modal.msg));"
                          "m.ranges.second = [0, 10, 0]; window.orpexPage.receive(m); return m.ranges;")
        assert changed["second"] == [0, 10, 0], changed
        for text, want in (("11", RANGE % "0 - 10"), ("59", RANGE % "0 - 10")):
            fill(drv, "cd_second", text)
            n = sent(drv)
            click(drv, "dlgConfirm")
            assert shown_reason(drv, "cd_second") == {"bad": True, "reason": want}, shown_reason(drv, "cd_second")
            assert sent(drv) == n, "sent despite the bound"
        close_dialog(drv)
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("the forms check by the numbers the program sends", ranges_from_program, after=[hello_step])

    def pictures():
        # The limit dialog with bad input, both languages, phone and desktop.
        for lang in ("zh", "en"):
            if state(drv, "lang") != lang:
                click(drv, "btnLang")
                wait_for(lambda: state(drv, "lang") == lang, 60, "the language " + lang)
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            fill(drv, "lim_voltage-lower", "abc")
            fill(drv, "lim_current-upper", "")
            click(drv, "dlgConfirm")
            want = "请输入数值" if lang == "zh" else "Enter a number"
            for field in ("lim_voltage-lower", "lim_current-upper"):
                assert shown_reason(drv, field) == {"bad": True, "reason": want}, shown_reason(drv, field)
            for width, height in ((360, 740), (1280, 800)):
                shot(drv, out_dir, "limits-refused-" + lang, width, height)
            close_dialog(drv)
        click(drv, "btnLang")
        wait_for(lambda: state(drv, "lang") == "zh", 60, "Chinese")
    steps.run("pictures of refused input in both languages", pictures, after=[hello_step])
