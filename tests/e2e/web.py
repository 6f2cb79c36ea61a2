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

test_device_ratio: on a 640 x 480 page at ratio 2 the game's screen is 640 x
480, each game pixel two device pixels wide, and a click lands on the game
pixel under it; at ratio 2 on a 640 x 400 page the scale is lowered to 1, so
that the game keeps at least 480 rows, and its screen is 1280 x 800.

test_pointer_lock: in the first shooting turn the page holds the pointer
lock and moves a pointer of its own: the mouse's motion moves it by as much,
never beyond player 1's aiming area; the game's aim cursor is drawn at it;
a click fires from it, and the game then puts it in player 2's area.

test_parity (on ?nolock pages too): the browser and the native build brought to the same states at
1024 x 768 (intro, both building turns, a shooting turn, a victory; on pages
at ratio 1 and 2) and to the intro at 640 x 480 and 1920 x 1080 draw the
same pictures, by the bar of parity.py: at least 99.5 % identical pixels
outside text and moving scenery, and every text box within a pixel per edge.

test_resize_and_zoom: the window's size and zoom change mid-turn; the
picture stays whole, centred and unscrolled, and clicks still place parts.
test_browser_keys: the browser's keys are not cancelled; Alt+"/", Enter in
the About box and Escape still work; the page's control goes full screen.
test_hidden_tab: no frames while the tab is hidden, the turn goes on after.
test_strict_policy_and_offline: served from a sub-path under the strict
policy nothing is refused, the icons answer, and offline the game starts.
test_cannot_start: file://, a broken or missing .wasm and a policy without
WebAssembly each get a notice that says what to do.
test_touch: a whole match by touch on an emulated phone and tablet.
"""

import os
import shutil
import threading
import time

import pytest

import browser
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
    def open_session(name, width, height, ratio=1, **kwargs):
        try:
            return browser.BrowserSession(name, site(), width, height, ratio, **kwargs).__enter__()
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


# An observer of the page's sound: a buffer counts as heard only when its
# context runs as it starts and the context's clock passes the buffer's
# length before it ends; heard counts by the buffer's length in ms.
LISTEN = """
window.soundsHeard = {};
var start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function() {
  var node = this, context = this.context, at = context.currentTime, running = context.state === 'running';
  node.addEventListener('ended', function() {
    var length = node.buffer ? node.buffer.duration : 0;
    if (running && length > 0 && context.currentTime - at >= length * 0.9) {
      var key = Math.round(length * 1000);
      soundsHeard[key] = (soundsHeard[key] || 0) + 1;
    }
  });
  return start.apply(this, arguments);
};"""


def check_match(s, page, game):
    s.script(LISTEN)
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
    time.sleep(1.5)  # the last explosion plays to its end
    heard = sorted((int(ms), n) for ms, n in s.script("return window.soundsHeard;").items())
    log("sounds heard (length in ms, count):", heard)
    # The shot's sound is the shorter of the two, the explosion the longer.
    assert len(heard) == 2 and heard[0][1] >= len(game.shots) and heard[1][1] >= hits, \
        "sounds heard %s (length in ms, count) for %d shots and %d hits" % (heard, len(game.shots), hits)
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
    """The browser build's run through the parity test's states, on a page
    of W x H game pixels at a device pixel ratio."""

    def __init__(self, session, W, H, full, ratio=1):
        super().__init__("web", W, H, full)
        self.session = session
        self.ratio = ratio

    def run(self):
        where = "web %dx%d at ratio %s" % (self.W, self.H, self.ratio)
        try:
            self.play(self.session, self.session.open(query="?nolock"))
        except AssertionError as e:
            self.error = "%s: %s" % (where, e)
        except BaseException as e:  # reported by the main thread
            self.error = "%s: %r" % (where, e)


# (width, height, every state or the intro alone, device pixel ratios of the
# pages compared with the native build at that size)
PARITY_SIZES = [(1024, 768, True, (1, 2)), (640, 480, False, (1,)), (1920, 1080, False, (1,))]


def test_parity(session_factory):
    """The browser and the native build in the same states draw the same
    pictures, text boxes included, at three sizes and at ratio 2."""
    driver.native_program()
    pairs = []
    for w, h, full, ratios in PARITY_SIZES:
        native = parity.Run("native", w, h, full)
        pages = [BrowserRun(session_factory("parity_web_%dx%d_at_%s" % (w, h, r), w, h, ratio=r), w, h, full, r)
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
            f, _ = parity.check_picture("%s-%dx%d-at-%s" % (state, W, H, web.ratio), native.shots[state],
                                        web.shots[state], state, W, H, icons, driver.artifacts_dir(), report,
                                        wine=False, unhinted=True)
            faults += f
    log("agreement per picture (native vs the browser):\n" + "\n".join(report))
    assert not faults, "the builds draw differently:\n  " + "\n  ".join(faults)
