#!/usr/bin/env python3
"""Draws the Categories pane's images and the toolkit's grey star and dot mask as PNG.

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rgb, ring, rounded, star_points, stroke, union  # noqa: E402


def png(path, size, layers):
    canvas = Canvas(size, size)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(path)


def person(cx, top, s):
    return union(circle(cx, top + 2.6 * s, 2.2 * s), rounded(cx - 4 * s, top + 5.6 * s, cx + 4 * s, top + 11 * s, 2.5 * s))


GREY = rgb("#6b6b6b")
png(os.path.join(HERE, "..", "QuillToolKit", "graystar.png"), 14, [(polygon(star_points(7, 7.5, 6.5, 2.8)), rgb("#9a9a9a"))])
png(os.path.join(HERE, "flagged_header.png"), 12, [(polygon([(3, 1), (10, 3.5), (3, 6.5)]), rgb("#d03a2f")), (stroke([(3, 1), (3, 11.5)], 1.3), GREY)])
png(os.path.join(HERE, "person_header.png"), 12, [(person(6, 0.5, 1.0), GREY)])
png(os.path.join(HERE, "group_header.png"), 12, [(person(4, 1.5, 0.8), rgb("#9a9a9a")), (person(7.5, 0.5, 0.95), GREY)])
png(os.path.join(HERE, "task_header.png"), 12, [(rounded(1, 1, 11, 11, 2), GREY), (rounded(2.3, 2.3, 9.7, 9.7, 1.2), rgb("#ffffff")),
                                               (stroke([(3.5, 6), (5.5, 8.3), (9, 3.5)], 1.6), GREY)])
png(os.path.join(HERE, "comcenter_header.png"), 12, [(rounded(0.5, 2, 11.5, 10, 1.5), GREY), (stroke([(1.5, 3), (6, 6.8), (10.5, 3)], 1.2), rgb("#ffffff"))])
png(os.path.join(HERE, "Labels.png"), 32, [
    (rounded(3, 4, 21, 14, 3), rgb("#3c6fd8")), (rounded(7, 11, 25, 21, 3), rgb("#d8463c")),
    (rounded(11, 18, 29, 28, 3), rgb("#3cae4f"))])
# The shading laid over a category dot: a soft rim and a highlight above the centre, 9 by 9.
png(os.path.join(HERE, "..", "QuillToolKit", "Mask.png"), 9, [
    (ring(4.5, 4.5, 4.5, 1.0), (0.0, 0.0, 0.0, 0.35)), (circle(4.5, 2.4, 1.5), (1.0, 1.0, 1.0, 0.55))])
