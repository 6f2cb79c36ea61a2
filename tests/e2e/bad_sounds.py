"""The native game with sound files that cannot be played.

fire.wav is a FIFO, which would block whoever opens it for reading, and
explode.wav is a valid WAV file of 8-bit mono at 1 Hz, whose 4,096 bytes
would last over an hour at 44.1 kHz.  Both castles are built, and three
aimed shots each knock out a part: the game goes on through every shot and
ends on Escape with exit code 0, it says once for each file on standard
error why it is silent, and its resident memory stays small.

The same refused sound with standard error on a pipe nobody reads (its
reading end closed before the game starts) costs nothing more: the
complaint is lost and the game goes on to Escape and exit code 0.  And a
start with an empty fontconfig configuration, whose complaints fontconfig
and the layer write to that dead standard error at once, ends the same way.
"""

import os
import subprocess
import tempfile
import time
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


def make_fifo_sound(cwd):
    os.mkfifo(os.path.join(cwd, "fire.wav"))


def dead_pipe():
    """The writing end of a pipe whose reading end is already closed."""
    read, write = os.pipe()
    os.close(read)
    return write


def test_bad_sounds():
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-bad-sounds-") as cwd:
        make_fifo_sound(cwd)
        with wave.open(os.path.join(cwd, "explode.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(1)
            w.setframerate(1)
            w.writeframes(b"\x80" * 4096)
        with driver.Session("native_bad_sounds", W, H) as s:
            prog = s.start([exe], cwd=cwd, env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
            game = scenario.Game(s, prog, scenario.solver_path(), W, H)
            game.build_both()
            game.fire_in_turn((1, 2, 1))  # each shot must strike, or fire() fails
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


def test_dead_standard_error_through_a_refused_sound():
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-dead-stderr-") as cwd:
        make_fifo_sound(cwd)
        with driver.Session("native_dead_stderr", W, H) as s:
            pipe = dead_pipe()
            try:
                prog = s.start([exe], cwd=cwd, env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"},
                               stderr=pipe)
            finally:
                os.close(pipe)
            game = scenario.Game(s, prog, scenario.solver_path(), W, H)
            game.build_both()
            solving = game.fire(1)["next_solving"]  # fire.wav is refused: the complaint goes nowhere
            if solving is not None:
                solving.kill()
                solving.wait()
            time.sleep(0.5)  # the sound reader has had its say
            assert prog.running(), "the game ended after its shot, exit code %s" % prog.popen.returncode
            s.key("Escape")
            code = s.wait_exit(prog, 5)
            assert code == 0, "exit code %d after Escape with standard error on a closed pipe" % code


def test_dead_standard_error_at_start_up():
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-dead-stderr-") as cwd:
        config = os.path.join(cwd, "empty.conf")
        with open(config, "w") as f:
            f.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n")
        env = {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11", "FONTCONFIG_FILE": config}
        with driver.Session("native_dead_stderr_fonts", W, H) as s:
            # Once with standard error read, to see that there is something to say ...
            prog = s.start([exe], cwd=os.path.dirname(exe), env=env)
            wait_for_game_frame(s, prog)
            s.key("Escape")
            assert s.wait_exit(prog, 5) == 0
            assert "vardholm: no text" in prog.output(), prog.output()
            # ... and once with nobody reading it.
            pipe = dead_pipe()
            try:
                prog = s.start([exe], cwd=os.path.dirname(exe), env=env, stderr=pipe)
            finally:
                os.close(pipe)
            wait_for_game_frame(s, prog)
            time.sleep(0.5)
            assert prog.running(), "the game ended at start-up, exit code %s" % prog.popen.returncode
            s.key("Escape")
            code = s.wait_exit(prog, 5)
            assert code == 0, "exit code %d after Escape with standard error on a closed pipe" % code


def wait_for_game_frame(session, prog, timeout=15):
    """Waits until the game draws its frames (the sky beside the message
    panel, at its 16-bit colour) or ends."""
    deadline = time.monotonic() + timeout
    while prog.running() and time.monotonic() < deadline:
        if session.screenshot().pixel(20, 10) == (0, 190, 255):
            return
        time.sleep(0.2)
