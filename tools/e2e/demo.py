"""Plays a whole scripted match of the native game in a virtual X display.

    python3 tools/e2e/demo.py --exe build/native/vardholm [--out demo-output]

The game runs in its own Xvfb display at 1024 x 768 and is played through
real input (xdotool) by the same scenario the end-to-end tests use: the
intro, both castles built, aimed shots in turn until a castle falls, the
victory message and back to the intro.  Into the output folder go a
screenshot of each phase (NN-<phase>.png) and an animated GIF of the whole
match (match.gif, 512 pixels wide), so the game can be seen working on a
machine with no screen.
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


def image_magick():
    """ImageMagick's convert: the real one by its full name where it exists."""
    for name in ("/usr/bin/convert-im6.q16", "/usr/bin/convert", "convert-im6.q16", "magick", "convert"):
        path = shutil.which(name) if not os.path.isabs(name) else (name if os.access(name, os.X_OK) else None)
        if path:
            return [path] if not path.endswith("magick") else [path, "convert"]
    return None


class Recorder(threading.Thread):
    """Takes a screenshot of the display every `interval` seconds into a
    folder of numbered PNG files, for the animation."""

    def __init__(self, session, folder, interval):
        super().__init__(daemon=True)
        self.s = session
        self.folder = folder
        self.interval = interval
        self.stop = threading.Event()
        self.count = 0

    def run(self):
        while not self.stop.is_set():
            t = time.monotonic()
            try:
                data = subprocess.run(["import", "-display", self.s.display, "-window", "root", "-depth", "8",
                                       "rgb:-"], capture_output=True, timeout=30).stdout
                driver.Image(W, H, data).save_png(os.path.join(self.folder, "f%05d.png" % self.count))
                self.count += 1
            except Exception as e:  # a frame lost is no reason to stop the match
                log("frame lost:", e)
            self.stop.wait(max(0.0, self.interval - (time.monotonic() - t)))


def make_gif(frames_dir, count, out, width, delay):
    convert = image_magick()
    if not convert:
        log("no ImageMagick convert: the animation is left as PNG frames in", frames_dir)
        return False
    # Each frame is scaled as it is read ("file[512x]"), so a long match
    # stays within ImageMagick's memory limits.
    frames = [os.path.join(frames_dir, "f%05d.png[%dx]" % (i, width)) for i in range(count)]
    # The last frame (back at the intro) stays a while before the loop.
    argv = convert + ["-delay", str(delay), "-loop", "0"] + frames[:-1] + ["-delay", "200", frames[-1]] + [
        "-type", "Palette", "-dither", "None", "-colors", "64",
        # Scaling leaves small changes all over each frame; a little fuzz
        # lets each frame keep only what really moved.
        "-fuzz", "3%", "-layers", "Optimize", out]
    subprocess.run(argv, check=True)
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", required=True, help="the native program")
    ap.add_argument("--solver", help="the aim solver (default: tools/aim/aim_solver beside the program)")
    ap.add_argument("--out", default="demo-output", help="folder for the screenshots and match.gif")
    ap.add_argument("--gif-width", type=int, default=512)
    ap.add_argument("--frame-interval", type=float, default=0.25, help="seconds between animation frames")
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

    frames_dir = tempfile.mkdtemp(prefix="vardholm-demo-frames-")
    t0 = time.monotonic()
    try:
        with driver.Session("demo", W, H) as s:
            prog = s.start([exe], cwd=os.path.dirname(exe),
                           env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
            game = scenario.Game(s, prog, solver, W, H)
            phase = [0]

            def shot(label, image=None):
                if label == "building-1-half":
                    # The picture of a building turn shows the witch too.
                    try:
                        image = game.wait_for(lambda im: game.witch_visible(im) and im, 15, "the witch in view")
                    except AssertionError:
                        pass
                if not recorder.is_alive() and not recorder.stop.is_set():
                    # The animation starts with the intro: frames before it
                    # (a black screen) would also make ImageMagick take the
                    # whole animation for grey.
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

            recorder = Recorder(s, frames_dir, args.frame_interval)
            try:
                winner = game.play_match(shot=shot, after_click=after_click)
                time.sleep(1.0)  # a moment of the intro at the end of the animation
            finally:
                recorder.stop.set()
                if recorder.is_alive():
                    recorder.join()
        print("Player %d won after %d shots (%.0f s)." % (winner, len(game.shots), time.monotonic() - t0),
              flush=True)
        gif = os.path.join(out, "match.gif")
        if recorder.count and make_gif(frames_dir, recorder.count, gif, args.gif_width, int(args.frame_interval * 100)):
            print("  %s (%d frames, %d KB)" % (gif, recorder.count, os.path.getsize(gif) // 1024), flush=True)
    finally:
        shutil.rmtree(frames_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        sys.exit("demo: the match went wrong: %s" % e)
