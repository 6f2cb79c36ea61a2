"""A Wayland desktop for the end-to-end tests: Debian's weston, nested in a
driver.Session's Xvfb through its x11 backend, with XWayland.

weston's x11 backend turns every pointer move on the outer X display into
relative motion for its own pointer, so xdotool on the Session's display
moves the compositor's pointer as a mouse would (and a locked or confined
pointer is held by the compositor, not by xdotool).  The outer display
shows weston's output, its cursor included, so the Session's screenshots
are what the player sees.

Each compositor has a runtime folder and a socket of its own, and XWayland
takes a free display number (read from weston's log), so tests run in
parallel.  weston renders with pixman: no GPU is needed.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import driver
from driver import log

XWAYLAND_DISPLAY = re.compile(r"xserver listening on display (:\d+)")


class Compositor(driver.Started):
    """weston on session s (a driver.Session), its output as large as the
    Session's display, at the given output scale (weston's sizes are in the
    output's scaled pixels).  Use as a context
    manager; on exit weston and XWayland are stopped and the runtime folder
    removed."""

    def __init__(self, session, scale=1, protocol_log=False):
        driver.require("weston", "Xwayland")
        self.s = session
        self.scale = scale
        self.protocol_log = protocol_log
        self.runtime = None
        self.socket = None
        self.xdisplay = None
        self.proc = None
        self.log_path = os.path.join(session.artifacts, "%s.weston.log" % session.name)

    def _start(self):
        self.runtime = tempfile.mkdtemp(prefix="vardholm-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-vardholm"
        with contextlib.suppress(OSError):
            os.remove(self.log_path)
        env = self.s.env({"XDG_RUNTIME_DIR": self.runtime})
        argv = ["weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland", "--no-config",
                "--socket=" + self.socket, "--width=%d" % (self.s.width // self.scale),
                "--height=%d" % (self.s.height // self.scale),
                "--scale=%d" % self.scale, "--log=" + self.log_path]
        if self.protocol_log:
            # Every request and event of every client, into the same log.
            argv += ["--debug", "--logger-scopes=log,proto"]
        log("start %s" % " ".join(argv))
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True,
                                     preexec_fn=driver._die_with_parent)
        # A loaded machine may take a while: weston is ready once its socket
        # exists and its log names XWayland's display.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("weston ended with code %s:\n%s" % (self.proc.returncode, self.log()[-3000:]))
            found = XWAYLAND_DISPLAY.search(self.log())
            if found and os.path.exists(os.path.join(self.runtime, self.socket)):
                self.xdisplay = found.group(1)
                break
            time.sleep(0.1)
        if self.xdisplay is None:
            raise RuntimeError("weston did not get ready in 60 s:\n%s" % self.log()[-3000:])
        log("weston on %s: Wayland socket %s, XWayland %s, scale %d" % (
            self.s.display, self.socket, self.xdisplay, self.scale))

    def home_pointer(self):
        """Brings the compositor's pointer and the outer display's to the
        same place, the top-left corner: weston moves its pointer by the
        outer pointer's steps, held at its output's edges, so a step from
        the far corner to (0, 0) takes both there.  Until the game holds
        the pointer, xdotool's positions are then the compositor's."""
        for _ in range(2):
            self.s.move(self.s.width - 1, self.s.height - 1)
            time.sleep(0.1)
            self.s.move(0, 0)
            time.sleep(0.1)

    def log(self):
        with contextlib.suppress(OSError), open(self.log_path, errors="replace") as f:
            return f.read()
        return ""

    def env(self, session_kind):
        """The variables a program gets on this desktop: "xwayland" as on a
        Wayland desktop (DISPLAY and WAYLAND_DISPLAY both set), "wayland"
        with only WAYLAND_DISPLAY.  None removes a variable."""
        env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket, "XDG_SESSION_TYPE": "wayland"}
        env["DISPLAY"] = self.xdisplay if session_kind == "xwayland" else None
        return env

    def close(self):
        if self.proc is not None:
            with contextlib.suppress(Exception):
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(10)
            with contextlib.suppress(Exception):
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)
            self.proc = None
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None
