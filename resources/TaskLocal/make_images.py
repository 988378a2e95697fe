#!/usr/bin/env python3
"""Draws the tasks mode's images (source node, Tasks pane, caution sign, button bar, the task
table's headers and cell images) as PNG.

Run it from this folder after changing a drawing: python3 make_images.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngdraw import Canvas, circle, minus, polygon, ring, rounded, stroke, union  # noqa: E402


def solid(rgb, alpha=255):
    return tuple(c / 255.0 for c in rgb) + (alpha / 255.0,)


def png(path, width, height, layers):
    canvas = Canvas(width, height)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(path)


SLATE = (52, 73, 94)
GREEN = (39, 174, 96)
AMBER = (241, 196, 15)
WHITE = (255, 255, 255)


def checked_box(name, size):
    s = size / 32.0
    png(name, size, size, [
        (minus(rounded(4 * s, 4 * s, 28 * s, 28 * s, 5 * s), rounded(7 * s, 7 * s, 25 * s, 25 * s, 3 * s)),
         solid(SLATE)),
        (stroke([(10 * s, 16.5 * s), (14.5 * s, 21 * s), (24 * s, 9 * s)], 4.4 * s), solid(GREEN)),
    ])


def caution():
    png("Caution.png", 32, 32, [
        (polygon([(16, 2), (31, 29), (1, 29)]), solid(SLATE)),
        (polygon([(16, 5.5), (28.2, 27.2), (3.8, 27.2)]), solid(AMBER)),
        (union(rounded(14.5, 11, 17.5, 21, 1.5), circle(16, 24, 1.7)), solid(SLATE)),
    ])


GREY = (92, 92, 92)
LIGHT = (176, 176, 176)
DOWN = (47, 47, 47)


def plus(cx, cy, s):
    return union(stroke([(cx - s, cy), (cx + s, cy)], 2.0), stroke([(cx, cy - s), (cx, cy + s)], 2.0))


def arrow(cx, cy):
    return polygon([(cx - 3, cy - 1.5), (cx + 3, cy - 1.5), (cx, cy + 1.8)])


def gear(cx, cy):
    return union(ring(cx, cy, 4.2, 2.2), *[circle(cx + dx, cy + dy, 1.4) for dx, dy in
                                          [(0, -5), (0, 5), (-5, 0), (5, 0), (3.5, 3.5), (-3.5, 3.5), (3.5, -3.5), (-3.5, -3.5)]])


def buttons():
    """The task list's button bar: add, remove and actions, in their three looks."""
    for name, colour in [("AddMetal", GREY), ("AddDown", DOWN), ("AddDisabled", LIGHT)]:
        png(name + ".png", 22, 22, [(plus(11, 11, 5), solid(colour))])
    for name, colour in [("RemoveMetal", GREY), ("RemoveDown", DOWN), ("RemoveDisabled", LIGHT)]:
        png(name + ".png", 22, 22, [(stroke([(6, 11), (16, 11)], 2.0), solid(colour))])
    for name, colour in [("ActionsMetal", GREY), ("ActionsDown", DOWN)]:
        png(name + ".png", 27, 20, [(gear(10, 10), solid(colour)), (arrow(21, 10), solid(colour))])
    png("None.png", 12, 12, [(ring(6, 6, 5, 1.2), solid(LIGHT))])


def bell(cx, cy, s):
    """A small bell, `s` its half width."""
    body = union(circle(cx, cy - 0.3 * s, 0.75 * s),
                 polygon([(cx - 0.75 * s, cy - 0.3 * s), (cx + 0.75 * s, cy - 0.3 * s),
                          (cx + s, cy + 0.7 * s), (cx - s, cy + 0.7 * s)]))
    return union(body, circle(cx, cy + 0.95 * s, 0.3 * s))


def triangle_sign(size, fill):
    s = size / 16.0
    return [
        (polygon([(8 * s, 1 * s), (15.5 * s, 14.5 * s), (0.5 * s, 14.5 * s)]), solid(SLATE)),
        (polygon([(8 * s, 3.2 * s), (13.8 * s, 13.4 * s), (2.2 * s, 13.4 * s)]), solid(fill)),
        (union(rounded(7.2 * s, 5.5 * s, 8.8 * s, 10.2 * s, 0.7 * s), circle(8 * s, 11.8 * s, 0.9 * s)), solid(SLATE)),
    ]


def table_images():
    """The task table's header images and the reminder and warning images of its cells."""
    png("flagged_header.png", 16, 16, [
        (minus(rounded(2, 2, 14, 14, 2.5), rounded(3.5, 3.5, 12.5, 12.5, 1.5)), solid(SLATE)),
        (stroke([(5, 8.3), (7.3, 10.6), (11.5, 5)], 2.0), solid(GREEN)),
    ])
    png("reminder_header.png", 16, 16, [(bell(8, 7.5, 5.5), solid(SLATE))])
    png("Alarm.png", 16, 16, [(bell(8, 7.5, 5.5), solid(AMBER)), (ring(8, 5.5, 4.3, 0.8), solid(SLATE))])
    png("attachment_header.png", 16, 16, [
        (stroke([(10.5, 4), (10.5, 11), (8, 13.5), (5.5, 11), (5.5, 3.5), (7.3, 1.8), (9, 3.5), (9, 10.5)], 1.3),
         solid(SLATE)),
    ])
    png("person_header.png", 16, 16, [
        (union(circle(8, 5, 3), rounded(2.5, 9, 13.5, 15, 3.5)), solid(SLATE)),
    ])
    png("warning_header.png", 16, 16, triangle_sign(16, AMBER))
    png("Alert.png", 16, 16, triangle_sign(16, AMBER))


if __name__ == "__main__":
    buttons()
    table_images()
    checked_box("taskPlugin.png", 32)
    checked_box("Tasks.png", 32)
    caution()
