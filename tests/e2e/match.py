"""A match through real input: the whole match for the native build, and
for the Windows build under Wine (which starts and aims more slowly) up to
the first hit of each player (conftest.py's `build`).

What is checked, at 1024 x 768:
  - both castles are built by clicks and the battle begins;
  - every shot is aimed with the aim solver; after player 1's shot the
    pointer is at (638, 767), after player 2's at (385, 767);
  - every shot knocks parts out of the other castle (their cells show what
    lies behind them), and nearly always the very cell the solver's flight
    of the game's ballistics predicted;
  - when a castle is empty the victory message shows: the panel again and
    the palette filled; the pointer is free (a move to (900, 100) stays
    there); the ready button goes back to the intro;
  - sound (native): with SDL's disk audio driver the output file holds
    nothing before the first shot, non-silent samples right after it, and,
    once the ball has struck, more than the firing sound alone can make.
"""

import array
import os
import tempfile
import time
import wave

import scenario
from driver import log

W, H = 1024, 768


def nonzero_samples(path):
    """Non-zero 16-bit samples in a raw audio file (0 when there is none)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return 0
    samples = array.array("h")
    samples.frombytes(data[:len(data) // 2 * 2])
    return len(samples) - samples.count(0)


def wav_nonzero_at(path, rate=44100, channels=2):
    """Non-zero samples the sound file makes once converted to the mixer's
    output format (44.1 kHz stereo)."""
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        src_rate, src_channels = w.getframerate(), w.getnchannels()
    samples = array.array("h")
    samples.frombytes(frames)
    return int((len(samples) - samples.count(0)) / src_channels * rate / src_rate * channels)


class Checks:
    """Collects the pointer positions the game leaves and the shots' hits."""

    def __init__(self, s):
        self.s = s
        self.pointer_faults = []
        self.predicted_hits = 0
        self.shots = 0

    def pointer(self, what, want, seen):
        if tuple(seen) != tuple(want):
            self.pointer_faults.append((what, want, seen))
            self.s.snapshot("pointer-off")
        elif what.startswith("after"):
            log("pointer %s: %s" % (what, seen))

    def on_shot(self, n, shooter, rec):
        self.shots += 1
        if rec["cell"] in rec["knocked"]:
            self.predicted_hits += 1
        else:
            log("shot %d knocked out %s, not the predicted %d" % (n, rec["knocked"], rec["cell"]))

    def verify(self):
        if self.pointer_faults:
            raise AssertionError("pointer not where the game must leave it (what, wanted, seen): %s"
                                 % self.pointer_faults[:6])
        # A ball still bouncing when the solver looked can leave a stale
        # picture of the target; the rest must strike where predicted.
        if self.predicted_hits < 0.8 * self.shots:
            raise AssertionError("only %d of %d shots knocked out the cell the game's ballistics predicted"
                                 % (self.predicted_hits, self.shots))


def check_pointer_free(game):
    game.s.move(900, 100)
    seen = game.wait_pointer((900, 100))
    log("pointer after a move to (900, 100) in the victory state:", seen)
    if seen != (900, 100):
        raise AssertionError("pointer held at %s after the victory, wanted it free at (900, 100)" % (seen,))


def test_match(build):
    if build.kind == "native":
        whole_match_with_sound(build)
    else:
        first_hits(build)


def whole_match_with_sound(build):
    exe_dir = os.path.dirname(build.exe)
    fire_samples = wav_nonzero_at(os.path.join(exe_dir, "fire.wav"))
    explode_samples = wav_nonzero_at(os.path.join(exe_dir, "explode.wav"))
    with tempfile.TemporaryDirectory(prefix="vardholm-audio-") as tmp:
        audio = os.path.join(tmp, "out.raw")
        with build.run("match", W, H, env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio}) as (s, prog):
            play_whole_match(s, prog, audio, fire_samples, explode_samples)


def play_whole_match(s, prog, audio, fire_samples, explode_samples):
    game = scenario.Game(s, prog, scenario.solver_path(), W, H)
    checks = Checks(s)
    sound = {}

    def after_click(n, shooter):
        if n != 1:
            return
        sound["before"] = sound.get("before", 0)
        deadline = time.monotonic() + 3
        while nonzero_samples(audio) == 0 and time.monotonic() < deadline:
            time.sleep(0.02)
        sound["shot"] = nonzero_samples(audio)

    def on_shot(n, shooter, rec):
        checks.on_shot(n, shooter, rec)
        if n == 1:
            s.save(rec["image"], "first-hit")
            # Both sounds are over within a second.
            time.sleep(1.2)
            sound["hit"] = nonzero_samples(audio)
        elif n in (2, 9):
            s.save(rec["image"], "hit-%d" % n)

    def shot(label):
        s.save(s.last, label)
        if label == "shooting-start":
            sound["before"] = nonzero_samples(audio)

    winner = game.play_match(shot=shot, on_shot=on_shot, check_pointer=checks.pointer,
                             after_click=after_click, after_victory=lambda: check_pointer_free(game))
    log("player %d won after %d shots; %d struck their predicted cell" % (
        winner, checks.shots, checks.predicted_hits))
    checks.verify()

    log("sound: non-zero samples before the first shot %d, right after it %d, after its hit %d "
        "(fire.wav makes %d, explode.wav %d)" % (sound["before"], sound["shot"], sound["hit"],
                                                 fire_samples, explode_samples))
    if sound["before"] != 0:
        raise AssertionError("%d non-zero samples before the first shot, wanted silence" % sound["before"])
    if sound["shot"] == 0:
        raise AssertionError("no sound in %s after the first shot" % audio)
    if sound["hit"] <= sound["shot"] or sound["hit"] < fire_samples + explode_samples // 2:
        raise AssertionError("after the first hit %d non-zero samples, wanted more than %d (the shot) and at "
                             "least %d (the firing sound and half the explosion)" % (
                                 sound["hit"], sound["shot"], fire_samples + explode_samples // 2))


def first_hits(build):
    with build.run("match", W, H) as (s, prog):
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        checks = Checks(s)
        game.build_both(lambda label: s.save(s.last, label), timeout=45)

        def on_shot(n, shooter, rec):
            checks.on_shot(n, shooter, rec)
            s.save(rec["image"], "hit-%d-player%d" % (n, shooter))

        game.battle(on_shot=on_shot, check_pointer=checks.pointer, stop_after=2)
        checks.verify()

