"""A small client of Chromium's DevTools protocol, for the browser test.

Starts headless Chromium on a fresh (or given) profile folder, attaches to its page and
sends commands; console messages and page errors are collected as they arrive.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket  # python3-websocket (Debian)

# What DevTools answers to an evaluation while the page's document is being replaced.
NAVIGATION_ERRORS = ("Inspected target navigated or closed", "Cannot find context with specified id",
                     "Execution context was destroyed")


def find_chromium():
    """Chromium from $SC_CHROMIUM, else the first of chromium / chromium-browser on PATH."""
    configured = os.environ.get("SC_CHROMIUM")
    if configured:
        return configured
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("chromium not found: install it (scripts/web does) or set SC_CHROMIUM")


class Browser:
    """Headless Chromium with a DevTools connection to one page."""

    running = []  # browsers not yet closed or killed (for a watchdog)

    def __init__(self, profile=None, width=450, height=800):
        self.profile = profile or tempfile.mkdtemp(prefix="sc-chromium-")
        args = [
            find_chromium(),
            "--headless=new",
            # Software WebGL: SwiftShader through ANGLE, as on a machine without a GPU.
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile,
            "--window-size=%d,%d" % (width, height),
            "--no-first-run", "--no-default-browser-check", "--disable-extensions",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--mute-audio", "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
            "--disable-backgrounding-occluded-windows",
            "about:blank",
        ]
        # Chromium refuses to run as root with its sandbox on.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True)
        Browser.running.append(self)
        self.console = []  # (level, text)
        self.errors = []   # uncaught page exceptions
        self._lock = threading.Lock()
        self._replies = {}
        self._next = 0
        self.ws = None
        try:
            page = self._page_target(self._read_port())
            self.ws = websocket.create_connection(page, timeout=60, suppress_origin=True)
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()
            self.call("Page.enable")
            self.call("Runtime.enable")
        except BaseException:
            self.kill()  # no Chromium left behind by a start that failed
            raise

    def _read_port(self):
        deadline = time.time() + 30
        seen = []
        while time.time() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                if self.proc.poll() is not None:
                    break
                continue
            seen.append(line)
            m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if m:
                # Keep draining stderr so Chromium never blocks on a full pipe.
                threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
                return int(m.group(1))
        raise RuntimeError("chromium did not start its DevTools endpoint:\n" + "".join(seen[-20:]))

    @staticmethod
    def _page_target(port):
        deadline = time.time() + 10
        while True:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10) as r:
                targets = json.load(r)
            pages = [t for t in targets if t.get("type") == "page"]
            if pages:
                return pages[0]["webSocketDebuggerUrl"]
            if time.time() > deadline:
                raise RuntimeError("chromium shows no page target")
            time.sleep(0.1)

    def _read(self):
        while True:
            try:
                msg = json.loads(self.ws.recv())
            except Exception:
                return
            if "id" in msg:
                with self._lock:
                    self._replies[msg["id"]] = msg
                continue
            method, params = msg.get("method"), msg.get("params", {})
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                self.console.append((params.get("type"), text))
            elif method == "Runtime.exceptionThrown":
                d = params.get("exceptionDetails", {})
                self.errors.append(d.get("exception", {}).get("description") or d.get("text"))

    def call(self, method, timeout=60, **params):
        with self._lock:
            self._next += 1
            mid = self._next
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self._lock:
                reply = self._replies.pop(mid, None)
            if reply is not None:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            time.sleep(0.005)
        raise TimeoutError(method)

    def eval(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when it is a promise)."""
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expression,
                      returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise RuntimeError("page: %s" % (d.get("exception", {}).get("description") or d.get("text")))
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout=60, interval=0.05):
        """Polls until the expression is truthy; answers its value, or None on time-out."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                value = self.eval(expression)
            except RuntimeError as e:
                # A page that is being replaced (reload, navigation) answers with these
                # until its new document runs; anything else is a real failure.
                if not any(m in str(e) for m in NAVIGATION_ERRORS):
                    raise
                value = None
            if value:
                return value
            time.sleep(interval)
        return None

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=False)

    def touch(self, kind, x=None, y=None):
        """One touch event ("touchStart", "touchMove", "touchEnd") at CSS pixel (x, y)."""
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def screenshot(self):
        """The page as (width, height, rows of RGB tuples) and the PNG bytes."""
        png = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        return decode_png(png), png

    def kill(self):
        """Ends Chromium at once (SIGKILL: no unload, no page-hide, no flush on the way out)."""
        self.proc.kill()
        self.proc.wait()
        self._disconnect()

    def _disconnect(self):
        if self in Browser.running:
            Browser.running.remove(self)
        try:
            if self.ws:
                self.ws.close()
        except Exception:
            pass

    def close(self):
        self._disconnect()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def decode_png(data):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG into (width, height, rows of RGB)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, color, interlace = body[8], body[9], body[12]
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError("unsupported PNG (depth %d, colour type %d)" % (depth, color))
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        ftype, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows
