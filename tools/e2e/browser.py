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


class Server:
    """The site served by Python's http.server on a free port of 127.0.0.1."""

    def __init__(self, site):
        self.popen = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.popen.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N (http://...) ..."
        try:
            self.port = int(line.split(" port ")[1].split()[0])
        except (IndexError, ValueError):
            self.close()
            raise AssertionError("http.server did not start: %r" % line)
        self.url = "http://127.0.0.1:%d/" % self.port

    def close(self):
        if self.popen.poll() is None:
            self.popen.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.popen.wait(5)
        if self.popen.poll() is None:
            self.popen.kill()
            self.popen.wait(5)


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

    def __init__(self, name, site, width=1024, height=768, ratio=1):
        self.name = name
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
        self.server = Server(self.site)
        self.profile = tempfile.mkdtemp(prefix="vardholm-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (self.width, self.height + 200),
                    "--autoplay-policy=no-user-gesture-required", "--no-first-run"]:
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            self.browser = webdriver.Chrome(service=Service(chromedriver), options=options)
        except WebDriverException as e:
            self.close()
            raise CannotStart("Chromium does not start: %s" % str(e).strip().splitlines()[0])
        # The viewport exactly as asked, whatever the window around it.
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": self.width, "height": self.height, "deviceScaleFactor": self.ratio, "mobile": False})
        return self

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
        """The canvas's pixels as a driver.Image, in game pixels."""
        data = self.script("""
            var c = document.getElementById('screen');
            var rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            var n = c.width * c.height, rgb = new Uint8Array(n * 3);
            for (var i = 0, j = 0; i < n; ++i, j += 3) {
              rgb[j] = rgba[4 * i]; rgb[j + 1] = rgba[4 * i + 1]; rgb[j + 2] = rgba[4 * i + 2];
            }
            var s = '';
            for (var k = 0; k < rgb.length; k += 32768) s += String.fromCharCode.apply(null, rgb.subarray(k, k + 32768));
            return [c.width, c.height, btoa(s)];""")
        self.last = driver.Image(data[0], data[1], base64.b64decode(data[2]))
        return self.last

    def save_page(self, label):
        """What the browser shows, page and all, as Chromium's own screenshot."""
        self.shots += 1
        path = os.path.join(self.artifacts, "%s.%02d-%s.png" % (self.name, self.shots, label))
        self.browser.save_screenshot(path)
        log("saved", path)
        return path

    # -- input: WebDriver actions, real pointer and key events on the page --

    def _css(self, x, y):
        """A game pixel's centre in CSS pixels of the viewport."""
        state = self.script("return window.vardholm;")
        f = state["scale"] / float(self.ratio)
        return (x + 0.5) * f, (y + 0.5) * f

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

    def move(self, x, y):
        self._pointer_to(x, y).perform()

    def click(self, x, y, button=1):
        actions = self._pointer_to(x, y)
        actions.w3c_actions.pointer_action.click()
        actions.perform()

    def move_by(self, dx, dy):
        """Moves the real pointer by (dx, dy) game pixels: the motion a page
        holding the pointer lock sees."""
        from selenium.webdriver.common.action_chains import ActionChains
        state = self.script("return window.vardholm;")
        f = state["scale"] / float(self.ratio)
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
        names = {"escape": Keys.ESCAPE, "return": Keys.ENTER, "f12": Keys.F12, "slash": "/",
                 "question": "?", "alt": Keys.ALT, "shift": Keys.SHIFT}
        for combo in keys:
            parts = [names.get(p.lower(), p) for p in combo.split("+")]
            actions = ActionChains(self.browser)
            for held in parts[:-1]:
                actions.key_down(held)
            actions.send_keys(parts[-1])
            for held in reversed(parts[:-1]):
                actions.key_up(held)
            actions.perform()
