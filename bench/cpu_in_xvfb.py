#!/usr/bin/python3
"""What the running game costs: the native game in a virtual X display at
1920 x 1080 (SDL's dummy audio driver), brought by real input (xdotool) to
each state in turn -- the introduction, a building turn with parts placed,
a shooting turn, the victory -- and left alone there while its user and
system time (/proc/PID/stat) is read over a window of some seconds, several
windows a state. Beside it, in the same windows, runs the yardstick
(bench/yardstick: 2.5 frames of 1920 x 1080 16-bit pixels written and one
read every 50 ms, what the game's drawing order costs any plain layer);
the figure that counts is the game's share over the yardstick's, which
moves far less with the machine than either share. Each state is measured
with the pointer at rest and with it moving: 50 relative moves a second,
a few pixels back and forth inside the state's own area (the aiming area
in a shooting turn), sent through XTEST as a mouse sends them, during the
game's and the yardstick's windows alike. The game runs with
tools/call_counts.so preloaded, which counts its heap allocations and the
frames it sends; allocations are given per tick (20 a second). It prints
each window's figures, the median of each state, and the load average the
machine had meanwhile.

    bench/cpu_in_xvfb.py build/native/vardholm [--seconds 15] [--rounds 3]
                         [--states intro,building,shooting,victory]
                         [--pointer rest,moving]
"""

import argparse
import ctypes
import ctypes.util
import os
import statistics
import struct
import subprocess
import tempfile
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
import driver  # noqa: E402
import scenario  # noqa: E402

W, H = 1920, 1080
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of the process (all its threads) so far, in
    nanoseconds' resolution: the first field of each thread's schedstat
    (the time it has run), where /proc/PID/stat counts whole clock ticks
    (10 ms, a tenth of a percent over a window of 10 s)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def context_switches(pid):
    """Context switches of the process's threads so far, voluntary (waits)
    and involuntary together."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def counts(path):
    """The game's allocation and frame counters (tools/call_counts.c)."""
    with open(path, "rb") as f:
        data = f.read(64)
    values = struct.unpack("=8Q", data) if len(data) == 64 else (0,) * 8
    return values[0], values[3]


