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
that the game keeps at least 480 rows, and its screen is 1280 x 800; at
ratios 1.25 and 1.5 a game pixel is one device pixel.

test_pointer_lock: in the first shooting turn the page holds the pointer
lock and moves a pointer of its own: the mouse's motion moves it by as much,
never beyond player 1's aiming area; the game's aim cursor is drawn at it;
a click fires from it, and the game then puts it in player 2's area.

test_oversized_sound: on a site whose fire.wav is 9 MB (past the layer's
8 MB limit for a sound file), two aimed shots: the page stops fetching
it, says once on the console that it is larger than 8 MB, plays no
fire.wav, and the game goes on, explode.wav heard at the hits.

test_hostile_faces: on a site both of whose faces lie (an OS/2 table said
to lie at 0x7FFFFF00, a file cut in half), the page starts and shows the
intro without text, and says once on the console for each face why it is
not used.

test_parity (on ?nolock pages too): the browser and the native build brought to the same states at
1024 x 768 (intro, both building turns, a shooting turn, a victory; on pages
at ratio 1 and 2) and to the intro at 640 x 480 and 1920 x 1080 draw the
same pictures, by the bar of parity.py: at least 99.5 % identical pixels
outside text and moving scenery, and every text box within a pixel per edge.
It runs with the page's pixel loops in their SSE2 form over WebAssembly's
vectors (the page's own, which it must say runs), and test_parity_scalar
the same with ?simd=scalar (the plain forms).

test_resize_and_zoom: the window's size and zoom change mid-turn; the
picture stays whole, centred and unscrolled, and clicks still place parts;
a 1000 x 700 window at zooms of 67 to 200 % stays in whole device pixels,
full screen from 1280 x 800 fills 4/5 of 1920 x 1080, and a 600 x 400
window shows 640 x 480 scaled down.
test_browser_keys: the browser's keys are not cancelled; Alt+"/", Enter in
the About box and Escape still work; the page's control goes full screen.
test_hidden_tab: no frames while the tab is hidden (as the page counts
them), the turn goes on after.
test_strict_policy_and_offline: served from a sub-path under the strict
policy nothing is refused, the icons (192, 512, maskable) answer, and
offline the game starts.
test_offline_update: a script with another build's program and a program
cut short each say "the site was updated: reload", load the page once
more, then say the site is damaged, keeping nothing; mended, the copy is
kept, and a server 5 s slow does not hold up a returning player.
test_cannot_start: file://, a broken or missing .wasm and a policy without
WebAssembly each get a notice that says what to do.
test_safe_area: beside a notch, the picture and the full-screen control in
the safe area.
test_touch_phone: a phone opened upright, turned, plays a whole match by
touch on a landscape screen; the pointer stands above the finger.
test_touch_tablet: a tablet turned upright mid-match keeps its screen and
says so once; after the match it starts again upright and plays.
test_firefox_page, test_firefox_touch: the page test and a touch match in
Firefox ESR.
"""

import contextlib
import json
import os
import re
import shutil
import struct
import tempfile
import threading
import time

import pytest

import browser
import computer
import firefox as firefox_driver
import driver
import parity
import scenario
from driver import log
from scenario import CASTLE_PLAN

W, H = 1024, 768
DIALOG_FACE = (192, 192, 192)
AWAY = (W // 2, H // 2)


def site():
    path = os.environ.get("VARDHOLM_SITE", "")
    if not os.path.exists(os.path.join(path, "index.html")):
        raise AssertionError("VARDHOLM_SITE=%r holds no site: build the web preset" % path)
    return path


@pytest.fixture
def session_factory():
    """Opens browser sessions (Chromium's, or Firefox's with firefox=True);
    skips the test where the browser cannot start."""
    def open_session(name, width, height, ratio=1, folder=None, firefox=False, **kwargs):
        kind = firefox_driver.FirefoxSession if firefox else browser.BrowserSession
        try:
            return kind(name, folder or site(), width, height, ratio, **kwargs).__enter__()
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


def hover_green(img):
    return scenario.label_green(img, H)


def hover_grey(img):
    return scenario.label_grey(img, H)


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
               describe=lambda im: "%d green, %d grey" % scenario.label_counts(im, H))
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


# An observer of the page's sound: a buffer counts as heard only when its
# context runs as it starts and the context's clock passes the buffer's
# length before it ends; heard counts by the buffer's length in ms.
# A sound is heard when it plays to its end; one that the same sound played
# again cut short (the game stops the explosion before each hit's own) is
# counted apart.
LISTEN = """
window.soundsHeard = {};
window.soundsCut = {};
var lastStart = {};
var start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function() {
  var node = this, context = this.context, at = context.currentTime, running = context.state === 'running';
  var key = Math.round((node.buffer ? node.buffer.duration : 0) * 1000);
  lastStart[key] = at;
  node.addEventListener('ended', function() {
    if (!running || key <= 0) return;
    if (context.currentTime - at >= key / 1000 * 0.9) {
      soundsHeard[key] = (soundsHeard[key] || 0) + 1;
    } else if (lastStart[key] > at) {
      soundsCut[key] = (soundsCut[key] || 0) + 1;
    }
  });
  return start.apply(this, arguments);
};"""


def check_match(s, page, game, heard=True):
    """A whole match of aimed shots, each shot's and hit's sound started
    (and, with heard, played to its end by a running audio context)."""
    s.script(LISTEN)
    # After each shot the pointer stays where the game put it: the click's
    # release, where the real pointer still is, does not move it.
    moved = []

    def check_pointer(what, want, seen):
        if what.startswith("after") and tuple(seen) != tuple(want):
            moved.append((what, want, seen))
    winner = game.battle(max_shots=120, check_pointer=check_pointer)
    assert not moved, "after a shot the pointer is not where the game put it (what, wanted, seen): %s" % moved[:4]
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
    if heard:
        time.sleep(1.5)  # the last explosion plays to its end
        heard = sorted((int(ms), n) for ms, n in s.script("return window.soundsHeard;").items())
        cut = {int(ms): n for ms, n in s.script("return window.soundsCut;").items()}
        log("sounds heard (length in ms, count):", heard, "cut short by the next:", cut)
        # The shot's sound is the shorter of the two, the explosion the longer;
        # a hit soon after another cuts the explosion before it short.
        assert len(heard) == 2 and heard[0][1] >= len(game.shots) and \
            heard[1][1] >= 1 and heard[1][1] + cut.get(heard[1][0], 0) >= hits, \
            "sounds heard %s and cut short %s (length in ms, count) for %d shots and %d hits" % (
                heard, cut, len(game.shots), hits)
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
    quiet_console(s)


def test_language(session_factory):
    """The browser's languages (navigator.languages) choose the game's, and
    ?lang= overrides them: each page's introduction, which stands still,
    is the Russian or the English one."""
    w, h = 800, 600
    pictures = {}
    for name, languages, query in [("ru", "ru-RU,ru", "?nolock"), ("en", "en-GB,en", "?nolock"),
                                   ("de", "de-DE,de", "?nolock"), ("en_by_query", "ru-RU,ru", "?nolock&lang=en"),
                                   ("ru_by_query", "en-GB,en", "?nolock&lang=ru")]:
        s = session_factory("web_language_" + name, w, h, languages=languages)
        page = s.open(query=query)
        game = scenario.Game(s, page, solver=None, width=w, height=h)
        s.move(w // 2, h - 100)
        game.wait_for(game.is_intro, 10, "the intro")
        time.sleep(0.3)
        pictures[name] = s.screenshot().a[:h - 200].copy()
    assert (pictures["ru"] != pictures["en"]).any(), "the Russian and the English introductions look the same"
    for name, want in [("de", "en"), ("en_by_query", "en"), ("ru_by_query", "ru")]:
        assert (pictures[name] == pictures[want]).all(), "%s: not the %s introduction" % (name, want)
    log("ok: the page's languages and ?lang= choose the game's language")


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


# (CSS page width, height, device pixel ratio) and the game's screen chosen
# there (width, height, device pixels a game pixel)
RATIO_PAGES = [((640, 480, 2), (640, 480, 2)), ((640, 400, 2), (1280, 800, 1)),
               ((800, 600, 1.25), (1000, 750, 1)), ((800, 600, 1.5), (1200, 900, 1))]


def test_device_ratio(session_factory):
    for (w, h, ratio), want in RATIO_PAGES:
        s = session_factory("web_ratio%s_%dx%d" % (ratio, w, h), w, h, ratio=ratio)
        page = s.open()
        state = page.state()
        size = s.script("var c = document.getElementById('screen'); "
                        "return [c.width, c.height, c.getBoundingClientRect().width];")
        assert (state["width"], state["height"], state["scale"], size) == want + ([want[0], want[1], w],), \
            "at ratio %s on a %d x %d page: screen %sx%s at scale %s, canvas %s" % (
                ratio, w, h, state["width"], state["height"], state["scale"], size)
        game = scenario.Game(s, page, solver=None, width=want[0], height=want[1])
        # The game's pointer is the game pixel under the page's pointer, across
        # the whole screen (the CSS point the pointer goes to is whole).
        left, top, width, _, sw, _ = s.view()
        f = width / sw
        for x, y in ((3, 3), (sw - 3, 7), (sw // 2 + 1, want[1] // 3), (sw - 2, want[1] - 2)):
            cx, cy = s._css(x, y)
            under = (int((int(cx) - left) / f), int((int(cy) - top) / f))
            s.move(x, y)
            assert game.wait_pointer(under) == under, "at ratio %s the pointer over %s reads %s" % (
                ratio, under, s.pointer())
        game.press_ready()  # the first frame is the intro's
        game.wait_building(1, 0)
        # A click lands on the game pixel under it: the cell's part is placed.
        game.place(1, *CASTLE_PLAN[0])
        game.wait_building(1, 1)
        game.wait_castle(1, what="the part placed at ratio %s" % ratio)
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
    change("LiberationSans-Bold.ttf", table_at(b"OS/2", 0x7FFFFF00))
    change("LiberationSans-Italic.ttf", cut)
    s = session_factory("web_hostile_faces", W, H, folder=folder)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None, width=W, height=H)
    game.wait_for(game.is_intro, 10, "the intro")
    s.save(s.last, "intro")
    said = [line for line in s.console() if "the face is not used" in line]
    log("said:", said)
    for name, why in (("Bold", "'OS/2' lies outside the file"), ("Italic", "lies outside the file")):
        lines = [line for line in said if "LiberationSans-%s.ttf:" % name in line]
        assert len(lines) == 1 and why in lines[0], "the console says %r of LiberationSans-%s.ttf" % (lines, name)
    assert len(said) == 2, "the console says %r" % said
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
    quiet_console(s)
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
    """The browser build's run through the parity test's states, on a page
    of W x H game pixels at a device pixel ratio, with the pixel loops in
    the form asked for (the page's best where None); the page must say that
    form runs."""

    def __init__(self, session, W, H, full, ratio=1, tier=None):
        super().__init__("web", W, H, full)
        self.session = session
        self.ratio = ratio
        self.tier = tier

    def run(self):
        where = "web %dx%d at ratio %s" % (self.W, self.H, self.ratio)
        try:
            page = self.session.open(query="?nolock" + ("&simd=" + self.tier if self.tier else ""))
            runs = page.state().get("simd")
            assert runs == (self.tier or BEST_TIER), "the pixel loops run as %r, not %r" % (
                runs, self.tier or BEST_TIER)
            self.play(self.session, page)
        except AssertionError as e:
            self.error = "%s: %s" % (where, e)
        except BaseException as e:  # reported by the main thread
            self.error = "%s: %r" % (where, e)


# (width, height, every state or the intro alone, device pixel ratios of the
# pages compared with the native build at that size)
PARITY_SIZES = [(1024, 768, True, (1, 2)), (640, 480, False, (1,)), (1920, 1080, False, (1,))]


# The form of the pixel loops the page runs where nothing else is asked:
# WebAssembly's vectors carry the SSE2 forms in every browser the page
# supports.
BEST_TIER = "sse2"


def test_parity(session_factory):
    """The browser and the native build in the same states draw the same
    pictures, text boxes included, at three sizes and at ratio 2, with the
    page's pixel loops in their best form (SSE2 over WebAssembly's vectors)."""
    check_parity(session_factory, None)


def test_parity_scalar(session_factory):
    """The same with the page's pixel loops forced to their plain form."""
    check_parity(session_factory, "scalar")


def check_parity(session_factory, tier):
    driver.native_program()
    pairs = []
    for w, h, full, ratios in PARITY_SIZES:
        native = parity.Run("native", w, h, full)
        pages = [BrowserRun(session_factory("parity_web_%s_%dx%d_at_%s" % (tier or BEST_TIER, w, h, r), w, h,
                                            ratio=r), w, h, full, r, tier)
                 for r in ratios]
        pairs += [(native, page) for page in pages]
    runs = list({id(r): r for pair in pairs for r in pair}.values())
    threads = [threading.Thread(target=r.run, daemon=True) for r in runs]
    for t in threads:
        t.start()
    for t in threads:
        t.join(400)
    errors = [r.error for r in runs if r.error]
    assert not errors, "a run did not reach its states:\n" + "\n".join(errors)
    icons = parity.Icons()
    report, faults = [], []
    for native, web in pairs:
        W, H = native.W, native.H
        assert sorted(web.shots) == sorted(native.shots) and len(native.shots) == (5 if native.full else 1), \
            "pictures at %dx%d: native %s, web %s" % (W, H, sorted(native.shots), sorted(web.shots))
        for state in native.shots:
            f, _ = parity.check_picture("%s-%dx%d-at-%s-%s" % (state, W, H, web.ratio, tier or BEST_TIER), native.shots[state],
                                        web.shots[state], state, W, H, icons, driver.artifacts_dir(), report,
                                        wine=False, unhinted=True)
            faults += f
    log("agreement per picture (native vs the browser):\n" + "\n".join(report))
    assert not faults, "the builds draw differently:\n  " + "\n  ".join(faults)


# -- the page as a browser player meets it --

def canvas_box(s):
    """The canvas's box on the page, its class and whether the page scrolls."""
    return s.script("var c = document.getElementById('screen'), b = c.getBoundingClientRect(), "
                    "e = document.scrollingElement; "
                    "return {left: b.left, top: b.top, width: b.width, height: b.height, "
                    "        screen: [c.width, c.height], smooth: c.classList.contains('smooth'), "
                    "        scrolls: e.scrollHeight > innerHeight || e.scrollWidth > innerWidth, "
                    "        page: [innerWidth, innerHeight], ratio: devicePixelRatio};")


def check_whole(s, box, want_smooth):
    """The whole picture inside the page, centred, at the game's shape; each
    game pixel whole device pixels unless scaled smoothly."""
    w, h = box["screen"]
    pw, ph = box["page"]
    f = box["width"] / w
    assert box["left"] >= 0 and box["top"] >= 0 and box["left"] + box["width"] <= pw + 0.01 and \
        box["top"] + box["height"] <= ph + 0.01, "the picture is cut by the page: %s" % box
    assert abs(box["height"] / h - f) < 1e-3, "the picture is stretched: %s" % box
    assert abs(box["left"] * 2 + box["width"] - pw) <= 1 and abs(box["top"] * 2 + box["height"] - ph) <= 1, \
        "the picture is not centred: %s" % box
    assert min(abs(box["width"] - pw), abs(box["height"] - ph)) <= 1 or not want_smooth, \
        "a smoothly scaled picture fills neither the page's width nor its height: %s" % box
    blocks = f * box["ratio"]
    assert box["smooth"] == want_smooth and (want_smooth or abs(blocks - round(blocks)) < 1e-3), \
        "game pixels of %.3f device pixels, smooth %s, wanted smooth %s: %s" % (blocks, box["smooth"], want_smooth, box)
    assert not box["scrolls"], "the page scrolls: %s" % box


def test_resize_and_zoom(session_factory):
    """Mid-turn the window changes size and zoom: the screen chosen at start
    stays, the picture stays whole, and a click still lands on its cell."""
    s = session_factory("web_resize", W, H)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None)
    game.press_ready()
    game.wait_building(1, 0)
    # (page width, height, device pixel ratio), and whether the picture is
    # scaled smoothly: whole-pixel blocks fill the page in the first three;
    # at ratio 2 blocks of two device pixels would show under 4/5 of what a
    # smooth fit shows, and in the last no block fits.
    windows = [((1300, 800, 1), False), ((850, 900, 1.25), False), ((700, 520, 1.5), False),
               ((1400, 900, 2), True), ((600, 420, 1), True)]
    for placed, ((w, h, ratio), smooth) in enumerate(windows, 1):
        s.resize(w, h, ratio)
        time.sleep(0.2)
        box = canvas_box(s)
        log("a %d x %d page at ratio %s:" % (w, h, ratio), box)
        assert box["screen"] == [W, H], "the game's screen changed to %s" % box["screen"]
        check_whole(s, box, smooth)
        game.place(1, *CASTLE_PLAN[placed - 1])
        game.wait_building(1, placed)
        s.save_page("%dx%d-at-%s" % (w, h, ratio))
    game.wait_castle(1, what="castle 1 with the parts placed in every window")
    quiet_console(s)
    check_zooms(session_factory)
    check_full_screen(session_factory)
    check_small_window(session_factory)


