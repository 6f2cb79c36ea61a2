"""A guest whose screen is not the host's size: the match is played at the
host's 1024 x 768, and the guest's display of 2100 x 1600 shows it whole at
twice the size, centred, black around. The guest builds its castle by real
clicks on the picture it sees; both screens show every part in the same
cell, pixel for pixel, and the guest's picture is sharp: every game pixel
a 2 x 2 block of one colour. When the match ends the guest's screen is
its own size again.
"""

import numpy as np

import scenario
from driver import Image, Session, log
from online import W, H, build_both, relay, same_castles, start, wait_output

GUEST_W, GUEST_H = 2100, 1600
SCALE = 2
LEFT, TOP = (GUEST_W - SCALE * W) // 2, (GUEST_H - SCALE * H) // 2  # 26, 32


class ScaledView:
    """The guest's display as the game's screen: screenshots sampled back
    to the game's pixels (the top-left pixel of each block), clicks and
    moves put on the second pixel of each block across and down, so that a
    mapping off by one shows."""

    def __init__(self, session):
        self.s = session
        self.last = None
        self.real = None

    def sample(self, real):
        self.real = real
        self.last = Image(W, H, real.a[TOP:TOP + SCALE * H:SCALE, LEFT:LEFT + SCALE * W:SCALE].copy())
        return self.last

    def screenshot(self):
        return self.sample(self.s.screenshot())

    def wait_for(self, predicate, timeout, what, interval=0.1, describe=None, watch=None):
        return self.s.wait_for(lambda real: predicate(self.sample(real)), timeout, what, interval=interval,
                               describe=(lambda real: describe(self.sample(real))) if describe else None,
                               watch=watch)

    def window_point(self, x, y):
        return LEFT + SCALE * x + 1, TOP + SCALE * y + 1

    def click(self, x, y, button=1):
        self.s.click(*self.window_point(x, y), button=button)

    def move(self, x, y):
        self.s.move(*self.window_point(x, y))

    def pointer(self):
        x, y = self.s.pointer()
        return (x - LEFT) // SCALE, (y - TOP) // SCALE

    def save(self, image, label):
        return self.s.save(image, label)


def test_a_guest_of_another_size_plays_at_the_hosts_shown_whole():
    with relay() as r, Session("online_scaled_host", W, H) as hs, \
            Session("online_scaled_guest", GUEST_W, GUEST_H) as gs:
        host = start(hs, ["--host", "--server", r.address])
        code = wait_output(host, r"Room code: ([0-9A-Z-]+)", 15, "the room's code").group(1)
        guest = start(gs, ["--join", code, "--server", r.address])
        for prog in (host, guest):
            wait_output(prog, r"the match in room %s begins" % code, 15, "the match's start")
        view = ScaledView(gs)
        a = scenario.Game(hs, host, None, W, H)
        b = scenario.Game(view, guest, None, W, H)
        build_both(a, b)
        # Both castles, pixel for pixel, on both screens.
        a.screenshot()
        b.screenshot()
        differ = same_castles(a, b)
        assert not differ, "castle cells that differ between the two screens: %s" % differ[:10]
        real = view.real
        gs.save(real, "scaled-guest")
        hs.save(hs.last, "host")
        # Black around the picture, on every side.
        picture = np.zeros((GUEST_H, GUEST_W), dtype=bool)
        picture[TOP:TOP + SCALE * H, LEFT:LEFT + SCALE * W] = True
        around = real.a[~picture]
        assert not around.any(), "pixels around the picture that are not black: %d" % int((around != 0).any(axis=-1).sum())
        # Sharp: each game pixel a block of one colour.
        shown = real.a[TOP:TOP + SCALE * H, LEFT:LEFT + SCALE * W].astype(np.int16)
        for dy in range(SCALE):
            for dx in range(SCALE):
                block = shown[dy::SCALE, dx::SCALE]
                assert (block == shown[::SCALE, ::SCALE]).all(), "a block not of one colour (%d, %d)" % (dx, dy)
        # The picture is the host's: the palette where the host shows it.
        for x, y in [a.slot_point(kind) for kind in range(5)]:
            assert view.last.pixel(x, y) == hs.last.pixel(x, y), (x, y)
        log("the guest at %dx%d showed the host's %dx%d at %dx, from (%d, %d)" % (GUEST_W, GUEST_H, W, H, SCALE, LEFT, TOP))
        for prog in (host, guest):
            assert "differ" not in prog.output(), prog.output()[-2000:]
        # The host leaves: the guest's screen is its own size again, the
        # introduction over all of it, nothing black around.
        hs.escape_ends(host)
        wait_output(guest, r"the other player has left", 10, "the host's leaving said on the guest")
        gs.wait_for(lambda img: img.pixel(20, 300) == scenario.SKY and img.pixel(GUEST_W - 20, 20) == scenario.SKY
                    and img.pixel(60, 60) == scenario.PANEL, 5, "the guest's introduction at its own size")
        gs.snapshot("own-size-again")
        assert guest.running()
