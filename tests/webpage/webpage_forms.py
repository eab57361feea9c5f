"""The page's forms check what was typed as the desktop's dialogs check it:
every bad input of a table is marked in the dialog with the desktop's reason
and nothing is sent; what only the program can judge comes back as its
reason, shown in the dialog; none of it changes the program's state. A
comma is the decimal point. Screenshots of a form with bad input in both
languages, at phone and desktop width."""
from pagetest import (By, click, close_dialog, dialog_closed, dialog_open, expect_dialog, greet_again, js, shot, state,
                      wait_for)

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
# record file holds samples (an export of nothing is refused before). The
# page keeps no rule of its own for a file name: the program judges it by
# the desktop's (a format character, which a copy of the rule in the page
# let through, included) and its reason shows beside the field.
FILE_FORMS = [
    ("btnExport", "toolbar-btnExportExcel-question", None, "dlgConfirm", [
        ("excelName", "   ", "Excel名称不能为空"),
        ("excelName", "a/b", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("excelName", "..\\x", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("excelName", ".hidden", '文件名称不能以"."开头'),
        ("excelName", ".hid.xlsx", '文件名称不能以"."开头'),
        ("excelName", "..x", '文件名称不能包含路径分隔符、".."或控制字符'),
        ("excelName", "x\u202ecod.xlsx", '文件名称不能包含路径分隔符、".."或控制字符'),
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
    """The types the page sent last: a list of bounded length, which changes
    with every message sent."""
    return state(drv, "sent")


def check_forms(drv, forms, by_program=False):
    """Each form of the list with each of its bad inputs: marked with the
    reason, the mark gone once the field is edited back. The form judges
    the input itself and sends nothing, or (by_program) leaves it to the
    program: the input goes to it and its reason comes back beside the
    field, the dialog staying open."""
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
            # The types sent last (a list of bounded length: it changes with
            # every message sent).
            before = state(drv, "sent")
            click(drv, confirm)
            if by_program:
                wait_for(lambda: shown_reason(drv, field) == {"bad": True, "reason": want}, 60,
                         "the program's reason for %s %r in %s" % (field, text, dialog))
                assert state(drv, "sent") != before, "%s %r in %s was not asked of the program" % (
                    field, text, dialog)
                assert dialog_open(drv, dialog), "the dialog closed after %s %r" % (field, text)
            else:
                got = shown_reason(drv, field)
                assert got == {"bad": True, "reason": want}, "%s %r in %s: %r, want %r" % (
                    field, text, dialog, got, want)
                assert state(drv, "sent") == before, "%s %r in %s was sent: %r" % (
                    field, text, dialog, state(drv, "sent")[-3:])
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
        for field, button, text, want in (("pgGoto", "pgGo", "abc", NOT_NUMBER), ("pgGoto", "pgGo", "1.5", NOT_WHOLE),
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

    def start_form_keeps():
        # The kind not chosen goes back as the program sent it (a trigger
        # current with its decimals); a way to start offered only for the
        # other kind keeps its place, unseen and out of use; one offered for
        # neither kind goes.
        before = greet_again(drv)
        click(drv, "btnStart")
        expect_dialog(drv, "toolbar-btnStartNewTest")
        got = js(drv, """
            var O = window.Orpex, real = O.send, sends = [], m = JSON.parse(JSON.stringify(O.S.modal.msg));
            m.triggerCurrent = 1.25; m.offered = [[2], [3]];
            window.orpexPage.receive(m);
            document.getElementById('tabNormal').click();
            var places = [0, 1, 2, 3].map(function (i) {
              var e = document.getElementById('dlgStart' + i);
              return [e.hidden, e.style.visibility, e.disabled];
            });
            O.send = function (msg) { sends.push(msg); return true; };
            try {
              document.getElementById('dlgStart2').click();
              // Enter: "start" where it is offered, else "continue".
              [[0, 1, 2, 3], [0, 1, 3]].forEach(function (ways) {
                m.offered = [ways, ways];
                window.orpexPage.receive(m);
                document.getElementById('modalBody').requestSubmit();
              });
            } finally { O.send = real; }
            return { places: places, sent: sends.map(function (s) { return [s.selected, s.btnType, s.triggerCurrent]; }) };""")
        close_dialog(drv)
        assert got["places"] == [[True, "hidden", True], [True, "hidden", True], [False, "", False],
                                 [False, "hidden", True]], got["places"]
        assert got["sent"] == [[0, 2, 1.25], [0, 2, 1.25], [0, 3, 1.25]], got["sent"]
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("the start form keeps the other kind's values, the buttons' places, Enter's way", start_form_keeps,
              after=[hello_step])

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
        assert sent_ranges == {k: [0, top, 0, NOT_WHOLE, RANGE % ("0 - %d" % top)]
                               for k, top in (("day", 99), ("hour", 23), ("minute", 59), ("second", 59))}, sent_ranges
        # The reasons too are the program's: the page says what it was sent.
        changed = js(drv, "var m = JSON.parse(JSON.stringify(window.orpexPage.state.modal.msg));"
                          "m.ranges.second = [0, 10, 0, 'whole!', 'from 0 to 10!']; m.reasons.notNumber = 'number!';"
                          "window.orpexPage.receive(m); return m.ranges;")
        assert changed["second"][:3] == [0, 10, 0], changed
        for text, want in (("11", "from 0 to 10!"), ("59", "from 0 to 10!"), ("1.5", "whole!"), ("x", "number!")):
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


# Every ranged field of the open dialog (those shown, after a tab is picked)
# at both ends of the range the program sent with the dialog and one step
# (a unit of its last decimal) beyond each: typed, the dialog's button
# pressed, what the form sent (held back from the program) or refused. A
# limit's other limit is kept in order with it.
EDGES = """
var O = window.Orpex, S = O.S, m = S.modal.msg, fields = S.modal.fields, ranges = m.ranges || {};
var confirm = document.getElementById(arguments[0]), real = O.send, sends = [], out = [];
if (arguments[1]) document.getElementById(arguments[1]).click();
var shown = Object.keys(ranges).filter(function (k) { return fields[k] && fields[k].offsetParent !== null; });
var partner = function (k) {
  var r = /^(.*)-(lower|upper)$/.exec(k);
  return r ? fields[r[1] + (r[2] === 'lower' ? '-upper' : '-lower')] : null;
};
O.send = function (msg) { sends.push(msg); return true; };
try {
  shown.forEach(function (k) {
    var r = ranges[k], step = Math.pow(10, -r[2]), input = fields[k], other = partner(k);
    [[r[0], true], [r[1], true], [r[0] - step, false], [r[1] + step, false]].forEach(function (c) {
      var was = {};
      shown.forEach(function (o) { was[o] = fields[o].value; });
      var text = c[0].toFixed(r[2]);
      input.value = text;
      if (other) other.value = Math.min(Math.max(c[0], r[0]), r[1]).toFixed(r[2]);
      sends.length = 0;
      confirm.click();
      var why = document.getElementById(input.id + '_reason');
      out.push({ field: k, text: text, range: r, taken: c[1], sent: sends.map(function (s) { return s[k]; }),
                 bad: input.classList.contains('bad'), reason: why && !why.hidden ? why.textContent : null });
      shown.forEach(function (o) { fields[o].value = was[o]; O.unmarkField(fields[o]); });
    });
  });
} finally { O.send = real; }
return { shown: shown, ranges: ranges, rows: out };
"""


def check_edges(got, where):
    """The rows of EDGES: an end is sent as typed, a step beyond is refused
    with the range the program sent, and nothing is sent."""
    wrong = []
    for row in got["rows"]:
        lo, hi, dec = row["range"][:3]
        if row["taken"]:
            ok = not row["bad"] and len(row["sent"]) == 1 and abs(row["sent"][0] - float(row["text"])) < 0.5 * 10 ** -dec
        else:
            want = RANGE % ("%s - %s" % (format(lo, ".%df" % dec), format(hi, ".%df" % dec)))
            ok = row["bad"] and row["reason"] == want and not row["sent"]
        if not ok:
            wrong.append("%s %s: %r" % (where, row["text"], row))
    assert got["rows"] and not wrong, "\n".join(wrong) or "no ranged field shown in %s" % where


# Per form: the tool-bar button, the dialog, the tab to pick (or none), the
# button that answers, and the fields that must be among those checked.
RANGED_FORMS = [
    ("btnStart", "toolbar-btnStartNewTest", "tabNormal", "dlgStart2", {"interval", "day", "hour", "minute", "second"}),
    ("btnStart", "toolbar-btnStartNewTest", "tabTrigger", "dlgStart2", {"triggerDuration", "triggerCurrent"}),
    ("btnTimer", "toolbar-btnTestTimer", None, "dlgConfirm", {"day", "hour", "minute", "second"}),
    ("btnLimit", "toolbar-btnLimitSet", None, "dlgConfirm", {"voltage-lower", "voltage-upper", "current-upper"}),
    ("btnUnit", "toolbar-btnUnitPrecisionSet", None, "dlgConfirm", {"voltage-precision", "Frequency-precision"}),
]


def form_edges(drv, button, dialog, tab, confirm, must):
    click(drv, button)
    expect_dialog(drv, dialog)
    got = js(drv, EDGES, confirm, tab)
    close_dialog(drv)
    assert must <= set(got["shown"]), "%s%s checks %r" % (dialog, " " + tab if tab else "", got["shown"])
    check_edges(got, "%s%s" % (dialog, " " + tab if tab else ""))
    return got


def set_current_unit(drv, index):
    """The current's unit from the page's unit dialog (0 automatic, 1 mA,
    2 A); the program's answer awaited."""
    click(drv, "btnUnit")
    expect_dialog(drv, "toolbar-btnUnitPrecisionSet")
    js(drv, "document.getElementById('unit_current').value = arguments[0];", str(index))
    click(drv, "dlgConfirm")
    wait_for(lambda: dialog_closed(drv), 60, "the unit dialog to close")


def current_unit_index(drv):
    s = js(drv, "return window.orpexPage.state;")
    return 0 if s["auto"]["2"] else 2 if s["units"]["2"] == "A" else 1


def run_edge_steps(drv, steps, hello_step):
    def inclusive():
        before = greet_again(drv)
        tops = {}
        was = current_unit_index(drv)
        try:
            for unit, name in ((1, "mA"), (2, "A")):
                set_current_unit(drv, unit)
                wait_for(lambda: state(drv, "units")["2"] == name, 60, "the current in " + name)
                for form in RANGED_FORMS:
                    got = form_edges(drv, *form)
                    if "triggerCurrent" in got["shown"]:
                        tops[name] = got["ranges"]["triggerCurrent"][1]
                # The pager's size, by the range the program sent with it.
                lo, hi = state(drv, "rowsRange")[:2]
                rows = js(drv, """
                    var O = window.Orpex, real = O.send, sends = [], out = [], e = document.getElementById('pgRows'),
                        was = e.value, step = arguments[0];
                    O.send = function (msg) { sends.push(msg); return true; };
                    try {
                      step.forEach(function (c) {
                        e.value = String(c[0]); sends.length = 0;
                        document.getElementById('pgRowsSet').click();
                        var why = document.getElementById('pgRows_reason');
                        out.push({ value: c[0], taken: c[1], sent: sends.map(function (s) { return s.RowsPerPage; }),
                                   bad: e.classList.contains('bad'), reason: why && !why.hidden ? why.textContent : null });
                        e.value = was; O.unmarkField(e);
                      });
                    } finally { O.send = real; }
                    return out;""", [[lo, True], [hi, True], [lo - 1, False], [hi + 1, False]])
                for r in rows:
                    if r["taken"]:
                        assert r["sent"] == [r["value"]] and not r["bad"], r
                    else:
                        assert r["bad"] and r["reason"] == RANGE % ("%d - %d" % (lo, hi)) and not r["sent"], r
        finally:
            set_current_unit(drv, was)
        # The same 100 A whichever unit shows it.
        assert tops["A"] * 1000 == tops["mA"], tops
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("every form takes both ends of the ranges the program sent, refuses a step beyond", inclusive,
              after=[hello_step])


def run_suffix_steps(drv, steps, after):
    # The file-name forms open only once the record file holds samples.
    def suffixes():
        # The name goes as typed: the program adds the suffix where it is
        # missing, in any case, by the rule of the desktop's names.
        for button, dialog, field, member, rows in (
                ("btnExport", "toolbar-btnExportExcel-question", "excelName", "excelName",
                 ["R.XLSX", "R.Xlsx", "R", "R.xlsx.txt"]),
                ("btnPrint", "toolbar-btnPrintReport", "pdfName", "fileName", ["R.PDF", "R.Pdf", "R", "Rpdf"])):
            click(drv, button)
            expect_dialog(drv, dialog)
            got = js(drv, """
                var O = window.Orpex, real = O.send, sends = [], out = [], e = document.getElementById(arguments[0]),
                    member = arguments[2];
                O.send = function (msg) { sends.push(msg); return true; };
                try {
                  arguments[1].forEach(function (r) {
                    e.value = r; sends.length = 0;
                    document.getElementById('dlgConfirm').click();
                    out.push(sends.map(function (s) { return s[member]; }));
                  });
                } finally { O.send = real; }
                return out;""", field, rows, member)
            close_dialog(drv)
            assert got == [[typed] for typed in rows], (dialog, got)
    steps.run("a file name goes to the program as typed", suffixes, after=after)


def run_shown_as_is_steps(drv, steps, stopped_step):
    def limits_as_shown():
        # The limit form confirmed with one change is taken as shown: a
        # quantity shown without decimals, and one the form hides (the
        # current sum, outside a current-sum test), keep their limits.
        before = greet_again(drv)
        assert state(drv, "energy") and state(drv, "mode") != 4, "a test with energy, not a current-sum test"
        limits = state(drv, "limits")
        keys = ("voltage", "current", "power", "powerFactor", "Frequency", "EValidEnergy", "ETheoryEnergy",
                "EInvalidEnergy", "CurrentSum")

        def save(values):
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            msg = {"msgType": "modalLimit-save"}
            for q, k in enumerate(keys, 1):
                msg[k + "-lower"], msg[k + "-upper"] = values[str(q)]
            js(drv, "window.orpexPage.sendFromDialog(arguments[0]);", msg)
            wait_for(lambda: dialog_closed(drv), 60, "the limit dialog to close")
            wait_for(lambda: state(drv, "limits") == values, 60, "the limits %r" % values)

        def precision(p):
            click(drv, "btnUnit")
            expect_dialog(drv, "toolbar-btnUnitPrecisionSet")
            fill(drv, "prec_voltage", str(p))
            click(drv, "dlgConfirm")
            wait_for(lambda: dialog_closed(drv), 60, "the unit dialog to close")
            wait_for(lambda: state(drv, "precision")["1"] == p, 60, "the voltage's decimals %d" % p)

        was = state(drv, "precision")["1"]
        hidden = dict(limits, **{"1": [-7, 9], "9": [1.5, 2.5]})
        try:
            save(hidden)
            precision(0)
            click(drv, "btnLimit")
            expect_dialog(drv, "toolbar-btnLimitSet")
            # The desktop's dialog's fields: no current sum.
            assert js(drv, "return document.getElementById('lim_CurrentSum-lower') === null;"), \
                "the page's limit dialog has a field the desktop's has not"
            fill(drv, "lim_current-lower", "3")
            fill(drv, "lim_current-upper", "4")
            click(drv, "dlgConfirm")
            wait_for(lambda: dialog_closed(drv) or shown_reason(drv, "lim_voltage-lower")["bad"], 60,
                     "the limit dialog's answer")
            assert dialog_closed(drv), "refused as shown: %r" % shown_reason(drv, "lim_voltage-lower")
            wait_for(lambda: state(drv, "limits")["2"] == [3, 4], 60, "the current's new limits")
            assert state(drv, "limits") == dict(hidden, **{"2": [3, 4]}), state(drv, "limits")
        finally:
            if not dialog_closed(drv):
                close_dialog(drv)
            precision(was)
            save(limits)
        assert greet_again(drv) == before, "the program's state changed"
    steps.run("the limit form confirmed as shown keeps every limit it does not change", limits_as_shown,
              after=[stopped_step])