def check_zooms(session_factory):
    """A window of 1000 x 700 device pixels at browser zooms of 67, 90,
    125, 150 and 200 %: the screen chosen at 100 % stays in whole blocks of
    one device pixel, the canvas 1000 x 700 device pixels with its edges on
    whole device pixels, and a click lands on its cell."""
    s = session_factory("web_zoom", 1000, 700)
    page = s.open(query="?nolock")
    state = page.state()
    assert (state["width"], state["height"], state["scale"]) == (1000, 700, 1), "at 100 %%: %s" % state
    game = scenario.Game(s, page, solver=None, width=1000, height=700)
    game.press_ready()
    game.wait_building(1, 0)
    wrong = []
    for placed, zoom in enumerate((0.67, 0.9, 1.25, 1.5, 2), 1):
        s.resize(int(round(1000 / zoom)), int(round(700 / zoom)), zoom)
        time.sleep(0.3)
        box = canvas_box(s)
        # The box in device pixels; getBoundingClientRect counts in 1/64 of
        # a CSS pixel. (Under emulation devicePixelContentBoxSize counts
        # CSS pixels, so the page's own device pixels are not seen here.)
        edges = [box["left"] * zoom, box["top"] * zoom, (box["left"] + box["width"]) * zoom,
                 (box["top"] + box["height"]) * zoom]
        log("zoom %d %%:" % (zoom * 100), box, "edges at", edges)
        if box["smooth"] or any(abs(e - round(e)) > zoom / 64 + 1e-6 for e in edges) or \
                [round(edges[2] - edges[0]), round(edges[3] - edges[1])] != [1000, 700]:
            wrong.append("zoom %d %%: %s, edges at %s device pixels" % (zoom * 100, box, edges))
        game.place(1, *CASTLE_PLAN[placed - 1])
        game.wait_building(1, placed)
    assert not wrong, "the picture is not whole device pixels:\n  " + "\n  ".join(wrong)


