"""Matches on two machines: two native programs, each in a virtual display
of its own, through a NATS relay started here on a free loopback port.

  - a whole match by real input on both sides: the host builds and shoots
    in its display, the guest in its own; each shot strikes on both
    screens, and the match ends in the same victory with the same castles,
    pixel for pixel;
  - the relay stopped for five seconds mid-match: both programs connect
    again, send again what was lost, and the match ends as it would have;
  - a third program that asks for the same room is told the room is full;
  - a code that no one hosts says so, and so do a relay that is not there
    and a code mistyped; a guest whose screen is not the host's size plays;
  - a host whose guest vanishes says so within five seconds;
  - the native build and the Windows build under Wine (a prefix of its
    own, in a display of the same size) play a whole match the same way,
    each of them hosting once, and again with the relay stopped for five
    seconds mid-match; the Windows build is told the room is full,
    that no one hosts a room and that the relay is not there, reaching the
    relay by its host name, and as a host it says when its guest vanishes.
"""

import contextlib
import os
import shutil
import signal
import socket
import subprocess
import time

import pytest

import scenario
import driver
from driver import Session, log, native_program, artifacts_dir, free_port, wait_output

W, H = 1024, 768


class Relay:
    """A NATS server on 127.0.0.1 for the test alone, at a free port; it can
    be stopped and started again on the same port."""

    def __init__(self):
        if shutil.which("nats-server") is None:
            pytest.skip("no nats-server")
        self.port = free_port()
        self.address = "127.0.0.1:%d" % self.port
        self.proc = None
        self.starts = 0

    def start(self):
        self.starts += 1
        log_path = os.path.join(artifacts_dir(), "nats-%d-%d.log" % (self.port, self.starts))
        self.proc = subprocess.Popen(["nats-server", "-a", "127.0.0.1", "-p", str(self.port)],
                                     stdout=open(log_path, "w"), stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise AssertionError("nats-server did not start on port %d" % self.port)
                time.sleep(0.05)

    def stop(self):
        if self.proc is None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None


@contextlib.contextmanager
def relay():
    """A relay started for the test; yields it."""
    r = Relay()
    try:
        r.start()
        yield r
    finally:
        r.stop()


def start(session, args):
    exe = native_program()
    return session.start([exe] + args, cwd=os.path.dirname(exe),
                         env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})


def windows_exe():
    """The Windows build to run under Wine; the test is skipped without one."""
    exe = driver.windows_program()
    if exe is None:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build to run")
    return exe


def online_args(kind, role, value=None):
    """A seat's command line in its build's spelling: role is "host" or
    "join" (value the room's code), then the relay's address."""
    if kind == "windows":
        return ["/host"] if role == "host" else ["/join:" + value]
    return ["--host"] if role == "host" else ["--join", value]


def server_args(kind, address):
    return ["/server:" + address] if kind == "windows" else ["--server", address]


@contextlib.contextmanager
def seat(kind, name, args, width=W, height=H):
    """One program in a display of its own: the native build, or the
    Windows build under Wine in a prefix of its own. Yields (session,
    program)."""
    if kind == "windows":
        with driver.windows_game(name, width, height, windows_exe(), args) as game:
            yield game
        return
    with Session(name, width, height) as s:
        yield s, start(s, args)


# How long a build takes to open a room and to be seated in one: Wine
# starts slowly.
START_TIMEOUT = {"native": 15, "windows": 60}


@contextlib.contextmanager
def two_seats(address, name, host_kind="native", guest_kind="native"):
    """The host and the guest in two displays, their match begun: yields
    ((host session, program), (guest session, program), room code)."""
    with seat(host_kind, name + "_host", online_args(host_kind, "host") + server_args(host_kind, address)) as (hs, host):
        code = wait_output(host, r"Room code: ([0-9A-Z-]+)", START_TIMEOUT[host_kind], "the room's code").group(1)
        log("room", code)
        with seat(guest_kind, name + "_guest",
                  online_args(guest_kind, "join", code) + server_args(guest_kind, address)) as (gs, guest):
            for prog in (host, guest):
                wait_output(prog, r"the match in room %s begins" % code, START_TIMEOUT[guest_kind],
                            "the match's start")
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


def relay_cut_after_shot(r, progs, shot=2):
    """An after_shot for battle(): after the given shot the relay stops for
    five seconds, and each program must say its connection is lost."""
    def cut(n):
        if n != shot:
            return
        log("the relay stops for 5 s")
        r.stop()
        time.sleep(5)
        r.start()
        for prog in progs:
            wait_output(prog, r"connection to the relay is lost", 5, "the lost connection said")
    return cut


