#!/usr/bin/env python3
"""Draws the contact window's small images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, polygon, rect, rgb, rounded, stroke, union  # noqa: E402


def plus(path):
    canvas = Canvas(16, 16)
    canvas.fill(circle(8, 8, 7.5), rgb("#27ae60"))
    canvas.fill(union(rect(4, 7, 12, 9), rect(7, 4, 9, 12)), rgb("#ffffff"))
    canvas.save(path)


def minus_sign(path):
    canvas = Canvas(16, 16)
    canvas.fill(circle(8, 8, 7.5), rgb("#c0392b"))
    canvas.fill(rect(4, 7, 12, 9), rgb("#ffffff"))
    canvas.save(path)


def person(path, size, badge):
    canvas = Canvas(size, size)
    s = size / 16.0
    canvas.fill(circle(7 * s, 5 * s, 3.2 * s), rgb("#34495e"))
    canvas.fill(rounded(1.5 * s, 9 * s, 12.5 * s, 15.5 * s, 3 * s), rgb("#34495e"))
    if badge:
        canvas.fill(circle(12.5 * s, 12.5 * s, 3.5 * s), rgb("#27ae60"))
        canvas.fill(union(rect(10.5 * s, 12 * s, 14.5 * s, 13 * s), rect(12 * s, 10.5 * s, 13 * s, 14.5 * s)), rgb("#ffffff"))
    canvas.save(path)


def pencil(path):
    canvas = Canvas(16, 16)
    canvas.fill(stroke([(3, 13), (12, 4)], 3.2), rgb("#e67e22"))
    canvas.fill(stroke([(11.5, 4.5), (13, 3)], 3.2), rgb("#7f8c8d"))
    canvas.fill(stroke([(2, 14), (3.5, 12.5)], 1.6), rgb("#2c3e50"))
    canvas.save(path)


def calendar(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1.5, 2.5, 14.5, 14.5, 1.5), rgb("#7f8c8d"))
    canvas.fill(rect(2.5, 6, 13.5, 13.5), rgb("#ffffff"))
    canvas.fill(union(rect(4, 1, 5.5, 4.5), rect(10.5, 1, 12, 4.5)), rgb("#2c3e50"))
    for row in (7.5, 10.5):
        for column in (4, 7, 10):
            canvas.fill(rect(column, row, column + 2, row + 2), rgb("#c0392b" if (row, column) == (10.5, 10) else "#95a5a6"))
    canvas.save(path)


def envelope(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1, 3.5, 15, 12.5, 1), rgb("#2980b9"))
    canvas.fill(rect(2, 4.5, 14, 11.5), rgb("#ffffff"))
    canvas.fill(stroke([(2, 5), (8, 9.5), (14, 5)], 1.3), rgb("#2980b9"))
    canvas.save(path)


def arc(cx, cy, r, start, end, steps=8):
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def paper_clip(path):
    canvas = Canvas(16, 16)
    points = [(11, 5)] + arc(8.5, 12, 2.5, 0, 180) + arc(7.75, 4, 1.75, 180, 360) + [(9.5, 11)]
    canvas.fill(stroke(points, 1.3), rgb("#7f8c8d"))
    canvas.save(path)


def map_pin(path):
    canvas = Canvas(16, 16)
    canvas.fill(union(circle(8, 6, 5), polygon([(3.6, 8.3), (12.4, 8.3), (8, 15.5)])), rgb("#c0392b"))
    canvas.fill(circle(8, 6, 2), rgb("#ffffff"))
    canvas.save(path)


plus("list-add.png")
minus_sign("list-remove.png")
person("contact-new.png", 16, True)
person("smallAB.png", 16, False)
person("NoPicture.png", 64, False)
pencil("EditNormal.png")
calendar("x-office-calendar.png")
envelope("mail-message.png")
paper_clip("mail-attachment.png")
map_pin("find-location.png")