def check_full_screen(session_factory):
    """A 1280 x 800 window made 1920 x 1080 (what full screen does to the
    page) mid-match: the picture fills at least 4/5 of the screen, scaled
    smoothly, whole and centred."""
    s = session_factory("web_full_screen", 1280, 800)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None, width=1280, height=800)
    game.press_ready()
    game.wait_building(1, 0)
    game.place(1, *CASTLE_PLAN[0])
    game.wait_building(1, 1)
    s.resize(1920, 1080)
    time.sleep(0.3)
    box = canvas_box(s)
    fill = box["width"] * box["height"] / (1920.0 * 1080)
    log("1280 x 800 made 1920 x 1080: %s, %.1f %% of it" % (box, fill * 100))
    assert box["screen"] == [1280, 800] and fill >= 0.8, "full screen shows %.1f %% of it: %s" % (fill * 100, box)
    check_whole(s, box, True)
    game.place(1, *CASTLE_PLAN[1])
    game.wait_building(1, 2)
    s.save_page("full-screen")


def check_small_window(session_factory):
    """A 600 x 400 window on a desktop gets a 640 x 480 screen, scaled down
    whole into it, where clicks land on their cells."""
    s = session_factory("web_small_window", 600, 400)
    page = s.open(query="?nolock")
    state = page.state()
    box = canvas_box(s)
    log("a 600 x 400 window:", state["width"], state["height"], box)
    assert (state["width"], state["height"]) == (640, 480), "a %sx%s screen" % (state["width"], state["height"])
    check_whole(s, box, True)
    game = scenario.Game(s, page, solver=None, width=640, height=480)
    game.press_ready()
    game.wait_building(1, 0)
    game.place(1, *CASTLE_PLAN[0])
    game.wait_building(1, 1)
    game.wait_castle(1, what="the part placed in a 600 x 400 window")
    s.save_page("small-window")


