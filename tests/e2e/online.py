"""Matches on two machines: two native programs, each in a virtual display
of its own, through a NATS relay started here on a free loopback port.

  - a whole match by real input on both sides: the host builds and shoots
    in its display, the guest in its own; each shot strikes on both
    screens, and the match ends in the same victory with the same castles,
    pixel for pixel;
  - a third program that asks for the same room is told the room is full;
  - a code that no one hosts says so.
"""

import contextlib
import os
import re
import shutil
import socket
import subprocess
import time

import pytest

import scenario
from driver import Session, log, native_program, artifacts_dir

W, H = 1024, 768


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def relay():
    """A NATS server on 127.0.0.1 for the test alone; yields its address."""
    if shutil.which("nats-server") is None:
        pytest.skip("no nats-server")
    port = free_port()
    log_path = os.path.join(artifacts_dir(), "nats-%d.log" % port)
    proc = subprocess.Popen(["nats-server", "-a", "127.0.0.1", "-p", str(port)],
                            stdout=open(log_path, "w"), stderr=subprocess.STDOUT, start_new_session=True)
    try:
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or proc.poll() is not None:
                    raise AssertionError("nats-server did not start on port %d" % port)
                time.sleep(0.05)
        yield "127.0.0.1:%d" % port
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def start(session, args):
    exe = native_program()
    return session.start([exe] + args, cwd=os.path.dirname(exe),
                         env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})


def wait_output(prog, pattern, timeout, what):
    """The first match of pattern in the program's output, waited for."""
    deadline = time.monotonic() + timeout
    while True:
        found = re.search(pattern, prog.output())
        if found:
            return found
        if time.monotonic() > deadline or not prog.running():
            raise AssertionError("%s: not in %s's output within %.0f s:\n%s" % (
                what, prog.name, timeout, prog.output()[-2000:]))
        time.sleep(0.05)


@contextlib.contextmanager
def two_seats(address, name):
    """The host and the guest in two displays, their match begun: yields
    ((host session, program), (guest session, program), room code)."""
    with Session(name + "_host", W, H) as hs, Session(name + "_guest", W, H) as gs:
        host = start(hs, ["--host", "--server", address])
        code = wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        log("room", code)
        guest = start(gs, ["--join", code, "--server", address])
        for prog in (host, guest):
            wait_output(prog, r"the match in room %s begins" % code, 15, "the match's start")
        yield (hs, host), (gs, guest), code


def same_castles(a, b):
    """Cells (c, r) of either castle whose pixels differ between the two
    screens."""
    differ = []
    for player in (1, 2):
        for i in range(64):
            x, y = a.cell_origin(player, i // 8, i % 8)
            box = (x, y, x + 32, y + 32)
            pa = [a.s.last.pixel(px, py) for py in range(box[1], box[3], 2) for px in range(box[0], box[2], 2)]
            pb = [b.s.last.pixel(px, py) for py in range(box[1], box[3], 2) for px in range(box[0], box[2], 2)]
            if pa != pb:
                differ.append((player, i // 8, i % 8))
    return differ


def test_whole_match_on_two_machines():
    with relay() as address, two_seats(address, "online_match") as ((hs, host), (gs, guest), code):
        solver = scenario.solver_path()
        a = scenario.Game(hs, host, solver, W, H)
        b = scenario.Game(gs, guest, solver, W, H)
        a.wait_for(a.is_intro, 10, "the host's intro")
        b.wait_for(b.is_intro, 10, "the guest's intro")
        # The guest's clicks do nothing in the host's turns: the ready
        # button of the intro is either's, but a castle cell is not.
        a.press_ready()
        for g in (a, b):
            g.wait_building(1, 0)
        b.s.click(*b.cell_centre(1, 0, 7))
        a.build(1, scenario.CASTLE_PLAN)
        a.wait_castle(1)
        b.cells[1] = list(a.cells[1])
        b.wait_castle(1, what="the host's castle on the guest's screen")
        a.press_ready()
        for g in (a, b):
            g.wait_building(2, 0)
        b.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
        b.wait_castle(2)
        a.cells[2] = list(b.cells[2])
        a.wait_castle(2, what="the guest's castle on the host's screen")
        b.press_ready()
        for g in (a, b):
            g.wait_for(g.is_shooting, 5, "player 1's first shooting turn")
        hs.save(hs.last, "shooting-start")

        shooter, misses = 1, 0
        for n in range(1, 121):
            game, other = (a, b) if shooter == 1 else (b, a)
            target = 3 - shooter
            try:
                rec = game.fire(shooter, max_misses=3 - misses)
            except scenario.Miss:
                misses += 1
                shooter = target
                continue
            if rec["next_solving"] is not None:
                rec["next_solving"].kill()
                rec["next_solving"].wait()
            # The other screen shows the same strike.
            other.cells = {1: list(game.cells[1]), 2: list(game.cells[2])}
            other.wait_castle(target, what="shot %d's strike on the other screen" % n)
            if game.parts(target) == 0:
                break
            shooter = target
        winner = 1 if a.parts(2) == 0 else 2
        log("player %d won after %d shots" % (winner, n))
        for g in (a, b):
            g.wait_for(g.is_victory, 5, "the victory of player %d" % winner)
        # The last ball may still bounce across one screenshot: the castles
        # are compared once it has gone from both.
        deadline = time.monotonic() + 15
        while True:
            a.screenshot()
            b.screenshot()
            differ = same_castles(a, b)
            if not differ or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        hs.save(hs.last, "victory-host")
        gs.save(gs.last, "victory-guest")
        assert not differ, "castle cells that differ between the two screens: %s" % differ[:10]
        assert a.read_castle(a.s.last, 1, False) == b.read_castle(b.s.last, 1, False)
        assert a.read_castle(a.s.last, 2, False) == b.read_castle(b.s.last, 2, False)
        for prog in (host, guest):
            assert "differ" not in prog.output(), prog.output()[-2000:]


def test_third_joiner_and_a_room_no_one_hosts():
    with relay() as address, two_seats(address, "online_refusals") as ((hs, host), (gs, guest), code):
        with Session("online_third", W, H) as ts:
            third = start(ts, ["--join", code, "--server", address])
            wait_output(third, r"the room is full", 10, "the third joiner's refusal")
            ts.snapshot("third-refused")
            nobody = start(ts, ["--join", "0000-0000-00000", "--server", address])
            wait_output(nobody, r"No one hosts room 0000-0000-00000", 15, "a room no one hosts")
        # The match goes on for the two seated.
        assert "the room is full" not in guest.output()
        for prog in (host, guest):
            assert prog.running()
