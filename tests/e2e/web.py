"""The browser build end to end: the real page in headless Chromium, played
through real pointer and key events (WebDriver actions), the screen read
back from the page's canvas.  The site is $VARDHOLM_SITE (build/web/site);
the native build ($VARDHOLM, its aim solver beside it) aims the match's
shots and is the other side of the parity test.  Without a Chromium that
starts, every case is skipped with the reason.

test_page, on a 1024 x 768 page at device pixel ratio 1, opened with
?nolock, so that the real pointer stays where the browser refuses the lock:
  - start-up: the game's screen is the page's size, and the intro shows;
  - frames go on with the live pointer: the ready button's label turns
    green under it and grey again;
  - Alt+"/" opens the About box, which stays over the frames going on
    underneath; Enter closes it;
  - both building turns through clicks: the press with 19 parts is refused,
    the twentieth part and the press give the turn to player 2, whose
    twenty parts and press start the first shooting turn with the pointer
    held in player 1's aiming area;
  - a whole match of aimed shots to a victory, every shot and every hit
    with its sound started through Web Audio, and the ready button back to
    the intro;
  - Escape ends the game: the end page shows instead of the canvas, and its
    button starts the game again.

test_computer, opened with ?computer=hard&nolock: the person's clicks build
castle 1 and fire; the computer builds castle 2 part by part and fires back,
as computer.py checks for the native build.

test_device_ratio: on a 640 x 480 page at ratio 2 the game's screen is 640 x
480, each game pixel two device pixels wide, and a click lands on the game
pixel under it; at ratio 2 on a 640 x 400 page the scale is lowered to 1, so
that the game keeps at least 480 rows, and its screen is 1280 x 800.

test_pointer_lock: in the first shooting turn the page holds the pointer
lock and moves a pointer of its own: the mouse's motion moves it by as much,
never beyond player 1's aiming area; the game's aim cursor is drawn at it;
a click fires from it, and the game then puts it in player 2's area.

test_oversized_sound: on a site whose fire.wav is 9 MB (past the layer's
8 MB limit for a sound file), two aimed shots: the page stops fetching
it, says once on the console that it is larger than 8 MB, plays no
fire.wav, and the game goes on, explode.wav heard at the hits.

test_hostile_faces: on a site three of whose four faces lie (an OS/2 and a
head table said to lie at 0x7FFFFF00, a file cut in half), the page starts
and shows the intro, drawn with the face left, and says once on the
console for each of the three why it is not used.

test_parity (on ?nolock pages too): the browser and the native build brought to the same states at
1024 x 768 (intro, both building turns, a shooting turn, a victory) draw the
same pictures, by the bar of parity.py: at least 99.5 % identical pixels
outside text and moving scenery, and every text box within a pixel per edge.
"""

import os
import shutil
import struct
import tempfile
import threading
import time

import pytest

import browser
import computer
import driver
import parity
import scenario
from driver import log
from scenario import CASTLE_PLAN

