"""The native build under openbox, at 1024 x 768, in player 1's shooting
turn, while another window takes the focus and gives it back.

What is checked:
  - a window raised over the game takes the focus: relative moves (what a
    mouse sends) carry the pointer out of the aiming area, over the game
    above the area's top edge, and onto that window, and a click there
    reaches it, not the game;
  - when the game has the focus again, the pointer is brought back into
    the area at once and relative moves toward each edge never leave it
    (XQueryPointer, sampled while they run), held by the X server itself:
    the game warps it back not once (tools/call_counts.so counts);
  - the game is still in a shooting turn (the click went to the other
    window, not to a shot), and Escape still ends it.
"""

import os
import subprocess
import tempfile
import time

import driver
import pointer as held
import scenario
from driver import log
from window_manager import wait_window_manager

W, H = 1024, 768
OTHER = (300, 200)  # the other window's size, centred on the screen

# A window of its own, above the others, with a button over all of it that
# says when it is clicked and closes the window.
OTHER_WINDOW = """
import sys, tkinter
root = tkinter.Tk(className="otherwindow")
root.title("other window")
root.geometry("%dx%d+%d+%d")
root.attributes("-topmost", True)
def clicked():
    print("clicked", flush=True)
    root.destroy()
tkinter.Button(root, text="other window", command=clicked).pack(fill="both", expand=True)
root.mainloop()
""" % (OTHER[0], OTHER[1], (W - OTHER[0]) // 2, (H - OTHER[1]) // 2)


def window_of(s, name, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        res = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=s.env(),
                             capture_output=True, text=True, timeout=10)
        ids = res.stdout.split()
        if ids:
            return ids[0]
        if time.monotonic() >= deadline:
            raise AssertionError("no window named %r" % name)
        time.sleep(0.1)


def focused(s):
    return s._x(["xdotool", "getwindowfocus"]).decode().strip()


def wait_focus(s, window, timeout=5):
    deadline = time.monotonic() + timeout
    while focused(s) != window:
        if time.monotonic() >= deadline:
            raise AssertionError("window %s did not take the focus (%s has it)" % (window, focused(s)))
        time.sleep(0.05)


def relative_path(start, end, steps=30):
    """xdotool's relative moves from start to end in equal steps."""
    moves = []
    dx, dy = end[0] - start[0], end[1] - start[1]
    for i in range(steps):
        step_x = dx * (i + 1) // steps - dx * i // steps
        step_y = dy * (i + 1) // steps - dy * i // steps
        moves += ["mousemove_relative", "--", str(step_x), str(step_y)]
    return moves


def test_focus_lost_to_another_window():
    driver.require("openbox", "xprop", "xdotool")
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-focus-") as tmp, driver.Session("native_focus", W, H) as s:
        s.start(["openbox"], name="openbox")
        wait_window_manager(s)
        counts = held.Counts(os.path.join(tmp, "counts"))
        env = {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11", "LD_PRELOAD": held.tool("call_counts.so"),
               "VARDHOLM_CALL_COUNTS": counts.path}
        prog = s.start([exe], cwd=os.path.dirname(exe), env=env)
        game = scenario.Game(s, prog, solver=None, width=W, height=H)
        game.build_both()
        area = game.aim_area(1)
        inside = ((area[0] + area[2]) // 2, (area[1] + area[3]) // 2)
        s.move(*inside)
        held.wait_pointer_in(s, area)
        game_window = focused(s)

        other = s.start(["python3", "-c", OTHER_WINDOW], name="other_window")
        window = window_of(s, "other window")
        s._x(["xdotool", "windowactivate", "--sync", window])
        wait_focus(s, window)
        time.sleep(0.3)  # the game hears of it
        s.save(s.screenshot(), "other-window")

        # The mouse carries the pointer out of the area over the game, above
        # its top edge, and on to the other window's middle.
        middle = (W // 2, H // 2)
        above = (inside[0], area[1] - 50)
        s.move(*inside)
        held.wait_pointer_in(s, area)
        s._x(["xdotool"] + relative_path(inside, above) + relative_path(above, middle))
        time.sleep(0.1)
        seen = s.pointer()
        log("relative moves from %s to %s with the focus away: the pointer at %s" % (inside, middle, seen))
        if seen != middle:
            raise AssertionError("with another window focused the pointer stopped at %s on its way from %s over %s "
                                 "to %s (the aiming area is %s)" % (seen, inside, above, middle, area))
        # Still there a few ticks later: nothing took it back.
        time.sleep(0.3)
        if s.pointer() != middle:
            raise AssertionError("the pointer was taken back to %s from the other window" % (s.pointer(),))
        s._x(["xdotool", "click", "1"])
        code = s.wait_exit(other, 10)
        if "clicked" not in other.output():
            raise AssertionError("the click on the other window did not reach it (exit %d): %r" % (
                code, other.output()))

        # The game has the focus back: the pointer is held in the area again.
        s._x(["xdotool", "windowactivate", "--sync", game_window])
        wait_focus(s, game_window)
        seen = held.wait_pointer_in(s, area)
        log("focus back: the pointer at %s" % (seen,))
        if held.outside([seen], area):
            raise AssertionError("with the focus back the pointer stays at %s, outside %s" % (seen, area))
        held.check_held_relative(s, counts, area, "with the focus back")
        s.save(s.screenshot(), "focus-back")
        if not game.is_shooting(s.screenshot()):
            raise AssertionError("the game left player 1's shooting turn while the other window had the focus")

        s.key("Escape")
        code = s.wait_exit(prog, 10)
        log("exit code %d" % code)
        if code != 0:
            raise AssertionError("exit code %d after Escape\n%s" % (code, prog.output()))