# Keys the game does nothing with (without the About box): the browser's.
KEYS_KEPT = [("F5", False), ("control+r", False), ("control+l", False), ("control+0", False),
             ("F11", False), ("F12", False), ("Return", False), ("space", False), ("a", False)]


def test_browser_keys(session_factory):
    """The browser's own keys reach the browser (their events are not
    cancelled), while Alt+"/", Enter in the About box and Escape still do
    what the game says; the page's full-screen control takes the page full
    screen."""
    s = session_factory("web_keys", W, H)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None)
    game.wait_for(game.is_intro, 10, "the intro")
    # An observer after the page's own handlers: what each key's event became.
    s.script("window.keysSeen = []; window.addEventListener('keydown', function(e) { "
             "keysSeen.push([e.key, e.defaultPrevented]); });")

    def seen_after(combo):
        s.script("window.keysSeen.length = 0;")
        s.key(combo)
        return s.script("return window.keysSeen;")

    wrong = []
    for combo, cancelled in KEYS_KEPT:
        events = seen_after(combo)
        if not events or any(prevented != cancelled for _, prevented in events):
            wrong.append("%s: %s" % (combo, events))
    assert not wrong, "keys the game does nothing with were cancelled (or never seen):\n  " + "\n  ".join(wrong)
    assert page.running() and game.is_intro(s.screenshot()), "the browser's keys changed the game"

    events = seen_after("alt+slash")
    s.wait_for(about_box, 5, "the About box after Alt+/", watch=page)
    assert events and events[-1][1], "Alt+/ was not kept from the browser: %s" % events
    events = seen_after("Return")
    s.wait_for(lambda im: about_box(im) is None, 5, "the About box closed by Enter", watch=page)
    assert events and events[-1] == ["Enter", True], "Enter in the About box: %s" % events

    # A held Escape closes the box at its press; its repeats, which the
    # browser flags as such, do not go on to end the game.
    seen_after("alt+slash")
    s.wait_for(about_box, 5, "the About box after Alt+/ again", watch=page)
    s.script("for (var i = 0; i < 4; ++i) window.dispatchEvent(new KeyboardEvent('keydown', "
             "{key: 'Escape', code: 'Escape', repeat: i > 0, cancelable: true}));")
    s.wait_for(lambda im: about_box(im) is None, 5, "the About box closed by a held Escape", watch=page)
    time.sleep(0.5)
    assert page.running(), "a held Escape's repeats ended the game after closing the About box"
    s.script("window.dispatchEvent(new KeyboardEvent('keyup', {key: 'Escape', code: 'Escape'}));")

    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(s.browser).click(s.browser.find_element("id", "fullscreen")).perform()
    # Full screen, and the page's answer to it (its control hidden).
    deadline = time.monotonic() + 3
    while not s.script("return !!document.fullscreenElement && document.getElementById('fullscreen').hidden;") \
            and time.monotonic() < deadline:
        time.sleep(0.05)
    assert s.script("return !!document.fullscreenElement;"), "the full-screen control did nothing"
    assert not s.visible("fullscreen"), "the full-screen control still shows in full screen"
    check_whole(s, canvas_box(s), False)

    events = seen_after("Escape")
    deadline = time.monotonic() + 5
    while page.running() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not page.running() and page.popen.returncode == 0, "Escape did not end the game (%s)" % events
    log("ok: the browser's keys pass, the game's keys work, full screen from the page's control")