W, H = 1024, 768
LABEL_BOX = (10, H - 25, 104, H - 6)   # the ready button's label
LABEL_HOVER = scenario.rgb565((0, 200, 0))
LABEL_GREY = scenario.rgb565((200, 200, 200))
DIALOG_FACE = (192, 192, 192)
AWAY = (W // 2, H // 2)


def site():
    path = os.environ.get("VARDHOLM_SITE", "")
    if not os.path.exists(os.path.join(path, "index.html")):
        raise AssertionError("VARDHOLM_SITE=%r holds no site: build the web preset" % path)
    return path


@pytest.fixture
def session_factory():
    """Opens browser sessions; skips the test where Chromium cannot start."""
    def open_session(name, width, height, ratio=1, folder=None):
        try:
            return browser.BrowserSession(name, folder or site(), width, height, ratio).__enter__()
        except browser.CannotStart as e:
            pytest.skip(str(e))
    opened = []

    def factory(*args, **kwargs):
        s = open_session(*args, **kwargs)
        opened.append(s)
        return s
    yield factory
    for s in opened:
        s.__exit__(None, None, None)


def label(img, colour):
    return img.count(colour, LABEL_BOX)


def hover_green(img):
    return label(img, LABEL_HOVER) > 30


def hover_grey(img):
    return label(img, LABEL_HOVER) == 0 and label(img, LABEL_GREY) > 30


def about_box(img):
    """The About box's grey face: rows of at least 150 pixels of it over at
    least 40 rows; returns its first and last such row."""
    rows = [int(y) for y in (img.near(DIALOG_FACE, tol=8).sum(axis=1) >= 150).nonzero()[0]]
    return (rows[0], rows[-1]) if len(rows) >= 40 and rows[-1] - rows[0] >= 40 else None


def check_startup(s, page, game):
    state = page.state()
    log("the page at its first frame:", {k: state[k] for k in ("width", "height", "scale", "firstFrameMs")})
    assert (state["width"], state["height"], state["scale"]) == (W, H, 1), \
        "the game's screen is %sx%s at scale %s, wanted %dx%d at 1" % (
            state["width"], state["height"], state["scale"], W, H)
    game.wait_for(game.is_intro, 10, "the intro")
    s.save(s.last, "intro")
    s.save_page("page")
    s.move(*game.ready_point())
    s.wait_for(hover_green, 5, "the ready button's label green under the pointer",
               describe=lambda im: "%d green, %d grey" % (label(im, LABEL_HOVER), label(im, LABEL_GREY)))
    s.move(*AWAY)
    s.wait_for(hover_grey, 5, "the ready button's label grey again")


def check_about_box(s, page, game):
    s.key("alt+slash")
    box = s.wait_for(about_box, 5, "the About box after Alt+/", watch=page)
    log("the About box's face on rows", box)
    s.save(s.last, "about")
    s.move(*game.ready_point())
    s.wait_for(lambda im: hover_green(im) and about_box(im), 5,
               "the label turning green while the About box stays", watch=page)
    s.move(*AWAY)
    s.key("Return")
    s.wait_for(lambda im: about_box(im) is None and hover_grey(im), 5, "the About box closed by Enter",
               watch=page)


def check_building(s, game):
    game.press_ready()
    game.wait_building(1, 0)
    game.build(1, CASTLE_PLAN[:19])
    game.wait_building(1, 19)
    game.wait_castle(1, what="castle 1 with 19 parts")
    game.press_ready()
    time.sleep(0.4)  # several ticks: the press must change nothing
    game.wait_building(1, 19)
    s.save(s.last, "refused-at-19")
    log("ok: the press with 19 parts is refused")
    game.build(1, CASTLE_PLAN[19:])
    game.wait_building(1, 20)
    game.press_ready()
    game.wait_building(2, 0)
    game.build(2, scenario.mirrored(CASTLE_PLAN))
    game.wait_building(2, 20)
    game.wait_castle(2, what="castle 2 with 20 parts")
    s.save_page("player2-done")  # Chromium's own picture of the page
    game.press_ready()
    game.wait_for(game.is_shooting, 5, "player 1's first shooting turn")
    s.move(900, 100)
    seen = game.wait_pointer((385, 382))
    assert seen == (385, 382), \
        "a move to (900, 100) in player 1's turn left the game's pointer at %s, wanted (385, 382)" % (seen,)
    log("ok: the pointer is held in player 1's aiming area:", seen)


def check_match(s, page, game):
    winner = game.battle(max_shots=120)
    game.wait_for(game.is_victory, 5, "the victory message of player %d" % winner)
    s.save(s.last, "victory")
    s.save_page("victory-page")
    log("player %d won after %d shots" % (winner, len(game.shots)))
    # Every shot plays fire.wav and every hit explode.wav through Web Audio,
    # which the first click on the page started.
    played = page.state()["soundsPlayed"]
    hits = sum(len(knocked) > 0 for _, _, _, knocked in game.shots)
    log("sounds started:", played, "for %d shots and %d hits" % (len(game.shots), hits))
    assert played.get("fire.wav", 0) >= len(game.shots) and played.get("explode.wav", 0) >= hits, \
        "sounds started %s for %d shots and %d hits" % (played, len(game.shots), hits)
    game.press_ready()
    game.wait_for(game.is_intro, 5, "the intro after the victory")


def check_escape(s, page, game):
    s.key("Escape")
    deadline = time.monotonic() + 5
    while page.running() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not page.running(), "the game still runs 5 s after Escape"
    assert (page.popen.returncode, s.visible("ended"), s.visible("screen")) == (0, True, False), \
        "after Escape: status %s, end page shown %s, canvas shown %s" % (
            page.popen.returncode, s.visible("ended"), s.visible("screen"))
    s.save_page("ended")
    log("ok: Escape ended the game with status 0, and the end page shows")
    s.script("document.getElementById('again').click();")
    s.open(query="?nolock")
    game.wait_for(game.is_intro, 10, "the intro after starting again")
    log("ok: the end page's button starts the game again")


def test_page(session_factory):
    s = session_factory("web", W, H)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=scenario.solver_path(), width=W, height=H)
    check_startup(s, page, game)
    check_about_box(s, page, game)
    check_building(s, game)
    check_match(s, page, game)
    check_escape(s, page, game)


