"""The command line's answers, from the real programs.

The native build, run once with no display at all (a program that opened
its window first would end with the initialization error, status 1) and
once in a virtual X display: each command line of the table gives its exit
status, standard output and standard error. The usage is the same text
wherever it is shown: what --help prints is what follows a refusal's one
line.

The Windows build under Wine, which has no console: /help shows a message
box titled "Vardholm" with the information icon and exits 0 once it is
closed; an unknown option shows the box with the error icon and exits 2; a
quoted "/help" typed in Windows' own command interpreter is /help.
"""

import os
import re
import subprocess
import time

import pytest

import driver
from driver import log

SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPTIONS = ["computer", "lang", "host", "join", "server", "help", "version"]


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(Vardholm VERSION ([0-9.]+)", f.read()).group(1)


def check_usage(text):
    lines = text.splitlines()
    assert lines[0] == "Usage: vardholm [OPTION]...", text
    listed = [m.group(1) for m in (re.match(r"  --([a-z]+)", line) for line in lines) if m]
    assert listed == OPTIONS, "the usage lists %s, not a line for each of %s:\n%s" % (listed, OPTIONS, text)


# Each case: the arguments, the exit status, and the line before the usage
# on standard error (None: the usage or the version on standard output).
NATIVE_CASES = {
    "help": (["--help"], 0, None),
    "help in Windows' spelling": (["/?"], 0, None),
    "version": (["--version"], 0, None),
    "unknown option": (["--bogus"], 2, "vardholm: unknown option '--bogus'"),
    "unknown skill": (["--computer=hrad"], 2,
                      "vardholm: unknown skill or side 'hrad' in '--computer=hrad' "
                      "(easy, normal or hard, then :left or :right)"),
    "unknown language": (["--lang=xx"], 2, "vardholm: unknown language 'xx' in '--lang=xx' (a language's code: ru or en)"),
    "an argument with a space stays one": (["--computer=hard x"], 2,
                                           "vardholm: unknown skill or side 'hard x' in '--computer=hard x' "
                                           "(easy, normal or hard, then :left or :right)"),
    "a stray word": (["--computer", "hard"], 2, "vardholm: unexpected argument 'hard'"),
}


def run_native(exe, args, env):
    return subprocess.run([exe] + args, env=env, cwd=os.path.dirname(exe), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=30)


def check_native_answer(name, run):
    args, status, refusal = NATIVE_CASES[name]
    assert run.returncode == status, "%s: exit %d\n%s%s" % (args, run.returncode, run.stdout, run.stderr)
    if refusal is not None:
        assert run.stdout == "", args
        first, _, usage = run.stderr.partition("\n")
        assert first == refusal, "%s: %r" % (args, run.stderr)
        check_usage(usage)
        return usage
    assert run.stderr == "", "%s: %r" % (args, run.stderr)
    if args == ["--version"]:
        assert run.stdout == "vardholm %s\n" % project_version(), run.stdout
        return None
    check_usage(run.stdout)
    return run.stdout


def test_native_answers():
    exe = driver.native_program()
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    bare.update(SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR="/nonexistent")
    usages = set()
    for name in NATIVE_CASES:
        usage = check_native_answer(name, run_native(exe, NATIVE_CASES[name][0], bare))
        if usage is not None:
            usages.add(usage)
    assert len(usages) == 1, "the usage differs between the answers"
    with driver.Session("options", 640, 480) as s:
        for name in NATIVE_CASES:
            check_native_answer(name, run_native(exe, NATIVE_CASES[name][0], s.env({"SDL_AUDIODRIVER": "dummy"})))


# --------------------------------------------------------------------------
# The Windows build


ERROR_RED = (200, 0, 0)
INFORMATION_BLUE = (40, 90, 170)


def find_box(s, prog, timeout):
    """The message box's window id and geometry, once it shows."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vardholm$"],
                               env=s.env(), capture_output=True, text=True).stdout.split()
        if found:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=s.env(),
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            return found[0], tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        assert prog.running(), "vardholm.exe ended with %s before its box showed\n%s" % (
            prog.popen.returncode, prog.output()[-2000:])
        time.sleep(0.3)
    s.snapshot("no-box")
    raise AssertionError("no window named Vardholm within %d s" % timeout)


def answer_box(s, prog, label):
    """Waits for the box, reads which icon it shows, closes it with its OK
    button and returns (icon, exit status)."""
    _, (x, y, w, h) = find_box(s, prog, 60)
    image = s.screenshot()
    s.save(image, label)
    icon_area = (x, y, x + w // 4, y + h)
    icon = "error" if image.count(ERROR_RED, icon_area, tol=60) > 20 else (
        "information" if image.count(INFORMATION_BLUE, icon_area, tol=60) > 20 else "none")
    s.click(x + w // 2, y + h - 20)
    try:
        return icon, prog.popen.wait(10)
    except subprocess.TimeoutExpired:
        s.key("Return")
        return icon, s.wait_exit(prog, 20)


def test_windows_answers(tmp_path):
    exe = driver.windows_program()
    if exe is None:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build to run")
    folder = os.path.dirname(exe)
    # Windows' command interpreter passes the line on as it was typed,
    # quotes and all; the batch file lies in the test's own folder.
    batch = tmp_path / "quoted.bat"
    batch.write_bytes(b'"%s\\vardholm.exe" "/help"\r\nexit /b %%errorlevel%%\r\n'
                      % ("Z:" + folder.replace("/", "\\")).encode())
    cases = [
        ("help", ["wine", exe, "/help"], "information", 0),
        ("unknown option", ["wine", exe, "/bogus"], "error", 2),
        ("quoted help", ["wine", "cmd", "/c", "Z:" + str(batch).replace("/", "\\")], "information", 0),
    ]
    with driver.WinePrefix() as prefix, driver.Session("options_windows", 1024, 768) as s:
        try:
            for label, argv, icon, status in cases:
                prog = s.start(argv, cwd=folder, env=prefix.env(s.display), name=label.replace(" ", "_"))
                seen = answer_box(s, prog, label.replace(" ", "-"))
                log("%s: %s box, exit %d" % (label, seen[0], seen[1]))
                assert seen == (icon, status), "%s: the box showed the %s icon and the program exited %d" % (
                    label, seen[0], seen[1])
                assert "Usage" not in prog.output(), "the Windows build wrote its answer to its output"
        finally:
            prefix.kill_server()
