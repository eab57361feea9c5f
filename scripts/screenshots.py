#!/usr/bin/python3
"""Drives a running program through its page protocol and takes the pictures
of the user's guide. Called by scripts/screenshots.sh, which starts the X
server, the simulated meter and the program and stops them again.

The program must run on the X display named by DISPLAY, with the simulated
meter reconnected at start (its record file open). This helper starts a
normal test, waits for the samples, and writes into the output folder:
  window.png        the main window during the test (at the screen's size)
  window-en.png     the same in English
  window-1024x600.png, window-1024x600-en.png
                    the main window at 1024 x 600, in both languages
  page-phone.png    the live page at phone size (390 x 844)
  page-limits-phone.png
                    the page's limit dialog on the phone
  page-desktop.png  the live page at desktop size (1280 x 800)
  qrcode.png        the QR-code dialog of the tool bar
  report.png        page 1 of a PDF report printed through the page
"""
import argparse
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# The program's process id (its windows are found by it).
PID = 0
sys.path.insert(0, os.path.join(HERE, "..", "tests", "webpage"))
import webpage_test as page_test  # noqa: E402 - the browser helpers of the page test

# ---- The page protocol ----------------------------------------------------


class PageSocket:
    """A WebSocket client of the program's page protocol (text frames of
    JSON), with every message it receives kept in order."""

    def __init__(self, port, timeout=10):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (port, key)).encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the program closed the connection during the handshake")
            self.buf += chunk
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0] + b" ":
            raise ConnectionError("no WebSocket upgrade: %r" % head[:200])
        self.messages = []
        self.closed = False
        self.lock = threading.Lock()
        self.send_lock = threading.Lock()
        self.sock.settimeout(None)
        threading.Thread(target=self._reader, daemon=True).start()

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def _reader(self):
        text = b""
        try:
            while True:
                b0, b1 = self._read(2)
                op, n = b0 & 0x0F, b1 & 0x7F
                if n == 126:
                    n = struct.unpack(">H", self._read(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", self._read(8))[0]
                mask = self._read(4) if b1 & 0x80 else None
                data = self._read(n)
                if mask:
                    data = bytes(c ^ mask[i % 4] for i, c in enumerate(data))
                if op == 8:
                    break
                if op == 9:
                    self._send(10, data)
                elif op in (0, 1):
                    text += data
                    if b0 & 0x80:
                        try:
                            msg = json.loads(text.decode("utf-8"))
                        except ValueError:
                            msg = {"msgType": "?"}
                        with self.lock:
                            self.messages.append(msg if isinstance(msg, dict) else {"msgType": "?"})
                        text = b""
        except (OSError, EOFError):
            pass
        self.closed = True

    def _send(self, op, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack(">BB", 0x80 | op, 0x80 | n)
        elif n < 65536:
            head = struct.pack(">BBH", 0x80 | op, 0x80 | 126, n)
        else:
            head = struct.pack(">BBQ", 0x80 | op, 0x80 | 127, n)
        with self.send_lock:
            self.sock.sendall(head + mask + bytes(c ^ mask[i % 4] for i, c in enumerate(payload)))

    def send(self, msg_type, **fields):
        fields["msgType"] = msg_type
        self._send(1, json.dumps(fields, ensure_ascii=False).encode("utf-8"))

    def count(self):
        with self.lock:
            return len(self.messages)

    def wait_for(self, msg_type, pred=lambda m: True, timeout=10, start=0, what=None):
        """The first message of that type from index `start` on that
        satisfies pred; raises on time-out."""
        end = time.time() + timeout
        i = start
        while time.time() < end:
            with self.lock:
                new = self.messages[i:]
            for m in new:
                i += 1
                if m.get("msgType") == msg_type and pred(m):
                    return m
            if self.closed:
                raise ConnectionError("the program closed the page connection")
            time.sleep(0.05)
        raise TimeoutError("no %s within %d s" % (what or msg_type, timeout))

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def status(serial=None, on_test=None, file_open=None):
    def pred(m):
        return ((serial is None or m.get("SerialOpenStatus") == serial)
                and (on_test is None or m.get("IsOnTest") == on_test)
                and (file_open is None or m.get("FileIsOpen") == file_open))
    return pred


# ---- The X display --------------------------------------------------------


def run(*cmd, timeout=60):
    return subprocess.run(cmd, check=True, timeout=timeout, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout.decode().strip()


def windows_of(pid):
    """The program's visible top-level windows, largest first, as
    (id, x, y, width, height)."""
    try:
        ids = run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()
    except subprocess.CalledProcessError:
        return []
    found = []
    for wid in ids:
        try:
            geo = dict(line.split("=", 1)
                       for line in run("xdotool", "getwindowgeometry", "--shell", wid).splitlines())
        except subprocess.CalledProcessError:
            continue  # gone in the meantime (a tool tip, a closed dialog)
        found.append((wid, int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])))
    found.sort(key=lambda w: -w[3] * w[4])
    return found


def capture(target, path):
    """A window (or "root", the whole screen) as a picture file, in the
    format its name ends with."""
    run("import", "-window", target, path)


def settle(seconds=1.5):
    # Let a repaint and the next sample or two come through.
    time.sleep(seconds)


# ---- The pictures ---------------------------------------------------------


def start_test(ws, samples):
    ws.send("hello")
    ws.wait_for("Status", status(serial=1, file_open=1), 30,
                what="the meter's reconnection with its record file open")
    start = ws.count()
    # A normal test, one sample a second, no count-down, in the open file.
    ws.send("modalStartTestSet-StartNewTest", selected=0, btnType=2, interval=1, day=0, hour=0,
            minute=0, second=0, triggerDuration=0, triggerCurrent=0, calcElectricEnergy=1)
    ws.wait_for("Status", status(on_test=1), 15, start, what="the test to start")
    print("screenshots: test started, waiting for %d samples" % samples, flush=True)
    ws.wait_for("newestSampleData", lambda m: m.get("index", -1) >= samples - 1, samples * 2 + 30, start,
                what="%d samples" % samples)


# The smallest screen the window is laid out for.
SMALL_SCREEN = (1024, 600)


def resize(window, width, height):
    run("xdotool", "windowsize", window[0], str(width), str(height))
    page_test.wait_for(lambda: next((w for w in windows_of(int(PID)) if w[0] == window[0] and w[3:] == (width, height)),
                                    None), 10, "the main window at %d x %d" % (width, height))


def shoot_window(path, window=None):
    """The screen, or at the small screen's size the main window alone."""
    if window is None:
        capture("root", path)
    else:
        full = window[3:]
        resize(window, *SMALL_SCREEN)
        settle(2.5)
        capture(window[0], path)
        resize(window, *full)
        settle()
    print("screenshots: %s" % path, flush=True)


def shoot_both_sizes(window, out, suffix=""):
    shoot_window(os.path.join(out, "window%s.png" % suffix))
    shoot_window(os.path.join(out, "window-%dx%d%s.png" % (SMALL_SCREEN + (suffix,))), window)


def shoot_pages(port, out, work, points):
    page_test.PROGRAM = None
    page_test.CURRENT_NEEDS = []
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    drv = page_test.make_driver(downloads, os.path.join(work, "profile"))
    try:
        drv.get("http://127.0.0.1:%d/" % port)
        page_test.wait_for(lambda: page_test.js(drv, "return window.orpexPage.connected();"), 15,
                           "the page's greeting")
        # The page's chart begins with the samples pushed after it connected.
        page_test.wait_for(lambda: (page_test.js(drv, "return window.orpexPage.chartPoints();") or 0) >= points,
                           points * 2 + 30, "%d points in the page's chart" % points)
        # The page's chart shows the power, like the window's large chart.
        page_test.click(drv, "chartPick-power")
        page_test.js(drv, "window.scrollTo(0, 0);")
        for name, width, height in (("page-desktop.png", 1280, 800), ("page-phone.png", 390, 844)):
            page_test.viewport(drv, width, height)
            settle(2.5)
            path = os.path.join(out, name)
            drv.save_screenshot(path)
            print("screenshots: %s" % path, flush=True)
        # The limit dialog on the phone: the desktop's fields and limit sets.
        page_test.click(drv, "btnLimit")
        page_test.expect_dialog(drv, "toolbar-btnLimitSet", 15)
        settle(1.0)
        path = os.path.join(out, "page-limits-phone.png")
        drv.save_screenshot(path)
        print("screenshots: %s" % path, flush=True)
        page_test.click(drv, "dlgCancel")
    finally:
        drv.quit()


def shoot_english(ws, window, out):
    start = ws.count()
    ws.send("toolbar-btnTranslateEn")
    ws.wait_for("languageChange", lambda m: m.get("languageIndex") == 1, 10, start)
    settle(2.5)
    shoot_both_sizes(window, out, "-en")
    start = ws.count()
    ws.send("toolbar-btnTranslateCh")
    ws.wait_for("languageChange", lambda m: m.get("languageIndex") == 0, 10, start)
    settle()


def click(window, x, y):
    """A left click at x, y of a window; negative x counts from its right."""
    if x < 0:
        x += window[3]
    run("xdotool", "mousemove", str(window[1] + x), str(window[2] + y), "click", "1")
    # The pointer out of the way again, so no tool tip shows in a picture.
    run("xdotool", "mousemove", str(window[1] + window[3] - 1), str(window[2] + window[4] - 1))


def find_qr_button(window, work, strip=44):
    """The QR-code button in the window's tool bar, as x, y in the window, or
    None. Its icon is the page's QR code itself, the only black on the tool
    bar: the centre of the black pixels in the tool bar's strip at the top of the
    window (below it the charts' titles begin)."""
    shot = os.path.join(work, "toolbar.pgm")
    capture(window[0], shot)
    run("convert", shot, "-crop", "%dx%d+0+0" % (window[3], strip), "+repage", "-colorspace", "Gray",
        "-depth", "8", shot)
    with open(shot, "rb") as f:
        data = f.read()
    # A binary PGM: "P5", width height, maximum, then the pixels.
    fields = data.split(None, 4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][-width * height:]
    black = sorted((x, y) for y in range(height) for x in range(width) if pixels[y * width + x] < 40)
    # Black pixels side by side, the largest group (text in the strip is
    # smaller and further apart).
    groups = []
    for x, y in black:
        if groups and x - groups[-1][-1][0] <= 4:
            groups[-1].append((x, y))
        else:
            groups.append([(x, y)])
    icon = max((g for g in groups if g[-1][0] - g[0][0] <= 64), key=len, default=[])
    if len(icon) < 50:
        return None
    ys = sorted(y for _, y in icon)
    return (icon[0][0] + icon[-1][0]) // 2, (ys[0] + ys[-1]) // 2


def shoot_qrcode(ws, pid, out, work, button):
    main = windows_of(pid)[0]
    button = button or find_qr_button(main, work)
    if not button:
        print("screenshots: no QR-code button found on the tool bar; qrcode.png skipped", flush=True)
        return
    before = {w[0] for w in windows_of(pid)}
    click(main, *button)

    def dialog():
        new = [w for w in windows_of(pid) if w[0] not in before]
        return new[0] if new else None
    found = page_test.wait_for(dialog, 10, "the QR-code dialog")
    settle()
    path = os.path.join(out, "qrcode.png")
    capture(found[0], path)
    print("screenshots: %s" % path, flush=True)
    # A page that greets closes the dialog: its address has been reached.
    ws.send("hello")
    page_test.wait_for(lambda: dialog() is None, 10, "the QR-code dialog to close")


def stop_test(ws):
    start = ws.count()
    ws.send("toolbar-btnStopTest")
    ws.wait_for("Status", status(on_test=0), 15, start, what="the test to stop")


def shoot_report(ws, port, out, work, dpi):
    start = ws.count()
    ws.send("toolbar-btnPrintReport")
    dialog = ws.wait_for("toolbar-btnPrintReport", timeout=10, start=start)
    start = ws.count()
    name = "user-guide.pdf"
    ws.send("modalPrintSet-print", printSet=dialog.get("printSet", []), fileName=name)
    done = ws.wait_for("downLoadFile", lambda m: m.get("fileName") == name, 120, start, what="the PDF report")
    pdf = os.path.join(work, name)
    with urllib.request.urlopen("http://127.0.0.1:%d/%s" % (port, done["filePath"]), timeout=30) as r, \
            open(pdf, "wb") as f:
        shutil.copyfileobj(r, f)
    stem = os.path.join(work, "report")
    run("pdftoppm", "-png", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, stem)
    shutil.move(stem + ".png", os.path.join(out, "report.png"))
    print("screenshots: %s" % os.path.join(out, "report.png"), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, required=True, help="the program's web port")
    ap.add_argument("--pid", type=int, required=True, help="the program's process id (finds its windows)")
    ap.add_argument("--out", required=True, help="the folder the pictures go to")
    ap.add_argument("--work", required=True, help="a scratch folder")
    ap.add_argument("--samples", type=int, default=36, help="samples before the window's picture")
    ap.add_argument("--page-points", type=int, default=30, help="points in the page's chart before its pictures")
    ap.add_argument("--screen", default="1366x768")
    ap.add_argument("--qr-button", default="",
                    help="x,y of the QR-code button in the window (found on the tool bar when not given)")
    # Where the window has it at 1366 x 768.
    ap.add_argument("--chart", default="-100,245",
                    help="x,y of the small chart to show large (x < 0 from the right edge); the power chart")
    ap.add_argument("--report-dpi", type=int, default=75)
    args = ap.parse_args()
    global PID
    PID = args.pid
    os.makedirs(args.out, exist_ok=True)
    # Stopped by the calling script: the browser is closed on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    # The main window fills the screen (there is no window manager to
    # maximise it).
    width, height = (int(v) for v in args.screen.split("x"))
    main_window = page_test.wait_for(lambda: (windows_of(args.pid) or [None])[0], 20, "the main window")
    run("xdotool", "windowmove", main_window[0], "0", "0", "windowsize", main_window[0], str(width), str(height))
    main_window = page_test.wait_for(
        lambda: next((w for w in windows_of(args.pid) if w[0] == main_window[0] and w[1:] == (0, 0, width, height)),
                     None), 10, "the main window to fill the screen")

    ws = PageSocket(args.port)
    try:
        start_test(ws, args.samples)
        if args.chart:
            click(main_window, *[int(v) for v in args.chart.split(",")])
        settle()
        shoot_both_sizes(main_window, args.out)
        shoot_pages(args.port, args.out, args.work, args.page_points)
        shoot_english(ws, main_window, args.out)
        shoot_qrcode(ws, args.pid, args.out, args.work,
                     [int(v) for v in args.qr_button.split(",")] if args.qr_button else None)
        stop_test(ws)
        shoot_report(ws, args.port, args.out, args.work, args.report_dpi)
    finally:
        ws.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
