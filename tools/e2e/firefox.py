"""The browser build in headless Firefox ESR, driven through WebDriver BiDi.

Debian packages no geckodriver, but Firefox speaks WebDriver BiDi itself
on its remote-debugging port: a FirefoxSession starts firefox-esr with a
fresh profile, talks BiDi to it over a WebSocket (a small client on the
standard library below) and offers what browser.BrowserSession offers the
tests: the page, its script, real pointer, touch and key input, the
viewport and its device pixel ratio, and the console.

Needs Debian's firefox-esr.
"""

import base64
import contextlib
import json
import os
import queue
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

import browser
import driver
from driver import log


class WebSocket:
    """A client's end of a WebSocket (RFC 6455) on 127.0.0.1: text frames
    out (masked, as a client must send them), text frames in."""

    def __init__(self, port, path, timeout=10):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (path, port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            part = self.sock.recv(1)
            if not part:
                raise ConnectionError("the WebSocket closed in its handshake")
            head += part
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("no WebSocket: %r" % head.split(b"\r\n", 1)[0])
        self.sock.settimeout(None)

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        if len(data) < 126:
            header = struct.pack("!BB", 0x81, 0x80 | len(data))
        elif len(data) < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, len(data))
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, len(data))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _exactly(self, n):
        out = b""
        while len(out) < n:
            part = self.sock.recv(n - len(out))
            if not part:
                raise ConnectionError("the WebSocket closed")
            out += part
        return out

    def receive(self):
        """The next whole text message (fragments joined; pings answered)."""
        message = b""
        while True:
            b0, b1 = self._exactly(2)
            size = b1 & 0x7F
            if size == 126:
                size = struct.unpack("!H", self._exactly(2))[0]
            elif size == 127:
                size = struct.unpack("!Q", self._exactly(8))[0]
            data = self._exactly(size)
            opcode = b0 & 0x0F
            if opcode == 0x8:
                raise ConnectionError("the WebSocket closed")
            if opcode == 0x9:  # ping: pong with the same bytes
                mask = os.urandom(4)
                self.sock.sendall(struct.pack("!BB", 0x8A, 0x80 | len(data)) + mask +
                                  bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
                continue
            message += data
            if b0 & 0x80:
                return message.decode()

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()


class Bidi:
    """WebDriver BiDi over a WebSocket: commands with their answers, and
    the events a reader thread collects."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0
        self.answers = {}
        self.events = queue.Queue()
        self.lock = threading.Lock()
        self.arrived = threading.Condition(self.lock)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        try:
            while True:
                message = json.loads(self.ws.receive())
                if "id" in message and message.get("type") in ("success", "error"):
                    with self.arrived:
                        self.answers[message["id"]] = message
                        self.arrived.notify_all()
                else:
                    self.events.put(message)
        except (ConnectionError, OSError, ValueError):
            with self.arrived:
                self.answers[None] = {"type": "error", "error": "closed", "message": "the connection closed"}
                self.arrived.notify_all()

    def call(self, method, timeout=60, **params):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        with self.arrived:
            while ident not in self.answers and None not in self.answers:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("Firefox did not answer %s in %d s" % (method, timeout))
                self.arrived.wait(left)
            answer = self.answers.pop(ident, None) or self.answers[None]
        if answer["type"] == "error":
            raise AssertionError("%s: %s: %s" % (method, answer.get("error"), answer.get("message")))
        return answer["result"]


def plain(value):
    """A BiDi remote value as a Python value (functions and nodes: None)."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "number":
        v = value["value"]
        return float(v) if isinstance(v, str) else v
    if kind == "array":
        return [plain(v) for v in value.get("value", [])]
    if kind == "object":
        return {k if isinstance(k, str) else plain(k): plain(v) for k, v in value.get("value", [])}
    return None


# What the pages of the tests need of a profile: no first-run pages or
# updates, touch events, and a finger for a pointer where the test asks.
PROFILE = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("app.update.enabled", false);
user_pref("dom.w3c_touch_events.enabled", 1);
user_pref("media.autoplay.default", 0);
user_pref("full-screen-api.allow-trusted-requests-only", false);
"""
COARSE = """
user_pref("ui.primaryPointerCapabilities", 1);
user_pref("ui.allPointerCapabilities", 1);
"""

KEYS = {"escape": "\ue00c", "return": "\ue007", "f5": "\ue035", "f11": "\ue03b", "f12": "\ue03c",
        "slash": "/", "question": "?", "alt": "\ue00a", "shift": "\ue008", "control": "\ue009", "space": " "}


class FirefoxSession(browser.BrowserSession):
    """A page in headless Firefox ESR where BrowserSession has Chromium."""

    def __enter__(self):
        firefox = shutil.which("firefox-esr") or shutil.which("firefox")
        if not firefox:
            raise browser.CannotStart("no firefox-esr on this machine")
        self.server = browser.Server(self.site, self.headers, self.subpath, self.faults)
        self.profile = tempfile.mkdtemp(prefix="vardholm-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(PROFILE + (COARSE if self.mobile else ""))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        env = dict(os.environ, MOZ_HEADLESS="1", MOZ_HEADLESS_WIDTH=str(self.width),
                   MOZ_HEADLESS_HEIGHT=str(self.height + 200))
        self.process = subprocess.Popen([firefox, "--headless", "--no-remote", "--profile", self.profile,
                                         "--remote-debugging-port", str(port), "about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        deadline = time.monotonic() + 30
        ws = None
        while ws is None:
            try:
                ws = WebSocket(port, "/session")
            except (OSError, ConnectionError) as e:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise browser.CannotStart("Firefox does not start: %s" % e)
                time.sleep(0.2)
        self.bidi = Bidi(ws)
        self.bidi.call("session.new", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
        self.context = self.bidi.call("browsingContext.getTree")["contexts"][0]["context"]
        self.bidi.call("session.subscribe", events=["log.entryAdded"])
        self.browser = None
        self.resize(self.width, self.height, self.ratio)
        return self

    def close(self):
        bidi, self.bidi = getattr(self, "bidi", None), None
        if bidi is not None:
            with contextlib.suppress(Exception):
                bidi.call("session.end", timeout=5)
            bidi.ws.close()
        process = getattr(self, "process", None)
        if process is not None and process.poll() is None:
            process.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                process.wait(10)
            if process.poll() is None:
                process.kill()
                process.wait(5)
        self.process = None
        super().close()

    def resize(self, width, height, ratio=None):
        self.width, self.height = width, height
        if ratio is not None:
            self.ratio = ratio
        self.bidi.call("browsingContext.setViewport", context=self.context,
                       viewport={"width": width, "height": height}, devicePixelRatio=self.ratio)

    # -- the page --

    def navigate(self, url):
        self.bidi.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def open(self, timeout=20, query=""):
        self.navigate(self.server.url + query)
        return self.first_frame(timeout)

    def open_current(self, timeout=20):
        self.navigate(self.script("return location.href;"))
        return self.first_frame(timeout)

    def script(self, source, *args):
        result = self.bidi.call("script.callFunction", functionDeclaration="function() {\n%s\n}" % source,
                                arguments=[{"type": "string", "value": a} if isinstance(a, str) else
                                           {"type": "number", "value": a} for a in args],
                                awaitPromise=False, target={"context": self.context},
                                serializationOptions={"maxObjectDepth": 8})
        if result.get("type") == "exception":
            raise AssertionError("the page's script failed: %s" % result["exceptionDetails"].get("text"))
        return plain(result["result"])

    def console(self):
        while True:
            try:
                event = self.bidi.events.get_nowait()
            except queue.Empty:
                return self.logs
            if event.get("method") == "log.entryAdded":
                entry = event["params"]
                level = {"error": "SEVERE", "warn": "WARNING"}.get(entry.get("level"), "INFO")
                self.logs.append("%s %s" % (level, entry.get("text")))

    def save_page(self, label):
        self.shots += 1
        path = os.path.join(self.artifacts, "%s.%02d-%s.png" % (self.name, self.shots, label))
        data = self.bidi.call("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        log("saved", path)
        return path

    # -- input --

    def _perform(self, *sources):
        self.bidi.call("input.performActions", context=self.context, actions=list(sources))

    def _mouse(self, *actions):
        self._perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                       "actions": list(actions)})

    def _at(self, x, y):
        cx, cy = self._css(x, y)
        return {"type": "pointerMove", "x": int(cx), "y": int(cy), "origin": "viewport"}

    def touch_css(self, kind, x=None, y=None):
        """One step of the first finger at a CSS point: "start", "move",
        "end" or "cancel" (Firefox lifts the finger for a cancel)."""
        actions = []
        if x is not None:
            actions.append({"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport"})
        if kind == "start":
            actions.append({"type": "pointerDown", "button": 0})
        elif kind in ("end", "cancel"):
            actions.append({"type": "pointerUp", "button": 0})
        self._perform({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
                       "actions": actions})

    def _touch(self, kind, x=None, y=None):
        if kind == "touchStart":
            self.lift = self.script("return window.vardholm.fingerLift();")
        point = (None, None)
        if x is not None:
            cx, cy = self._css(x, y)
            point = (cx, cy + getattr(self, "lift", 0))
        self.touch_css({"touchStart": "start", "touchMove": "move", "touchEnd": "end"}[kind], *point)

    def move(self, x, y):
        if self.mobile:
            return super().move(x, y)
        self._mouse(self._at(x, y))

    def click(self, x, y, button=1):
        if self.mobile:
            return super().click(x, y, button)
        self._mouse(self._at(x, y), {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0})

    def click_here(self):
        self._mouse({"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0})

    def move_by(self, dx, dy):
        left, top, width, height, w, h = self.view()
        f = width / w
        self._mouse({"type": "pointerMove", "x": int(dx * f), "y": int(dy * f), "origin": "pointer"})

    def key(self, *keys):
        for combo in keys:
            parts = [KEYS.get(p.lower(), p) for p in combo.split("+")]
            actions = [{"type": "keyDown", "value": k} for k in parts]
            actions += [{"type": "keyUp", "value": k} for k in reversed(parts)]
            self._perform({"type": "key", "id": "keyboard", "actions": actions})
