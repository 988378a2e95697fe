#!/usr/bin/env python3
"""Draws the contacts mode's table, group pane and contact window images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rect, rgb, ring, rounded, stroke, union  # noqa: E402

SLATE = rgb("#5d6d7e")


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


def folder(path, color):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1, 3, 7, 6, 1), rgb(color))
    canvas.fill(rounded(1, 4.5, 15, 14, 1.5), rgb(color))
    canvas.save(path)


def group(path):
    canvas = Canvas(16, 16)
    canvas.fill(circle(5, 5, 2.5), rgb("#2c3e50"))
    canvas.fill(rounded(1, 8.5, 9, 14.5, 2.5), rgb("#2c3e50"))
    canvas.fill(circle(11, 5, 2.5), rgb("#7f8c8d"))
    canvas.fill(rounded(7.5, 8.5, 15, 14.5, 2.5), rgb("#7f8c8d"))
    canvas.save(path)


def smart(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1, 2, 15, 14, 2.5), rgb("#8e44ad"))
    canvas.fill(union(rect(4, 5, 12, 6.5), rect(4, 7.5, 10, 9), rect(4, 10, 8, 11.5)), rgb("#ffffff"))
    canvas.save(path)


def enterprise(path, size):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(rect(2 * s, 3 * s, 10 * s, 15 * s), rgb("#34495e"))
    canvas.fill(rect(10 * s, 7 * s, 14 * s, 15 * s), rgb("#5d6d7e"))
    for y in (5, 8, 11):
        canvas.fill(union(rect(3.5 * s, y * s, 5 * s, (y + 1.5) * s), rect(7 * s, y * s, 8.5 * s, (y + 1.5) * s)),
                    rgb("#f4d03f"))
    canvas.save(path)


def import_tray(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1, 9, 15, 15, 1.5), rgb("#2980b9"))
    canvas.fill(union(rect(7, 1, 9, 8), rect(5, 6, 11, 7), rect(6, 7, 10, 8)), rgb("#27ae60"))
    canvas.save(path)


def actions(path):
    canvas = Canvas(16, 16)
    canvas.fill(ring(8, 8, 5, 2.2), rgb("#5d6d7e"))
    for x0, y0, x1, y1 in ((7, 0.5, 9, 3.5), (7, 12.5, 9, 15.5), (0.5, 7, 3.5, 9), (12.5, 7, 15.5, 9)):
        canvas.fill(rect(x0, y0, x1, y1), rgb("#5d6d7e"))
    canvas.save(path)


def pull_down(path):
    canvas = Canvas(16, 16)
    canvas.fill(polygon([(4, 6), (12, 6), (8, 11)]), rgb("#5d6d7e"))
    canvas.save(path)


task(os.path.join(HERE, "onetask.png"))
no_category(os.path.join(HERE, "None.png"))
group(os.path.join(HERE, "Group16.png"))
actions(os.path.join(HERE, "ActionsMetal.png"))
pull_down(os.path.join(HERE, "pane_header-down.png"))
smart(os.path.join(HERE, "SmartGroup16.png"))
enterprise(os.path.join(HERE, "EnterGroup16.png"), 16)
import_tray(os.path.join(HERE, "LastImport.png"))
folder(os.path.join(HERE, "contacts.png"), "#2980b9")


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

# The company part's two pages: a card for the overview, lines of fields for the details.
save("OverviewEnterpriseGroup.png", [(rounded(1, 2.5, 15, 13.5, 1.5), SLATE), (rect(3, 5, 7, 9), rgb("#ffffff")),
                                     (rect(8.5, 5, 13, 6.3), rgb("#ffffff")), (rect(8.5, 7.7, 12, 9), rgb("#ffffff")),
                                     (rect(3, 10.5, 13, 11.8), rgb("#ffffff"))])
save("DetailsEnterpriseGroup.png", [(rect(2, 2.5, 4, 4.5), SLATE), (rect(5.5, 2.5, 14, 4.5), SLATE),
                                    (rect(2, 7, 4, 9), SLATE), (rect(5.5, 7, 14, 9), SLATE),
                                    (rect(2, 11.5, 4, 13.5), SLATE), (rect(5.5, 11.5, 14, 13.5), SLATE)])
