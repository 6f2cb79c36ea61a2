#!/usr/bin/python3
"""What the running game holds in memory: the native game in a virtual X
display (SDL's dummy audio driver), playing whole matches by real input
(xdotool) for some minutes at each screen size asked for, its resident
memory (/proc/PID/status and smaps_rollup) read at the end: in all, and as
anonymous memory (the heap and the images), file pages (the program and
its libraries) and shared memory (the window's pixels shared with the X
server).

    bench/memory_in_xvfb.py build/native/vardholm [--minutes 5]
                            [--sizes 1024x768,1920x1080,3840x2160]
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
import driver  # noqa: E402
import scenario  # noqa: E402


def memory(pid):
    """Resident kilobytes: in all, anonymous, file and shared memory."""
    fields = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("VmRSS:", "VmHWM:", "RssAnon:", "RssFile:", "RssShmem:")):
                fields[line.split(":")[0]] = int(line.split()[1])
    return fields


def measure(exe, width, height, minutes):
    with driver.Session("memory", width, height) as s:
        prog = s.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy"})
        game = scenario.Game(s, prog, scenario.solver_path(), width, height)
        game.wait_for(game.is_intro, 20, "the intro")
        end = time.monotonic() + 60 * minutes
        matches = 0
        while time.monotonic() < end:
            game.play_match()  # from the introduction back to it
            matches += 1
        m = memory(prog.popen.pid)
        print("%dx%d after %d matches (%.1f min): resident %.1f MB (most %.1f MB): anonymous %.1f MB, "
              "files %.1f MB, shared %.1f MB" % (
                  width, height, matches, minutes, m["VmRSS"] / 1024, m["VmHWM"] / 1024,
                  m["RssAnon"] / 1024, m["RssFile"] / 1024, m["RssShmem"] / 1024), flush=True)
        return m


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("program", help="the native build's vardholm")
    ap.add_argument("--minutes", type=float, default=5.0)
    ap.add_argument("--sizes", default="1024x768,1920x1080,3840x2160")
    args = ap.parse_args()
    exe = os.path.abspath(args.program)
    os.environ.setdefault("VARDHOLM", exe)
    for size in args.sizes.split(","):
        width, height = (int(v) for v in size.split("x"))
        measure(exe, width, height, args.minutes)


if __name__ == "__main__":
    main()
