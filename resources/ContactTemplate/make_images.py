#!/usr/bin/env python3
"""Draws the Template pane's fallback icon as PNG: python3 make_images.py (standard library only)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, rounded, stroke, union  # noqa: E402


def solid(rgb):
    return tuple(c / 255.0 for c in rgb) + (1.0,)


canvas = Canvas(32, 32)
canvas.fill(rounded(3, 5, 29, 27, 4), solid((41, 128, 185)))
canvas.fill(rounded(5, 7, 27, 25, 3), solid((250, 250, 250)))
canvas.fill(union(*(stroke([(8, y), (10, y + 2), (13, y - 2)], 1.6) for y in (11, 16, 21))), solid((39, 174, 96)))
canvas.fill(union(*(rounded(15, y - 1, 24, y + 1, 1) for y in (10, 15, 20))), solid((149, 165, 166)))
canvas.save(os.path.join(HERE, "TemplatePrefs.png"))
