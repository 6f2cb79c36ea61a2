"""Plays a whole scripted match of the native game in a virtual X display.

    /usr/bin/python3 tools/e2e/demo.py --exe build/native/vardholm [--out demo-output]

The game runs in its own Xvfb display at 1024 x 768 and is played through
real input (xdotool) by the same scenario the end-to-end tests use: the
intro, both castles built, aimed shots in turn until a castle falls, the
victory message (held for three seconds) and back to the intro.  Into the
output folder go a screenshot of each phase (NN-<phase>.png) and an animated
GIF of the whole match (match.gif, at full size, ten frames a second, so
that the messages can be read and every shot is seen from the cannon to its
strike), so the game can be seen working on a machine with no screen.

ffmpeg records the display itself (x11grab) into a small lossless video as
the match is played; at the end it picks one palette for the whole match and
writes the GIF from the video, every frame the whole picture in size, the
pixels that did not change left transparent.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
import driver  # noqa: E402
import scenario  # noqa: E402

W, H = 1024, 768


class Recorder:
    """ffmpeg grabbing the display `fps` times a second from start() to
    finish(), scaled to `width` pixels, into a lossless video."""

    def __init__(self, session, video, fps, width):
        self.s = session
        self.video = video
        self.fps = fps
        self.width = width
        self.ffmpeg = None
        self.started = 0.0

    def start(self):
        self.started = time.monotonic()
        self.ffmpeg = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
             "-framerate", "%d" % self.fps, "-video_size", "%dx%d" % (W, H), "-i", self.s.display,
             "-vf", "scale=%d:-2:flags=area" % self.width, "-c:v", "ffv1", self.video],
            stdin=subprocess.PIPE)

    def finish(self):
        """Stops the recording; the seconds recorded, or 0 when it failed."""
        if self.ffmpeg is None:
            return 0.0
        try:
            self.ffmpeg.communicate(b"q", timeout=30)
        except subprocess.TimeoutExpired:
            self.ffmpeg.kill()
            self.ffmpeg.wait()
        return time.monotonic() - self.started if self.ffmpeg.returncode == 0 else 0.0


def make_gif(video, out, folder):
    """The GIF of the video: one palette of 64 colours for every frame, no
    dithering; every frame is stored at the picture's whole size (no frame
    is cut to the rectangle that changed), with the pixels that did not
    change transparent, which keeps the file small."""
    palette = os.path.join(folder, "palette.png")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", video,
                    "-vf", "palettegen=max_colors=64:stats_mode=full", palette], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-i", palette,
                    "-lavfi", "paletteuse=dither=none", "-gifflags", "-offsetting+transdiff",
                    "-loop", "0", out], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", required=True, help="the native program")
    ap.add_argument("--solver", help="the aim solver (default: tools/aim/aim_solver beside the program)")
    ap.add_argument("--out", default="demo-output", help="folder for the screenshots and match.gif")
    ap.add_argument("--gif-width", type=int, default=W,
                    help="the animation's width in pixels (default: the screen's)")
    ap.add_argument("--fps", type=int, default=10, help="frames of the animation a second")
    ap.add_argument("--hold", type=float, default=3.0, help="seconds the victory is shown")
    args = ap.parse_args()

    exe = os.path.abspath(args.exe)
    solver = os.path.abspath(args.solver) if args.solver else os.path.join(
        os.path.dirname(exe), "tools", "aim", "aim_solver")
    for path in (exe, solver):
        if not os.path.exists(path):
            sys.exit("demo: %s does not exist (build it first)" % path)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if name.endswith(".png") or name == "match.gif":
            os.remove(os.path.join(out, name))
    os.environ["VARDHOLM_ARTIFACTS"] = os.path.join(out, "logs")
    print("Playing a scripted match in a virtual display; pictures go to %s" % out, flush=True)

    animate = shutil.which("ffmpeg") is not None
    if not animate:
        print("No ffmpeg here: the match is played without its animation.", flush=True)
    frames_dir = tempfile.mkdtemp(prefix="vardholm-demo-frames-")
    video = os.path.join(frames_dir, "match.mkv")
    t0 = time.monotonic()
    try:
        with driver.Session("demo", W, H) as s:
            prog = s.start([exe], cwd=os.path.dirname(exe),
                           env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
            game = scenario.Game(s, prog, solver, W, H)
            phase = [0]

            def shot(label, image=None):
                if label == "building-1-half":
                    # The picture of a building turn shows the witch too: it
                    # waits up to 15 s for her to fly into view.
                    deadline = time.monotonic() + 15
                    image = s.screenshot()
                    while not game.witch_visible(image) and time.monotonic() < deadline:
                        time.sleep(0.1)
                        image = s.screenshot()
                    if not game.witch_visible(image):
                        print("  (the witch did not come into view in 15 s: the building turn is shown without her)",
                              flush=True)
                if label == "victory":
                    time.sleep(args.hold)
                if recorder and recorder.ffmpeg is None:
                    # The animation starts with the intro, not with the
                    # black screen before it.
                    recorder.start()
                phase[0] += 1
                path = os.path.join(out, "%02d-%s.png" % (phase[0], label))
                (image or s.last).save_png(path)
                print("  %s" % path, flush=True)

            def after_click(n, shooter):
                # Mid-match, the ball a few ticks out of the cannon.
                if n == 12:
                    time.sleep(0.3)
                    shot("shooting", s.screenshot())

            recorder = Recorder(s, video, args.fps, args.gif_width) if animate else None
            recorded = 0.0
            try:
                winner = game.play_match(shot=shot, after_click=after_click)
                time.sleep(1.0)  # a moment of the intro at the end of the animation
            finally:
                if recorder:
                    recorded = recorder.finish()
        print("Player %d won after %d shots (%.0f s)." % (winner, len(game.shots), time.monotonic() - t0),
              flush=True)
        if recorded:
            gif = os.path.join(out, "match.gif")
            make_gif(video, gif, frames_dir)
            print("  %s (%.0f s at %d frames a second, %d KB)" % (
                gif, recorded, args.fps, os.path.getsize(gif) // 1024), flush=True)
    finally:
        shutil.rmtree(frames_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        sys.exit("demo: the match went wrong: %s" % e)
