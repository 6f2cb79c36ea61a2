#!/usr/bin/env python3
"""Synthesises the game's two sounds: fire.wav (a cannon shot) and
explode.wav (an explosion), 16-bit PCM mono at 22050 Hz.

Both are made from seeded noise, envelopes and a low sine thump, so the same
bytes come out on every run.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def lowpass(samples, alpha):
    out, y = [], 0.0
    for s in samples:
        y += alpha * (s - y)
        out.append(y)
    return out


def shot(seed):
    """A sharp crack, a falling low thump and a short rumble: about 0.4 s."""
    rng = random.Random(seed)
    n = int(RATE * 0.4)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(n)]
    dull = lowpass(noise, 0.08)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        crack = noise[i] * math.exp(-t / 0.012)
        freq = 110.0 * math.exp(-t / 0.15) + 45.0
        phase += 2 * math.pi * freq / RATE
        thump = math.sin(phase) * math.exp(-t / 0.09)
        rumble = dull[i] * 3.0 * math.exp(-t / 0.12)
        attack = min(1.0, i / 40.0)
        out.append(attack * (0.55 * crack + 0.8 * thump + 0.6 * rumble))
    return out


def blast(seed):
    """A burst of noise that darkens as it decays over a deep boom: about 0.8 s."""
    rng = random.Random(seed)
    n = int(RATE * 0.8)
    out = []
    y1 = y2 = 0.0
    phase = 0.0
    for i in range(n):
        t = i / RATE
        s = rng.uniform(-1.0, 1.0)
        # Two low-pass stages whose cut-off falls with time.
        alpha = 0.35 * math.exp(-t / 0.25) + 0.03
        y1 += alpha * (s - y1)
        y2 += alpha * (y1 - y2)
        body = y2 * 3.5 * math.exp(-t / 0.28)
        freq = 70.0 * math.exp(-t / 0.3) + 30.0
        phase += 2 * math.pi * freq / RATE
        boom = math.sin(phase) * math.exp(-t / 0.22)
        crackle = s * 0.25 * math.exp(-t / 0.05)
        attack = min(1.0, i / 80.0)
        out.append(attack * (0.7 * body + 0.7 * boom + crackle))
    return out


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 * 32767 / peak
    n = len(samples)
    # A short fade at the end so that the sound stops without a click.
    fade = int(RATE * 0.02)
    data = bytearray()
    for i, s in enumerate(samples):
        if i >= n - fade:
            s *= (n - i) / fade
        data += struct.pack("<h", int(round(s * scale)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))

def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sounds.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "fire.wav"), shot(1001))
    write_wav(os.path.join(out, "explode.wav"), blast(2002))


if __name__ == "__main__":
    main()
