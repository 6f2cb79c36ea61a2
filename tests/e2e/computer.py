"""A match against the computer through real input: the native build started
with --computer=hard and the Windows build under Wine with /computer:hard,
at 1024 x 768, the person's side played with xdotool.

What is checked:
  - the person's clicks build castle 1; then the computer builds castle 2
    alone, part by part over a few seconds: twenty parts, every one on the
    bottom row or on another part, roofs on top; a click of the person's on
    castle 2 meanwhile places nothing;
  - the computer presses the ready button, and the battle begins in player
    1's turn;
  - in each of three rounds the person's aimed shot knocks parts out of
    castle 2; then the computer moves the pointer to its aim, fires (the
    game puts the pointer at (385, 767), the bottom of player 1's area) and
    its shots knock parts out of castle 1 (at least one: the hard computer
    strikes about seven shots in ten, and rounds go on, up to eight, until
    one of its shots has struck);
  - Escape ends the program with code 0.

Natively, with --computer=hard:left the computer is player 1: it builds
castle 1 first, the person builds castle 2, and the computer fires first,
its shots knocking parts out of castle 2 (at least one of up to eight).

And natively, a person who clicks fifteen times a second through every
shooting turn, aimed at the computer's castle: the clicks in the computer's
turns do nothing, the first in each of the person's turns fires at once
(taking the computer's ball away), the computer shoots in each of its
turns all the same, and the match goes on to the person's victory.
"""

import os
import threading
import time

import driver
import scenario
from driver import log
from scenario import CASTLE_PLAN, EMPTY, ROOF

W, H = 1024, 768
ROUNDS = 3
MOST_ROUNDS = 8


def sound_castle_faults(cells):
    """Parts that stand on nothing, and columns not topped by a roof."""
    faults = []
    for c in range(8):
        column = cells[c * 8:c * 8 + 8]
        for r in range(7):
            if column[r] != EMPTY and column[r + 1] == EMPTY:
                faults.append("(%d, %d) stands on nothing" % (c, r))
        top = next((k for k in column if k != EMPTY), EMPTY)
        if top not in (EMPTY, ROOF):
            faults.append("column %d has no roof" % c)
    return faults


def watch_computer_build(s, game, person_clicks=True, player=2, ends=None):
    """From the start of the computer's building turn (of castle `player`)
    to the turn after it, which `ends(img)` knows (by default player 1's
    first shooting turn): checks the castle as above and returns its cells."""
    ends = ends or game.is_shooting
    if person_clicks:
        # A click on its top-left cell, which no castle of the computer's
        # reaches, must place nothing.
        game.pick(scenario.WALL)
        s.click(*game.cell_centre(player, 0, 0))
    counts = set()
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        img = s.screenshot()
        cells = game.read_castle(img, player, only_occupied=False)
        counts.add(sum(k != EMPTY for k in cells))
        if ends(img):
            break
        time.sleep(0.15)
    else:
        raise AssertionError("the computer's building turn did not end: parts seen %s" % sorted(counts))
    img = s.screenshot()
    s.save(img, "computer-castle")
    cells = game.read_castle(img, player, only_occupied=False)
    log("computer's castle:", scenario.cells_string(cells), "counts seen while building", sorted(counts))
    parts = sum(k != EMPTY for k in cells)
    assert parts == 20, "the computer's castle has %d parts" % parts
    assert cells[0] == EMPTY, "the person's click placed a part on the computer's castle"
    assert any(0 < n < 20 for n in counts), "the castle appeared at once, not part by part: %s" % counts
    faults = sound_castle_faults(cells)
    assert not faults, "the computer's castle is not sound: %s" % faults
    game.cells[player] = cells
    return cells


