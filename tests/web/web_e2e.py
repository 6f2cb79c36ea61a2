"""The browser build end to end: the real page in headless Chromium, played
through real pointer and key events (WebDriver), the screen read back from
the page's canvas.

    python3 web_e2e.py SITE     SITE: the built site (build/web/site)

What is checked, on a 1024 x 768 page at device pixel ratio 1:
  - start-up: the page shows a whole frame of the intro, at the page's size;
  - frames go on with the live pointer: the ready button's label turns
    green under it and grey again;
  - Alt+"/" opens the About box, which stays over the frames going on
    underneath; Enter closes it;
  - both building turns through clicks: the press with 19 parts is refused,
    the twentieth part and the press give the turn to player 2, whose
    twenty parts and press start the first shooting turn with the pointer
    held in player 1's aiming area;
  - a whole match of aimed shots (the native build's aim solver picks the
    aim) to a victory, and the ready button back to the intro;
  - Escape ends the game: the end page shows, and its button starts the
    game again;
and on a 640 x 400 page at ratio 2: the game's screen is 640 x 400, every
game pixel two device pixels wide, and a click lands on the game pixel
under it.

Exit status 0 passed, 1 failed, 77 skipped (Chromium cannot start here).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.environ.get("VARDHOLM_SOURCE_DIR",
                                               os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tools", "e2e"))
import browser  # noqa: E402
import driver  # noqa: E402
import scenario  # noqa: E402
from driver import log  # noqa: E402
from scenario import CASTLE_PLAN  # noqa: E402

W, H = 1024, 768
LABEL_BOX = (10, H - 25, 104, H - 6)   # the ready button's label
LABEL_HOVER = scenario.rgb565((0, 200, 0))
LABEL_GREY = scenario.rgb565((200, 200, 200))
DIALOG_FACE = (192, 192, 192)
AWAY = (W // 2, H // 2)


def label(img, colour):
    return img.count(colour, LABEL_BOX)


def hover_green(img):
    return label(img, LABEL_HOVER) > 30


def hover_grey(img):
    return label(img, LABEL_HOVER) == 0 and label(img, LABEL_GREY) > 30


def about_box(img):
    """The About box's grey face: at least 40 rows with 150 pixels of it."""
    rows = [y for y in range(0, H, 2) if img.count(DIALOG_FACE, (0, y, W, y + 1), tol=8) >= 150]
    return (rows[0], rows[-1]) if len(rows) >= 20 and rows[-1] - rows[0] >= 40 else None


def check_startup(s, page, game):
    state = page.state()
    log("page state at the first frame:", {k: state[k] for k in ("width", "height", "scale", "firstFrameMs")})
    if (state["width"], state["height"], state["scale"]) != (W, H, 1):
        raise AssertionError("the game's screen is %sx%s at scale %s, wanted %dx%d at 1" % (
            state["width"], state["height"], state["scale"], W, H))
    game.wait_for(game.is_intro, 10, "the intro")
    s.save(s.last, "intro")
    s.save_page("page")
    s.move(*game.ready_point())
    s.wait_for(hover_green, 5, "the ready button's label green under the pointer",
               describe=lambda im: "%d green, %d grey" % (label(im, LABEL_HOVER), label(im, LABEL_GREY)))
    s.move(*AWAY)
    s.wait_for(hover_grey, 5, "the ready button's label grey again")


def check_about_box(s, page):
    s.key("alt+slash")
    box = s.wait_for(about_box, 5, "the About box after Alt+/", watch=page)
    log("About box face on rows", box)
    s.save(s.last, "about")
    s.move(50, H - 17)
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
    s.save(s.last, "player2-builds")
    game.build(2, scenario.mirrored(CASTLE_PLAN))
    game.wait_building(2, 20)
    game.wait_castle(2, what="castle 2 with 20 parts")
    game.press_ready()
    game.wait_for(game.is_shooting, 5, "player 1's first shooting turn")
    s.save(s.last, "player1-shoots")
    s.move(900, 100)
    seen = game.wait_pointer((385, 382))
    if seen != (385, 382):
        raise AssertionError("a move to (900, 100) in player 1's turn left the game's pointer at %s, "
                             "wanted (385, 382)" % (seen,))
    log("ok: the pointer is held in player 1's aiming area:", seen)


def check_match(s, game):
    winner = game.battle(max_shots=120)
    game.wait_for(game.is_victory, 5, "the victory message of player %d" % winner)
    s.save(s.last, "victory")
    log("player %d won after %d shots" % (winner, len(game.shots)))
    game.press_ready()
    game.wait_for(game.is_intro, 5, "the intro after the victory")


def check_escape(s, page, game):
    s.key("Escape")
    deadline = time.monotonic() + 5
    while page.running() and time.monotonic() < deadline:
        time.sleep(0.05)
    if page.running():
        raise AssertionError("the game still runs 5 s after Escape")
    if page.popen.returncode != 0 or not s.visible("ended") or s.visible("screen"):
        raise AssertionError("after Escape: status %s, end page shown %s, canvas shown %s" % (
            page.popen.returncode, s.visible("ended"), s.visible("screen")))
    s.save_page("ended")
    log("ok: Escape ended the game with status 0 and the end page shows")
    s.script("document.getElementById('again').click();")
    page = s.open()
    game.wait_for(game.is_intro, 10, "the intro after starting again")
    log("ok: the end page's button starts the game again")


def check_device_ratio(site):
    with browser.BrowserSession("web_ratio2", site, 640, 400, ratio=2) as s:
        page = s.open()
        state = page.state()
        size = s.script("var c = document.getElementById('screen'); "
                        "return [c.width, c.height, c.getBoundingClientRect().width];")
        if (state["width"], state["height"], state["scale"]) != (640, 400, 2) or size != [640, 400, 640]:
            raise AssertionError("at ratio 2 on a 640 x 400 page: screen %sx%s scale %s, canvas %s" % (
                state["width"], state["height"], state["scale"], size))
        game = scenario.Game(s, page, solver=None, width=640, height=400)
        game.press_ready()  # the first frame is the intro's
        game.wait_building(1, 0)
        s.save_page("ratio2")
        log("ok: at ratio 2 the screen is 640 x 400 game pixels and clicks land on them")


def main():
    site = os.path.abspath(sys.argv[1])
    solver = os.environ.get("VARDHOLM_AIM_SOLVER")
    if not solver or not os.path.exists(solver):
        raise AssertionError("no aim solver (VARDHOLM_AIM_SOLVER=%s): build the native preset first" % solver)
    try:
        with browser.BrowserSession("web", site, W, H) as s:
            page = s.open()
            game = scenario.Game(s, page, solver=solver, width=W, height=H)
            check_startup(s, page, game)
            check_about_box(s, page)
            check_building(s, game)
            check_match(s, game)
            check_escape(s, page, game)
        check_device_ratio(site)
    except browser.CannotStart as e:
        print("SKIP: %s" % e)
        return driver.SKIP


if __name__ == "__main__":
    sys.exit(driver.run_test(main))
