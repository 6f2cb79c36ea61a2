#!/usr/bin/python3
"""What the running game costs on a Wayland desktop: weston nested in a
virtual X display at 1920 x 1080 (tools/e2e/compositor.py, pixman
rendering, no GPU), the native game on it as a Wayland client and under
XWayland in turn, brought by real input to the introduction and a
building turn and a shooting turn and left alone there while its CPU time is read over
windows of some seconds, with the yardstick (bench/yardstick) beside it in
the same windows, as bench/cpu_in_xvfb.py does on X11. The compositor's
own share is printed beside: on a Wayland desktop it does the sending
that the X server does on X11.

    bench/cpu_on_wayland.py build/native/vardholm [--seconds 15] [--rounds 3]
                            [--sessions wayland,xwayland]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
import compositor  # noqa: E402
import cpu_in_xvfb  # noqa: E402
import driver  # noqa: E402
import scenario  # noqa: E402

W, H = cpu_in_xvfb.W, cpu_in_xvfb.H


def run(exe, kind, seconds, rounds):
    build_dir = os.path.dirname(exe)
    preload = os.path.join(build_dir, "tools", "call_counts.so")
    with driver.Session("cpu_" + kind, W, H) as s, compositor.Compositor(s) as c, \
            tempfile.TemporaryDirectory(prefix="vardholm-cpu-") as tmp:
        counts_path = os.path.join(tmp, "counts")
        env = c.env(kind)
        env.update({"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": None, "LD_PRELOAD": preload,
                    "VARDHOLM_CALL_COUNTS": counts_path})
        prog = s.start([exe], cwd=build_dir, env=env)
        yardstick = subprocess.Popen([os.path.join(build_dir, "bench", "yardstick")], start_new_session=True)
        s.programs.append(driver.Program(yardstick, "yardstick", os.devnull))
        game = scenario.Game(s, prog, None, W, H)
        game.wait_for(game.is_intro, 60, "the intro")
        c.home_pointer()
        rest = (W // 2, H // 3)

        def window(label):
            s.move(*rest)
            time.sleep(1.0)
            before = cpu_in_xvfb.cpu_seconds(c.proc.pid)
            start = time.monotonic()
            cpu_in_xvfb.measure(prog, yardstick, counts_path, seconds, rounds, "%s %s" % (kind, label))
            share = 100.0 * (cpu_in_xvfb.cpu_seconds(c.proc.pid) - before) / (time.monotonic() - start)
            print("%-9s weston %.2f %% of a core over the same windows" % ("", share), flush=True)

        window("intro")
        game.press_ready()
        game.wait_building(1, 0, timeout=20)
        game.build(1, scenario.CASTLE_PLAN[:10])
        window("building")
        # The shooting turn, where the game holds the pointer: under XWayland
        # and on Wayland it draws its cursor itself.
        game.build(1, scenario.CASTLE_PLAN[10:])
        game.press_ready()
        game.wait_building(2, 0, timeout=20)
        game.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
        game.press_ready()
        game.wait_for(game.is_shooting, 20, "player 1's first shooting turn")
        window("shooting")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("program", help="the native build's vardholm")
    ap.add_argument("--seconds", type=float, default=15.0)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--sessions", default="wayland,xwayland")
    args = ap.parse_args()
    exe = os.path.abspath(args.program)
    print("load average at the start: %.2f" % cpu_in_xvfb.load_average(), flush=True)
    for kind in args.sessions.split(","):
        run(exe, kind, args.seconds, args.rounds)


if __name__ == "__main__":
    main()
