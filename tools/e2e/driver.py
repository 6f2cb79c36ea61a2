"""Drives the real game in a virtual X display for the end-to-end tests.

A Session owns one Xvfb display and the programs started on it.  It reads the
screen back as RGB pixels (ImageMagick's `import`), moves the pointer and
types with xdotool, and cleans up after itself even when a test fails:
the programs' process groups are killed, Xvfb is stopped and a Wine prefix's
wineserver is shut down.

WinePrefix prepares a throw-away Wine prefix for the Windows build.  Booting
a prefix costs several seconds, so one booted prefix is kept as a template in
the build directory and copied for each test; a copy is never shared between
two displays, because a live wineserver keeps drawing on the display it was
started with.

Pictures are numpy arrays, read and written with Pillow; the programs used
are Xvfb, xdotool, ImageMagick's import and wine.
"""

import contextlib
import ctypes
import fcntl
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import numpy as np
import PIL.Image

def log(*args):
    print("[e2e %6.2f]" % (time.monotonic() - _T0), *args, flush=True)


_T0 = time.monotonic()


def artifacts_dir():
    d = os.environ.get("VARDHOLM_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "vardholm-artifacts")
    os.makedirs(d, exist_ok=True)
    return d


def _die_with_parent():
    """Runs in the child before exec: the child gets SIGKILL if the test dies
    without cleaning up (a CTest timeout kills only the test process)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    except Exception:
        pass


def require(*commands):
    missing = [c for c in commands if shutil.which(c) is None]
    if missing:
        raise RuntimeError("missing commands: " + " ".join(missing))


def native_program():
    """The native build's vardholm from $VARDHOLM, as an absolute path."""
    exe = os.environ.get("VARDHOLM")
    if not exe or not os.path.exists(exe):
        raise AssertionError("VARDHOLM=%r is not the native program" % exe)
    return os.path.abspath(exe)


def windows_program():
    """The Windows build's vardholm.exe from $VARDHOLM_WINDOWS_EXE, as an
    absolute path; None when there is no Windows build (the test skips)."""
    exe = os.environ.get("VARDHOLM_WINDOWS_EXE")
    if not exe:
        log("VARDHOLM_WINDOWS_EXE is empty: no Windows build to run")
        return None
    if not os.path.exists(exe):
        raise AssertionError("VARDHOLM_WINDOWS_EXE=%r does not exist" % exe)
    return os.path.abspath(exe)


# --------------------------------------------------------------------------
# Pictures


def close(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol and abs(a[2] - b[2]) <= tol


class Image:
    """An RGB picture: width, height and `a`, a height x width x 3 array of
    bytes.  Made from the raw RGB bytes a screenshot gives, or an array."""

    def __init__(self, width, height, rgb):
        a = np.frombuffer(rgb, dtype=np.uint8) if isinstance(rgb, (bytes, bytearray, memoryview)) else \
            np.asarray(rgb, dtype=np.uint8)
        if a.size != width * height * 3:
            raise ValueError("picture of %dx%d needs %d bytes, got %d" % (width, height, width * height * 3, a.size))
        self.width = width
        self.height = height
        self.a = a.reshape(height, width, 3)

    @classmethod
    def open(cls, path):
        with PIL.Image.open(path) as picture:
            a = np.asarray(picture.convert("RGB"))
        return cls(a.shape[1], a.shape[0], a)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        r, g, b = self.a[y, x]
        return (int(r), int(g), int(b))

    def packed(self):
        """Every pixel as one 0xRRGGBB integer, height x width (kept once
        made: a picture does not change)."""
        if not hasattr(self, "_packed"):
            a = self.a.astype(np.uint32)
            self._packed = (a[..., 0] << 16) | (a[..., 1] << 8) | a[..., 2]
        return self._packed

    def near(self, colour, box=None, tol=0, step=1):
        """Whether each pixel of box (left, top, right, bottom; right and
        bottom exclusive), every step-th one, lies within tol of colour."""
        l, t, r, b = box or (0, 0, self.width, self.height)
        part = self.a[max(0, t):b:step, max(0, l):r:step].astype(np.int16)
        return (np.abs(part - np.array(colour, dtype=np.int16)) <= tol).all(axis=-1)

    def count(self, colour, box=None, tol=0, step=1):
        """How many pixels of box lie within tol of colour, sampling every
        step-th pixel."""
        return int(self.near(colour, box, tol, step).sum())

    def runs(self, y, test, min_len=1):
        """Horizontal runs [x0, x1) on row y of pixels for which test holds;
        test takes an n x 3 array of pixels and answers for each."""
        return runs_of(test(self.a[y].astype(np.int16)), min_len)

    def colours(self, box=None, top=8):
        """The most frequent colours of box, for failure messages."""
        l, t, r, b = box or (0, 0, self.width, self.height)
        part = self.packed()[t:b:max(1, (b - t) // 64), l:r:max(1, (r - l) // 64)]
        values, counts = np.unique(part, return_counts=True)
        order = np.argsort(-counts, kind="stable")[:top]
        return [(((int(v) >> 16) & 255, (int(v) >> 8) & 255, int(v) & 255), int(counts[k]))
                for k, v in zip(order, values[order])]

    def save_png(self, path):
        PIL.Image.fromarray(self.a, "RGB").save(path)
        return path


def runs_of(flags, min_len=1):
    """Runs [x0, x1) of true values in a row of flags, at least min_len long."""
    edges = np.flatnonzero(np.diff(np.concatenate(([False], flags, [False])).astype(np.int8)))
    return [(int(x0), int(x1)) for x0, x1 in zip(edges[0::2], edges[1::2]) if x1 - x0 >= min_len]


# --------------------------------------------------------------------------
# Wine prefixes


# The locale each language of the game is tested in. Wine takes the user's
# interface language from the locale, and only from one the C library has:
# the tests make their own (localedef, in the build folder) and point
# LOCPATH at them.
LOCALES = {"ru": "ru_RU.UTF-8", "en": "en_US.UTF-8"}


def locales_dir():
    """A folder with the locales of LOCALES, made once per build folder."""
    cache = os.environ.get("VARDHOLM_BINARY_DIR") or tempfile.gettempdir()
    path = os.path.join(cache, "locales")
    os.makedirs(cache, exist_ok=True)
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # parallel tests make them only once
        for name in LOCALES.values():
            if not os.path.exists(os.path.join(path, name, "LC_MESSAGES")):
                language, charset = name.split(".")
                os.makedirs(path, exist_ok=True)
                subprocess.run(["localedef", "-i", language, "-f", charset, os.path.join(path, name)],
                               check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=120)
    return path


def locale_env(language):
    """The variables that give a program the locale of `language` ("ru",
    "en"): LANG alone, with LOCPATH where the locale is."""
    return {"LANG": LOCALES[language], "LOCPATH": locales_dir()}


def _wine_env(prefix, display=None, language="ru"):
    env = dict(os.environ)
    for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(name, None)
    env.update(locale_env(language))
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko installer dialogs, no desktop menu entries.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def wine_version():
    try:
        return subprocess.run(["wine", "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    except Exception:
        return "unknown"


def _run_quiet(argv, env, timeout):
    return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout, preexec_fn=_die_with_parent)


# Registry values of the test prefix.  DirectDraw draws nothing under Xvfb
# unless it uses the GDI renderer.  The classic system colours (grey dialog
# face, navy caption) make Windows' dialogs look as our layer draws them,
# so the same checks find the About box in both builds.
PREFIX_SETTINGS = [
    ("HKCU\\Software\\Wine\\Direct3D", "renderer", "gdi"),
    ("HKCU\\Control Panel\\Colors", "ButtonFace", "192 192 192"),
    ("HKCU\\Control Panel\\Colors", "ActiveTitle", "0 0 128"),
    ("HKCU\\Control Panel\\Colors", "GradientActiveTitle", "0 0 128"),
    ("HKCU\\Control Panel\\Colors", "TitleText", "255 255 255"),
]
# Changes whenever the recipe above does, so that an older template is booted anew.
PREFIX_RECIPE = "2"


def _boot_prefix(path):
    """wineboot a new prefix with DirectDraw on the GDI renderer (the only one
    that shows anything under Xvfb), then let its wineserver finish writing
    the registry."""
    env = _wine_env(path)
    t = time.monotonic()
    _run_quiet(["wineboot", "-i"], env, 300)
    for key, name, value in PREFIX_SETTINGS:
        _run_quiet(["wine", "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env, 120)
    _run_quiet(["wineserver", "-w"], env, 120)
    with open(os.path.join(path, "user.reg"), encoding="utf-8", errors="replace") as f:
        if '"renderer"="gdi"' not in f.read():
            raise RuntimeError("wine prefix %s: renderer=gdi was not stored" % path)
    log("booted wine prefix in %.1f s" % (time.monotonic() - t))


class WinePrefix:
    """A private Wine prefix in a temporary folder, copied from a template
    that is booted once per build directory.  Use as a context manager; on
    exit the prefix's wineserver is killed and the folder removed."""

    def __init__(self, cache_dir=None):
        require("wine", "wineboot", "wineserver")
        cache_dir = cache_dir or os.environ.get("VARDHOLM_BINARY_DIR") or tempfile.gettempdir()
        self.template = os.path.join(cache_dir, "wineprefix-template")
        self.path = None

    def _ensure_template(self):
        os.makedirs(os.path.dirname(self.template), exist_ok=True)
        stamp = os.path.join(self.template, ".vardholm-ready")
        version = wine_version() + " recipe " + PREFIX_RECIPE
        with open(self.template + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)  # parallel tests boot it only once
            if os.path.exists(stamp):
                with open(stamp) as f:
                    if f.read().strip() == version:
                        return
            shutil.rmtree(self.template, ignore_errors=True)
            building = self.template + ".new"
            shutil.rmtree(building, ignore_errors=True)
            _boot_prefix(building)
            with open(os.path.join(building, ".vardholm-ready"), "w") as f:
                f.write(version + "\n")
            os.rename(building, self.template)

    def __enter__(self):
        self._ensure_template()
        self.path = tempfile.mkdtemp(prefix="vardholm-wine-")
        t = time.monotonic()
        # cp -a keeps the timestamps, so Wine sees an up-to-date prefix and
        # does not run its update again.
        for name in os.listdir(self.template):
            if name in ("wineserver", ".vardholm-ready"):
                continue
            subprocess.run(["cp", "-a", os.path.join(self.template, name), self.path], check=True)
        log("wine prefix %s copied in %.1f s" % (self.path, time.monotonic() - t))
        return self

    def env(self, display, language="ru"):
        """Wine's environment on display, in the locale of `language`, which
        chooses the game's language as a Windows user's setting does."""
        return _wine_env(self.path, display, language)

    def kill_server(self):
        if self.path:
            with contextlib.suppress(Exception):
                _run_quiet(["wineserver", "-k"], _wine_env(self.path), 30)

    def __exit__(self, *exc):
        self.kill_server()
        if self.path:
            shutil.rmtree(self.path, ignore_errors=True)
            self.path = None
        return False


# --------------------------------------------------------------------------
# The display and the programs on it


class Program:
    def __init__(self, popen, name, log_path):
        self.popen = popen
        self.name = name
        self.log_path = log_path

    def running(self):
        return self.popen.poll() is None

    def output(self):
        with contextlib.suppress(OSError), open(self.log_path, errors="replace") as f:
            return f.read()
        return ""

    def kill(self):
        if self.popen.poll() is None:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(self.popen.pid, signal.SIGTERM)
            try:
                self.popen.wait(3)
            except subprocess.TimeoutExpired:
                pass
        # Whatever is left of the group, the program's children included.
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(self.popen.pid, signal.SIGKILL)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.popen.wait(5)


def free_port():
    """A TCP port of 127.0.0.1 that nothing listens on now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_output(prog, pattern, timeout, what=None):
    """The first match of pattern in the program's output, waited for; an
    AssertionError when it has not come within timeout seconds or the
    program has ended."""
    deadline = time.monotonic() + timeout
    while True:
        found = re.search(pattern, prog.output())
        if found:
            return found
        if time.monotonic() > deadline or not prog.running():
            raise AssertionError("%s: not in %s's output within %.0f s:\n%s" % (
                what or repr(pattern), prog.name, timeout, prog.output()[-2000:]))
        time.sleep(0.05)


class Started:
    """A context manager for what a test starts: _start() on entry, close()
    on exit, and close() too when _start() fails half way, so nothing it
    began is left running."""

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Session(Started):
    """One Xvfb display of width x height x 24 and the programs on it."""

    def __init__(self, name, width=1024, height=768):
        require("Xvfb", "xdotool", "import")
        self.name = name
        self.width = width
        self.height = height
        self.xvfb = None
        self.display = None
        self.programs = []
        self.shots = 0
        self.last = None
        self.artifacts = artifacts_dir()

    # -- display --

    def _start(self):
        # -displayfd makes Xvfb pick a free display number itself (it takes
        # the /tmp/.X<n>-lock file) and write it to us once it accepts
        # connections, so parallel tests never race for a number.
        r, w = os.pipe()
        log_path = os.path.join(self.artifacts, "%s.xvfb.log" % self.name)
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (self.width, self.height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=open(log_path, "w"), stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=_die_with_parent)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.xvfb.poll() is not None:
                break
            import select
            ready, _, _ = select.select([r], [], [], left)
            if not ready:
                break
            chunk = os.read(r, 64)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip().isdigit():
            with open(log_path, errors="replace") as f:
                raise RuntimeError("Xvfb did not start:\n" + f.read())
        self.display = ":" + number.strip().decode()
        log("Xvfb %s at %dx%dx24" % (self.display, self.width, self.height))

    def env(self, extra=None):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        # The game speaks the locale's language: the tests' programs start
        # in the C locale, the game's own Russian, unless a test asks for
        # another.
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        env["LANG"] = "C.UTF-8"
        env["DISPLAY"] = self.display
        for name, value in (extra or {}).items():
            # None takes a variable away (a program on a Wayland desktop
            # without DISPLAY).
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def _x(self, argv, timeout=20):
        res = subprocess.run(argv, env=self.env(), capture_output=True, timeout=timeout)
        if res.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), res.returncode,
                                                       res.stderr.decode(errors="replace")))
        return res.stdout

    # -- programs --

    def start(self, argv, cwd=None, env=None, name=None, stderr=subprocess.STDOUT):
        """Starts argv in its own process group on this display.  env holds
        extra variables (or a whole environment from WinePrefix.env); stderr
        is where standard error goes (by default the log, with the output)."""
        name = name or os.path.basename(argv[-1] if argv[0] == "wine" else argv[0])
        log_path = os.path.join(self.artifacts, "%s.%s.log" % (self.name, name))
        full = self.env(env)
        log("start %s in %s" % (" ".join(argv), cwd or os.getcwd()))
        popen = subprocess.Popen(argv, cwd=cwd, env=full, stdin=subprocess.DEVNULL,
                                 stdout=open(log_path, "w"), stderr=stderr,
                                 start_new_session=True, preexec_fn=_die_with_parent)
        prog = Program(popen, name, log_path)
        self.programs.append(prog)
        return prog

    def escape_ends(self, prog, timeout=10):
        """Presses Escape and waits for the game to end with exit code 0;
        returns the lines it wrote on standard error."""
        self.key("Escape")
        code = self.wait_exit(prog, timeout)
        lines = [line for line in prog.output().splitlines() if line.strip()]
        log("exit code %d, standard error %r" % (code, lines))
        if code != 0:
            raise AssertionError("exit code %d after Escape\n%s" % (code, "\n".join(lines)))
        return lines

    def wait_exit(self, prog, timeout):
        """The program's exit code; raises if it is still running after timeout."""
        try:
            return prog.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            self.snapshot("still-running")
            raise AssertionError("%s still runs %.0f s later" % (prog.name, timeout))

    # -- screen --

    def screenshot(self):
        """The whole root window as an Image (what the screen shows)."""
        data = self._x(["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"], timeout=30)
        self.last = Image(self.width, self.height, data)
        return self.last

    def pixel(self, x, y):
        return self.screenshot().pixel(x, y)

    def save(self, image, label):
        self.shots += 1
        path = os.path.join(self.artifacts, "%s.%02d-%s.png" % (self.name, self.shots, label))
        image.save_png(path)
        log("saved", path)
        return path

    def snapshot(self, label):
        with contextlib.suppress(Exception):
            return self.save(self.screenshot(), label)

    def wait_for(self, predicate, timeout, what, interval=0.1, describe=None, watch=None):
        """Polls screenshots until predicate(image) gives a true value and
        returns that value.  On timeout the last screenshot is saved and the
        failure says what was expected and what was seen (describe(image)).
        If watch is a Program that ends meanwhile, fails at once."""
        deadline = time.monotonic() + timeout
        image = None
        while True:
            image = self.screenshot()
            value = predicate(image)
            if value:
                return value
            if watch is not None and not watch.running():
                self.save(image, "exited")
                raise AssertionError("%s ended with code %s while waiting for %s\n%s" % (
                    watch.name, watch.popen.returncode, what, watch.output()[-2000:]))
            if time.monotonic() >= deadline:
                break
            time.sleep(interval)
        path = self.save(image, "timeout")
        seen = describe(image) if describe else "most frequent colours %s" % image.colours()
        raise AssertionError("timed out after %.0f s waiting for %s; saw %s (%s)" % (timeout, what, seen, path))

    # -- input --

    def pointer(self):
        out = self._x(["xdotool", "getmouselocation", "--shell"]).decode()
        vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"])

    def move(self, x, y):
        self._x(["xdotool", "mousemove", str(x), str(y)])

    def click(self, x, y, button=1):
        self._x(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def key(self, *keys):
        """xdotool key names, e.g. key("Escape"), key("alt+slash")."""
        self._x(["xdotool", "key"] + list(keys))

    # -- the end --

    def close(self):
        for prog in reversed(self.programs):
            with contextlib.suppress(Exception):
                prog.kill()
        self.programs = []
        if self.xvfb is not None:
            with contextlib.suppress(Exception):
                os.killpg(self.xvfb.pid, signal.SIGTERM)
                self.xvfb.wait(5)
            with contextlib.suppress(Exception):
                os.killpg(self.xvfb.pid, signal.SIGKILL)
                self.xvfb.wait(5)
            self.xvfb = None


class GameView:
    """A session as the game sees it when its screen is not the display's
    (a window placed off the corner, a desktop scale): screenshots turned
    into the game's pixels, positions turned into the display's on the way
    out and back on the way in.  What scenario.Game asks of a session.
    A view says how with to_game(image), to_display(x, y) and
    from_display(x, y)."""

    def __init__(self, session, width, height):
        self.s = session
        self.width, self.height = width, height
        self.last = None

    def game_image(self, img):
        self.last = self.to_game(img)
        return self.last

    def screenshot(self):
        return self.game_image(self.s.screenshot())

    def wait_for(self, predicate, timeout, what, describe=None, watch=None):
        return self.s.wait_for(lambda im: predicate(self.game_image(im)), timeout, what,
                               describe=(lambda im: describe(self.game_image(im))) if describe else None,
                               watch=watch)

    def click(self, x, y):
        self.s.click(*self.to_display(x, y))

    def move(self, x, y):
        self.s.move(*self.to_display(x, y))

    def pointer(self):
        return self.from_display(*self.s.pointer())

    def save(self, image, label):
        return self.s.save(image, label)


@contextlib.contextmanager
def windows_game(name, width, height, exe, args=()):
    """The Windows build under Wine, in a prefix and a display of its own,
    started from its own folder with the command-line arguments args:
    yields (session, program).  The prefix's
    wineserver is stopped before the display goes, since a lingering one
    would keep drawing on it."""
    with WinePrefix() as prefix, Session(name, width, height) as s:
        try:
            yield s, s.start(["wine", exe] + list(args), cwd=os.path.dirname(exe), env=prefix.env(s.display),
                             name="vardholm.exe")
        finally:
            prefix.kill_server()


if __name__ == "__main__":
    sys.exit("driver.py is a library for tests/e2e")
