"""The browser build in headless Chromium, driven through Selenium.

A BrowserSession serves the site on 127.0.0.1 with Python's http.server,
opens the page in a headless Chromium of a given viewport size and device
pixel ratio, and offers what scenario.Game asks of a driver.Session: real
pointer and key input on the page (WebDriver actions), screenshots read
back from the page's canvas, the pointer as the game sees it, and waits
on what the screen shows.  The page stands in for the program: it "runs"
until the game has ended and the end page shows.

Needs Debian's chromium, chromium-driver and python3-selenium.
"""

import base64
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

import driver
from driver import log


class CannotStart(Exception):
    """Chromium or its driver cannot start here (the tests are skipped)."""


def chromium_paths():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    chromedriver = shutil.which("chromedriver") or (
        "/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    return chromium, chromedriver


# The server's program: Python's http.server with the headers given on its
# command line added to every answer (a Content-Security-Policy, say), and
# the faults that a JSON file (argument 3, "-" for none) names, read afresh
# at every request: {"delay": seconds before every answer, "stall": {file:
# seconds before its answer}, "cut": {file: the bytes it is cut to, sent
# with a length that matches}, "swap": {file: the path of another file
# served in its place}}; every request's path is written to the file's
# name + ".log".  With a certificate and its key in $VARDHOLM_SERVE_CERT
# and $VARDHOLM_SERVE_KEY it serves https.
SERVE = r"""
import functools, http.server, json, os, sys, time, urllib.parse
port, folder, faults = int(sys.argv[1]), sys.argv[2], sys.argv[3]
headers = [h.split(": ", 1) for h in sys.argv[4:]]
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})
    def do_GET(self):
        told = {}
        if faults != "-":
            try:
                with open(faults) as f:
                    told = json.load(f)
            except (OSError, ValueError):
                told = {}
            with open(faults + ".log", "a") as f:
                f.write(self.path + "\n")
        name = urllib.parse.unquote(self.path.split("?")[0]).lstrip("/") or "index.html"
        time.sleep(told.get("delay", 0) + told.get("stall", {}).get(name, 0))
        swap, cut = told.get("swap", {}).get(name), told.get("cut", {}).get(name)
        if swap is None and cut is None:
            return super().do_GET()
        with open(swap or os.path.join(folder, name), "rb") as f:
            data = f.read()
        if cut is not None:
            data = data[:cut]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(name))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def end_headers(self):
        for name, value in headers:
            self.send_header(name, value)
        super().end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
if os.environ.get("VARDHOLM_SERVE_CERT"):
    import ssl
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.environ["VARDHOLM_SERVE_CERT"], os.environ["VARDHOLM_SERVE_KEY"])
    server.socket = tls.wrap_socket(server.socket, server_side=True)
print("port", server.server_address[1], flush=True)
server.serve_forever()
"""

# The policy the page must live under: nothing inline, only its own files,
# and WebAssembly compiled from them.
STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


class Server:
    """The site served by Python's http.server on a free port of 127.0.0.1,
    with extra headers on every answer, and from a sub-path ("game/") where
    asked: the folder above then holds only that path; over https with
    tls = (certificate file, key file)."""

    def __init__(self, site, headers=(), subpath="", faults=None, tls=None):
        self.root = None
        folder = site
        if subpath:
            self.root = tempfile.mkdtemp(prefix="vardholm-root-")
            folder = self.root
            os.makedirs(os.path.dirname(os.path.join(self.root, subpath.strip("/"))) or self.root, exist_ok=True)
            os.symlink(os.path.abspath(site), os.path.join(self.root, subpath.strip("/")))
        env = dict(os.environ)
        if tls:
            env.update(VARDHOLM_SERVE_CERT=tls[0], VARDHOLM_SERVE_KEY=tls[1])
        self.popen = subprocess.Popen([sys.executable, "-u", "-c", SERVE, "0", folder, faults or "-"] + list(headers),
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        line = self.popen.stdout.readline()  # "port N"
        try:
            self.port = int(line.split()[1])
        except (IndexError, ValueError):
            self.close()
            raise AssertionError("http.server did not start: %r" % line)
        self.url = "%s://127.0.0.1:%d/%s" % ("https" if tls else "http", self.port, subpath.strip("/") + "/" if subpath else "")

    def close(self):
        if self.popen.poll() is None:
            self.popen.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.popen.wait(5)
        if self.popen.poll() is None:
            self.popen.kill()
            self.popen.wait(5)
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None


class Page:
    """The game's page, in the role driver.Program has for a process."""

    def __init__(self, session):
        self.session = session
        self.name = "the page"

        class Ended:
            returncode = None
        self.popen = Ended()

    def state(self):
        return self.session.script("return window.vardholm || null;")

    def running(self):
        state = self.state()
        if state and state.get("ended"):
            self.popen.returncode = state.get("status")
            return False
        return True

    def output(self):
        return "\n".join(self.session.console())


class BrowserSession(driver.Session):
    """A page in headless Chromium where driver.Session has an X display:
    saving pictures and waiting on them are the same; the screen, the
    pointer and the input are the page's."""

    def __init__(self, name, site, width=1024, height=768, ratio=1, headers=(), subpath="", mobile=False,
                 languages="ru-RU,ru", faults=None, tls=None):
        self.name = name
        self.tls = tls          # (certificate, key): the site over https, its certificate trusted
        self.languages = languages  # the browser's, most wanted first
        self.headers = headers
        self.faults = faults    # the server's faults file (Server), or None
        self.subpath = subpath
        self.mobile = mobile    # an emulated phone or tablet: touch input, a coarse pointer
        self.site = site
        self.width = width      # the viewport in CSS pixels
        self.height = height
        self.ratio = ratio
        self.artifacts = driver.artifacts_dir()
        self.shots = 0
        self.last = None
        self.server = None
        self.browser = None
        self.profile = None
        self.logs = []

    def __enter__(self):
        try:
            from selenium import webdriver
            from selenium.common.exceptions import WebDriverException
            from selenium.webdriver.chrome.service import Service
        except ImportError as e:
            raise CannotStart("python3-selenium is missing (%s)" % e)
        chromium, chromedriver = chromium_paths()
        if not chromium or not chromedriver:
            raise CannotStart("no chromium or chromedriver on this machine")
        self.server = Server(self.site, self.headers, self.subpath, self.faults, self.tls)
        self.profile = tempfile.mkdtemp(prefix="vardholm-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (self.width, self.height + 200),
                    "--autoplay-policy=no-user-gesture-required", "--no-first-run"]:
            options.add_argument(arg)
        if self.tls:
            # The test's own certificate, made for 127.0.0.1 alone.
            options.add_argument("--ignore-certificate-errors")
        # The page's languages (navigator.languages) choose the game's: the
        # tests' browser speaks Russian, the game's own, as the C locale
        # does natively, unless a test gives it others.
        options.add_argument("--lang=" + self.languages.split(",")[0])
        options.add_experimental_option("prefs", {"intl.accept_languages": self.languages})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            self.browser = webdriver.Chrome(service=Service(chromedriver), options=options)
        except WebDriverException as e:
            self.close()
            raise CannotStart("Chromium does not start: %s" % str(e).strip().splitlines()[0])
        # The viewport exactly as asked, whatever the window around it.
        self.resize(self.width, self.height, self.ratio)
        if self.mobile:
            self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            self.browser.execute_cdp_cmd("Emulation.setEmitTouchEventsForMouse", {"enabled": False})
        return self

    def resize(self, width, height, ratio=None):
        """Sets the viewport (CSS pixels) and the device pixel ratio, as a
        resized window or a zoom does to a running page."""
        self.width, self.height = width, height
        if ratio is not None:
            self.ratio = ratio
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": self.ratio, "mobile": self.mobile})

    def __exit__(self, *exc):
        with contextlib.suppress(Exception):
            with open(os.path.join(self.artifacts, self.name + ".console.txt"), "w") as f:
                f.write("\n".join(self.console()) + "\n")
        self.close()

    def close(self):
        if self.browser is not None:
            with contextlib.suppress(Exception):
                self.browser.quit()
            self.browser = None
        if self.server is not None:
            self.server.close()
            self.server = None
        if self.profile is not None:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # -- the page --

    def open(self, timeout=20, query=""):
        """Navigates to the page (with the query, "?nolock" say) and waits
        for its first frame; returns the Page."""
        self.browser.get(self.server.url + query)
        return self.first_frame(timeout)

    def open_current(self, timeout=20):
        """Loads the page's address again (the server may be gone) and waits
        for its first frame; returns the Page."""
        self.browser.get(self.browser.current_url)
        return self.first_frame(timeout)

    def first_frame(self, timeout):
        page = Page(self)
        deadline = time.monotonic() + timeout
        while True:
            state = page.state()
            if state and state.get("firstFrameMs") is not None:
                return page
            if state and state.get("ended"):
                raise AssertionError("the game ended at start-up:\n%s" % page.output())
            if time.monotonic() > deadline:
                raise AssertionError("no frame on the page after %d s:\n%s" % (timeout, page.output()))
            time.sleep(0.05)

    def script(self, source, *args):
        return self.browser.execute_script(source, *args)

    def console(self):
        with contextlib.suppress(Exception):
            for entry in self.browser.get_log("browser"):
                self.logs.append("%s %s" % (entry.get("level"), entry.get("message")))
        return self.logs

    def visible(self, element_id):
        return self.script("var e = document.getElementById(arguments[0]); "
                           "return !!e && getComputedStyle(e).display !== 'none';", element_id)

    # -- screen --

    def screenshot(self):
        """The canvas's pixels as a driver.Image, in game pixels: the canvas
        as a PNG, which its flat colours make some 50 times smaller than
        the pixels themselves, so that reading it back takes a tenth of the
        time (the page's canvas has no alpha: the PNG holds its pixels
        exactly)."""
        from PIL import Image as Picture
        url = self.script("return document.getElementById('screen').toDataURL('image/png');")
        with Picture.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))) as picture:
            rgb = picture.convert("RGB")
            self.last = driver.Image(rgb.width, rgb.height, rgb.tobytes())
        return self.last

    def save_page(self, label):
        """What the browser shows, page and all, as Chromium's own screenshot."""
        self.shots += 1
        path = os.path.join(self.artifacts, "%s.%02d-%s.png" % (self.name, self.shots, label))
        self.browser.save_screenshot(path)
        log("saved", path)
        return path

    # -- input: WebDriver actions, real pointer and key events on the page --

    def view(self):
        """The canvas's box on the page (left, top, width, height, CSS
        pixels) and the game's screen (width, height)."""
        return self.script("var c = document.getElementById('screen'), b = c.getBoundingClientRect(); "
                           "return [b.left, b.top, b.width, b.height, c.width, c.height];")

    def _css(self, x, y):
        """A game pixel's centre in CSS pixels of the viewport."""
        left, top, width, height, w, h = self.view()
        return left + (x + 0.5) * width / w, top + (y + 0.5) * height / h

    def _pointer_to(self, x, y):
        from selenium.webdriver.common.action_chains import ActionChains
        actions = ActionChains(self.browser)
        cx, cy = self._css(x, y)
        actions.w3c_actions.pointer_action.move_to_location(int(cx), int(cy))
        return actions

    def pointer(self):
        """Where the game sees the pointer (GetCursorPos), in game pixels."""
        p = self.script("return window.vardholm.pointer();")
        return p[0], p[1]

    def _touch(self, kind, x=None, y=None):
        """One touch event of the first finger (DevTools protocol: what a
        touchscreen gives the page), put where the game's pointer comes to
        the game pixel (x, y): below it by as much as the page lifts the
        pointer above a finger that aims."""
        points = []
        if kind == "touchStart":
            self.lift = self.script("return window.vardholm.fingerLift();")
        if x is not None:
            cx, cy = self._css(x, y)
            points = [{"x": cx, "y": cy + getattr(self, "lift", 0), "id": 0}]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def touch_css(self, kind, x=None, y=None):
        """One step of the first finger at a CSS point of the viewport:
        "start", "move", "end" or "cancel"."""
        points = [] if x is None else [{"x": x, "y": y, "id": 0}]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touch" + kind.capitalize(), "touchPoints": points})

    def move(self, x, y):
        if self.mobile:
            # A finger put down beside the point and dragged onto it; it
            # stays down until the click lifts it there.
            if not getattr(self, "finger_down", False):
                self._touch("touchStart", max(0, x - 24), y)
                self.finger_down = True
            self._touch("touchMove", x, y)
            return
        self._pointer_to(x, y).perform()

    def click(self, x, y, button=1):
        if self.mobile:
            # A tap, or the end of a drag: the click is where the finger lifts.
            if not getattr(self, "finger_down", False):
                self._touch("touchStart", x, y)
            self._touch("touchMove", x, y)
            self._touch("touchEnd")
            self.finger_down = False
            return
        actions = self._pointer_to(x, y)
        actions.w3c_actions.pointer_action.click()
        actions.perform()

    def move_by(self, dx, dy):
        """Moves the real pointer by (dx, dy) game pixels: the motion a page
        holding the pointer lock sees."""
        from selenium.webdriver.common.action_chains import ActionChains
        left, top, width, height, w, h = self.view()
        f = width / w
        ActionChains(self.browser).move_by_offset(int(dx * f), int(dy * f)).perform()

    def click_here(self):
        """A click where the real pointer is."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.browser).click().perform()

    def key(self, *keys):
        """Key names as the native tests give them to xdotool: "Escape",
        "Return", "F12", "alt+slash"."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        names = {"escape": Keys.ESCAPE, "return": Keys.ENTER, "f5": Keys.F5, "f11": Keys.F11, "f12": Keys.F12,
                 "slash": "/", "question": "?", "alt": Keys.ALT, "shift": Keys.SHIFT, "control": Keys.CONTROL,
                 "space": " "}
        for combo in keys:
            parts = [names.get(p.lower(), p) for p in combo.split("+")]
            actions = ActionChains(self.browser)
            for held in parts[:-1]:
                actions.key_down(held)
            actions.send_keys(parts[-1])
            for held in reversed(parts[:-1]):
                actions.key_up(held)
            actions.perform()
