"""The installed game finds its sounds wherever it is started.

The build is installed into a staging folder, and the desktop entry's Path
(the staged share/vardholm) must hold the sounds.  The staged games/vardholm
runs in Xvfb from a folder without them, as from a shell, so it must find
them in its data folder beside its games/; SDL's disk audio driver writes
everything the mixer plays into a file.  Both castles are built by clicks,
and player 1 fires one aimed shot.  The game opens the audio device at its
first sound, so the file starts with the shot: its first part, before the
ball can have struck, must not be silent (fire.wav); and once fire.wav is
over, the audio from the moment the strike shows on screen must not be
silent either (explode.wav).
"""

import os
import tempfile
import time
import wave

import numpy as np

import pkgcheck
import scenario
from pkgcheck import log

W, H = 1024, 768
# The mixer's output: 44100 frames a second of two 16-bit samples.
BYTES_PER_SECOND = 44100 * 4


def loud_frames(path, start, end=None):
    """How many 16-bit samples of the raw audio file, from byte start to
    byte end, are not silence."""
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read() if end is None else f.read(max(0, end - start))
    samples = np.frombuffer(data[:len(data) // 2 * 2], dtype="<i2").astype(np.int32)
    return int((np.abs(samples) > 64).sum())


def seconds(path):
    with wave.open(path) as w:
        return w.getnframes() / w.getframerate()


def test_sounds_from_any_folder():
    pkgcheck.need("cmake", "Xvfb", "xdotool", "import")
    build = pkgcheck.binary_dir()
    solver = scenario.solver_path()
    with tempfile.TemporaryDirectory(prefix="vardholm-sound-") as tmp:
        root = pkgcheck.install(build, os.path.join(tmp, "stage"), "/usr")
        entry = pkgcheck.desktop_entry(os.path.join(root, "share/applications/vardholm.desktop"))
        # The entry's Path names the installed folder; staged, it lies under DESTDIR.
        cwd = os.path.join(tmp, "stage") + entry["Path"]
        if not os.path.exists(os.path.join(cwd, "fire.wav")):
            raise AssertionError("no fire.wav in the entry's Path %s" % cwd)
        fire_length = seconds(os.path.join(cwd, "fire.wav"))
        audio = os.path.join(tmp, "audio.raw")
        elsewhere = os.path.join(tmp, "elsewhere")
        os.mkdir(elsewhere)
        with pkgcheck.driver.Session("package_sounds", W, H) as s:
            prog = s.start([os.path.join(root, "games", entry["Exec"])], cwd=elsewhere,
                           env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio,
                                "SDL_VIDEODRIVER": "x11"}, name="vardholm")
            game = scenario.Game(s, prog, solver, W, H)
            game.build_both()
            if os.path.exists(audio):
                raise AssertionError("audio was opened before any sound was played")

            record = game.fire(1)
            if not os.path.exists(audio):
                raise AssertionError("the disk audio driver wrote no %s: the shot opened no audio device\n%s" % (
                    audio, prog.output()[-2000:]))
            strike = os.path.getsize(audio)
            time.sleep(0.5)
            # Only fire.wav can sound in the first half of the ball's flight.
            flight = record["ticks"] * 0.05
            fire_end = int(min(flight, fire_length) / 2 * BYTES_PER_SECOND) // 4 * 4
            in_flight = loud_frames(audio, 0, fire_end)
            after_strike = loud_frames(audio, strike)
            log("audio: %d loud samples in the first %.2f s of the flight, %d after the strike was seen at "
                "%.2f s of audio; flight %.2f s, fire.wav %.2f s" % (
                    in_flight, fire_end / BYTES_PER_SECOND, after_strike, strike / BYTES_PER_SECOND,
                    flight, fire_length))
            s.save(s.last, "struck")
            failures = []
            if in_flight == 0:
                failures.append("silence after the shot: fire.wav was not played from the data folder %s" % cwd)
            if strike / BYTES_PER_SECOND <= fire_length:
                log("the strike showed while fire.wav still sounded: explode.wav is not told apart")
            elif after_strike == 0:
                failures.append("silence after the strike: explode.wav was not played from the data folder %s" % cwd)
            pkgcheck.check(failures)
            s.key("Escape")
            code = s.wait_exit(prog, 5)
            if code != 0:
                raise AssertionError("exit code %d after Escape\n%s" % (code, prog.output()[-2000:]))

