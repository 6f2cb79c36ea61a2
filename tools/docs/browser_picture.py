#!/usr/bin/python3
"""Draws the picture of the game in the browser: the browser build in
headless Chromium at 1024 x 768, played by real pointer input to player 2's
building turn with fourteen parts placed, as the page's canvas shows it.

    /usr/bin/python3 tools/docs/browser_picture.py --site build/web/site --out docs/browser.png
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL", "selenium")
import browser  # noqa: E402
import scenario  # noqa: E402

W, H = 1024, 768
PLACED = 14


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--site", default="build/web/site", help="the browser build's site")
    ap.add_argument("--out", default="docs/browser.png")
    args = ap.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.exists(os.path.join(site, "index.html")):
        sys.exit("browser_picture: %s holds no site: build the web preset" % site)

    with browser.BrowserSession("browser-picture", site, W, H) as s:
        page = s.open()
        game = scenario.Game(s, page, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 20, "the intro")
        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, scenario.CASTLE_PLAN)
        game.wait_castle(1)
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(scenario.CASTLE_PLAN)[:PLACED])
        game.wait_building(2, PLACED)
        game.wait_castle(2)
        # The pointer off the castles and the button, so neither is hovered.
        s.move(W // 2, H // 3)
        image = s.screenshot()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    image.save_png(args.out)
    print("  %s" % args.out)


if __name__ == "__main__":
    main()