def test_computer(session_factory):
    """?computer=hard: the person builds and fires with real pointer events,
    the computer builds its castle and fires back (computer.py's checks)."""
    s = session_factory("web_computer", W, H)
    page = s.open(query="?computer=hard&nolock")
    game = scenario.Game(s, page, solver=scenario.solver_path(), width=W, height=H)
    computer.build_and_hand_over(s, game)
    computer.watch_computer_build(s, game)
    computer.play_rounds(s, game, watch_glide=False)
    s.save_page("computer-page")


def test_device_ratio(session_factory):
    for (w, h), want in (((640, 480), (640, 480, 2)), ((640, 400), (1280, 800, 1))):
        s = session_factory("web_ratio2_%dx%d" % (w, h), w, h, ratio=2)
        page = s.open()
        state = page.state()
        size = s.script("var c = document.getElementById('screen'); "
                        "return [c.width, c.height, c.getBoundingClientRect().width];")
        assert (state["width"], state["height"], state["scale"], size) == want + ([want[0], want[1], w],), \
            "at ratio 2 on a %d x %d page: screen %sx%s at scale %s, canvas %s" % (
                w, h, state["width"], state["height"], state["scale"], size)
        game = scenario.Game(s, page, solver=None, width=want[0], height=want[1])
        game.press_ready()  # the first frame is the intro's
        game.wait_building(1, 0)
        s.save_page("building")


def site_copy(tmp_path):
    folder = str(tmp_path / "site")
    shutil.copytree(site(), folder)
    return folder


def test_hostile_faces(session_factory, tmp_path):
    folder = site_copy(tmp_path)

    def change(name, how):
        path = os.path.join(folder, "fonts", name)
        with open(path, "rb") as f:
            face = bytearray(f.read())
        how(face)
        with open(path, "wb") as f:
            f.write(face)

    def table_at(tag, where):
        def how(face):
            count = struct.unpack(">H", face[4:6])[0]
            entry = next(12 + 16 * i for i in range(count) if face[12 + 16 * i:16 + 16 * i] == tag)
            face[entry + 8:entry + 12] = struct.pack(">I", where)
        return how

    def cut(face):
        del face[len(face) // 2:]
    change("LiberationSans-Regular.ttf", table_at(b"OS/2", 0x7FFFFF00))
    change("LiberationSans-Bold.ttf", table_at(b"head", 0x7FFFFF00))
    change("LiberationSans-Italic.ttf", cut)
    s = session_factory("web_hostile_faces", W, H, folder=folder)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None, width=W, height=H)
    game.wait_for(game.is_intro, 10, "the intro")
    s.save(s.last, "intro")
    said = [line for line in s.console() if "the face is not used" in line]
    log("said:", said)
    for name, why in (("Regular", "'OS/2' lies outside the file"), ("Bold", "'head' lies outside the file"),
                      ("Italic", "lies outside the file")):
        lines = [line for line in said if "LiberationSans-%s.ttf:" % name in line]
        assert len(lines) == 1 and why in lines[0], "the console says %r of LiberationSans-%s.ttf" % (lines, name)
    assert len(said) == 3, "the console says %r" % said
    assert page.running(), "the game ended"


