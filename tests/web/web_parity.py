"""The browser build and the native build draw the same pictures.

    python3 web_parity.py SITE    SITE: the built site; needs $VARDHOLM (the native build)

Both builds are brought to the same states at 1024 x 768 by the same real
input, the native one in Xvfb with xdotool, the browser one in headless
Chromium with WebDriver actions: the intro, player 1's building turn with
17 parts, player 2's with the whole mirrored castle, player 1's shooting
turn with the pointer at a fixed point and player 1's victory.  The
pictures are compared as the native and Windows builds are
(tests/e2e/parity.py): outside the text boxes and the moving scenery at
least 99.5 % of the pixels identical, no larger region of differing pixels,
and every text box within a pixel per edge of its counterpart.  The
figures are printed.

Exit status 0 passed, 1 failed, 77 skipped (Chromium cannot start here).
"""

import os
import sys
import threading

sys.dont_write_bytecode = True  # keep the source tree clean
SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import browser  # noqa: E402
import driver  # noqa: E402
import parity  # noqa: E402
from driver import log  # noqa: E402

W, H = 1024, 768


class BrowserRun(parity.Run):
    """The browser build's run through the same states."""

    def __init__(self, site):
        super().__init__("web", W, H, True)
        self.site = site
        self.skipped = None

    def run(self):
        try:
            with browser.BrowserSession("parity_web_%dx%d" % (W, H), self.site, W, H) as s:
                self.play(s, s.open())
        except browser.CannotStart as e:
            self.skipped = str(e)
        except BaseException as e:  # reported by the main thread
            self.error = "web %dx%d: %s" % (W, H, e)


def main():
    site = os.path.abspath(sys.argv[1])
    if not os.path.exists(os.environ.get("VARDHOLM", "")):
        raise AssertionError("VARDHOLM=%r (the native build) does not exist" % os.environ.get("VARDHOLM"))
    os.environ.setdefault("VARDHOLM_BINARY_DIR", os.path.dirname(os.path.abspath(os.environ["VARDHOLM"])))
    native, web = parity.Run("native", W, H, True), BrowserRun(site)
    threads = [threading.Thread(target=r.run, daemon=True) for r in (native, web)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(400)
    if web.skipped:
        print("SKIP: %s" % web.skipped)
        return driver.SKIP
    errors = [r.error for r in (native, web) if r.error]
    if errors:
        raise AssertionError("a run did not reach its states:\n" + "\n".join(errors))

    icons = parity.Icons()
    report, faults = [], []
    for state in [st for st in native.shots if st in web.shots]:
        f, _ = parity.check_picture("%s-%dx%d" % (state, W, H), native.shots[state], web.shots[state], state,
                                    W, H, icons, driver.artifacts_dir(), report)
        faults += f
    log("agreement per picture (native vs the browser):\n" + "\n".join(report))
    if faults:
        raise AssertionError("the builds draw differently:\n  " + "\n  ".join(faults))


if __name__ == "__main__":
    sys.exit(driver.run_test(main))