def play_rounds(s, game, rounds=ROUNDS, watch_glide=True):
    """Rounds of an aimed shot of the person's and one of the computer's;
    returns how many of the computer's shots struck castle 1.  With
    watch_glide, the pointer must be seen on its way to the computer's aim
    (where screenshots come fast enough to see the person's hit first)."""
    computer_strikes = 0
    n = 0
    # The hard computer strikes about seven shots in ten: after the rounds
    # asked for, more follow (up to MOST_ROUNDS) until one of its shots has.
    while n < rounds or (computer_strikes == 0 and n < MOST_ROUNDS):
        n += 1
        before = list(game.cells[1])
        game.fire(1)
        # The computer waits for the person's ball to rest, then aims.
        seen_on_the_way = set()
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            p = s.pointer()
            seen_on_the_way.add(p)
            if p == (385, 767):
                break
            time.sleep(0.05)
        else:
            raise AssertionError("the computer did not fire in round %d; pointer seen at %s" % (
                n, sorted(seen_on_the_way)[:10]))
        if watch_glide and len(seen_on_the_way) < 3:
            raise AssertionError("the pointer jumped to the computer's aim: seen only at %s" % seen_on_the_way)

        def struck(img):
            now = game.read_castle(img, 1)
            return now if now != before else None

        try:
            game.cells[1] = game.wait_for(struck, 6, "the computer's shot to strike castle 1")
            computer_strikes += 1
        except AssertionError:
            log("round %d: the computer's shot struck nothing" % n)
        s.save(s.last, "round-%d" % n)
        time.sleep(2.5)  # the ball comes to rest before the person fires again
        img = s.screenshot()
        game.cells[1] = game.read_castle(img, 1)
        game.cells[2] = game.read_castle(img, 2)
        log("round %d: parts left %d / %d" % (n, game.parts(1), game.parts(2)))
    # Eight misses in a row (one chance in some 15,000) would be a fault.
    assert computer_strikes >= 1, "the hard computer struck in none of %d rounds" % n
    return computer_strikes


def build_and_hand_over(s, game):
    """From the intro through the person's building turn to the computer's."""
    game.wait_for(game.is_intro, 15, "the intro")
    game.press_ready()
    game.wait_building(1, 0)
    game.build(1, CASTLE_PLAN)
    game.wait_castle(1)
    game.press_ready()
    # The computer starts building at once: a slow screenshot may already
    # show its first parts, so the turn is known by its highlight alone.
    game.wait_for(lambda im: game.highlighted(im, 2) and not game.highlighted(im, 1), 5,
                  "player 2's building turn (highlight on castle 2)")
    s.save(s.last, "computer-building-starts")


def test_computer_match(build):
    # Each system's manner of switches.
    args = ["--computer=hard"] if build.kind == "native" else ["/computer:hard"]
    with build.run("computer", W, H, args=args) as (s, prog):
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        build_and_hand_over(s, game)
        watch_computer_build(s, game)
        # Under Wine the screenshots come too slowly to see the glide.
        play_rounds(s, game, watch_glide=build.kind == "native")
        s.key("Escape")
        assert s.wait_exit(prog, build.exit_timeout) == 0


CLICKS_PER_SECOND = 15


class Clicker(threading.Thread):
    """Clicks at `aim` (a point it may be given anew) CLICKS_PER_SECOND times
    a second until stopped."""

    def __init__(self, s, aim):
        super().__init__(daemon=True)
        self.s, self.aim, self.clicks = s, aim, 0
        self.stopped = threading.Event()

    def run(self):
        period = 1.0 / CLICKS_PER_SECOND
        next_click = time.monotonic()
        while not self.stopped.is_set():
            self.s.click(*self.aim)
            self.clicks += 1
            next_click += period
            self.stopped.wait(max(0.0, next_click - time.monotonic()))

    def stop(self):
        self.stopped.set()
        self.join(10)