def test_hidden_tab(session_factory):
    """A tab in the background stops the game's ticks; shown again, the turn
    goes on where it was, at the usual pace. The page counts the frames it
    shows while hidden itself, so that a loaded machine, which makes the
    hiding and showing late, cannot make frames seem to come while hidden."""
    s = session_factory("web_hidden", W, H)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=None)
    game.press_ready()
    game.wait_building(1, 0)
    game.place(1, *CASTLE_PLAN[0])
    game.wait_building(1, 1)
    s.script("window.shown = []; document.addEventListener('visibilitychange', function() { "
             "shown.push([document.visibilityState, window.vardholm.presents, performance.now()]); });")
    tab = s.browser.current_window_handle
    s.browser.switch_to.new_window("tab")
    time.sleep(2)
    s.browser.switch_to.window(tab)
    time.sleep(2)
    shown = s.script("return [window.shown, window.vardholm.presents, performance.now(), "
                     "window.vardholm.presentsHidden];")
    log("visibility changes (state, frames, ms), frames while hidden:", shown)
    changes, now, hidden_frames = shown[0], shown[2], shown[3]
    assert [c[0] for c in changes[:2]] == ["hidden", "visible"], "the tab was never hidden and shown: %s" % shown
    hidden, visible = changes[:2]
    # The tick under way as the tab hides may still show its frame.
    assert hidden_frames <= 1, "%d frames shown while hidden for %.0f ms" % (hidden_frames, visible[2] - hidden[2])
    # Frames again once shown, with none made up for the time hidden: at
    # most the 20 a second of the timer (and the one under way).
    rate = (shown[1] - visible[1]) * 1000.0 / (now - visible[2])
    assert shown[1] - visible[1] >= 5 and rate <= 25, "%.1f frames a second after the tab showed again" % rate
    game.wait_building(1, 1)
    game.place(1, *CASTLE_PLAN[1])
    game.wait_building(1, 2)
    log("ok: no ticks while hidden, the turn goes on at %.1f frames a second" % rate)


def failure_notice(s):
    """The words the page shows where the game cannot start, or None."""
    return s.script("var f = document.getElementById('failed'); "
                    "return f && !f.hidden ? f.textContent : null;")


def wait_notice(s, timeout=10, words=None):
    """The page's notice once it shows (once it holds the words, where
    given: a page may say one thing, load itself again and say another)."""
    deadline = time.monotonic() + timeout
    text = None
    while time.monotonic() < deadline:
        with contextlib.suppress(Exception):  # the page may be loading itself again
            text = failure_notice(s)
        if text and (words is None or words in text):
            return text
        time.sleep(0.1)
    return text


def test_strict_policy_and_offline(session_factory, tmp_path):
    """Served from a sub-path under the strict policy, the page plays with
    nothing refused; its icon and manifest are there; with the server gone,
    the service worker's copy starts the game again."""
    policy = "Content-Security-Policy: " + browser.STRICT_POLICY
    s = session_factory("web_policy", W, H, headers=[policy], subpath="games/vardholm")
    page = s.open()
    game = scenario.Game(s, page, solver=None)
    game.press_ready()
    game.wait_building(1, 0)
    refused = [line for line in s.console() if "Content Security Policy" in line or "Refused" in line]
    assert not refused, "the policy refused parts of the page:\n" + "\n".join(refused)
    manifest = s.browser.execute_async_script("""
        var done = arguments[arguments.length - 1];
        fetch(document.querySelector('link[rel=manifest]').href).then(function(r) { return r.json(); })
          .then(function(m) {
            return Promise.all([fetch('favicon.ico')].concat(m.icons.map(function(i) { return fetch(i.src); })))
              .then(function(rs) { done([m.start_url, m.icons.map(function(i) { return i.sizes; }),
                                         rs.map(function(r) { return r.status; }),
                                         m.icons.map(function(i) { return i.purpose || 'any'; })]); });
          }).catch(function(e) { done(String(e)); });""")
    log("the manifest's start, icons and their answers:", manifest)
    # Installers ask for 192 and 512 pixels, and a maskable icon.
    assert isinstance(manifest, list) and manifest[0] == "./" and \
        {"256x256", "192x192", "512x512"} <= set(manifest[1]) and set(manifest[2]) == {200} and \
        ("512x512", "maskable") in zip(manifest[1], manifest[3]), "the manifest, favicon or icons: %s" % (manifest,)
    # The service worker holds the site once it is active.
    deadline = time.monotonic() + 15
    while not s.script("return !!(navigator.serviceWorker && navigator.serviceWorker.controller);"):
        assert time.monotonic() < deadline, "no service worker controls the page"
        s.browser.refresh()
        time.sleep(0.5)
    s.server.close()
    s.server = None
    page = s.open_current()
    game = scenario.Game(s, page, solver=None)
    game.wait_for(game.is_intro, 10, "the intro with the server gone")
    game.press_ready()
    game.wait_building(1, 0)
    log("ok: the strict policy refuses nothing, the site has its icons, and it starts offline")


