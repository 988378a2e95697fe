#!/usr/bin/env python3
"""Draws the tasks mode's images (source node, Tasks pane, caution sign) as PNG.

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngdraw import Canvas, circle, minus, polygon, rounded, stroke, union  # noqa: E402


def solid(rgb, alpha=255):
    return tuple(c / 255.0 for c in rgb) + (alpha / 255.0,)


def png(path, width, height, layers):
    canvas = Canvas(width, height)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(path)


SLATE = (52, 73, 94)
GREEN = (39, 174, 96)
AMBER = (241, 196, 15)
WHITE = (255, 255, 255)


def checked_box(name, size):
    s = size / 32.0
    png(name, size, size, [
        (minus(rounded(4 * s, 4 * s, 28 * s, 28 * s, 5 * s), rounded(7 * s, 7 * s, 25 * s, 25 * s, 3 * s)),
         solid(SLATE)),
        (stroke([(10 * s, 16.5 * s), (14.5 * s, 21 * s), (24 * s, 9 * s)], 4.4 * s), solid(GREEN)),
    ])


def caution():
    png("Caution.png", 32, 32, [
        (polygon([(16, 2), (31, 29), (1, 29)]), solid(SLATE)),
        (polygon([(16, 5.5), (28.2, 27.2), (3.8, 27.2)]), solid(AMBER)),
        (union(rounded(14.5, 11, 17.5, 21, 1.5), circle(16, 24, 1.7)), solid(SLATE)),
    ])


if __name__ == "__main__":
    checked_box("taskPlugin.png", 32)
    checked_box("Tasks.png", 32)
    caution()