def test_clicks_many_a_second_never_stall_the_computer():
    exe = driver.native_program()
    with driver.Session("native_computer_clicks", W, H) as s:
        prog = s.start([exe, "--computer=normal"], cwd=os.path.dirname(exe),
                       env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        build_and_hand_over(s, game)
        watch_computer_build(s, game, person_clicks=False)
        aim, _, _ = game.solution(game.solve(1))
        clicker = Clicker(s, aim)
        clicker.start()
        started = time.monotonic()
        parts_seen = [game.parts(2)]
        try:
            deadline = started + 120
            while time.monotonic() < deadline:
                img = s.screenshot()
                if game.is_victory(img):
                    break
                now = game.read_castle(img, 2)
                if now != game.cells[2] and any(k != EMPTY for k in now):
                    # The person's ball struck: aim at what stands now (a
                    # picture taken as a ball passes a cell may show no shot
                    # that strikes; the next picture is read again).
                    tracked, game.cells[2] = game.cells[2], now
                    try:
                        clicker.aim, _, _ = game.solution(game.solve(1))
                        parts_seen.append(game.parts(2))
                    except AssertionError as e:
                        log("no aim for %s: %s" % (scenario.cells_string(now), e))
                        game.cells[2] = tracked
                time.sleep(0.1)
            else:
                s.save(s.last, "clicks-stalled")
                raise AssertionError("no victory after %.0f s of clicks; the computer's castle went %s" % (
                    time.monotonic() - started, parts_seen))
        finally:
            clicker.stop()
        s.save(s.last, "clicks-victory")
        log("victory after %.1f s and %d clicks; the computer's castle went %s" % (
            time.monotonic() - started, clicker.clicks, parts_seen))
        # Every turn of the person's after the first came after a shot of
        # the computer's, so a match of several strikes saw it go on shooting.
        assert len(parts_seen) > 3, parts_seen
        s.key("Escape")
        assert s.wait_exit(prog, 5) == 0


def test_computer_on_the_left():
    exe = driver.native_program()
    with driver.Session("native_computer_left", W, H) as s:
        prog = s.start([exe, "--computer=hard:left"], cwd=os.path.dirname(exe),
                       env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        game.wait_for(game.is_intro, 15, "the intro")
        game.press_ready()
        game.wait_for(lambda im: game.highlighted(im, 1) and not game.highlighted(im, 2), 5,
                      "player 1's building turn (highlight on castle 1)")
        watch_computer_build(s, game, player=1,
                             ends=lambda im: game.highlighted(im, 2) and not game.highlighted(im, 1))
        # The computer's picks left another part selected on the palette.
        game.selected = None
        game.build(2, scenario.mirrored(CASTLE_PLAN))
        game.wait_castle(2)
        game.press_ready()
        game.wait_for(game.is_shooting, 5, "the first shooting turn")
        strikes, n = 0, 0
        while n < ROUNDS or (strikes == 0 and n < MOST_ROUNDS):
            n += 1
            before = list(game.cells[2])
            # The computer fires first: the game then leaves the pointer at
            # the bottom of player 2's area.
            want = game.pointer_after_shot(1)
            deadline = time.monotonic() + 15
            while s.pointer() != want:
                assert time.monotonic() < deadline, "the computer did not fire in round %d" % n
                time.sleep(0.05)

            def struck(img):
                # A part gone, not a cell hidden by the ball as it passes.
                now = game.read_castle(img, 2)
                return now if sum(k != EMPTY for k in now) < sum(k != EMPTY for k in before) else None

            try:
                game.cells[2] = game.wait_for(struck, 6, "the computer's shot to strike castle 2")
                strikes += 1
            except AssertionError:
                log("round %d: the computer's shot struck nothing" % n)
            time.sleep(2.5)  # the ball comes to rest before the person fires
            img = s.screenshot()
            game.cells[1] = game.read_castle(img, 1)
            game.cells[2] = game.read_castle(img, 2)
            try:
                record = game.fire(2, max_misses=1)
                if record["next_solving"] is not None:
                    record["next_solving"].kill()
                    record["next_solving"].wait()
            except scenario.Miss:
                log("round %d: the person's shot struck nothing" % n)
            log("round %d: parts left %d / %d" % (n, game.parts(1), game.parts(2)))
        s.save(s.last, "left-rounds")
        assert strikes >= 1, "the hard computer struck in none of %d rounds" % n
        s.key("Escape")
        assert s.wait_exit(prog, 5) == 0