def test_cannot_start(session_factory, tmp_path):
    """Where the game cannot start, the page says why and what to do."""
    site_dir = site()
    broken = tmp_path / "broken"
    shutil.copytree(site_dir, broken)
    (broken / "vardholm.wasm").write_bytes(b"\0asm not a module")
    missing = tmp_path / "missing"
    shutil.copytree(site_dir, missing)
    os.remove(missing / "vardholm.wasm")
    no_wasm = "Content-Security-Policy: default-src 'self'; script-src 'self'"
    # (case, site, headers, words the notice must hold)
    cases = [("file", site_dir, [], "python3 -m http.server"),
             ("broken", str(broken), [], "copy the whole site again"),
             ("missing", str(missing), [], "copy the whole site again"),
             ("policy", site_dir, [no_wasm], "wasm-unsafe-eval")]
    wrong = []
    for name, folder, headers, words in cases:
        s = session_factory("web_cannot_%s" % name, 800, 600, headers=headers)
        s.site = folder
        if name == "file":
            s.browser.get("file://" + os.path.join(folder, "index.html"))
        else:
            s.server.close()
            s.server = browser.Server(folder, headers)
            s.browser.get(s.server.url)
        text = wait_notice(s, words=words)
        log("%s: %r" % (name, text))
        s.save_page(name)
        if not text or words not in text:
            wrong.append("%s: %r" % (name, text))
    assert not wrong, "pages that cannot start and say nothing of it (or the wrong thing):\n  " + "\n  ".join(wrong)


class Faults:
    """What the page test's server does wrong (browser.py's SERVE): a JSON
    file the server reads at every request, and the log of the paths it
    was asked for."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "faults.json")
        self.set()

    def set(self, **faults):
        with open(self.path + ".tmp", "w") as f:
            json.dump(faults, f)
        os.replace(self.path + ".tmp", self.path)

    def asked(self, path):
        with contextlib.suppress(FileNotFoundError), open(self.path + ".log") as f:
            return sum(line.strip() == path for line in f)
        return 0


def program_state(s):
    """Whether the program started on the page, what its notice says, and
    whether a service worker controls the page and holds a copy."""
    return s.browser.execute_async_script("""
        var done = arguments[arguments.length - 1], f = document.getElementById('failed');
        var copies = window.caches ? caches.keys() : Promise.resolve([]);
        copies.then(function(names) {
          done({started: !!window.vardholm, notice: f && !f.hidden ? f.textContent : null,
                controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
                copies: names.filter(function(n) { return n.indexOf('vardholm-') === 0; })});
        });""")


def wait_controlled(s, timeout=15):
    deadline = time.monotonic() + timeout
    while not s.script("return !!(navigator.serviceWorker && navigator.serviceWorker.controller);"):
        assert time.monotonic() < deadline, "no service worker controls the page"
        time.sleep(0.2)


def test_offline_update(session_factory, tmp_path):
    """The offline copy is one version across an update: a script whose
    program is not the one served, and a program cut short (with a length
    that matches), each say "the site was updated: reload", load the page
    once more and then say the site is damaged, with no program started and
    nothing kept; mended, the game starts and its copy is kept; with the
    whole site kept, a server 5 s slow does not hold up the start."""
    folder = site_copy(tmp_path)
    faults = Faults(str(tmp_path))
    # A script of another build: its seal names a program the site lacks.
    other = str(tmp_path / "other-vardholm.js")
    with open(os.path.join(folder, "vardholm.js"), "rb") as f:
        script = f.read()
    mark = re.search(rb"vardholm-program:([0-9a-f]{64})", script)
    with open(other, "wb") as f:
        f.write(script.replace(mark.group(1), bytes(reversed(mark.group(1)))))
    wasm_size = os.path.getsize(os.path.join(folder, "vardholm.wasm"))
    s = session_factory("web_offline_update", W, H, folder=folder, faults=faults.path)
    # (what, the server's faults)
    for n, (what, fault) in enumerate((("a script with another program", {"swap": {"vardholm.js": other}}),
                                       ("a program cut short", {"cut": {"vardholm.wasm": wasm_size // 2}}))):
        faults.set(**fault)
        s.browser.execute_cdp_cmd("Network.clearBrowserCache", {})  # as a first visit
        # The page's loads are those of its address with the query (the
        # service worker asks for the bare page).
        address = "/?try=%d" % n
        said_before = len(s.console())
        s.browser.get(s.server.url + address[1:])
        notice = wait_notice(s, 15, words="copy the whole site again")
        state = program_state(s)
        loads = faults.asked(address)
        log("%s: %s after %d loads" % (what, state, loads))
        assert notice and "copy the whole site again" in notice, "%s: the page says %r" % (what, notice)
        said = [line for line in s.console()[said_before:] if "vardholm: the site was updated: reload" in line]
        assert len(said) == 1, "%s: the console says %s" % (what, said)
        assert loads == 2, "%s: the page was loaded %d times, wanted twice" % (what, loads)
        assert not state["started"] and not state["copies"], "%s: %s" % (what, state)
        s.save_page("fault-%d" % n)
    # Mended: the game starts, and the whole site is kept.
    faults.set()
    s.browser.get(s.server.url)
    page = s.first_frame(20)
    wait_controlled(s)
    state = program_state(s)
    assert len(state["copies"]) == 1, "the copies kept: %s" % state
    # A returning player, the server 5 s slow at every answer: the game
    # starts from the copy, its first frame well before the server answers.
    faults.set(delay=5)
    start = time.monotonic()
    page = s.open_current()
    took = time.monotonic() - start
    log("with a server 5 s slow the first frame came after %.2f s" % took)
    assert took < 3, "with a server 5 s slow the first frame came after %.2f s" % took
    game = scenario.Game(s, page, solver=None)
    game.press_ready()
    game.wait_building(1, 0)


def wait_screen(s, size, timeout=20):
    """Waits for the page's program to run on a screen of that size (the
    page may start it again with a new screen) and for its first frame."""
    deadline = time.monotonic() + timeout
    state = None
    while time.monotonic() < deadline:
        with contextlib.suppress(Exception):  # the page may be loading itself again
            state = s.script("return window.vardholm ? [window.vardholm.width, window.vardholm.height, "
                             "window.vardholm.firstFrameMs !== null, window.vardholm.restarting] : null;")
            if state and tuple(state[:2]) == tuple(size) and state[2] and not state[3]:
                return browser.Page(s)
        time.sleep(0.1)
    raise AssertionError("no %dx%d screen on the page after %d s (last %s)" % (size + (timeout, state)))


def check_cells(s, state, name):
    """A game pixel of at least 3/4 of a CSS pixel (a 32-pixel cell a
    fingertip wide), but for the device pixel that the picture's whole
    device-pixel size may round away; returns the cell's size."""
    box = canvas_box(s)
    cell = 32 * min(box["width"] / state["width"], box["height"] / state["height"])
    assert cell >= 24 - 32.0 / (box["ratio"] * min(state["width"], state["height"])), \
        "a castle cell is %.2f CSS pixels on the %s" % (cell, name)
    check_whole(s, box, box["smooth"])
    return cell


