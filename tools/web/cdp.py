"""Headless Chromium driven through the DevTools protocol over a pipe (--remote-debugging-pipe:
JSON messages ended by a NUL byte on file descriptors 3 and 4), with nothing but the standard
library. One page, its console and its errors collected.

    with Browser() as b:
        page = b.open_page(1280, 720)
        page.navigate("http://127.0.0.1:8000/")
        page.wait_console("first frame presented", 30)
        print(page.evaluate("document.title"))
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


def find_chromium():
    """Chromium from $CHROMIUM, else the first chromium on PATH."""
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no Chromium: install Debian's chromium, or set CHROMIUM to a browser")


class CdpError(RuntimeError):
    pass


class Browser:
    def __init__(self, extra_flags=(), webgl=True):
        self.profile = tempfile.mkdtemp(prefix="hehua-chromium-")
        flags = [find_chromium(), "--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                 "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-extensions",
                 "--mute-audio", "--autoplay-policy=no-user-gesture-required",
                 # a hidden page must keep drawing: the test, not the browser, decides what is seen
                 "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                 "--disable-backgrounding-occluded-windows"]
        if webgl:
            # SwiftShader's WebGL 2 (the GL one gives no WebGL at all headless)
            flags += ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"]
        else:
            flags += ["--disable-webgl", "--disable-webgl2", "--disable-3d-apis"]
        # Chromium's sandbox cannot start for root (CI runs as root); everyone else keeps it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags += list(extra_flags)
        to_r, self._to_w = os.pipe()
        self._from_r, from_w = os.pipe()
        os.set_inheritable(to_r, True)
        os.set_inheritable(from_w, True)

        def fds():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)

        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(flags, preexec_fn=fds, close_fds=False,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(to_r)
        os.close(from_w)
        self._next = 0
        self._lock = threading.Lock()
        self._replies = {}
        self._events = []
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            try:
                chunk = os.read(self._from_r, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._cond:
                    self._events.append({"method": "Browser.gone"})
                    self._cond.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._cond:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self._events.append(msg)
                    self._cond.notify_all()

    def send(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next += 1
            mid = self._next
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_w, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while mid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise CdpError(f"{method}: no answer from Chromium")
                self._cond.wait(min(left, 0.5))
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def events(self):
        with self._cond:
            out, self._events = self._events, []
        return out

    def wait_event(self, test, timeout):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i, e in enumerate(self._events):
                    if test(e):
                        return self._events.pop(i)
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(min(left, 0.25))

    def open_page(self, width, height, scale=1.0, mobile=False):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, width, height, scale, mobile)

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, target, session, width, height, scale, mobile):
        self.b, self.target, self.session = browser, target, session
        self.console = []   # (level, text) of every console message and page error
        self.paused = []    # request ids the page's Fetch domain holds (Fetch.enable with patterns)
        for domain in ("Runtime", "Page", "Log"):
            self.send(domain + ".enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})

    def send(self, method, params=None, timeout=30):
        return self.b.send(method, params, self.session, timeout)

    def _take(self, e):
        if e.get("sessionId") != self.session:
            return
        m, p = e.get("method"), e.get("params", {})
        if m == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            self.console.append((p.get("type"), text))
        elif m == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.console.append(("exception", d.get("exception", {}).get("description") or d.get("text", "")))
        elif m == "Fetch.requestPaused":
            self.paused.append(p["requestId"])
        elif m == "Log.entryAdded":
            entry = p.get("entry", {})
            self.console.append((entry.get("level"), entry.get("text", "")))

    def pump(self):
        for e in self.b.events():
            self._take(e)

    def errors(self):
        """Console errors, page exceptions and warnings the game or the page printed."""
        self.pump()
        return [(lvl, t) for lvl, t in self.console if lvl in ("error", "exception", "assert")]

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def reload(self):
        self.send("Page.reload", {"ignoreCache": False})

    def wait_paused(self, timeout):
        """The id of the next request the Fetch domain held, or None."""
        deadline = time.monotonic() + timeout
        while not self.paused and time.monotonic() < deadline:
            self.pump()
            time.sleep(0.05)
        return self.paused.pop(0) if self.paused else None

    def wait_console(self, text, timeout):
        """The first console message (already seen or to come) containing `text`, or None."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for _, t in self.console:
                if text in t:
                    return t
            if time.monotonic() > deadline or self.b.proc.poll() is not None:
                return None
            time.sleep(0.05)

    def evaluate(self, expression, timeout=30):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                      timeout)
        if "exceptionDetails" in r:
            raise CdpError(f"{expression}: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")

    def game(self, line):
        """Runs a console line in the game on the page and returns what it printed."""
        return self.evaluate("Module.ccall('hehua_console', 'string', ['string'], [%s])" % json.dumps(line))

    def screenshot(self):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(x, y, id)] in CSS pixels."""
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                                                for x, y, i in points]})

    def type_key(self, key, code, keycode, text=None):
        """A key typed into whatever has the focus (with its text, as a keyboard gives it)."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode})

    def key(self, key, code, keycode):
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode})
