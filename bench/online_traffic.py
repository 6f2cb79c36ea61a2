#!/usr/bin/python3
"""What a match on two machines sends: two native games in two virtual X
displays (1024 x 768), the host and the guest of one room, through a NATS
server started here on free loopback ports with its monitoring port on.
The messages and payload bytes each program sends to the relay and
receives from it are read from the server's own count (/connz: in_msgs,
in_bytes, out_msgs, out_bytes of each connection) at the start and the end
of each window; the bytes on the wire add each message's NATS line ("PUB
<subject> <size>" and its line ends going out, "MSG <subject> <sid>
<size>" coming in, with the room's subjects of 25 characters), with both players
idle in the introduction, and in the host's building turn with the host's
pointer moving (50 relative moves a second, so a frame of nearly every
tick carries a pointer position). The goal is under 2 kB/s a player.

    bench/online_traffic.py build/native/vardholm [--seconds 10]
"""

import argparse
import json
import os
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
import driver  # noqa: E402
import scenario  # noqa: E402

W, H = 1024, 768


def connections(monitor):
    with urllib.request.urlopen("http://127.0.0.1:%d/connz?sort=cid" % monitor, timeout=5) as f:
        data = json.load(f)
    return [(c["cid"], c["in_msgs"], c["in_bytes"], c["out_msgs"], c["out_bytes"]) for c in data["connections"]]


SUBJECT = len("vh.") + 13 + len(".g.") + 6


def wire(msgs, payload, incoming):
    """The bytes on the wire of `msgs` messages of `payload` bytes in all."""
    if msgs == 0:
        return 0
    size = len(str(round(payload / msgs)))
    line = (len("MSG ") + SUBJECT + len(" 1 ") if incoming else len("PUB ") + SUBJECT + 1) + size + 2
    return payload + msgs * (line + 2)


def window(monitor, seconds, label):
    before = connections(monitor)
    time.sleep(seconds)
    after = connections(monitor)
    for seat, (b, a) in zip(("host", "guest"), zip(before, after)):
        sent_msgs, sent = a[1] - b[1], a[2] - b[2]
        got_msgs, got = a[3] - b[3], a[4] - b[4]
        print("%-28s %-5s sends %4.1f msg/s, %5.0f B/s payload, %5.0f B/s on the wire; "
              "receives %5.0f B/s on the wire" % (
                  label, seat, sent_msgs / seconds, sent / seconds, wire(sent_msgs, sent, False) / seconds,
                  wire(got_msgs, got, True) / seconds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    os.environ.setdefault("VARDHOLM", exe)  # the aim solver beside it
    port, monitor = driver.free_port(), driver.free_port()
    nats = subprocess.Popen(["nats-server", "-a", "127.0.0.1", "-p", str(port), "-m", str(monitor)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        address = "127.0.0.1:%d" % port
        env = {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"}
        with driver.Session("traffic_host", W, H) as hs, driver.Session("traffic_guest", W, H) as gs:
            host = hs.start([exe, "--host", "--server", address], cwd=os.path.dirname(exe), env=env)
            code = driver.wait_output(host, r"Room code: ([0-9A-Z-]+)", 15).group(1)
            guest = gs.start([exe, "--join", code, "--server", address], cwd=os.path.dirname(exe), env=env)
            for prog in (host, guest):
                driver.wait_output(prog, "begins", 15)
            time.sleep(1)
            window(monitor, args.seconds, "introduction, idle")
            a = scenario.Game(hs, host, scenario.solver_path(), W, H)
            a.press_ready()
            a.wait_building(1, 0)
            stop = threading.Event()

            def wiggle():
                step = 0
                while not stop.is_set():
                    dx = 3 if step % 20 < 10 else -3
                    subprocess.run(["xdotool", "mousemove_relative", "--", str(dx), "0"],
                                   env=hs.env(), capture_output=True)
                    step += 1
                    time.sleep(0.02)

            hs.move(500, 300)
            mover = threading.Thread(target=wiggle)
            mover.start()
            try:
                window(monitor, args.seconds, "host builds, pointer moving")
            finally:
                stop.set()
                mover.join()
    finally:
        nats.terminate()
        nats.wait()


if __name__ == "__main__":
    main()
