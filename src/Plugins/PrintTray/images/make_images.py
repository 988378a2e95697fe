#!/usr/bin/env python3
"""Draws the print tray's images as PNG (used when the icon theme has none).

Run it from this folder after changing a drawing: python3 make_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from pngdraw import Canvas, circle, minus, rect, rgb, ring, rounded, stroke  # noqa: E402


def printer(size, path):
    s = size / 32.0
    canvas = Canvas(size, size)
    canvas.fill(rounded(8 * s, 3 * s, 24 * s, 14 * s, 1 * s), rgb("#ffffff"))
    canvas.fill(rounded(3 * s, 11 * s, 29 * s, 24 * s, 3 * s), rgb("#5d6d7e"))
    canvas.fill(rect(6 * s, 14 * s, 9 * s, 16 * s), rgb("#2ecc71"))
    canvas.fill(rounded(8 * s, 19 * s, 24 * s, 30 * s, 1 * s), rgb("#ecf0f1"))
    for y in (22, 25):
        canvas.fill(rect(11 * s, y * s, 21 * s, (y + 1) * s), rgb("#7f8c8d"))
    canvas.save(path)


def page(width, height, path):
    canvas = Canvas(32, 32)
    left, top = (32 - width) / 2, (32 - height) / 2
    canvas.fill(rect(left, top, left + width, top + height), rgb("#7f8c8d"))
    canvas.fill(rect(left + 1, top + 1, left + width - 1, top + height - 1), rgb("#ffffff"))
    for y in range(int(top) + 4, int(top + height) - 3, 3):
        canvas.fill(rect(left + 3, y, left + width - 3, y + 1), rgb("#2980b9"))
    canvas.save(path)


def person(path):
    canvas = Canvas(16, 16)
    canvas.fill(circle(8, 5, 3), rgb("#5d6d7e"))
    canvas.fill(rounded(3, 9, 13, 16, 3), rgb("#5d6d7e"))
    canvas.save(path)


def company(path):
    canvas = Canvas(16, 16)
    canvas.fill(rect(3, 2, 13, 16), rgb("#5d6d7e"))
    for y in (4, 7, 10):
        for x in (5, 9):
            canvas.fill(rect(x, y, x + 2, y + 2), rgb("#ecf0f1"))
    canvas.save(path)


def task(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(2, 2, 14, 14, 2), rgb("#5d6d7e"))
    canvas.fill(rect(4, 4, 12, 12), rgb("#ffffff"))
    canvas.fill(stroke([(5, 8), (7, 10.5), (11, 5)], 1.6), rgb("#2ecc71"))
    canvas.save(path)


def flag(path):
    canvas = Canvas(16, 16)
    canvas.fill(rect(3, 2, 4.5, 15), rgb("#5d6d7e"))
    canvas.fill(rect(4.5, 2, 13, 8), rgb("#e67e22"))
    canvas.save(path)


def button_printer(path, body, paper):
    canvas = Canvas(22, 22)
    canvas.fill(rounded(6, 3, 16, 10, 1), rgb(paper))
    canvas.fill(rounded(2, 8, 20, 16, 2), rgb(body))
    canvas.fill(rounded(6, 13, 16, 20, 1), rgb(paper))
    canvas.save(path)


def button_preview(path, body, glass):
    canvas = Canvas(22, 22)
    canvas.fill(rect(3, 2, 15, 20), rgb(body))
    canvas.fill(rect(4, 3, 14, 19), rgb("#ffffff"))
    canvas.fill(ring(14, 13, 4.5, 1.6), rgb(glass))
    canvas.fill(stroke([(17, 16), (20, 19.5)], 2), rgb(glass))
    canvas.save(path)


def zoom(path, plus):
    canvas = Canvas(16, 16)
    canvas.fill(rect(3, 7, 13, 9), rgb("#5d6d7e"))
    if plus:
        canvas.fill(rect(7, 3, 9, 13), rgb("#5d6d7e"))
    canvas.save(path)


def button_clear(path, body, cross):
    canvas = Canvas(22, 22)
    canvas.fill(rounded(3, 9, 19, 19, 2), rgb(body))
    canvas.fill(rect(5, 11, 17, 13), rgb("#ffffff"))
    canvas.fill(stroke([(7, 2), (15, 8)], 2), rgb(cross))
    canvas.fill(stroke([(15, 2), (7, 8)], 2), rgb(cross))
    canvas.save(path)


def button_print_all(path, body, paper):
    canvas = Canvas(22, 22)
    for dx in (4, 2):
        canvas.fill(rect(6 + dx, 1 + dx / 2, 16 + dx, 9), rgb(body))
        canvas.fill(rect(7 + dx, 2 + dx / 2, 15 + dx, 9), rgb(paper))
    canvas.fill(rounded(2, 8, 20, 16, 2), rgb(body))
    canvas.fill(rounded(6, 13, 16, 20, 1), rgb(paper))
    canvas.save(path)


def button_pref(path, body):
    canvas = Canvas(22, 22)
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        cx, cy = 11 + 7.5 * math.cos(a), 11 + 7.5 * math.sin(a)
        teeth.append(circle(cx, cy, 2))
    for tooth in teeth:
        canvas.fill(tooth, rgb(body))
    canvas.fill(minus(circle(11, 11, 7), circle(11, 11, 3)), rgb(body))
    canvas.save(path)


def contacts(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(2, 1, 14, 15, 1.5), rgb("#8e6e53"))
    canvas.fill(rect(4, 2, 13, 14), rgb("#ffffff"))
    canvas.fill(circle(8.5, 6, 2), rgb("#5d6d7e"))
    canvas.fill(rounded(5, 9, 12, 13, 2), rgb("#5d6d7e"))
    canvas.save(path)


def all_tasks(path):
    canvas = Canvas(16, 16)
    canvas.fill(rounded(1, 1, 15, 15, 2), rgb("#5d6d7e"))
    canvas.fill(rect(3, 3, 13, 13), rgb("#ffffff"))
    for y in (4.5, 7.5, 10.5):
        canvas.fill(rect(4, y, 6, y + 1.5), rgb("#2ecc71"))
        canvas.fill(rect(7, y + 0.25, 12, y + 1.25), rgb("#7f8c8d"))
    canvas.save(path)


printer(16, "PrintTrayPlugin.png")
button_printer("PrintMetal.png", "#5d6d7e", "#ffffff")
button_printer("PrintDown.png", "#34495e", "#d5dbdb")
button_printer("PrintDisabled.png", "#c8ced3", "#f4f6f6")
button_preview("PrintPreview.png", "#5d6d7e", "#2980b9")
button_preview("PrintPreviewDown.png", "#34495e", "#1f618d")
button_preview("PrintPreviewDisabled.png", "#c8ced3", "#d6eaf8")
zoom("smaller.png", False)
zoom("larger.png", True)
person("Person16.png")
company("Company16.png")
task("onetask.png")
flag("flagged_header.png")
printer(32, "PrintTray.png")
page(20, 28, "ABPortrait.png")
page(28, 20, "ABLandscape.png")
button_clear("ClearMetal.png", "#5d6d7e", "#c0392b")
button_clear("ClearDown.png", "#34495e", "#922b21")
button_clear("ClearDisabled.png", "#c8ced3", "#e6b0aa")
button_print_all("PrintAllMetal.png", "#5d6d7e", "#ffffff")
button_print_all("PrintAllDown.png", "#34495e", "#d5dbdb")
button_print_all("PrintAllDisabled.png", "#c8ced3", "#f4f6f6")
button_pref("PrintPref.png", "#5d6d7e")
button_pref("PrintPrefDown.png", "#34495e")
contacts("contacts.png")
all_tasks("all.png")
