"""The native build under a window manager (openbox).

test_refused_full_screen: an openbox rule keeps every window out of full
screen and places it at (100, 60) of a 1024 x 768 screen.
  - the program says so in one line on standard error;
  - the game plays in the part of the window the screen shows, 924 x 708
    from the window's top-left corner: the intro laid out for that size,
    its ready button on the screen, and a click on it starts player 1's
    building turn, whose first part lands where it is clicked.

test_closes_after_the_about_box: the window manager's close and the
system's signals, each one close, after closes that ended the About box.
"""

import os
import signal
import subprocess
import tempfile
import time

import driver
import scenario
import startup
from driver import log
from scenario import ROOF

SW, SH = 1024, 768
AT = (100, 60)
W, H = SW - AT[0], SH - AT[1]

RULES = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*">
      <fullscreen>no</fullscreen>
      <position force="yes"><x>%d</x><y>%d</y></position>
    </application>
  </applications>
</openbox_config>
""" % AT


class PlacedSession(driver.GameView):
    """The session as the game sees it in a window at AT: screenshots cut to
    the game's part, positions moved by AT."""

    def __init__(self, session):
        super().__init__(session, W, H)

    def to_game(self, img):
        return driver.Image(W, H, img.a[AT[1]:AT[1] + H, AT[0]:AT[0] + W])

    def to_display(self, x, y):
        return x + AT[0], y + AT[1]

    def from_display(self, x, y):
        return x - AT[0], y - AT[1]


def wait_window_manager(s, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=s.env(), capture_output=True,
                             text=True, timeout=10).stdout
        if "window id" in out:
            return
        time.sleep(0.1)
    raise AssertionError("openbox did not start")


def test_refused_full_screen():
    driver.require("openbox", "xprop")
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-openbox-") as tmp, driver.Session("native_wm", SW, SH) as s:
        rules = os.path.join(tmp, "rc.xml")
        with open(rules, "w") as f:
            f.write(RULES)
        s.start(["openbox", "--config-file", rules], name="openbox")
        wait_window_manager(s)
        prog = s.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        placed = PlacedSession(s)
        game = scenario.Game(placed, prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 30, "the intro laid out for %d x %d at %s" % (W, H, AT))
        s.save(s.last, "intro")
        game.press_ready()
        game.wait_building(1, 0)
        game.place(1, 0, 1)
        game.cells[1][0 * 8 + 1] = ROOF  # the part selected at start
        game.wait_castle(1, what="a roof in cell (0, 1)")
        s.save(s.last, "building")
        s.key("Escape")
        code = s.wait_exit(prog, 5)
        lines = [line for line in prog.output().splitlines() if line.strip()]
        log("exit code %d, standard error %r" % (code, lines))
        if code != 0:
            raise AssertionError("exit code %d after Escape" % code)
        want = ("vardholm: the window manager did not make the window full screen (%dx%d at %d,%d): the game "
                "plays in the %dx%d of it on the screen" % (SW, SH, AT[0], AT[1], W, H))
        if lines != [want]:
            raise AssertionError("standard error holds %r, wanted only %r" % (lines, want))


# The window manager's own bindings: Alt+F4 closes the window with the focus
# (WM_DELETE_WINDOW), as every desktop's does.
CLOSING_RULES = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>
"""


def test_closes_after_the_about_box():
    """Under a window manager, a close that only ended the About box leaves
    every later close its own: Alt+F4 (the window manager's close) over the
    box closes the box and the game goes on; SIGINT over the box again
    closes the box only; then SIGTERM ends the game with exit code 0."""
    driver.require("openbox", "xprop")
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-openbox-") as tmp, \
            driver.Session("native_wm_close", startup.W, startup.H) as s:
        rules = os.path.join(tmp, "rc.xml")
        with open(rules, "w") as f:
            f.write(CLOSING_RULES)
        s.start(["openbox", "--config-file", rules], name="openbox")
        wait_window_manager(s)
        prog = s.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        startup.wait_first_picture(s, prog, 15)
        for how, close in (("Alt+F4", lambda: s.key("alt+F4")),
                           ("SIGINT", lambda: os.kill(prog.popen.pid, signal.SIGINT))):
            s.move(*startup.AWAY)
            s.key("alt+slash")
            s.wait_for(startup.find_dialog, 10, "the About box after Alt+/", describe=startup.describe_dialog,
                       watch=prog)
            close()
            s.wait_for(lambda im: startup.find_dialog(im) is None and startup.is_frame(im), 10,
                       "the About box closed by %s, the game's frame in its place" % how,
                       describe=startup.describe_dialog, watch=prog)
            log("the About box closed by", how)
            startup.check_frames_go_on(s, prog, "after %s closed the box" % how)
        os.kill(prog.popen.pid, signal.SIGTERM)
        code = s.wait_exit(prog, 5)
        log("exit code after SIGTERM:", code)
        if code != 0:
            raise AssertionError("exit code %d after SIGTERM, wanted 0\n%s" % (code, prog.output()[-2000:]))
