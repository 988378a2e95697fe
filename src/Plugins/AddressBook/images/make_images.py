#!/usr/bin/env python3
"""Draws the contacts mode's table images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rect, rgb, rounded, stroke  # noqa: E402

SLATE = rgb("#5d6d7e")


def save(name, layers):
    canvas = Canvas(16, 16)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(os.path.join(HERE, name))


save("Person16.png", [(circle(7, 4.5, 3), SLATE), (rounded(2, 8.5, 12, 15.5, 3), SLATE)])
save("Company16.png", [(rect(2, 1, 12, 15.5), SLATE)] +
     [(rect(x, y, x + 2, y + 2), rgb("#ecf0f1")) for y in (3, 6.5, 10) for x in (4, 8)])
# The user's own card: the person in the selection blue, with a card behind.
save("Me16.png", [(rounded(0.5, 2, 13, 13, 1.5), rgb("#d6e4f5")), (circle(7, 4.5, 3), rgb("#2f6fc4")),
                  (rounded(2, 8.5, 12, 15.5, 3), rgb("#2f6fc4"))])
save("OnlineIchatStatus.png", [(circle(8, 8, 5), rgb("#2a9d3a")), (circle(7, 6.5, 2), rgb("#8fe09a"))])
# Column headers: a flag for the type column, a speech bubble for the presence column.
canvas = Canvas(12, 12)
canvas.fill(polygon([(3, 1), (10, 3.5), (3, 6.5)]), rgb("#d03a2f"))
canvas.fill(stroke([(3, 1), (3, 11.5)], 1.3), rgb("#6b6b6b"))
canvas.save(os.path.join(HERE, "flagged_header.png"))
canvas = Canvas(12, 12)
canvas.fill(rounded(0.5, 1, 11.5, 8.5, 3), rgb("#6b6b6b"))
canvas.fill(polygon([(3, 8), (6, 8), (2.5, 11.5)]), rgb("#6b6b6b"))
canvas.fill(circle(6, 4.75, 2), rgb("#2a9d3a"))
canvas.save(os.path.join(HERE, "OnlineStatusListHeader.png"))
