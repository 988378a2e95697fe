#!/usr/bin/env python3
"""Draws the contact windows' small images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, rect, rgb, rounded, stroke  # noqa: E402


def task(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(2, 2, 14, 14, 2), rgb("#5d6d7e"))
    canvas.fill(rect(4, 4, 12, 12), rgb("#ffffff"))
    canvas.fill(stroke([(5, 8), (7, 10.5), (11, 5)], 1.6), rgb("#2ecc71"))
    canvas.save(path)


def no_category(path):
    canvas = Canvas(16, 16)
    canvas.fill(circle(8, 8, 6.5), rgb("#95a5a6"))
    canvas.fill(circle(8, 8, 4.8), rgb("#ffffff"))
    canvas.fill(stroke([(4, 12), (12, 4)], 1.6), rgb("#95a5a6"))
    canvas.save(path)


task("onetask.png")
no_category("None.png")
