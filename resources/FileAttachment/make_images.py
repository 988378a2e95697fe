#!/usr/bin/env python3
"""Draws the attachment panes' images as PNG, used where the icon theme has none.

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rgb, ring, rounded, stroke, union  # noqa: E402


def png(name, width, height, layers):
    canvas = Canvas(width, height)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(os.path.join(HERE, name + ".png"))


GREY = rgb("#5c5c5c")
LIGHT = rgb("#b0b0b0")
DOWN = rgb("#2f2f2f")


def plus(cx, cy, s):
    return union(stroke([(cx - s, cy), (cx + s, cy)], 2.0), stroke([(cx, cy - s), (cx, cy + s)], 2.0))


def arrow(cx, cy):
    return polygon([(cx - 3, cy - 1.5), (cx + 3, cy - 1.5), (cx, cy + 1.8)])


def gear(cx, cy):
    return union(ring(cx, cy, 4.2, 2.2), *[circle(cx + dx, cy + dy, 1.4) for dx, dy in
                                          [(0, -5), (0, 5), (-5, 0), (5, 0), (3.5, 3.5), (-3.5, 3.5), (3.5, -3.5), (-3.5, -3.5)]])


for name, colour in [("AddWithArrowMetal", GREY), ("AddWithArrowDown", DOWN), ("AddWithArrowDisabled", LIGHT)]:
    png(name, 27, 20, [(plus(10, 10, 5), colour), (arrow(21, 10), colour)])
for name, colour in [("RemoveMetal", GREY), ("RemoveDown", DOWN), ("RemoveDisabled", LIGHT)]:
    png(name, 22, 22, [(stroke([(6, 11), (16, 11)], 2.0), colour)])
for name, colour in [("ActionsMetal", GREY), ("ActionsDown", DOWN)]:
    png(name, 27, 20, [(gear(10, 10), colour), (arrow(21, 10), colour)])
png("url", 16, 16, [(circle(8, 8, 7), rgb("#3d7fd6")), (ring(8, 8, 4.5, 1.0), rgb("#ffffff")),
                    (stroke([(1.5, 8), (14.5, 8)], 1.0), rgb("#ffffff")), (stroke([(8, 1.5), (8, 14.5)], 1.0), rgb("#ffffff"))])
png("Alert16", 16, 16, [(polygon([(8, 1), (15, 14.5), (1, 14.5)]), rgb("#e0a31a")),
                        (stroke([(8, 5.5), (8, 10)], 1.6), rgb("#000000")), (circle(8, 12.4, 0.9), rgb("#000000"))])
png("attachment_header", 12, 12, [(stroke([(4, 3), (4, 9), (6, 11), (8, 9), (8, 2.5), (6.5, 1), (5.5, 2.5), (5.5, 8)], 1.1), GREY)])
png("wait", 32, 32, [(ring(16, 16, 12, 3), LIGHT), (stroke([(16, 4), (16, 10)], 3), GREY)])
