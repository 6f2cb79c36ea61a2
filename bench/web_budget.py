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

    python3 bench/web_budget.py --beside-native [SITE] [--seconds 10]

brings the page and the native game (build/native/vardholm in a virtual X
display, $VARDHOLM for another) side by side to each state -- the intro, a
building turn, a shooting turn, the victory -- at 1024 x 768 and at
1920 x 1080, and reads both over the same windows: the page's renderer and
GPU process together against the native game (budget: at most 3 times the
native game's share in every state, and at most 5 % of one core in a
building turn at 1024 x 768).

    python3 bench/web_budget.py --beside-yardstick [SITE] [--seconds 10] [--size WxH]...

brings the page to each state at 1024 x 768 and at 1920 x 1080 (or the
sizes given), records the bands of changed rows its next 100 presents send,
and has the yardstick page (bench/yardstick_page/: a canvas of the same
size and nothing else) replay them, 20 times a second, with the same
putImageData calls on rows it changes; each runs in a headless Chromium of
its own and both are read over the same window. Prints per state the share
of a core of each page's renderer, GPU and browser processes together, the
ratio (budget: the page at most 1.2 times the yardstick page in every
state), the renderer's CPU a tick and each script's own time a tick. With
--plain-drawing the yardstick page also does, every tick, the work the
game's drawing order makes any plain layer do (bench/yardstick_work.h at
the page's size: 2.5 frames of 16-bit pixels written and one read), for a
figure beside the budget's.
"""

import argparse
import gzip
import os
import statistics
import sys
import threading
import time

sys.dont_write_bytecode = True
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL", "selenium")
import browser  # noqa: E402
import driver  # noqa: E402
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


STATES = ["intro", "building", "shooting", "victory"]


def walk(s, prog, W, H, arrived, go_on, errors):
    """Brings one game through STATES; at each it rests the pointer, tells
    `arrived` and waits for `go_on` while it is measured."""
    try:
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)

        def reached():
            s.move(W // 2, H // 3)
            time.sleep(1.0)
            arrived.wait()
            go_on.wait()

        game.wait_for(game.is_intro, 20, "the intro")
        reached()
        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, scenario.CASTLE_PLAN[:10])
        game.wait_castle(1)
        reached()
        game.build(1, scenario.CASTLE_PLAN[10:])
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
        game.press_ready()
        game.wait_for(game.is_shooting, 5, "player 1's first shooting turn")
        reached()
        winner = game.battle()
        game.wait_for(game.is_victory, 5, "the victory of player %d" % winner)
        reached()
    except BaseException as e:
        errors.append(e)
        arrived.abort()
        go_on.abort()


def beside_native(site, seconds):
    exe = os.path.abspath(os.environ.get("VARDHOLM", os.path.join(ROOT, "build", "native", "vardholm")))
    os.environ.setdefault("VARDHOLM", exe)
    os.environ.setdefault("VARDHOLM_BINARY_DIR", os.path.dirname(exe))
    hz = os.sysconf("SC_CLK_TCK")
    print("the page (renderer + GPU process) beside the native game, %% of one core over %.0f s windows" % seconds)
    for W, H in ((1024, 768), (1920, 1080)):
        with driver.Session("budget_native_%dx%d" % (W, H), W, H) as x, \
                browser.BrowserSession("budget_web_%dx%d" % (W, H), site, W, H) as s:
            prog = x.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy"})
            page = s.open(query="?nolock")
            arrived, go_on, errors = threading.Barrier(3), threading.Barrier(3), []
            threads = [threading.Thread(target=walk, args=(x, prog, W, H, arrived, go_on, errors), daemon=True),
                       threading.Thread(target=walk, args=(s, page, W, H, arrived, go_on, errors), daemon=True)]
            for t in threads:
                t.start()
            procs = chromium_processes(s.browser.service.process.pid)
            pids = procs.get("renderer", []) + procs.get("gpu-process", [])
            for state in STATES:
                try:
                    arrived.wait(timeout=400)
                except threading.BrokenBarrierError:
                    raise SystemExit("a game did not reach the %s: %r" % (state, errors))
                native0, web0, t0 = cpu_ticks(prog.popen.pid), sum(cpu_ticks(p) for p in pids), time.monotonic()
                time.sleep(seconds)
                took = time.monotonic() - t0
                native = 100.0 * (cpu_ticks(prog.popen.pid) - native0) / hz / took
                web = 100.0 * (sum(cpu_ticks(p) for p in pids) - web0) / hz / took
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                ratio = web / native if native > 0 else float("inf")
                verdict = "ok" if ratio <= 3 else "OVER"
                if (W, state) == (1024, "building"):
                    verdict += ", %s against 5 %%" % ("ok" if web <= 5 else "OVER")
                print("  %4d x %-4d %-9s page %5.1f %%  native %5.1f %%  ratio %4.1f  (%s; load %s)" % (
                    W, H, state, web, native, ratio, verdict, load), flush=True)
                go_on.wait(timeout=30)
            for t in threads:
                t.join(30)


YARDSTICK_PAGE = os.path.join(ROOT, "bench", "yardstick_page")
RECORDED_TICKS = 100  # 5 s of the game's presents, replayed by the yardstick page in a loop
KINDS = ("renderer", "gpu-process", "browser")


def process_ticks(pids):
    total = 0
    for p in pids:
        try:
            total += cpu_ticks(p)
        except OSError:  # a process that ended
            pass
    return total


def beside_yardstick(site, seconds, sizes, drawing=False):
    """The page and the yardstick page in the same windows, each in a headless
    Chromium of its own: at each state the page's bands of changed rows are
    recorded over RECORDED_TICKS presents, the yardstick page replays them,
    and both are read over the same window."""
    # The shots of the shooting turn are aimed by the native build's aim solver.
    os.environ.setdefault("VARDHOLM_BINARY_DIR", os.path.join(ROOT, "build", "native"))
    hz = os.sysconf("SC_CLK_TCK")
    print("the page beside the yardstick page that sends the same bands%s, %% of one core over %.0f s windows"
          % (" and draws as a plain layer must" if drawing else "", seconds))
    print("  (renderer + GPU + browser processes; the renderer's CPU a tick; the script's own time a tick)")
    results = []
    for W, H in sizes:
        with browser.BrowserSession("budget_web_%dx%d" % (W, H), site, W, H) as s, \
                browser.BrowserSession("budget_yardstick_%dx%d" % (W, H), YARDSTICK_PAGE, W, H) as y:
            page = s.open(query="?nolock")
            y.browser.get(y.server.url + "index.html")
            arrived, go_on, errors = threading.Barrier(2), threading.Barrier(2), []
            walker = threading.Thread(target=walk, args=(s, page, W, H, arrived, go_on, errors), daemon=True)
            walker.start()
            page_procs = chromium_processes(s.browser.service.process.pid)
            yard_procs = chromium_processes(y.browser.service.process.pid)
            for state in STATES:
                try:
                    arrived.wait(timeout=400)
                except threading.BrokenBarrierError:
                    raise SystemExit("the page did not reach the %s: %r" % (state, errors))
                s.script("window.vardholm.recordBands(arguments[0]);", RECORDED_TICKS)
                deadline = time.monotonic() + RECORDED_TICKS / 20.0 + 10
                while len(s.script("return window.vardholm.recordedBands();")) < RECORDED_TICKS:
                    if time.monotonic() > deadline:
                        raise SystemExit("the page made too few presents in the %s" % state)
                    time.sleep(0.2)
                ticks = s.script("return window.vardholm.recordedBands();")
                rows = sum(H if t is None else sum(t[i + 3] - t[i + 1] for i in range(0, len(t), 4)) for t in ticks)
                pixels = sum(W * H if t is None else
                             sum((t[i + 2] - t[i]) * (t[i + 3] - t[i + 1]) for i in range(0, len(t), 4))
                             for t in ticks)
                y.script("window.yardstick.play(arguments[0], arguments[1], arguments[2], arguments[3]);",
                         W, H, ticks, drawing)
                time.sleep(1.0)

                def read():
                    st, ys = s.script("return window.vardholm;"), y.script("return window.yardstick;")
                    return ({k: process_ticks(page_procs.get(k, [])) for k in KINDS},
                            {k: process_ticks(yard_procs.get(k, [])) for k in KINDS},
                            st["presents"], st["busyMs"], ys["ticks"], ys["busyMs"], time.monotonic())
                p0, y0, pres0, pbusy0, yt0, ybusy0, t0 = read()
                time.sleep(seconds)
                p1, y1, pres1, pbusy1, yt1, ybusy1, t1 = read()
                y.script("window.yardstick.stop();")
                took = t1 - t0

                def share(a, b, kinds=KINDS):
                    return 100.0 * sum(b[k] - a[k] for k in kinds) / hz / took
                page_share, yard_share = share(p0, p1), share(y0, y1)
                presents, yticks = max(1, pres1 - pres0), max(1, yt1 - yt0)
                page_tick = 1000.0 * (p1["renderer"] - p0["renderer"]) / hz / presents
                yard_tick = 1000.0 * (y1["renderer"] - y0["renderer"]) / hz / yticks
                ratio = page_share / yard_share if yard_share > 0 else float("inf")
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                print("  %4d x %-4d %-9s page %4.1f %% (renderer %4.1f, gpu %4.1f)  yardstick %4.1f %% "
                      "(renderer %4.1f, gpu %4.1f)  ratio %4.2f (%s)" % (
                          W, H, state, page_share, share(p0, p1, ["renderer"]), share(p0, p1, ["gpu-process"]),
                          yard_share, share(y0, y1, ["renderer"]), share(y0, y1, ["gpu-process"]), ratio,
                          "ok" if ratio <= 1.2 else "OVER"), flush=True)
                print("  %11s %-9s renderer a tick: page %.2f ms, yardstick %.2f ms; script a tick: program "
                      "%.2f ms, yardstick %.2f ms; %d and %d ticks; %.0f rows, %.0f kpixels a tick; load %s" % (
                          "", "", page_tick, yard_tick, (pbusy1 - pbusy0) / presents, (ybusy1 - ybusy0) / yticks,
                          presents, yticks, rows / len(ticks), pixels / len(ticks) / 1000.0, load), flush=True)
                results.append((W, state, ratio))
                go_on.wait(timeout=30)
            walker.join(30)
    worst = max(results, key=lambda r: r[2])
    print("worst: %d wide, %s, %.2f x the yardstick page (budget 1.2: %s)" % (
        worst[0], worst[1], worst[2], "ok" if worst[2] <= 1.2 else "OVER"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("site", nargs="?", default=os.path.join(ROOT, "build", "web", "site"),
                    help="the browser build's site (default: build/web/site)")
    ap.add_argument("--beside-native", action="store_true",
                    help="measure the page beside the native game in the same windows, in every state")
    ap.add_argument("--beside-yardstick", action="store_true",
                    help="measure the page beside the yardstick page fed the page's own bands, in every state")
    ap.add_argument("--seconds", type=float, default=10.0,
                    help="with --beside-native or --beside-yardstick: the length of each measuring window")
    ap.add_argument("--plain-drawing", action="store_true",
                    help="with --beside-yardstick: the yardstick page also writes 2.5 frames and reads one a tick")
    ap.add_argument("--size", action="append", metavar="WxH",
                    help="with --beside-yardstick: a page size (default: 1024x768 and 1920x1080)")
    args = ap.parse_args()
    site = os.path.abspath(args.site)
    if args.beside_yardstick:
        sizes = [tuple(int(v) for v in size.split("x")) for size in args.size] if args.size else \
            [(1024, 768), (1920, 1080)]
        beside_yardstick(site, args.seconds, sizes, args.plain_drawing)
        return
    if args.beside_native:
        beside_native(site, args.seconds)
        return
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
