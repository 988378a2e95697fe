#!/usr/bin/env python3
"""Draws the Actions pane's fallback icon as PNG: python3 make_images.py (standard library only)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, polygon, rounded  # noqa: E402


def solid(rgb):
    return tuple(c / 255.0 for c in rgb) + (1.0,)


# A pointer clicking on a card.
canvas = Canvas(32, 32)
canvas.fill(rounded(3, 5, 29, 25, 5), solid((230, 126, 34)))
canvas.fill(polygon([(13, 10), (13, 29), (17.5, 24.5), (21, 31), (24, 29.5), (20.5, 23), (26.5, 23)]), solid((255, 255, 255)))
canvas.save(os.path.join(HERE, "Actions.png"))
