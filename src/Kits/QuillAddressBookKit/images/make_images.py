#!/usr/bin/env python3
"""Draws the contact window's small images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, rect, rgb, rounded, stroke, union  # noqa: E402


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


plus("list-add.png")
minus_sign("list-remove.png")
person("contact-new.png", 16, True)
person("smallAB.png", 16, False)
person("NoPicture.png", 64, False)
pencil("EditNormal.png")
