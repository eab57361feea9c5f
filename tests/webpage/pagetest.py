"""What the steps of the page's test share: the built program in a folder of
its own (with the simulated meter, or with a record file on its command
line), record files made for it, the desktop's own texts for their rows, the
headless browser and small helpers on the page."""
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import traceback

def cannot_run(msg):
    """A browser test that cannot run fails with its reason: the README's test
    command installs what it needs, so a missing piece is a broken set-up."""
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    cannot_run("python3-selenium is not installed (scripts/install-deps.sh installs it)")

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

DEVICE_NAME = "功率计 类型1"


class Step:
    """Runs the named steps, each to its end; a step that needs another
    one that failed is not run (and counts as failed)."""

    def __init__(self):
        self.results = []
        self.done = set()

    def passed(self, name):
        return name in self.done

    def run(self, name, fn, after=()):
        missing = [a for a in after if not self.passed(a)]
        if missing:
            why = "needs the step(s): %s" % "; ".join(missing)
            self.results.append((name, "FAIL", why))
            print("FAIL  %s: %s" % (name, why), flush=True)
            return False
        t0 = time.time()
        try:
            fn()
        except Exception as e:  # noqa: BLE001 - every failure is reported with its step
            self.results.append((name, "FAIL", "%s: %s" % (type(e).__name__, e)))
            print("FAIL  %s (%.1f s): %s" % (name, time.time() - t0, e), flush=True)
            traceback.print_exc()
            return False
        self.results.append((name, "PASS", ""))
        self.done.add(name)
        print("PASS  %s (%.1f s)" % (name, time.time() - t0), flush=True)
        return True


def wait_for(cond, timeout, what):
    end = time.time() + timeout
    last = None
    while time.time() < end:
        try:
            last = cond()
            if last:
                return last
        except Exception as e:  # noqa: BLE001 - a page in transition may throw
            last = e
        time.sleep(0.1)
    raise AssertionError("timed out after %.0f s waiting for %s (last: %r)" % (timeout, what, last))


