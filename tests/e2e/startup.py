"""Start-up and presentation of the real program in a virtual display, for
the native build and the Windows build under Wine (conftest.py's `build`).

What is checked, at 1024 x 768:
  - the program takes the whole screen and shows the start-up text (yellow
    on blue at y = 100) or, once the first tick has run, a whole frame: the
    one-pixel black border, the sky and the hills, at their 16-bit colours;
  - frames keep coming: the ready button's label turns green while the
    pointer is over it and grey again when it leaves;
  - Alt+"/" opens the About box, which stays on screen while the frames go
    on underneath, and Enter closes it;
  - F12 does nothing;
  - Escape ends the program with exit code 0;
  - a start with no display to be had (DISPLAY naming a display that does
    not exist) ends with exit code 1, and the native build says on standard
    error which display it could not open;
  - the native build reads the input that wakes it while it waits for its
    next tick without writing to any X connection but its window's (a
    message sent to the window over another connection can reach the server
    after the window is gone, and Xlib then ends the program with code 1).
"""

import os
import re
import shutil
import subprocess
import time

import pytest

import driver
import scenario
from driver import log

W, H = 1024, 768

# Colours as a 16-bit (RGB565) display shows them: every channel keeps its
# top 5 or 6 bits, shown with the high bits repeated in the low ones.
SKY = (0, 190, 255)
HILLS = (0, 101, 24)        # (0, 100, 30)
BLACK = (0, 0, 0)
START_BLUE = (0, 0, 255)
START_YELLOW = (255, 255, 0)

