"""Desktop manners of the real program, as on Windows, for the native build
and the Windows build under Wine (conftest.py's `build`).

What is checked, at 1024 x 768:
  - the native window asks to stay above the others (_NET_WM_STATE_ABOVE);
  - the About box's OK button acts on release over it, as a push button
    does: pressed, moved off and released, it does nothing and the box
    stays; pressed and released on it, it closes the box;
  - Space clicks the button that has the focus (OK) and closes the box;
  - Alt+F4 closes the open box, and the game goes on;
  - Alt+F4 on the game ends it with exit code 0;
  - Escape or Alt+F4 held over the box closes the box and only the box:
    the game ends at Escape's next press.
"""

import time

import numpy as np

import startup
from driver import log

W, H = startup.W, startup.H
SETTLE = 0.5  # several ticks, for input that must change nothing


def is_edge(p):
    """For each pixel of an n x 3 array: darker than the dialog's face, as a
    button's frame is (black in our layer, dark grey in Wine's theme)."""
    return p.max(axis=1) < 170


def looks_like_button(img, x0, x1, y0, y1):
    """Whether the rectangle [x0, x1) x [y0, y1] is a push button: dark
    sides as well as top and bottom, and inside only greys, mostly the
    dialog's face (its label and focus frame are black, its bevel white);
    the box's icon, drawn first under Wine, has colours and a white body."""
    sides = np.concatenate((img.a[y0:y1 + 1, x0], img.a[y0:y1 + 1, x1 - 1])).astype(int)
    if is_edge(sides).mean() < 0.8:
        return False
    inside = img.a[y0 + 2:y1 - 1, x0 + 2:x1 - 2].reshape(-1, 3).astype(int)
    if inside.size == 0:
        return False
    grey = (inside.max(axis=1) - inside.min(axis=1)) <= 8
    return bool(grey.all() and startup.is_face(inside).mean() >= 0.5)


def find_ok_button(img, box):
    """The push button inside the dialog's face: a dark line 20 to 120
    pixels long is the top of its frame, the next row below holding the
    same line is the bottom, and what lies between looks like a button.
    Returns its centre."""
    l, t, r, b = box
    for y in range(max(0, t - 30), b):
        for x0, x1 in img.runs(y, is_edge, min_len=20):
            if x0 < l - 4 or x1 > r + 4 or x1 - x0 > 120:
                continue
            for y2 in range(y + 8, min(y + 40, H)):
                if is_edge(img.a[y2, x0:x1].astype(int)).all():
                    if looks_like_button(img, x0, x1, y, y2):
                        return (x0 + x1) // 2, (y + y2) // 2
                    break
    return None


def open_box(s, prog):
    s.move(*startup.AWAY)
    s.key("alt+slash")
    # Under Wine the box is drawn in steps (its icon before its button):
    # wait for a picture that shows its OK button, not only its face, and
    # the same button on two pictures in a row, so that a picture taken
    # half way through the drawing cannot decide where to click.
    last = [None]

    def box_and_button(im):
        box = startup.find_dialog(im)
        ok = find_ok_button(im, box) if box else None
        found, last[0] = last[0], (box, ok) if ok else None
        return found if found is not None and found == last[0] else None

    box, ok = s.wait_for(box_and_button, 10, "the About box with its OK button after Alt+/",
                         describe=startup.describe_dialog, watch=prog)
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


def test_desktop(build):
    with build.run("desktop", W, H) as (s, prog):
        startup.wait_first_picture(s, prog, build.start_timeout)
        if build.kind == "native":
            check_topmost(s)
        check_push_button(s, prog)
        startup.check_escape_exits(s, prog, build.exit_timeout, key="alt+F4")


def test_held_keys_over_the_about_box(build):
    """Escape, then Alt+F4, held over the About box well past the keyboard's
    repeat delay: each press closes the box, and the key's repeats do not
    go on to end the game; released and pressed again, Escape ends it."""
    with build.run("held_keys", W, H) as (s, prog):
        startup.wait_first_picture(s, prog, build.start_timeout)
        for name, keys in (("Escape", ["Escape"]), ("Alt+F4", ["alt", "F4"])):
            open_box(s, prog)
            s._x(["xdotool"] + [a for k in keys for a in ("keydown", k)])
            try:
                # The X server's repeat starts 660 ms after the press, 25 a second.
                time.sleep(1.5)
                shot = s.screenshot()
            finally:
                s._x(["xdotool"] + [a for k in reversed(keys) for a in ("keyup", k)])
            s.save(shot, "held-" + name)
            wait_closed(s, prog, "a held " + name)
            time.sleep(2)  # Wine takes a while to pass the last repeats on
            startup.check_frames_go_on(s, prog, "after a held %s closed the box" % name)
        startup.check_escape_exits(s, prog, build.exit_timeout)