def test_oversized_sound(session_factory, tmp_path):
    folder = site_copy(tmp_path)
    data = 9 << 20
    with open(os.path.join(folder, "fire.wav"), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100,
                                                                                     44100 * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", data))
        f.write(b"\x10\x00" * (data // 2))
    s = session_factory("web_oversized_sound", W, H, folder=folder)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=scenario.solver_path(), width=W, height=H)
    game.build_both()
    game.fire_in_turn((1, 2))
    game.wait_for(game.is_shooting, 5, "player 1's next shooting turn")
    said = [line for line in s.console() if "vardholm: fire.wav" in line]
    played = page.state()["soundsPlayed"]
    log("said:", said, "sounds started:", played)
    assert len(said) == 1 and "it is larger than 8 MB" in said[0], "the console says %r of fire.wav" % said
    assert played.get("fire.wav", 0) == 0 and played.get("explode.wav", 0) >= 1, "sounds started: %s" % played
    assert page.running(), "the game ended"


def test_pointer_lock(session_factory):
    s = session_factory("web_lock", W, H)
    page = s.open()
    game = scenario.Game(s, page, solver=None)
    game.build_both()
    deadline = time.monotonic() + 3
    while not s.script("return window.vardholm.locked();") and time.monotonic() < deadline:
        time.sleep(0.05)
    assert s.script("return window.vardholm.locked();"), "no pointer lock in player 1's shooting turn"
    start = s.pointer()
    s.move_by(40, -60)
    want = (start[0] + 40, start[1] - 60)
    assert game.wait_pointer(want) == want, "40, -60 of motion moved the pointer from %s to %s" % (
        start, s.pointer())
    s.move(W - 10, 10)  # far to the right and up: the area's top right corner
    assert game.wait_pointer((385, 382)) == (385, 382), "the pointer left the aiming area: %s" % (
        s.pointer(),)
    drawn = s.script("var p = document.getElementById('pointer'); "
                     "return [getComputedStyle(p).display !== 'none', p.offsetLeft, p.offsetTop];")
    hotspot = scenario_cursor_hotspot()
    assert drawn == [True, 385 - hotspot[0], 382 - hotspot[1]], \
        "the page's pointer at (385, 382) is drawn as %s (shown, left, top), hotspot %s" % (drawn, hotspot)
    s.save_page("locked")
    s.click_here()
    want = game.pointer_after_shot(1)
    assert game.wait_pointer(want) == want, "after the shot the pointer is at %s, wanted %s" % (
        s.pointer(), want)
    assert s.script("return window.vardholm.locked();"), "the lock ended with the shot"
    log("ok: locked pointer moved by motion, held in the area, drawn with the cursor, put there by the game")


def scenario_cursor_hotspot():
    """The aim cursor's hotspot, from its pixel map (resources/art/106.txt)."""
    with open(os.path.join(scenario.source_dir(), "resources", "art", "106.txt")) as f:
        for line in f:
            if line.startswith("cursor "):
                _, x, y = line.split()
                return int(x), int(y)
    raise AssertionError("no hotspot in resources/art/106.txt")


class BrowserRun(parity.Run):
    """The browser build's run through the parity test's states."""

    def __init__(self, session):
        super().__init__("web", W, H, True)
        self.session = session

    def run(self):
        try:
            self.play(self.session, self.session.open(query="?nolock"))
        except AssertionError as e:
            self.error = "web %dx%d: %s" % (W, H, e)
        except BaseException as e:  # reported by the main thread
            self.error = "web %dx%d: %r" % (W, H, e)


def test_parity(session_factory):
    driver.native_program()
    native, web = parity.Run("native", W, H, True), BrowserRun(session_factory("parity_web", W, H))
    threads = [threading.Thread(target=r.run, daemon=True) for r in (native, web)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(400)
    errors = [r.error for r in (native, web) if r.error]
    assert not errors, "a run did not reach its states:\n" + "\n".join(errors)
    icons = parity.Icons()
    report, faults = [], []
    for state in [st for st in native.shots if st in web.shots]:
        f, _ = parity.check_picture("%s-%dx%d" % (state, W, H), native.shots[state], web.shots[state], state,
                                    W, H, icons, driver.artifacts_dir(), report)
        faults += f
    log("agreement per picture (native vs the browser):\n" + "\n".join(report))
    assert len(web.shots) == len(native.shots) == 5, "pictures: native %s, web %s" % (
        sorted(native.shots), sorted(web.shots))
    assert not faults, "the builds draw differently:\n  " + "\n  ".join(faults)
