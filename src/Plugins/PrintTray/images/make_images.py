#!/usr/bin/env python3
"""Draws the print tray's images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, rect, rgb, rounded  # noqa: E402


def printer(size, path):
    s = size / 32.0
    canvas = Canvas(size, size)
    canvas.fill(rounded(8 * s, 3 * s, 24 * s, 14 * s, 1 * s), rgb("#ffffff"))
    canvas.fill(rounded(3 * s, 11 * s, 29 * s, 24 * s, 3 * s), rgb("#5d6d7e"))
    canvas.fill(rect(6 * s, 14 * s, 9 * s, 16 * s), rgb("#2ecc71"))
    canvas.fill(rounded(8 * s, 19 * s, 24 * s, 30 * s, 1 * s), rgb("#ecf0f1"))
    for y in (22, 25):
        canvas.fill(rect(11 * s, y * s, 21 * s, (y + 1) * s), rgb("#7f8c8d"))
    canvas.save(path)


def page(width, height, path):
    canvas = Canvas(32, 32)
    left, top = (32 - width) / 2, (32 - height) / 2
    canvas.fill(rect(left, top, left + width, top + height), rgb("#7f8c8d"))
    canvas.fill(rect(left + 1, top + 1, left + width - 1, top + height - 1), rgb("#ffffff"))
    for y in range(int(top) + 4, int(top + height) - 3, 3):
        canvas.fill(rect(left + 3, y, left + width - 3, y + 1), rgb("#2980b9"))
    canvas.save(path)


printer(16, "PrintTrayPlugin.png")
printer(32, "PrintTray.png")
page(20, 28, "ABPortrait.png")
page(28, 20, "ABLandscape.png")