def check_finger_lift(s, game):
    """In a shooting turn a finger moves the game's pointer 48 CSS pixels
    above itself, the aim cursor drawn there, above the fingertip."""
    l, t, r, b = game.aim_area(1)
    x, y = (l + r) // 2, (t + b) // 2
    finger_x, finger_y = s._css(x, y)
    s.touch_css("start", finger_x, finger_y)
    try:
        seen = game.pointer()
        deadline = time.monotonic() + 3
        while seen[1] >= y and time.monotonic() < deadline:
            time.sleep(0.05)
            seen = game.pointer()
        left, top, width, height, w, h = s.view()
        lifted = finger_y - (top + (seen[1] + 0.5) * height / h)
        cursor = s.script("var p = document.getElementById('pointer'), b = p.getBoundingClientRect(); "
                          "return [getComputedStyle(p).display !== 'none', b.top, b.bottom];")
        log("a finger at %.1f, %.1f: the pointer at %s, %.1f CSS pixels above it; the cursor %s" % (
            finger_x, finger_y, seen, lifted, cursor))
        assert seen[0] == x and abs(lifted - 48) <= height / h, \
            "a finger at game pixel %s puts the pointer at %s, %.1f CSS pixels above it" % ((x, y), seen, lifted)
        assert cursor[0] and cursor[2] < finger_y, "the aim cursor under the finger: %s" % cursor
    finally:
        # The touch is cancelled, as the browser does when it takes a
        # gesture: no click.
        s.touch_css("cancel")


def touch_match(s, page, state, name, lift_check=True):
    """A whole match by touch; returns the number of shots. The page never
    takes the pointer lock on touch."""
    game = touch_game(s, page, state)
    locks = []
    game.build_both()
    if lift_check:
        check_finger_lift(s, game)
    winner = game.battle(max_shots=120, after_click=lambda *_: locks.append(s.script(
        "return window.vardholm.locked();")))
    game.wait_for(game.is_victory, 5, "the victory of player %d" % winner)
    s.save_page("victory")
    assert not any(locks), "the page took the pointer lock on touch"
    log("ok: player %d won by touch on the %s after %d shots" % (winner, name, len(game.shots)))
    return game


