#!/usr/bin/env python3
"""Draws the message documents' small images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, polygon, rect, rgb, rounded, stroke  # noqa: E402


def document(path, mark):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(2.5, 1.5, 13.5, 14.5, 1.5), rgb("#7f8c8d"))
    canvas.fill(rounded(3.5, 2.5, 12.5, 13.5, 1.0), rgb("#ffffff"))
    for y in (5, 7.5, 10):
        canvas.fill(rect(5, y, 11, y + 1), rgb(mark))
    canvas.save(path)


document("Email_Doc_plain.png", "#7f8c8d")
document("Email_Doc_rtf.png", "#2980b9")
document("Email_Doc_html.png", "#e67e22")

alert = Canvas(16, 16)
alert.fill(polygon([(8, 1), (15.5, 14.5), (0.5, 14.5)]), rgb("#f1c40f"))
alert.fill(stroke([(8, 5), (8, 10)], 1.6), rgb("#2c3e50"))
alert.fill(rect(7.2, 11.5, 8.8, 13), rgb("#2c3e50"))
alert.save("Alert16.png")
