#!/usr/bin/env python3
"""Draws the Ent. Group pane's icon as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, rect, rgb, union  # noqa: E402


def enterprise(path, size):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(rect(2 * s, 3 * s, 10 * s, 15 * s), rgb("#34495e"))
    canvas.fill(rect(10 * s, 7 * s, 14 * s, 15 * s), rgb("#5d6d7e"))
    for y in (5, 8, 11):
        canvas.fill(union(rect(3.5 * s, y * s, 5 * s, (y + 1.5) * s), rect(7 * s, y * s, 8.5 * s, (y + 1.5) * s)),
                    rgb("#f4d03f"))
    canvas.save(path)


enterprise("Enterprise.png", 32)
