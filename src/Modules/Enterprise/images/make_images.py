#!/usr/bin/env python3
"""Draws the enterprise group images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, rect, rgb, rounded, union  # noqa: E402


def enterprise(path, size):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(rect(2 * s, 3 * s, 10 * s, 15 * s), rgb("#34495e"))
    canvas.fill(rect(10 * s, 7 * s, 14 * s, 15 * s), rgb("#5d6d7e"))
    for y in (5, 8, 11):
        canvas.fill(union(rect(3.5 * s, y * s, 5 * s, (y + 1.5) * s), rect(7 * s, y * s, 8.5 * s, (y + 1.5) * s)),
                    rgb("#f4d03f"))
    canvas.save(path)




def person(path, size, colour):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(circle(8 * s, 5 * s, 3 * s), rgb(colour))
    canvas.fill(rounded(3 * s, 9 * s, 13 * s, 15 * s, 3 * s), rgb(colour))
    canvas.save(path)


def page(path, size, lines):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(rect(3 * s, 1 * s, 13 * s, 15 * s), rgb("#7f8c8d"))
    canvas.fill(rect(4 * s, 2 * s, 12 * s, 14 * s), rgb("#ffffff"))
    for i in range(lines):
        canvas.fill(rect(5 * s, (4 + 2 * i) * s, 11 * s, (5 + 2 * i) * s), rgb("#34495e"))
    canvas.save(path)


enterprise("Enterprise.png", 32)
enterprise("EnterGroup.png", 32)
enterprise("Company16.png", 16)
person("Person16.png", 16, "#5d6d7e")
person("Me16.png", 16, "#2e86c1")
page("OverviewEnterpriseGroup.png", 16, 2)
page("DetailsEnterpriseGroup.png", 16, 5)
