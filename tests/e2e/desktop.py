"""Desktop manners of the real program, as on Windows.

    python3 desktop.py native    the native build ($VARDHOLM)
    python3 desktop.py windows   the Windows build under Wine ($VARDHOLM_WINDOWS_EXE)

What is checked, at 1024 x 768:
  - the native window asks to stay above the others (_NET_WM_STATE_ABOVE);
  - the About box's OK button acts on release over it, as a push button
    does: pressed, moved off and released, it does nothing and the box
    stays; pressed and released on it, it closes the box;
  - Space clicks the button that has the focus (OK) and closes the box;
  - Alt+F4 closes the open box, and the game goes on;
  - Alt+F4 on the game ends it with exit code 0.
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.environ.get("VARDHOLM_SOURCE_DIR",
                                               os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tools", "e2e"))
import driver  # noqa: E402
import startup  # noqa: E402
from driver import log  # noqa: E402

W, H = startup.W, startup.H
SETTLE = 0.5  # several ticks, for input that must change nothing


def is_edge(p):
    """Darker than the dialog's face: a button's frame (black in our layer,
    dark grey in Wine's theme), text, the caption."""
    return max(p) < 170


def find_ok_button(img, box):
    """The push button inside the dialog's face: the first dark line 20 to
    120 pixels long is the top of its frame, and the next row below holding
    the same line is the bottom.  Returns its centre."""
    l, t, r, b = box
    for y in range(max(0, t - 30), b):
        for x0, x1 in img.runs(y, is_edge, min_len=20):
            if x0 < l - 4 or x1 > r + 4 or x1 - x0 > 120:
                continue
            for y2 in range(y + 8, min(y + 40, H)):
                if all(is_edge(p) for p in img.row(y2, x0, x1)):
                    return (x0 + x1) // 2, (y + y2) // 2
    return None


def open_box(s, prog):
    s.move(*startup.AWAY)
    s.key("alt+slash")
    box = s.wait_for(startup.find_dialog, 10, "the About box after Alt+/", describe=startup.describe_dialog,
                     watch=prog)
    ok = find_ok_button(s.last, box)
    if ok is None:
        s.save(s.last, "no-ok-button")
        raise AssertionError("no OK button found in the About box at %s" % (box,))
    log("About box at", box, "OK button at", ok)
    return ok


def wait_closed(s, prog, how):
    s.wait_for(lambda im: startup.find_dialog(im) is None and startup.is_frame(im), 10,
               "the About box closed by %s, the game's frame in its place" % how,
               describe=lambda im: startup.describe_dialog(im) + "; " + startup.describe_frame(im), watch=prog)


def check_topmost(s):
    ids = s._x(["xdotool", "search", "--name", "^Vardholm$"]).decode().split()
    states = [s._x(["xprop", "-id", i, "_NET_WM_STATE"]).decode().strip() for i in ids]
    log("window states:", states)
    if not any("_NET_WM_STATE_ABOVE" in st for st in states):
        raise AssertionError("no window of the game asks to stay on top: %s" % states)


def check_push_button(s, prog):
    ok = open_box(s, prog)
    # Pressed, moved off and released: nothing.
    s._x(["xdotool", "mousemove", str(ok[0]), str(ok[1]), "mousedown", "1"])
    time.sleep(SETTLE)
    s.save(s.screenshot(), "ok-held")
    s._x(["xdotool", "mousemove", str(ok[0]), str(ok[1] + 150), "mouseup", "1"])
    time.sleep(SETTLE)
    s.wait_for(startup.find_dialog, 3, "the About box still open after a press on OK released elsewhere",
               describe=startup.describe_dialog, watch=prog)
    # Pressed and released on it: closed.
    s.click(*ok)
    wait_closed(s, prog, "a click on OK")

    open_box(s, prog)
    s.key("space")
    wait_closed(s, prog, "Space")

    open_box(s, prog)
    s.key("alt+F4")
    wait_closed(s, prog, "Alt+F4")
    startup.check_frames_go_on(s, prog, "after Alt+F4 closed the box")


def native():
    exe = driver.native_program()
    with driver.Session("native_desktop", W, H) as s:
        prog = s.start([exe], cwd=os.path.dirname(os.path.abspath(exe)),
                       env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        startup.wait_first_picture(s, prog, 15)
        check_topmost(s)
        check_push_button(s, prog)
        startup.check_escape_exits(s, prog, 5, key="alt+F4")


def windows():
    exe = driver.windows_program()
    if exe is None:
        return driver.SKIP
    with driver.windows_game("windows_desktop", W, H, exe) as (s, prog):
        startup.wait_first_picture(s, prog, 45)
        check_push_button(s, prog)
        startup.check_escape_exits(s, prog, 15, key="alt+F4")


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "native"
    sys.exit(driver.run_test({"native": native, "windows": windows}[which]))
