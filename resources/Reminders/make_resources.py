#!/usr/bin/env python3
"""Makes the reminder sounds (WAV) and the Reminders pane's icons (PNG):
python3 make_resources.py (standard library only)."""
import math
import os
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rgb, ring, rounded, stroke  # noqa: E402

RATE = 16000

# name: list of (frequency in Hz, seconds, shape) notes; shape: "bell" decays, "flat" holds.
SOUNDS = {
    "Basso": [(110, 0.45, "bell")],
    "Blow": [(330, 0.12, "flat"), (294, 0.25, "bell")],
    "Bottle": [(587, 0.30, "bell")],
    "Frog": [(180, 0.08, "flat"), (0, 0.04, "flat"), (180, 0.10, "flat")],
    "Funk": [(196, 0.10, "flat"), (247, 0.25, "bell")],
    "Glass": [(1568, 0.40, "bell")],
    "Hero": [(523, 0.10, "flat"), (659, 0.10, "flat"), (784, 0.30, "bell")],
    "Morse": [(880, 0.06, "flat"), (0, 0.05, "flat"), (880, 0.18, "flat")],
    "Ping": [(1318, 0.35, "bell")],
    "Pop": [(440, 0.06, "bell")],
    "Purr": [(140, 0.35, "purr")],
    "Sosumi": [(784, 0.08, "flat"), (0, 0.03, "flat"), (1046, 0.25, "bell")],
    "Submarine": [(392, 0.45, "bell")],
    "Tink": [(2093, 0.15, "bell")],
}


def samples(notes):
    out = []
    for frequency, seconds, shape in notes:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            if frequency == 0:
                out.append(0.0)
                continue
            if shape == "bell":
                envelope = math.exp(-5.0 * t / seconds)
            elif shape == "purr":
                envelope = 0.5 + 0.5 * math.sin(2 * math.pi * 25 * t)
            else:
                envelope = 1.0
            attack = min(1.0, i / (RATE * 0.005))
            release = min(1.0, (count - i) / (RATE * 0.01))
            value = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t)
            out.append(0.55 * envelope * attack * release * value / 1.3)
    return out


def write_wave(path, values):
    with wave.open(path, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(RATE)
        sound.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in values))


os.makedirs(os.path.join(HERE, "sounds"), exist_ok=True)
for name, notes in SOUNDS.items():
    write_wave(os.path.join(HERE, "sounds", name + ".wav"), samples(notes))

# The pane's icon: an alarm clock.
canvas = Canvas(32, 32)
canvas.fill(circle(7, 7, 4), rgb("#c0392b"))
canvas.fill(circle(25, 7, 4), rgb("#c0392b"))
canvas.fill(circle(16, 18, 12), rgb("#ecf0f1"))
canvas.fill(ring(16, 18, 12, 2.2), rgb("#c0392b"))
canvas.fill(stroke([(16, 18), (16, 10)], 2.0), rgb("#2c3e50"))
canvas.fill(stroke([(16, 18), (21, 21)], 2.0), rgb("#2c3e50"))
canvas.save(os.path.join(HERE, "ReminderPrefs.png"))

# A web address in the Files menu: a globe.
canvas = Canvas(16, 16)
canvas.fill(circle(8, 8, 7), rgb("#2980b9"))
canvas.fill(ring(8, 8, 7, 1.0), rgb("#1b4f72"))
canvas.fill(stroke([(1, 8), (15, 8)], 1.0), rgb("#ecf0f1"))
canvas.fill(stroke([(8, 1), (8, 15)], 1.0), rgb("#ecf0f1"))
canvas.save(os.path.join(HERE, "url.png"))

# A person and a company in the Contacts menu.
canvas = Canvas(16, 16)
canvas.fill(circle(8, 5, 3.2), rgb("#7f8c8d"))
canvas.fill(rounded(2, 9, 14, 16, 4), rgb("#7f8c8d"))
canvas.save(os.path.join(HERE, "Person16.png"))
canvas = Canvas(16, 16)
canvas.fill(polygon([(2, 15), (2, 4), (9, 1), (9, 15)]), rgb("#7f8c8d"))
canvas.fill(rounded(9, 6, 14, 15, 1), rgb("#95a5a6"))
canvas.save(os.path.join(HERE, "Company16.png"))