def guest_vanishes(hs, host, guest, limit, who="the host"):
    """The seated guest killed without a word: the host says so within
    `limit` seconds and plays on."""
    assert "the room is full" not in guest.output()
    for prog in (host, guest):
        assert prog.running()
    os.kill(guest.popen.pid, signal.SIGKILL)
    guest.popen.wait(5)
    t = time.monotonic()
    wait_output(host, r"the other player does not answer", limit, "%s saying its guest is gone" % who)
    log("%s said its guest is gone %.1f s after the kill" % (who, time.monotonic() - t))
    hs.snapshot("guest-gone")
    assert host.running()


def build_both(a, b, before_reading=None):
    """From the intro to player 1's first shot, each castle built on its
    owner's screen and seen on the other's. before_reading(game), where
    given, runs before a screen's castles are read (a compositor's cursor
    drawn into the picture is moved off them)."""
    def reading(g):
        if before_reading:
            before_reading(g)
        return g
    a.wait_for(a.is_intro, 10, "the host's intro")
    b.wait_for(b.is_intro, 10, "the guest's intro")
    a.press_ready()
    for g in (a, b):
        g.wait_building(1, 0)
    # The guest's clicks do nothing in the host's turns.
    b.s.click(*b.cell_centre(1, 0, 7))
    a.build(1, scenario.CASTLE_PLAN)
    reading(a).wait_castle(1)
    b.cells[1] = list(a.cells[1])
    reading(b).wait_castle(1, what="the host's castle on the guest's screen")
    a.press_ready()
    for g in (a, b):
        g.wait_building(2, 0)
    b.build(2, scenario.mirrored(scenario.CASTLE_PLAN))
    reading(b).wait_castle(2)
    a.cells[2] = list(b.cells[2])
    reading(a).wait_castle(2, what="the guest's castle on the host's screen")
    b.press_ready()
    for g in (a, b):
        g.wait_for(g.is_shooting, 5, "player 1's first shooting turn")


def battle(a, b, after_shot=None):
    """Aimed shots, the host's from its screen and the guest's from its own,
    until a castle falls; each strike is seen on both screens. Returns the
    winner."""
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
        for g in (a, b):
            if "differ" in g.prog.output():
                raise AssertionError("the two games differ after shot %d: %s" % (n, g.prog.output()[-500:]))
        # The ball may bounce on and strike again after the shooter's screen
        # first showed the strike: the other screen is compared with the
        # shooter's as it is now, both castles, until they agree.
        def alike(img):
            shooters = game.screenshot()
            now = {p: game.read_castle(shooters, p) for p in (1, 2)}
            return now if all(other.read_castle(img, p) == now[p] for p in (1, 2)) else None
        game.cells = other.wait_for(alike, 8, "shot %d's strike on the other screen" % n)
        other.cells = {1: list(game.cells[1]), 2: list(game.cells[2])}
        if game.parts(target) == 0:
            winner = shooter
            log("player %d won after %d shots" % (winner, n))
            return winner
        if after_shot:
            after_shot(n)
        shooter = target
    raise AssertionError("no castle fell")


def same_victory(a, b, winner, progs):
    """Both screens in the victory of `winner` with the same castles."""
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
    a.s.save(a.s.last, "victory-host")
    b.s.save(b.s.last, "victory-guest")
    assert not differ, "castle cells that differ between the two screens: %s" % differ[:10]
    assert a.read_castle(a.s.last, 1, False) == b.read_castle(b.s.last, 1, False)
    assert a.read_castle(a.s.last, 2, False) == b.read_castle(b.s.last, 2, False)
    for prog in progs:
        assert "differ" not in prog.output(), prog.output()[-2000:]


def whole_match(seats, after_shot=None):
    """Both castles built and a match of aimed shots, each side by its own
    real input, to the same victory with the same castles; seats is
    ((host session, program), (guest session, program))."""
    (hs, host), (gs, guest) = seats
    solver = scenario.solver_path()
    a = scenario.Game(hs, host, solver, W, H)
    b = scenario.Game(gs, guest, solver, W, H)
    build_both(a, b)
    hs.save(hs.last, "shooting-start")
    winner = battle(a, b, after_shot)
    same_victory(a, b, winner, (host, guest))
    assert host.running() and guest.running()


def test_whole_match_on_two_machines():
    with relay() as r, two_seats(r.address, "online_match") as (host, guest, code):
        whole_match((host, guest))


def relay_cut_mid_match(name, host_kind="native", guest_kind="native"):
    """A match whose relay stops for five seconds after the second shot:
    both programs say the connection is lost, connect again and the match
    ends as it would have."""
    with relay() as r, two_seats(r.address, name, host_kind, guest_kind) as (host, guest, code):
        whole_match((host, guest), after_shot=relay_cut_after_shot(r, (host[1], guest[1])))