# The ready button is (5, H - 30)-(105, H - 5).
BUTTON_INSIDE = (60, H - 17)
AWAY = (W // 2, H // 2)

# Pixels a whole frame fixes in every state, including the intro: the black
# border, the sky beside the message panel, and the hills.
FRAME_PROBES = [
    ((0, 5), BLACK),
    ((5, 0), BLACK),
    ((W - 1, 5), BLACK),
    ((5, H - 1), BLACK),
    ((1, 5), SKY),
    ((20, 10), SKY),
    ((W - 20, 10), SKY),
    ((W - 2, 300), SKY),
    ((W // 2, H - 20), HILLS),
    ((200, H - 5), HILLS),
    ((W - 200, H - 5), HILLS),
]


def frame_misses(img):
    return [(xy, want, img.pixel(*xy)) for xy, want in FRAME_PROBES if img.pixel(*xy) != want]


def is_frame(img):
    return not frame_misses(img)


def describe_frame(img):
    return "probes that differ (point, wanted, seen): %s; most frequent colours %s" % (
        frame_misses(img), img.colours())


def is_startup_text(img):
    """ "Front buffer (F12 to quit)" in yellow on a blue box at (0, 100)."""
    blue = img.count(START_BLUE, (0, 100, 300, 120))
    yellow = img.count(START_YELLOW, (0, 100, 300, 120), tol=40)
    return blue > 200 and yellow > 20


def hover_green(img):
    return is_frame(img) and scenario.label_green(img, H)


def hover_grey(img):
    return is_frame(img) and scenario.label_grey(img, H)


def describe_label(img):
    return "label box has %d green and %d grey pixels; frame probes off: %s" % (
        scenario.label_counts(img, H) + (frame_misses(img),))


def is_navy(p):
    """For each pixel of an n x 3 array: the caption's navy."""
    return (p[:, 2] >= 96) & (p[:, 0] <= 64) & (p[:, 1] <= 64)


def is_face(p):
    """For each pixel of an n x 3 array: the dialog face's grey."""
    return ((p >= 180) & (p <= 200)).all(axis=1) & (p.max(axis=1) - p.min(axis=1) <= 8)


def find_dialog(img):
    """The About box, by its colour: a block of rows each holding at least
    150 pixels of the grey dialog face, at least 40 rows high (the game itself draws no such grey; its
    text boxes are a lighter (206, 203, 206)).  Returns (left, top, right,
    bottom) of the block or None.  The navy caption is not required: under
    Wine with no window manager the box has no caption."""
    rows = []
    for y in range(0, H, 2):
        # Rows through the box's text and button count too: the face shows
        # between the letters.
        runs = img.runs(y, is_face, min_len=3)
        if sum(x1 - x0 for x0, x1 in runs) >= 150:
            rows.append((y, (runs[0][0], runs[-1][1])))
        elif rows and y - rows[-1][0] > 4:
            if rows[-1][0] - rows[0][0] >= 40:
                break
            rows = []
    if not rows or rows[-1][0] - rows[0][0] < 40:
        return None
    left = min(r[1][0] for r in rows)
    right = max(r[1][1] for r in rows)
    return (left, rows[0][0], right, rows[-1][0] + 1)


def caption_above(img, box):
    """Whether a navy caption bar runs along the top of the dialog."""
    l, t, r, _ = box
    return any(img.runs(y, is_navy, min_len=(r - l) // 2) for y in range(max(0, t - 30), t + 1))


def describe_dialog(img):
    face = img.count((192, 192, 192), tol=8, step=2)
    return "about %d dialog-grey pixels (every 2nd pixel); most frequent colours %s" % (face, img.colours())


def wait_first_picture(s, prog, timeout):
    seen = s.wait_for(lambda im: ("start-up text" if is_startup_text(im) else "frame" if is_frame(im) else None),
                      timeout, "the start-up text or a whole frame", describe=describe_frame, watch=prog)
    log("first picture seen:", seen)
    s.save(s.last, "first-" + seen.replace(" ", "-"))
    if seen != "frame":
        s.wait_for(is_frame, 10, "a whole frame after the start-up text", describe=describe_frame, watch=prog)
    s.save(s.last, "frame")


def check_frames_go_on(s, prog, label):
    """The label under the pointer turns green and back: proof that ticks
    are composed with the live pointer and presented."""
    s.move(*BUTTON_INSIDE)
    s.wait_for(hover_green, 10, "the ready button label turning green under the pointer (%s)" % label,
               describe=describe_label, watch=prog)
    s.move(*AWAY)
    s.wait_for(hover_grey, 10, "the ready button label back to grey (%s)" % label,
               describe=describe_label, watch=prog)


def check_about_box(s, prog):
    s.move(*AWAY)
    s.key("alt+slash")
    box = s.wait_for(find_dialog, 10, "the About box after Alt+/", describe=describe_dialog, watch=prog)
    log("About box face at", box, "with a navy caption" if caption_above(s.last, box) else "without a caption")
    s.save(s.last, "about")
    # The ticks go on under the open box, and the box stays on top of them.
    s.move(*BUTTON_INSIDE)
    s.wait_for(lambda im: hover_green(im) and find_dialog(im), 10,
               "the label turning green while the About box stays visible",
               describe=lambda im: describe_label(im) + "; dialog: %s" % (find_dialog(im),), watch=prog)
    s.save(s.last, "about-over-frames")
    s.move(*AWAY)
    s.key("Return")
    s.wait_for(lambda im: find_dialog(im) is None and is_frame(im), 10, "the About box closed by Enter",
               describe=lambda im: describe_dialog(im) + "; " + describe_frame(im), watch=prog)
    s.save(s.last, "about-closed")


def check_f12_does_nothing(s, prog):
    s.key("F12")
    # Events are handled in order: a hover change after F12 shows that the
    # program went on past the key.
    check_frames_go_on(s, prog, "after F12")
    if not prog.running():
        raise AssertionError("F12 ended the program with code %s" % prog.popen.returncode)


def check_escape_exits(s, prog, timeout, key="Escape"):
    """The key (Escape unless said) ends the program with exit code 0."""
    s.key(key)
    code = s.wait_exit(prog, timeout)
    log("exit code after %s:" % key, code)
    if code != 0:
        raise AssertionError("exit code %d after %s, wanted 0\n%s" % (code, key, prog.output()[-2000:]))


def test_startup(build):
    with build.run("startup", W, H) as (s, prog):
        wait_first_picture(s, prog, build.start_timeout)
        check_frames_go_on(s, prog, "after start-up")
        check_about_box(s, prog)
        check_f12_does_nothing(s, prog)
        check_escape_exits(s, prog, build.exit_timeout)


def missing_display():
    """A display name with no X server behind it."""
    for n in range(7749, 7850):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise AssertionError("no free display number to try")


def check_failed_start(argv, env, timeout, reason=None):
    """The program, started where no display can be opened, ends by itself
    with exit code 1 (and says why on standard error)."""
    run = subprocess.run(argv, env=env, cwd=os.path.dirname(argv[-1]), stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=timeout)
    log("without a display: exit code %d, standard error %r" % (run.returncode, run.stderr[-500:]))
    if run.returncode != 1:
        raise AssertionError("a start without a display ended with exit code %d, wanted 1\n%s" % (
            run.returncode, run.stderr[-2000:]))
    if reason is not None and reason not in run.stderr:
        raise AssertionError("standard error does not say %r:\n%s" % (reason, run.stderr[-2000:]))


def test_start_without_a_display(build):
    display = missing_display()
    if build.kind == "windows":
        with driver.WinePrefix() as prefix:
            try:
                check_failed_start(["wine", build.exe], prefix.env(display), 120)
            finally:
                prefix.kill_server()
        return
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(DISPLAY=display, SDL_AUDIODRIVER="dummy")
    check_failed_start([build.exe], env, 20, "vardholm: cannot open the X display '%s'" % display)


# strace -yy names each socket by its inode: "connect(5<UNIX-STREAM:[2890]>,
# {... sun_path=@"/tmp/.X11-unix/X57"} ...)" opens an X connection, and
# "writev(5<UNIX-STREAM:[2890->2891]>, ..." writes to it.
X_CONNECT = re.compile(r'connect\(\d+<UNIX-STREAM:\[(\d+)\]>, \{sa_family=AF_UNIX, sun_path=@?"/tmp/\.X11-unix/')
SOCKET_WRITE = re.compile(r'(?:write|writev|sendmsg)\(\d+<UNIX-STREAM:\[(\d+)->')


def x_writes(trace_path):
    """How many writes each X connection the program opened has had so far
    (by socket inode), from strace's log."""
    with open(trace_path, errors="replace") as f:
        text = f.read()
    writes = {inode: 0 for inode in X_CONNECT.findall(text)}
    for inode in SOCKET_WRITE.findall(text):
        if inode in writes:
            writes[inode] += 1
    return writes


def can_trace():
    strace = shutil.which("strace")
    return strace is not None and subprocess.run([strace, "-qq", "-o", os.devnull, "true"]).returncode == 0


def test_waking_input_is_read_on_one_connection():
    if not can_trace():
        pytest.skip("strace cannot trace here")
    exe = driver.native_program()
    with driver.Session("native_wakeups", W, H) as s:
        trace = os.path.join(s.artifacts, "native_wakeups.strace")
        argv = ["strace", "-f", "-qq", "--seccomp-bpf", "-yy", "-e", "trace=connect,write,writev,sendmsg",
                "-o", trace, exe]
        prog = s.start(argv, cwd=os.path.dirname(exe), name="vardholm",
                       env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        wait_first_picture(s, prog, 30)
        before = x_writes(trace)
        log("X connections after start-up (writes so far):", before)
        # Each move and key arrives while the game sleeps between ticks.
        for step in range(10):
            s.move(100 + 60 * step, 300)
            time.sleep(0.08)
        check_frames_go_on(s, prog, "traced")
        after = x_writes(trace)
        written = {inode: after[inode] - before.get(inode, 0) for inode in after if after[inode] > before.get(inode, 0)}
        log("X connections written to since (writes):", written)
        if len(written) != 1:
            raise AssertionError("input after start-up made the program write to %d X connections, wanted 1: %s"
                                 % (len(written), written))
        check_escape_exits(s, prog, 15)


def test_start_with_no_display_named_says_only_its_reason():
    """With no display named at all (no DISPLAY, no WAYLAND_DISPLAY, no
    runtime folder) the native program says why in one line of its own,
    then shows the game's box as text; no library adds a line."""
    exe = driver.native_program()
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")}
    env["SDL_AUDIODRIVER"] = "dummy"
    run = subprocess.run([exe], env=env, cwd=os.path.dirname(exe), stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=20)
    lines = run.stderr.splitlines()
    log("with no display named: exit code %d, standard error %r" % (run.returncode, lines))
    want = ["vardholm: no display to open (DISPLAY is not set)", "ERROE: Error of initialization"]
    if run.returncode != 1 or lines != want:
        raise AssertionError("exit code %d and standard error %r, wanted 1 and %r" % (run.returncode, lines, want))
