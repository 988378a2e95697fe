#!/usr/bin/env python3
"""Draws the images of the task pages (resources/QuillVCalKit) from simple shapes.

Run it again after changing a drawing; the PNG files it writes are committed. Standard library
only: shapes are sampled 4 x 4 times per pixel and blended over a transparent canvas.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngdraw import Canvas, circle, polygon, rect, rgb, ring, rounded, scaled, star_points, stroke, vertical  # noqa: E402


INK = rgb("#3b4a5e")
PAPER = rgb("#ffffff")
TITLE = rgb("#c9d6e6")
PAGE = rgb("#f2f5f9")  # the background of the display page (showview.css)
CHECK = rgb("#2f8f4e")
STARS = ["#b9c2cc", "#6d9ad6", "#58b35f", "#e3b51f", "#ee8627", "#d8362b"]


def clipboard(size):
    c = Canvas(size, size)
    s = size / 64
    c.fill(rounded(10 * s, 8 * s, 54 * s, 60 * s, 5 * s), rgb("#a0784e"))
    c.fill(rounded(14 * s, 13 * s, 50 * s, 56 * s, 2 * s), PAPER)
    c.fill(rounded(22 * s, 4 * s, 42 * s, 14 * s, 3 * s), rgb("#8b9bb0"))
    if size >= 32:
        for row in range(3):
            y = 24 + row * 10
            c.fill(stroke(scaled([(19, y), (23, y + 4), (29, y - 4)], s), 2.4 * s), CHECK)
            c.fill(rect(33 * s, (y - 1) * s, 45 * s, (y + 1) * s), rgb("#8b9bb0"))
    else:
        c.fill(stroke(scaled([(20, 34), (29, 44), (44, 24)], s), 7 * s), CHECK)
    return c


def trash():
    c = Canvas(64, 64)
    c.fill(polygon([(14, 18), (50, 18), (46, 58), (18, 58)]), vertical(rgb("#9aa7b6"), rgb("#6d7a8a"), 18, 58))
    for x in (24, 32, 40):
        c.fill(stroke([(x, 24), (x - (x - 32) * 0.12, 52)], 2.5), rgb("#55606e"))
    c.fill(rounded(10, 11, 54, 18, 2), rgb("#7d8a99"))
    c.fill(rounded(26, 6, 38, 12, 2), rgb("#7d8a99"))
    return c


def alarm():
    c = Canvas(16, 16)
    c.fill(circle(3.5, 3.5, 2.6), rgb("#c0392b"))
    c.fill(circle(12.5, 3.5, 2.6), rgb("#c0392b"))
    c.fill(circle(8, 9, 6.2), PAPER)
    c.fill(ring(8, 9, 6.2, 1.4), INK)
    c.fill(stroke([(8, 9), (8, 5.2)], 1.3), INK)
    c.fill(stroke([(8, 9), (10.6, 10.4)], 1.3), INK)
    return c


def warning(size=16):
    c = Canvas(size, size)
    s = size / 16
    c.fill(polygon(scaled([(8, 1), (15.5, 15), (0.5, 15)], s)), rgb("#f0a020"))
    c.fill(rect(7.2 * s, 5 * s, 8.8 * s, 10.5 * s), INK)
    c.fill(circle(8 * s, 12.7 * s, 1 * s), INK)
    return c


def star(level):
    c = Canvas(12, 12)
    points = star_points(6, 6.4, 5.6, 2.4)
    if level == 0:
        c.fill(polygon(points), rgb(STARS[0]))
        c.fill(polygon(star_points(6, 6.4, 3.6, 1.5)), PAPER)
    else:
        c.fill(polygon(points), rgb(STARS[level]))
    return c


def check_box(checked):
    c = Canvas(14, 14)
    c.fill(rounded(1, 1, 13, 13, 2), INK)
    c.fill(rounded(2.2, 2.2, 11.8, 11.8, 1.2), PAPER)
    if checked:
        c.fill(stroke([(3.8, 7.2), (6, 9.8), (10.4, 3.8)], 2), CHECK)
    return c


def quarter(size, corner_at, color, outside):
    """The corner `corner_at` ("tl", "tr", "bl") of a box of `color`, rounded to the square's
    size, on the page's colour `outside`: laid over a square corner, it rounds it."""
    c = Canvas(size, size)
    cx = size if corner_at.endswith("l") else 0
    cy = size if corner_at.startswith("t") else 0
    c.fill(rect(0, 0, size, size), outside)
    c.fill(circle(cx, cy, size), color)
    return c


def cap(width, height, left, color):
    c = Canvas(width, height)
    r = height / 2
    cx = width if left else 0
    c.fill(lambda x, y: (x - cx) ** 2 + (y - r) ** 2 <= r * r, color)
    return c


def band(width, height, top, bottom):
    c = Canvas(width, height)
    c.fill(rect(0, 0, width, height), vertical(top, bottom, 0, height))
    return c


def many():
    c = Canvas(96, 96)
    for i, offset in enumerate((0, 10, 20)):
        x, y = 14 + offset, 34 - offset
        c.fill(rounded(x - 1, y - 1, x + 49, y + 59, 5), rgb("#8b9bb0", 0.8))
        c.fill(rounded(x, y, x + 48, y + 58, 4), PAPER)
        if i == 2:
            for row in range(4):
                ry = y + 12 + row * 11
                c.fill(stroke([(x + 7, ry), (x + 11, ry + 4), (x + 17, ry - 4)], 2.4), CHECK)
                c.fill(rect(x + 22, ry - 1, x + 40, ry + 1), rgb("#8b9bb0"))
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "QuillVCalKit")
    images = {
        "background_pic.png": band(8, 96, rgb("#f5f8fb"), rgb("#dfe7f0")),
        "topcorner.png": quarter(8, "tl", PAPER, PAGE),
        "bottomcorner.png": quarter(8, "bl", PAPER, PAGE),
        "thirdcorner.png": quarter(8, "tr", PAPER, PAGE),
        "titleroundcorner.png": cap(11, 22, False, TITLE),
        "CategorieRound.png": cap(11, 22, True, TITLE),
        "CategorieFill.png": band(1, 22, TITLE, rgb("#b7c7db")),
        "task.png": clipboard(16),
        "task64.png": clipboard(64),
        "trash64.png": trash(),
        "Alarm.png": alarm(),
        "Alert.png": warning(),
        "warning.png": warning(),
        "checked.png": check_box(True),
        "unchecked.png": check_box(False),
        "MultipleSelectionTask.png": many(),
    }
    for level in range(6):
        images["priorityc%d.png" % level] = star(level)
    for name, canvas in images.items():
        canvas.save(os.path.join(folder, name))


if __name__ == "__main__":
    main()