def test_relay_stopped_for_five_seconds_mid_match():
    relay_cut_mid_match("online_cut")


def test_third_joiner_a_room_no_one_hosts_and_a_guest_gone():
    with relay() as r, two_seats(r.address, "online_refusals") as ((hs, host), (gs, guest), code):
        with Session("online_third", W, H) as ts:
            third = start(ts, ["--join", code, "--server", r.address])
            wait_output(third, r"the room is full", 10, "the third joiner's refusal")
            ts.snapshot("third-refused")
            nobody = start(ts, ["--join", "0000-0000-00000", "--server", r.address])
            wait_output(nobody, r"No one hosts room 0000-0000-00000", 15, "a room no one hosts")
            nowhere = start(ts, ["--host", "--server", "127.0.0.1:%d" % free_port()])
            wait_output(nowhere, r"cannot reach the relay at 127\.0\.0\.1:\d+", 15, "a relay that is not there")
            # A guest whose screen is not the host's size plays at the host's,
            # 1024 x 768 shown shrunk whole in its 800 x 600: the introduction's
            # panel where the host's stands, scaled.
            other_host = start(ts, ["--host", "--server", r.address])
            other_code = wait_output(other_host, r"Room code: ([0-9A-Z-]+)", 15, "a second room's code").group(1)
            with Session("online_small", 800, 600) as ss:
                small = start(ss, ["--join", other_code, "--server", r.address])
                for prog in (other_host, small):
                    wait_output(prog, r"the match in room %s begins" % other_code, 15,
                                "a guest of another screen size seated")
                ss.wait_for(lambda img: img.pixel(60 * 800 // 1024, 60 * 600 // 768) == scenario.PANEL
                            and img.pixel(20 * 800 // 1024, 300 * 600 // 768) == scenario.SKY, 5,
                            "the host's introduction, shrunk")
                ss.snapshot("screen-scaled")
                assert small.running()
            # A code that cannot be one is refused before the game starts.
            typo = start(ts, ["--join", "7K3M-9QXT-A2B4"])
            assert ts.wait_exit(typo, 10) == 2
            assert "the room's code is thirteen letters and digits" in typo.output(), typo.output()
        # The match goes on for the two seated; then a guest that vanishes
        # without a word: the host says so within 5 s (and a little for a
        # loaded machine), and plays on.
        guest_vanishes(hs, host, guest, 8)


@pytest.mark.parametrize("host_kind,guest_kind", [("native", "windows"), ("windows", "native")])
def test_whole_match_between_native_and_windows(host_kind, guest_kind):
    with relay() as r, two_seats(r.address, "online_%s_%s" % (host_kind, guest_kind), host_kind, guest_kind) as (
            host, guest, code):
        whole_match((host, guest))


def test_relay_stopped_between_native_and_windows():
    relay_cut_mid_match("online_cut_windows", "native", "windows")


def test_windows_refusals():
    """A room the Windows build hosts for a native guest: the Windows build
    as its third joiner, in a room no one hosts and with no relay, the
    relay named by its host name; then the guest vanishes, and the Windows
    host says so."""
    with relay() as r, two_seats(r.address, "online_windows_refusals", "windows", "native") as (
            (hs, host), (gs, guest), code):
        by_name = "localhost:%d" % r.port
        with driver.WinePrefix() as prefix, Session("online_windows_refused", W, H) as ws:
            def wine(args):
                exe = windows_exe()
                return ws.start(["wine", exe] + args, cwd=os.path.dirname(exe), env=prefix.env(ws.display),
                                name="vardholm.exe")
            try:
                for args, said, what in (
                        (["/join:" + code.lower(), "/server:" + by_name], r"room %s: the room is full" % code,
                         "the third joiner's refusal"),
                        (["/join:0000-0000-00000", "/server:" + by_name], r"No one hosts room 0000-0000-00000",
                         "a room no one hosts"),
                        (["/host", "/server:127.0.0.1:%d" % free_port()],
                         r"cannot reach the relay at 127\.0\.0\.1:\d+", "a relay that is not there")):
                    prog = wine(args)
                    wait_output(prog, said, START_TIMEOUT["windows"], what)
                    # The introduction says it too, and the game plays on
                    # at one mouse.
                    ws.wait_for(lambda img: img.pixel(60, 60) == scenario.PANEL, 15, "the introduction's panel",
                                watch=prog)
                    time.sleep(0.2)  # a few ticks, for the picture to show the words
                    ws.snapshot(what.replace(" ", "-").replace("'", ""))
                    assert prog.running(), "%s: the program ended\n%s" % (what, prog.output()[-2000:])
                    prog.kill()
            finally:
                prefix.kill_server()
        guest_vanishes(hs, host, guest, 10, "the Windows host")
