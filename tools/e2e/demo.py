"""Plays a whole scripted match of the native game in a virtual X display.

    python3 tools/e2e/demo.py --exe build/native/vardholm [--out demo-output]

The game runs in its own Xvfb display at 1024 x 768 and is played through
real input (xdotool) by the same scenario the end-to-end tests use: the
intro, both castles built, aimed shots in turn until a castle falls, the
victory message (held for two seconds) and back to the intro.  Into the
output folder go a screenshot of each phase (NN-<phase>.png) and an animated
GIF of the whole match (match.gif, 480 pixels wide, three frames a second,
every frame whole), so the game can be seen working on a machine with no
screen.

The animation's frames go straight from the screen into ffmpeg as the match
is played, which keeps them in a small lossless video; at the end ffmpeg
picks one palette for the whole match and writes the GIF from the video.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver  # noqa: E402
import scenario  # noqa: E402
from driver import log  # noqa: E402

W, H = 1024, 768


class Recorder(threading.Thread):
    """Takes a screenshot of the display every `interval` seconds and sends
    it to ffmpeg, which scales it to `width` pixels and keeps it in a
    lossless video (one frame per interval, so the animation keeps time
    even when a screenshot comes late)."""

    def __init__(self, session, video, interval, width):
        super().__init__(daemon=True)
        self.s = session
        self.interval = interval
        self.stop = threading.Event()
        self.count = 0
        self.ffmpeg = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
             "-video_size", "%dx%d" % (W, H), "-framerate", "%g" % (1 / interval), "-i", "-",
             "-vf", "scale=%d:-2:flags=area" % width, "-c:v", "ffv1", video],
            stdin=subprocess.PIPE)

    def run(self):
        frame = None
        next_at = time.monotonic()
        while not self.stop.is_set():
            try:
                frame = subprocess.run(["import", "-display", self.s.display, "-window", "root", "-depth", "8",
                                        "rgb:-"], capture_output=True, timeout=30).stdout
            except subprocess.TimeoutExpired:
                log("a frame of the animation was not taken; the one before stands for it")
            # A late screenshot stands for every interval it missed.
            now = time.monotonic()
            while frame and len(frame) == W * H * 3 and next_at <= now:
                self.ffmpeg.stdin.write(frame)
                self.count += 1
                next_at += self.interval
            self.stop.wait(max(0.0, next_at - time.monotonic()))

    def finish(self):
        self.ffmpeg.stdin.close()
        return self.ffmpeg.wait() == 0


def make_gif(video, out, folder):
    """The GIF of the video: one palette of 64 colours for every frame, no
    dithering, and every frame stored whole (no frame is reduced to the
    rectangle that changed)."""
    palette = os.path.join(folder, "palette.png")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", video,
                    "-vf", "palettegen=max_colors=64:stats_mode=full:reserve_transparent=0", palette], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-i", palette,
                    "-lavfi", "paletteuse=dither=none", "-gifflags", "-offsetting-transdiff",
                    "-loop", "0", out], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", required=True, help="the native program")
    ap.add_argument("--solver", help="the aim solver (default: tools/aim/aim_solver beside the program)")
    ap.add_argument("--out", default="demo-output", help="folder for the screenshots and match.gif")
    ap.add_argument("--gif-width", type=int, default=480)
    ap.add_argument("--frame-interval", type=float, default=1 / 3, help="seconds between animation frames")
    ap.add_argument("--hold", type=float, default=2.0, help="seconds the victory is shown")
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
                if recorder and not recorder.is_alive() and not recorder.stop.is_set():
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

            recorder = Recorder(s, video, args.frame_interval, args.gif_width) if animate else None
            try:
                winner = game.play_match(shot=shot, after_click=after_click)
                time.sleep(1.0)  # a moment of the intro at the end of the animation
            finally:
                if recorder:
                    recorder.stop.set()
                    if recorder.is_alive():
                        recorder.join()
                    recorded = recorder.finish()
        print("Player %d won after %d shots (%.0f s)." % (winner, len(game.shots), time.monotonic() - t0),
              flush=True)
        if recorder and recorded and recorder.count:
            gif = os.path.join(out, "match.gif")
            make_gif(video, gif, frames_dir)
            print("  %s (%d frames, %d KB)" % (gif, recorder.count, os.path.getsize(gif) // 1024), flush=True)
    finally:
        shutil.rmtree(frames_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        sys.exit("demo: the match went wrong: %s" % e)