def touch_game(s, page, state):
    # Above the hills: row 300 on a tall screen, lower on a short one.
    return scenario.Game(s, page, solver=scenario.solver_path(), width=state["width"], height=state["height"],
                         probe_y=min(300, state["height"] * 300 // 768))


def quiet_console(s):
    """The page's own handlers log no errors (a cancelled touch's event is
    not cancelled again, say)."""
    errors = [line for line in s.console() if line.startswith("SEVERE") or "Ignored attempt" in line]
    assert not errors, "the console says:\n" + "\n".join(errors)


def test_safe_area(session_factory):
    """On a phone with a notch (safe-area insets of 44 CSS pixels left and
    right, 21 at the bottom) the picture and the page's full-screen control
    stand inside the safe area, and a tap places its part."""
    s = session_factory("web_safe_area", 844, 390, ratio=3, mobile=True)
    insets = {"left": 44, "right": 44, "top": 0, "bottom": 21}
    try:
        s.browser.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
    except Exception as e:  # an older Chromium
        pytest.skip("this Chromium cannot emulate safe areas: %s" % str(e).splitlines()[0])
    page = s.open()
    state = page.state()
    box = canvas_box(s)
    control = s.script("var b = document.getElementById('fullscreen').getBoundingClientRect(); "
                       "return [b.left, b.top, b.right, b.bottom];")
    safe = (insets["left"], insets["top"], 844 - insets["right"], 390 - insets["bottom"])
    log("safe area %s: screen %sx%s, picture %s, full-screen control %s" % (
        safe, state["width"], state["height"], box, control))
    inside = lambda l, t, r, b: l >= safe[0] and t >= safe[1] and r <= safe[2] + 0.01 and b <= safe[3] + 0.01
    assert inside(box["left"], box["top"], box["left"] + box["width"], box["top"] + box["height"]), \
        "the picture %s leaves the safe area %s" % (box, safe)
    assert inside(*control), "the full-screen control %s leaves the safe area %s" % (control, safe)
    # Filling the safe area's height or width, centred in it.
    assert abs(box["height"] - (safe[3] - safe[1])) < 1 or abs(box["width"] - (safe[2] - safe[0])) < 1, box
    cell = 32 * box["height"] / state["height"]
    assert cell >= 24 - 1e-6, "a castle cell is %.2f CSS pixels beside the notch" % cell
    game = touch_game(s, page, state)
    game.press_ready()
    game.wait_building(1, 0)
    game.place(1, *CASTLE_PLAN[0])
    game.wait_building(1, 1)
    game.wait_castle(1, what="the part placed by a tap beside the notch")
    s.save_page("notch")


def test_touch_phone(session_factory):
    """A phone opened upright asks to be turned; turned, before anything
    is pressed, the game starts again on a landscape screen, where a whole
    match plays by touch at cells of a fingertip (taps build, a finger
    dragged in the aiming area aims with the pointer above it, lifting it
    fires)."""
    s = session_factory("web_touch_phone", 390, 844, ratio=3, mobile=True)
    page = s.open()
    state = page.state()
    assert s.visible("turn"), "held upright, the phone does not ask to be turned"
    s.save_page("upright")
    s.resize(844, 390)
    page = wait_screen(s, (1125, 520))
    state = page.state()
    assert not s.visible("turn"), "turned, the phone still asks to be turned"
    cell = check_cells(s, state, "phone")
    log("the phone turned: screen %sx%s, cells of %.2f CSS pixels" % (state["width"], state["height"], cell))
    touch_match(s, page, state, "phone")
    quiet_console(s)


def test_touch_tablet(session_factory):
    """A tablet in landscape builds by touch; turned upright mid-match the
    screen stays, the picture whole, and the page says once that the new
    shape applies from the next match; the match plays on upright, and the
    first tap after the victory starts the game again on an upright screen,
    where it plays."""
    s = session_factory("web_touch_tablet", 1180, 820, ratio=2, mobile=True)
    page = s.open()
    state = page.state()
    assert (state["width"], state["height"], state["scale"]) == (1180, 820, 2), "the tablet's screen: %s" % state
    check_cells(s, state, "tablet")
    game = touch_game(s, page, state)
    game.build_both()
    s.resize(820, 1180)
    time.sleep(0.3)
    box = canvas_box(s)
    assert box["screen"] == [1180, 820] and not s.visible("turn") and s.visible("reshape"), \
        "turned upright mid-match: %s, asks to turn %s, says the shape waits %s" % (
            box, s.visible("turn"), s.visible("reshape"))
    check_whole(s, box, True)
    s.save_page("turned-mid-match")
    locks = []
    winner = game.battle(max_shots=120, after_click=lambda *_: locks.append(s.script(
        "return window.vardholm.locked();")))
    game.wait_for(game.is_victory, 5, "the victory of player %d" % winner)
    assert not any(locks), "the page took the pointer lock on touch"
    # The shape is said once: turned back and upright again, nothing more.
    s.script("document.getElementById('reshape').hidden = true;")
    s.resize(1180, 820)
    time.sleep(0.2)
    s.resize(820, 1180)
    time.sleep(0.3)
    assert not s.visible("reshape") and s.script("return window.vardholm.reshapeSaid;"), \
        "turned again, the page says again that the shape waits for the next match"
    game.press_ready()
    page = wait_screen(s, (820, 1180))
    state = page.state()
    assert state["scale"] == 2 and not s.visible("turn"), "upright: %s" % state
    check_cells(s, state, "upright tablet")
    game = touch_game(s, page, state)
    game.build_both()
    game.fire_in_turn((1, 2))
    s.save_page("upright-plays")
    quiet_console(s)
    log("ok: the tablet turned mid-match kept its screen, and upright it plays on a screen of its own")


def test_firefox_page(session_factory):
    """test_page in Firefox ESR (WebDriver BiDi): start-up, the live
    pointer, the About box, both building turns, a whole match with its
    sounds started, and Escape."""
    s = session_factory("firefox_web", W, H, firefox=True)
    page = s.open(query="?nolock")
    game = scenario.Game(s, page, solver=scenario.solver_path(), width=W, height=H)
    check_startup(s, page, game)
    check_about_box(s, page, game)
    check_building(s, game)
    # Headless Firefox without a sound device keeps every audio context
    # suspended: the sounds start, but no clock plays them.
    check_match(s, page, game, heard=False)
    check_escape(s, page, game)


def test_firefox_touch(session_factory):
    """A whole match by touch on a phone in Firefox ESR: taps build, a
    finger dragged in the aiming area aims with the pointer above it (the
    driver puts the finger below each aim by the page's lift), lifting it
    fires."""
    s = session_factory("firefox_touch", 844, 390, ratio=3, mobile=True, firefox=True)
    page = s.open()
    state = page.state()
    assert (state["width"], state["height"]) == (1125, 520), "the phone's screen: %s" % state
    check_cells(s, state, "phone in Firefox")
    # BiDi cannot cancel a touch, so the lift is shown by the aims alone.
    touch_match(s, page, state, "phone in Firefox", lift_check=False)
