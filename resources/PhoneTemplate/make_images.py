#!/usr/bin/env python3
"""Draws the Phone Formats pane's fallback icon as PNG: python3 make_images.py (standard library only)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, circle, rounded, union  # noqa: E402


def solid(rgb):
    return tuple(c / 255.0 for c in rgb) + (1.0,)


canvas = Canvas(32, 32)
canvas.fill(rounded(3, 3, 29, 29, 6), solid((39, 174, 96)))
keys = union(*(circle(10 + 6 * col, 10 + 6 * row, 2.1) for row in range(3) for col in range(3)))
canvas.fill(keys, solid((255, 255, 255)))
canvas.save(os.path.join(HERE, "PhoneFormatPrefs.png"))
