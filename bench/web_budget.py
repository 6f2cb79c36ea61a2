#!/usr/bin/python3
"""The browser build's budgets, measured in headless Chromium (not a test).

    bench/web_budget.py [SITE]     SITE defaults to build/web/site

Prints:
  - the site's size: each file and the total, raw and gzip-compressed (the
    budget: at most 1 MB compressed in total);
  - from navigation to the first picture and to the first game frame on a
    1024 x 768 page, the median of several loads (budget: 500 ms to the
    first game frame);
  - the CPU the page's processes take during player 1's building turn, over
    ten seconds with the pointer still (budget: 5 % of one core for the
    page's renderer).
"""

import argparse
import gzip
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL", "selenium")
import browser  # noqa: E402
import scenario  # noqa: E402

LOADS = 7
CPU_SECONDS = 10


def site_size(site):
    rows, raw, packed = [], 0, 0
    for folder, _, files in os.walk(site):
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            z = len(gzip.compress(data, 9))
            rows.append((os.path.relpath(path, site), len(data), z))
            raw += len(data)
            packed += z
    return rows, raw, packed


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def chromium_processes(root):
    """The processes under root (the session's chromedriver) by type:
    "browser", "renderer", "gpu-process", ... as their command lines say
    (Chromium rewrites them, so they are split on spaces too)."""
    parents = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    tree, grew = {root}, True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    out = {}
    for pid in tree - {root}:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                argv = f.read().replace(b"\0", b" ").split()
        except OSError:
            continue
        kinds = [a[7:].decode() for a in argv if a.startswith(b"--type=")]
        out.setdefault(kinds[0] if kinds else "browser", []).append(pid)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web", "site"),
                    help="the browser build's site (default: build/web/site)")
    site = os.path.abspath(ap.parse_args().site)
    rows, raw, packed = site_size(site)
    print("site %s" % site)
    for name, size, z in rows:
        print("  %-40s %9d bytes  %9d gzip" % (name, size, z))
    print("  %-40s %9d bytes  %9d gzip  (budget 1048576 gzip: %s)" % (
        "total", raw, packed, "ok" if packed <= 1 << 20 else "OVER"))

    firsts, games = [], []
    with browser.BrowserSession("web_budget", site, 1024, 768) as s:
        for _ in range(LOADS):
            s.browser.get("about:blank")
            page = s.open()
            deadline = time.monotonic() + 5
            while len(page.state()["presentMs"]) < 2 and time.monotonic() < deadline:
                time.sleep(0.02)
            times = page.state()["presentMs"]
            # The first picture is the start-up text on the primary surface;
            # the second present is the first tick's frame.
            firsts.append(times[0])
            games.append(times[1])
        first, game_ms = statistics.median(firsts), statistics.median(games)
        print("navigation to the first picture: median %.0f ms of %d loads (%s)" % (
            first, LOADS, ", ".join("%.0f" % t for t in firsts)))
        print("navigation to the first game frame: median %.0f ms (%s)  (budget 500 ms: %s)" % (
            game_ms, ", ".join("%.0f" % t for t in games), "ok" if game_ms <= 500 else "OVER"))

        game = scenario.Game(s, page, solver=None)
        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, scenario.CASTLE_PLAN[:10])
        s.move(512, 300)
        time.sleep(1)
        procs = chromium_processes(s.browser.service.process.pid)
        def ticks(pids):
            total = 0
            for p in pids:
                try:
                    total += cpu_ticks(p)
                except OSError:
                    pass
            return total
        before = {kind: ticks(pids) for kind, pids in procs.items()}
        busy0, presents0 = page.state()["busyMs"], page.state()["presents"]
        t0 = time.monotonic()
        time.sleep(CPU_SECONDS)
        elapsed = time.monotonic() - t0
        after = {kind: ticks(pids) for kind, pids in procs.items()}
        busy, presents = page.state()["busyMs"] - busy0, page.state()["presents"] - presents0
        hz = os.sysconf("SC_CLK_TCK")
        print("CPU during player 1's building turn, %.0f s, in %% of one core:" % elapsed)
        for kind in sorted(before):
            share = 100.0 * (after[kind] - before[kind]) / hz / elapsed
            verdict = ""
            if kind == "renderer":
                verdict = "  (budget 5 %%: %s)" % ("ok" if share <= 5 else "OVER")
            print("  %-16s %5.1f %%%s" % (kind, share, verdict))
        print("  of which the program itself (compose and present): %.1f %%, %.2f ms a frame over %d frames" % (
            100.0 * busy / 1000.0 / elapsed, busy / max(1, presents), presents))


if __name__ == "__main__":
    main()
