"""The sanitizer build's own game (AddressSanitizer, LeakSanitizer and
UndefinedBehaviorSanitizer) through real input in a virtual display: the
intro, both castles built by clicks, a shot from each player that strikes,
a few clicks outside the aiming area, and Escape.  It ends with exit code 0
and its output holds no sanitizer report, the leak check at exit included
(the leaks of third-party libraries that keep what they load for the life
of the process are suppressed in the program, not only in the tests).
"""

import os

import driver
import scenario
from driver import log

W, H = 1024, 768
REPORTS = ("Sanitizer", "runtime error:", "SUMMARY:")


def test_sanitized_game():
    exe = driver.native_program()
    with driver.Session("sanitized", W, H) as s:
        prog = s.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        # The instrumented game starts and draws more slowly.
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        game.build_both(timeout=60)
        game.fire_in_turn((1, 2))
        for x, y in ((W // 2, 100), (W - 10, H - 10), (10, 10)):
            s.click(x, y)
        s.key("Escape")
        code = s.wait_exit(prog, 30)
        output = prog.output()
        reports = [line for line in output.splitlines() if any(r in line for r in REPORTS)]
        log("exit code %d, %d lines of output" % (code, len(output.splitlines())))
        assert code == 0 and not reports, "exit code %d; sanitizer reports:\n%s" % (code, output[-6000:])
