"""Building both castles through real input, up to the first shooting turn,
for the native build and the Windows build under Wine (conftest.py's
`build`).

What is checked, at 1024 x 768:
  - the intro shows the message panel; clicks on the ready button's border
    lines do nothing; a click strictly inside starts player 1's turn;
  - player 1 builds: the highlight covers castle 1, the counter's box goes
    from green through the budget's shades to red; every part placed shows
    its icon's exact pixels in its cell;
  - with 19 parts the ready button is refused (the highlight and the
    counter stay); with 20 an empty cell refuses a part, a part of another
    kind replaces one without changing the count, the eraser frees a place
    that a new part can take again;
  - the press with 20 parts moves the highlight to castle 2; player 2's
    first part is the kind player 1 picked last;
  - after player 2's twenty parts and the press the first shooting turn
    begins (no highlight, no counter) and the pointer is held in player 1's
    aiming area: a move to (900, 100) leaves it at (385, 382).
"""

import time

import scenario
from driver import log
from scenario import CASTLE_PLAN, EMPTY, ROOF, TOWER

W, H = 1024, 768

# Clicks on the ready button's border lines, which lie outside it.
READY_BORDER = [(5, H - 17), (105, H - 17), (50, H - 30), (50, H - 5)]

# Settling time for a click that must change nothing: several ticks.
SETTLE = 0.4


def settle_then(game, predicate, what, describe=None):
    """After SETTLE seconds the predicate must hold (and keep holding)."""
    time.sleep(SETTLE)
    return game.wait_for(predicate, 3, what, describe=describe)


def test_building(build):
    with build.run("building", W, H) as (s, prog):
        walk(s, prog)


def walk(s, prog):
    game = scenario.Game(s, prog, solver=None, width=W, height=H)

    game.wait_for(game.is_intro, 45, "the intro (panel behind the palette's place)")
    s.save(s.last, "intro")
    for xy in READY_BORDER:
        s.click(*xy)
    settle_then(game, game.is_intro, "the intro after clicks on the ready button's border %s" % READY_BORDER)
    game.press_ready()
    game.wait_building(1, 0)
    s.save(s.last, "player1-builds")

    # Twenty parts of four kinds; the counter's colour after each count is
    # probed where the plan changes kind and near the end.
    probes = {4: None, 10: None, 14: None, 19: None}
    for n, (c, r, kind) in enumerate(CASTLE_PLAN[:19], 1):
        game.place(1, c, r, kind)
        if n in probes:
            game.wait_building(1, n)
            game.wait_castle(1, what="castle 1 with %d parts" % n)
            if n == 10:
                s.save(s.last, "player1-half")
    log("19 parts placed; the ready button must refuse")
    game.press_ready()
    settle_then(game, lambda im: game.highlighted(im, 1) and not game.highlighted(im, 2)
                and game.counter_pixels(im, scenario.counter_colour(19)) > 40,
                "player 1's turn to go on after the press with 19 parts (counter %s)" % (
                    scenario.counter_colour(19),))
    s.save(s.last, "refused-at-19")

    c, r, kind = CASTLE_PLAN[19]
    game.place(1, c, r, kind)
    game.wait_building(1, 20)
    game.wait_castle(1, what="castle 1 with 20 parts")

    # The building rules at the full budget, each followed by the castle and
    # the counter it must leave: (what, clicks as (kind, c, r), parts after).
    roof_c, roof_r, _ = CASTLE_PLAN[-1]
    rules = [
        ("a roof on an empty cell is refused", [(ROOF, 0, 0)], 20),
        ("a tower replaces a roof, the count stays", [(TOWER, roof_c, roof_r)], 20),
        ("the eraser frees a place", [(EMPTY, roof_c, roof_r)], 19),
        ("a roof takes the freed place again", [(ROOF, roof_c, roof_r)], 20),
    ]
    for what, clicks, used in rules:
        for kind, c, r in clicks:
            game.place(1, c, r, kind)
        game.wait_building(1, used)
        game.wait_castle(1, what="castle 1 after: %s" % what)
        log("ok:", what)
    s.save(s.last, "player1-done")

    game.press_ready()
    game.wait_building(2, 0)
    game.wait_castle(1, what="castle 1 unchanged by the press")
    s.save(s.last, "player2-builds")

    # Player 2's first part is the kind player 1 picked last (a roof): the
    # mirrored plan starts with roofs and picks nothing before them.
    plan2 = scenario.mirrored(CASTLE_PLAN)
    assert game.selected == ROOF and plan2[0][2] == ROOF
    c, r, _ = plan2[0]
    s.click(*game.cell_centre(2, c, r))
    game.cells[2][c * 8 + r] = ROOF
    game.wait_castle(2, what="player 2's first part to be player 1's last pick, a roof")
    game.build(2, plan2[1:])
    game.wait_building(2, 20)
    game.wait_castle(2, what="castle 2 with 20 parts")
    s.save(s.last, "player2-done")

    game.press_ready()
    game.wait_for(game.is_shooting, 5, "player 1's first shooting turn (no highlight, no counter)")
    game.wait_castle(1)
    game.wait_castle(2)
    s.save(s.last, "player1-shoots")

    # The pointer is held in player 1's aiming area (0, 382)-(386, 768).
    s.move(900, 100)
    seen = game.wait_pointer((385, 382))
    log("pointer after a move to (900, 100):", seen)
    if seen != (385, 382):
        raise AssertionError("a move to (900, 100) in player 1's turn left the pointer at %s, wanted (385, 382)"
                             % (seen,))
    s.snapshot("pointer-confined")
