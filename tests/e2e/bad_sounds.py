"""The native game with sound files that cannot be played.

fire.wav is a FIFO, which would block whoever opens it for reading, and
explode.wav is a valid WAV file of 8-bit mono at 1 Hz, whose 4,096 bytes
would last over an hour at 44.1 kHz.  Both castles are built, and three
aimed shots each knock out a part: the game goes on through every shot and
ends on Escape with exit code 0, it says once for each file on standard
error why it is silent, and its resident memory stays small.
"""

import os
import tempfile
import wave

import driver
import scenario
from driver import log

W, H = 1024, 768
MAX_RESIDENT_KB = 64 * 1024


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def test_bad_sounds():
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-bad-sounds-") as cwd:
        os.mkfifo(os.path.join(cwd, "fire.wav"))
        with wave.open(os.path.join(cwd, "explode.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(1)
            w.setframerate(1)
            w.writeframes(b"\x80" * 4096)
        with driver.Session("native_bad_sounds", W, H) as s:
            prog = s.start([exe], cwd=cwd, env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
            game = scenario.Game(s, prog, scenario.solver_path(), W, H)
            game.build_both()
            solving = None
            for shooter in (1, 2, 1):  # each shot must strike, or fire() fails
                solving = game.fire(shooter, solving=solving)["next_solving"]
            if solving is not None:
                solving.kill()
                solving.wait()
            resident = resident_kb(prog.popen.pid)
            log("resident memory after three shots: %d kB" % resident)
            s.key("Escape")
            code = s.wait_exit(prog, 5)
            output = prog.output()
            failures = []
            if code != 0:
                failures.append("exit code %d after Escape" % code)
            if resident > MAX_RESIDENT_KB:
                failures.append("%d kB resident, more than %d" % (resident, MAX_RESIDENT_KB))
            lines = [line for line in output.splitlines() if line.startswith("vardholm: ")]
            wanted = ["vardholm: fire.wav: it is a FIFO, not a regular file",
                      "vardholm: explode.wav: it lasts longer than the 10 s a sound may"]
            if sorted(lines) != sorted(wanted):
                failures.append("standard error says %r, wanted each of %r once" % (lines, wanted))
            if failures:
                raise AssertionError("; ".join(failures) + "\n" + output[-2000:])