class Program:
    """The built program in a temporary application folder: with the
    simulated meter reconnected at start, or with a record file opened from
    its command line."""

    def __init__(self, bin_dir, work):
        self.bin_dir = bin_dir
        self.work = work
        self.app_dir = os.path.join(work, "app")
        self.port = None
        self.proc = None
        self.meter = None
        self.log = os.path.join(work, "orpex.out")
        # The installation data as the build made it (appdata/ beside bin/),
        # without what a run of the program left beside the executable.
        shutil.copytree(os.path.join(os.path.dirname(self.bin_dir), "appdata"), self.app_dir)

    def start(self, first_port, record_file=None, meter_args=()):
        """meter_args: how the simulated meter answers (steady by default)."""
        args = [os.path.join(self.bin_dir, "ORPEX")]
        if record_file:
            args.append(record_file)
        else:
            link = os.path.join(self.work, "meter")
            self.meter = subprocess.Popen([os.path.join(self.bin_dir, "meter-sim"), "--link", link] + list(meter_args),
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            wait_for(lambda: os.path.islink(link) and os.path.exists(link), 60, "the simulated meter's link")
            # The last device found by a search is reconnected 500 ms after start.
            records = [("edit", "lineEditSerialName", link), ("edit", "lineEditBaudRate", "9600"),
                       ("edit", "lineEditProtocol", "1"), ("edit", "lineEditDeviceName", DEVICE_NAME)]
            with open(os.path.join(self.app_dir, "searchDialog.xml"), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n<widget>\n')
                for t, n, v in records:
                    f.write("<control><type>%s</type><name>%s</name><value>%s</value></control>\n" % (t, n, v))
                f.write("</widget>\n")
        env = dict(os.environ, ORPEX_APP_DIR=self.app_dir, QT_QPA_PLATFORM="offscreen",
                   ORPEX_WEB_PORT=str(first_port))
        self.out = open(self.log, "wb")
        self.proc = subprocess.Popen(args, env=env, cwd=self.work, stdout=self.out, stderr=subprocess.STDOUT)

        def port():
            if self.proc.poll() is not None:
                raise AssertionError("the program ended with %s:\n%s" % (self.proc.returncode, self.output()))
            for line in self.output().splitlines():
                if line.startswith("uHttpWebSocket::port:"):
                    return int(line.split(":")[-1])
            return None
        self.port = wait_for(port, 60, "the program's port line")
        return "http://127.0.0.1:%d/" % self.port

    def output(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def log_files(self):
        """The program's own log files (its folder's log/), whole."""
        folder = os.path.join(self.app_dir, "log")
        texts = []
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
            with open(os.path.join(folder, name), "rb") as f:
                texts.append("== %s ==\n%s" % (name, f.read().decode("utf-8", "replace")))
        return "\n".join(texts)

    def stop(self):
        for p in (self.proc, self.meter):
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(5)


def make_record_file(bin_dir, app_dir, times, mode=1):
    """A record file of a test (normal by default; 4: current sum) with a
    sample at each of `times` (seconds), made empty by the program's own code
    and filled here."""
    env = dict(os.environ, ORPEX_APP_DIR=app_dir, QT_QPA_PLATFORM="offscreen")
    path = subprocess.run([os.path.join(bin_dir, "desktop-texts"), "new"], env=env, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode().strip()
    db = sqlite3.connect(path)
    # A voltage that swings and a current that climbs, so that a chart of
    # the whole test has a shape to keep.
    db.executemany("insert into data values(?,?,?,?,?,?,?,?,?)",
                   ((t, 220000.0 + (i % 100) * 100.0, 100.0 + i % 3000, 22.0, 0.99, 50.0, 0, 0, 0)
                    for i, t in enumerate(times)))
    db.execute("update testInfo set testMode=?, intervalTimeMs=1000", (mode,))
    db.commit()
    db.close()
    return path


def desktop_texts(bin_dir, app_dir, record_file, rows):
    """The desktop's history row headers and times of the rows (from 0) and
    its status bar's total, in both languages: {lang: {"rows": {row: {"row",
    "time"}}, "total"}}."""
    env = dict(os.environ, ORPEX_APP_DIR=app_dir, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([os.path.join(bin_dir, "desktop-texts"), record_file] + [str(r) for r in rows],
                         env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return json.loads(out)


def make_driver(download_dir, profile_dir):
    opts = webdriver.ChromeOptions()
    opts.binary_location = CHROMIUM
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--user-data-dir=" + profile_dir, "--window-size=360,740",
              "--lang=zh-CN"):
        opts.add_argument(a)
    opts.add_experimental_option("prefs", {
        "download.default_directory": download_dir,
        "download.prompt_for_download": False,
        "safebrowsing.enabled": False,
    })
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    drv = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=opts)
    drv.set_page_load_timeout(60)
    drv.set_script_timeout(60)
    # Headless downloads go to the folder only when the browser is told so.
    try:
        drv.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    except Exception:  # noqa: BLE001 - older drivers: the preference above serves
        pass
    return drv


# ---- Page helpers -----------------------------------------------------------

def js(drv, script, *args):
    return drv.execute_script(script, *args)


def state(drv, key):
    return js(drv, "return window.orpexPage.state[arguments[0]];", key)


def click(drv, elem_id):
    e = wait_for(lambda: drv.find_element(By.ID, elem_id), 60, "#" + elem_id)
    wait_for(lambda: e.is_displayed() and e.is_enabled(), 60, "#%s to be enabled" % elem_id)
    js(drv, "arguments[0].scrollIntoView({block:'center'});", e)
    e.click()


def set_value(drv, elem_id, value):
    e = drv.find_element(By.ID, elem_id)
    e.clear()
    e.send_keys(str(value))


def dialog_open(drv, msg_type):
    return js(drv, "var b=document.getElementById('modalBack');"
                   "return !b.hidden && document.getElementById('modalBody').getAttribute('data-dialog')===arguments[0];",
              msg_type)


def dialog_closed(drv):
    return js(drv, "return document.getElementById('modalBack').hidden;")


def expect_dialog(drv, msg_type, timeout=60):
    wait_for(lambda: dialog_open(drv, msg_type), timeout, "the dialog %s" % msg_type)


def close_dialog(drv):
    click(drv, "dlgCancel")
    wait_for(lambda: dialog_closed(drv), 60, "the dialog to close")


def viewport(drv, width, height):
    # The window of a headless browser has a minimum width; the device
    # metrics give the page the exact viewport of a phone or a desktop.
    drv.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 700})


def shot(drv, out_dir, name, width, height, scroll_top=True):
    viewport(drv, width, height)
    if scroll_top:
        js(drv, "window.scrollTo(0, 0);")
    time.sleep(0.6)
    path = os.path.join(out_dir, "%s-%dx%d.png" % (name, width, height))
    drv.save_screenshot(path)
    return path


def chart_info(drv):
    return js(drv, "return window.orpexPage.chart();")


def check_time_ticks(drv):
    # Every label of the time axis names its own moment: whole seconds, or
    # tenths while the range is short; there are always at least two.
    ticks = chart_info(drv)["xTicks"]
    assert len(ticks) >= 2, ticks
    assert len(set(ticks)) == len(ticks), "repeated time labels %r" % ticks
    for t in ticks:
        h, m, sec = t.split(":")
        assert int(h) >= 0 and 0 <= int(m) < 60 and 0 <= float(sec) < 60, ticks


def open_page(drv, url):
    """Opens the page and waits for the program's greeting."""
    drv.get(url)
    wait_for(lambda: js(drv, "return !!window.orpexPage && window.orpexPage.connected();"), 60,
             "the page's greeting")


def greet_again(drv):
    """A fresh greeting: the program's whole state, pushed anew, as the page
    holds it then."""
    hellos = state(drv, "hellos")
    js(drv, "window.orpexPage.send({ msgType: 'hello' });")
    wait_for(lambda: state(drv, "hellos") > hellos, 60, "the greeting")
    time.sleep(0.5)
    return js(drv, """
        var S = window.orpexPage.state;
        return JSON.stringify({ port: S.serialOpen, run: S.onTest, file: S.fileOpen, mode: S.mode, energy: S.energy,
          units: S.units, auto: S.auto, precision: S.precision, limits: S.limits, count: S.count,
          rows: S.rowsPerPage, page: S.pageIndex, modal: !!S.modal });""")