class MovingPointer:
    """While it runs, 50 relative pointer moves a second on the display:
    (+dx, +dy) and back in turn, so the pointer stays where it was put.
    XTEST's relative motion goes through the server's pointer acceleration
    and barriers as a mouse's does."""

    def __init__(self, display, dx=6, dy=3, per_second=50):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeRelativeMotionEvent.argtypes = [
            ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.xlib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open the display %s" % display)
        self.step, self.period = (dx, dy), 1.0 / per_second
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        sign, due = 1, time.monotonic()
        while not self.stop.is_set():
            self.xtst.XTestFakeRelativeMotionEvent(self.dpy, sign * self.step[0], sign * self.step[1], 0)
            self.xlib.XFlush(self.dpy)
            sign = -sign
            due += self.period
            self.stop.wait(max(0.0, due - time.monotonic()))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
        self.xlib.XCloseDisplay(self.dpy)


def measure(prog, yardstick, counts_path, seconds, rounds, label):
    """The game's and the yardstick's shares of one core in `rounds`
    windows of `seconds` each, the game's allocations a tick and frames
    sent a second."""
    pid, ypid = prog.popen.pid, yardstick.pid
    shares, yards, ratios, allocs, frames, loads, switches = [], [], [], [], [], [], []
    for _ in range(rounds):
        start_switches = context_switches(pid)
        start_cpu, start_yard, start = cpu_seconds(pid), cpu_seconds(ypid), time.monotonic()
        start_allocs, start_frames = counts(counts_path)
        time.sleep(seconds)
        used, yard, took = cpu_seconds(pid) - start_cpu, cpu_seconds(ypid) - start_yard, time.monotonic() - start
        end_allocs, end_frames = counts(counts_path)
        shares.append(100.0 * used / took)
        yards.append(100.0 * yard / took)
        ratios.append(used / yard if yard > 0 else float("inf"))
        allocs.append((end_allocs - start_allocs) / (took * 20))
        frames.append((end_frames - start_frames) / took)
        switches.append((context_switches(pid) - start_switches) / took)
        loads.append(load_average())
        if not prog.running():
            raise RuntimeError("the game ended while measuring %s" % label)
    print("%-14s game %s %%  yardstick %s %%  game/yardstick %s  median %.2f  "
          "(allocations a tick %s, frames sent a second %s, context switches a second %s; "
          "load average %s)" % (
              label, " ".join("%.2f" % x for x in shares), " ".join("%.2f" % x for x in yards),
              " ".join("%.2f" % x for x in ratios), statistics.median(ratios),
              " ".join("%.1f" % x for x in allocs), " ".join("%.1f" % x for x in frames),
              " ".join("%.0f" % x for x in switches),
              "-".join("%.1f" % x for x in (min(loads), max(loads)))), flush=True)
    return ratios


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("program", help="the native build's vardholm")
    ap.add_argument("--seconds", type=float, default=15.0)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--states", default="intro,building,shooting,victory")
    ap.add_argument("--pointer", default="rest,moving",
                    help="measure each state with the pointer at rest, moving, or both")
    args = ap.parse_args()
    wanted = args.states.split(",")
    pointers = args.pointer.split(",")
    if not pointers or set(pointers) - {"rest", "moving"}:
        ap.error("--pointer takes rest, moving or rest,moving")
    exe = os.path.abspath(args.program)
    os.environ.setdefault("VARDHOLM", exe)

    build_dir = os.path.dirname(exe)
    yardstick_exe = os.path.join(build_dir, "bench", "yardstick")
    preload = os.path.join(build_dir, "tools", "call_counts.so")
    print("load average at the start: %.2f" % load_average(), flush=True)
    with driver.Session("cpu", W, H) as s, tempfile.TemporaryDirectory(prefix="vardholm-cpu-") as tmp:
        counts_path = os.path.join(tmp, "counts")
        prog = s.start([exe], cwd=os.path.dirname(exe), env={
            "SDL_AUDIODRIVER": "dummy", "LD_PRELOAD": preload, "VARDHOLM_CALL_COUNTS": counts_path})
        yardstick = subprocess.Popen([yardstick_exe], start_new_session=True)
        s.programs.append(driver.Program(yardstick, "yardstick", os.devnull))
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        # The pointer rests where it neither hovers over the ready button nor
        # covers the castles.
        rest = (W // 2, H // 3)

        def settle():
            s.move(*rest)
            time.sleep(1.0)  # past the first frames of the state

        def measure_state(label):
            if "rest" in pointers:
                measure(prog, yardstick, counts_path, args.seconds, args.rounds, label)
            if "moving" in pointers:
                with MovingPointer(s.display):
                    measure(prog, yardstick, counts_path, args.seconds, args.rounds, label + "+move")

        game.wait_for(game.is_intro, 20, "the intro")
        if "intro" in wanted:
            settle()
            measure_state("intro")
        if not set(wanted) & {"building", "shooting", "victory"}:
            return
        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, scenario.CASTLE_PLAN[:10])
        game.wait_castle(1)
        if "building" in wanted:
            settle()
            measure_state("building")
        if not set(wanted) & {"shooting", "victory"}:
            return
        game.build(1, scenario.CASTLE_PLAN[10:])
        game.wait_castle(1)
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
        game.wait_castle(2)
        game.press_ready()
        game.wait_for(game.is_shooting, 5, "player 1's first shooting turn")
        if "shooting" in wanted:
            settle()
            measure_state("shooting")
        if "victory" not in wanted:
            return
        winner = game.battle()
        game.wait_for(game.is_victory, 5, "the victory message of player %d" % winner)
        settle()
        measure_state("victory")


if __name__ == "__main__":
    main()
