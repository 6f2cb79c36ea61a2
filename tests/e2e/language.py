"""The real program speaks the player's language, in a virtual display.

The native build follows the locale (LC_ALL, LC_MESSAGES, LANG) and the
Windows build under Wine follows Wine's locale, as a Windows program follows
the user's interface language; --lang=en and /lang:en override either.
Each start is shown its introduction, which stands still, and the top of
the screen (the whole message on its panel) is compared: a start that asks
for a language must show exactly the picture of a start in that language's
locale, and the Russian and English pictures must differ.
"""

import time

import pytest

import driver
import scenario
from driver import log

W, H = 800, 600
MESSAGE_BAND = (0, 0, W, H - 200)  # the panel and the message on it


def intro(kind, env, args=()):
    """The introduction's message band for one start of a build, with the
    pointer away from the ready button."""
    name = "language_%s_%s" % (kind, "_".join(a.strip("-/").replace("=", "-").replace(":", "-") for a in args)
                               or "plain")
    with driver.Session(name, W, H) as s:
        if kind == "native":
            exe = driver.native_program()
            env = dict(env, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
            s.start([exe] + list(args), env=env)
            img = wait_intro(s)
        else:
            exe = driver.windows_program()
            with driver.WinePrefix() as prefix:
                try:
                    s.start(["wine", exe] + list(args), env=dict(prefix.env(s.display, env["language"])),
                            name="vardholm.exe")
                    img = wait_intro(s)
                finally:
                    prefix.kill_server()
        s.save(img, "intro")
        l, t, r, b = MESSAGE_BAND
        return img.a[t:b, l:r].copy()


def wait_intro(s):
    s.move(W // 2, H - 100)
    s.wait_for(lambda im: im.pixel(60, 60) == scenario.PANEL and im.pixel(20, 10) == scenario.SKY,
               45, "the introduction")
    time.sleep(0.3)  # a few frames more: the pointer's move is shown
    return s.screenshot()


def test_native_follows_the_locale_and_the_switch():
    driver.native_program()
    ru = intro("native", {"LANG": "ru_RU.UTF-8"})
    en = intro("native", {"LANG": "en_GB.UTF-8"})
    assert (ru != en).any(), "the Russian and the English introductions look the same"
    cases = [
        ("the C locale: the game's own Russian", {"LANG": "C.UTF-8"}, (), ru),
        ("LC_ALL over LANG", {"LANG": "ru_RU.UTF-8", "LC_ALL": "en_US.UTF-8"}, (), en),
        ("LC_MESSAGES over LANG", {"LANG": "en_US.UTF-8", "LC_MESSAGES": "ru_RU.UTF-8"}, (), ru),
        ("German: English", {"LANG": "de_DE.UTF-8"}, (), en),
        ("--lang=en over a Russian locale", {"LANG": "ru_RU.UTF-8"}, ("--lang=en",), en),
        ("--lang=ru over an English locale", {"LANG": "en_GB.UTF-8"}, ("--lang=ru",), ru),
    ]
    wrong = []
    for what, env, args, want in cases:
        got = intro("native", env, args)
        log("%s: %s" % (what, "as expected" if (got == want).all() else "DIFFERENT"))
        if not (got == want).all():
            wrong.append(what)
    assert not wrong, "introductions not in the language asked for: " + "; ".join(wrong)


def test_windows_follows_wines_locale_and_the_switch():
    if driver.windows_program() is None:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build to run")
    ru = intro("windows", {"language": "ru"})
    en = intro("windows", {"language": "en"})
    assert (ru != en).any(), "the Russian and the English introductions look the same"
    assert (intro("windows", {"language": "ru"}, ("/lang:en",)) == en).all(), \
        "/lang:en under a Russian Wine does not show the English introduction"
