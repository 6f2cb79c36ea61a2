#!/usr/bin/python3
"""What the network adds to a tick of the running game: the native game as
the host and as the guest of a match on two machines (a nats-server started
here on a loopback port), each in a virtual X display of its own, beside
the same game at one mouse in a third display, all three brought by real
input (xdotool) to the same state and left alone there with the pointer at
rest, and measured in the same windows: each process's threads' run time
and context switches (bench/cpu_in_xvfb.py's readings), and its heap
allocations a tick (tools/call_counts.so preloaded), several windows a
state. The states:

  - waiting: the host's introduction with its room's code, no guest yet
    (the guest is not started), beside the introduction at one mouse;
  - building: player 1's building turn, ten parts placed (on the host's
    screen; the guest watches), beside the same turn at one mouse;
  - shooting: player 1's first shooting turn, both castles built.

For each state and seat it prints each window's share of a core, the ratio
to the game at one mouse, the difference a tick (20 a second) in
microseconds and the context switches a second, and the medians. The
relay's own time is not counted.

    bench/online_cpu.py build/native/vardholm [--seconds 10] [--rounds 3]
                        [--size 1024x768]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools", "e2e"))
import cpu_in_xvfb  # noqa: E402  (it asks for Debian's interpreter first)
import driver  # noqa: E402
import scenario  # noqa: E402

TICKS_A_SECOND = 20


def measure(state, seats, seconds, rounds, counts_paths):
    """seats: (label, program) with "one mouse" first; counts_paths: each
    seat's call counters. Prints each window
    and the medians; returns each seat's medians: {label: (share %,
    ratio to one mouse, difference a tick in us, switches a second)}, the
    ratio and the difference taken window by window."""
    shares = {label: [] for label, _ in seats}
    switches = {label: [] for label, _ in seats}
    allocations = {label: [] for label, _ in seats}
    loads = []
    for _ in range(rounds):
        start_cpu = {label: cpu_in_xvfb.cpu_seconds(p.popen.pid) for label, p in seats}
        start_switches = {label: cpu_in_xvfb.context_switches(p.popen.pid) for label, p in seats}
        start_allocations = {label: cpu_in_xvfb.counts(counts_paths[label])[0] for label, _ in seats}
        start = time.monotonic()
        time.sleep(seconds)
        took = time.monotonic() - start
        for label, p in seats:
            if not p.running():
                raise SystemExit("%s ended while measuring %s:\n%s" % (label, state, p.output()[-2000:]))
            shares[label].append(100.0 * (cpu_in_xvfb.cpu_seconds(p.popen.pid) - start_cpu[label]) / took)
            switches[label].append((cpu_in_xvfb.context_switches(p.popen.pid) - start_switches[label]) / took)
            allocations[label].append((cpu_in_xvfb.counts(counts_paths[label])[0] - start_allocations[label]) /
                                      (took * TICKS_A_SECOND))
        loads.append(cpu_in_xvfb.load_average())
    base = shares[seats[0][0]]
    medians = {}
    for label, _ in seats:
        line = "%-9s %-9s %s %% of a core" % (state, label, " ".join("%.2f" % x for x in shares[label]))
        ratios, extra = [1.0], [0.0]
        if label != seats[0][0]:
            ratios = [a / b if b > 0 else float("inf") for a, b in zip(shares[label], base)]
            # A share of a core in % is 10,000 us a second: per tick, / 20.
            extra = [(a - b) * 10000.0 / TICKS_A_SECOND for a, b in zip(shares[label], base)]
            line += "  / one mouse %s (median %.2f)  %s us a tick (median %+.0f)" % (
                " ".join("%.2f" % x for x in ratios), statistics.median(ratios),
                " ".join("%+.0f" % x for x in extra), statistics.median(extra))
        line += "  context switches a second %s  allocations a tick %s" % (
            " ".join("%.0f" % x for x in switches[label]), " ".join("%.1f" % x for x in allocations[label]))
        print(line, flush=True)
        medians[label] = (statistics.median(shares[label]), statistics.median(ratios), statistics.median(extra),
                          statistics.median(switches[label]))
    print("%-9s load average %s" % (state, "-".join("%.1f" % x for x in (min(loads), max(loads)))), flush=True)
    return medians


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("program", help="the native build's vardholm")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--size", default="1024x768")
    args = ap.parse_args()
    if shutil.which("nats-server") is None:
        raise SystemExit("no nats-server")
    W, H = (int(v) for v in args.size.split("x"))
    exe = os.path.abspath(args.program)
    os.environ.setdefault("VARDHOLM", exe)
    preload = os.path.join(os.path.dirname(exe), "tools", "call_counts.so")
    port = driver.free_port()
    address = "127.0.0.1:%d" % port
    print("load average at the start: %.2f" % cpu_in_xvfb.load_average(), flush=True)
    nats = subprocess.Popen(["nats-server", "-a", "127.0.0.1", "-p", str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    summary = []
    try:
        time.sleep(0.5)
        with driver.Session("online_cpu_one_mouse", W, H) as ls, driver.Session("online_cpu_host", W, H) as hs, \
                driver.Session("online_cpu_guest", W, H) as gs, \
                tempfile.TemporaryDirectory(prefix="vardholm-online-cpu-") as tmp:
            counts_paths = {label: os.path.join(tmp, label.replace(" ", "-")) for label in ("one mouse", "host", "guest")}

            def env(label):
                return {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11", "LD_PRELOAD": preload,
                        "VARDHOLM_CALL_COUNTS": counts_paths[label]}

            solver = scenario.solver_path()
            local = ls.start([exe], cwd=os.path.dirname(exe), env=env("one mouse"), name="one-mouse")
            host = hs.start([exe, "--host", "--server", address], cwd=os.path.dirname(exe), env=env("host"),
                            name="host")
            code = driver.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15).group(1)
            one = scenario.Game(ls, local, solver, W, H)
            a = scenario.Game(hs, host, solver, W, H)
            rest = (W // 2, H // 3)  # over neither the ready button nor the castles

            def settle(*sessions):
                for s in sessions:
                    s.move(*rest)
                time.sleep(1.0)  # past the first frames of the state

            for g in (one, a):
                g.wait_for(g.is_intro, 20, "the introduction")
            settle(ls, hs)
            m = measure("waiting", [("one mouse", local), ("host", host)], args.seconds, args.rounds, counts_paths)
            summary.append(("waiting", m))

            guest = gs.start([exe, "--join", code, "--server", address], cwd=os.path.dirname(exe),
                             env=env("guest"), name="guest")
            for prog in (host, guest):
                driver.wait_output(prog, "the match in room %s begins" % code, 15)
            b = scenario.Game(gs, guest, solver, W, H)
            b.wait_for(b.is_intro, 10, "the guest's introduction")
            seats = [("one mouse", local), ("host", host), ("guest", guest)]
            for g in (one, a):
                g.press_ready()
                g.wait_building(1, 0)
                g.build(1, scenario.CASTLE_PLAN[:10])
                g.wait_castle(1)
            b.cells[1] = list(a.cells[1])
            b.wait_castle(1, what="the host's castle on the guest's screen")
            settle(ls, hs, gs)
            summary.append(("building", measure("building", seats, args.seconds, args.rounds, counts_paths)))

            for g in (one, a):
                g.build(1, scenario.CASTLE_PLAN[10:])
                g.wait_castle(1)
                g.press_ready()
            for g in (one, b):
                g.wait_building(2, 0)
                g.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
                g.wait_castle(2)
                g.press_ready()
            for g in (one, a, b):
                g.wait_for(g.is_shooting, 5, "player 1's first shooting turn")
            settle(ls, hs, gs)
            summary.append(("shooting", measure("shooting", seats, args.seconds, args.rounds, counts_paths)))
    finally:
        nats.terminate()
        nats.wait()
    print("\nmedians: state, seat, % of a core (at one mouse), the ratio, the difference a tick, "
          "context switches a second (at one mouse)")
    for state, m in summary:
        base_share, _, _, base_switches = m["one mouse"]
        for label, (share, ratio, extra, switches) in m.items():
            if label == "one mouse":
                continue
            print("%-9s %-6s %.2f %% (%.2f %%)  %.2f  %+.0f us a tick  %.0f a second (%.0f)" % (
                state, label, share, base_share, ratio, extra, switches, base_switches))


if __name__ == "__main__":
    main()
