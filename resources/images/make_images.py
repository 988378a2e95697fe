#!/usr/bin/env python3
"""Draws the program's flat images (application icon, mode selector, task badges) as PNG.

Run it from this folder after changing a drawing: python3 make_images.py
Only the standard library is needed; shapes are anti-aliased by 4 x 4 supersampling.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngdraw import Canvas, circle, minus, polygon, rounded, stroke, union, vertical  # noqa: E402


def solid(rgb, alpha=255):
    return tuple(c / 255.0 for c in rgb) + (alpha / 255.0,)


def gradient(top, bottom, y0, y1):
    return vertical(solid(top), solid(bottom), y0, y1)


def png(path, width, height, layers):
    """Paints (shape, colour) layers in order, source-over, and writes the PNG."""
    canvas = Canvas(width, height)
    for inside, colour in layers:
        canvas.fill(inside, colour)
    canvas.save(path)


def person(cx, top, scale):
    head = circle(cx, top + 5.5 * scale, 5 * scale)
    body = lambda x, y: (y >= top + 12 * scale and y <= top + 22 * scale and
                         ((x - cx) / (9 * scale)) ** 2 + ((y - (top + 22 * scale)) / (10 * scale)) ** 2 <= 1.0)
    return union(head, body)


SLATE = (52, 73, 94)
BLUE = (41, 128, 185)
GREEN = (39, 174, 96)
ORANGE = (230, 126, 34)
RED = (214, 48, 49)
WHITE = (255, 255, 255)


def mode_images():
    png("ContactNormal.png", 32, 32, [(person(16, 4, 1.05), solid(BLUE))])
    png("TaskNormal.png", 32, 32, [
        (minus(rounded(4, 4, 28, 28, 5), rounded(7, 7, 25, 25, 3)), solid(SLATE)),
        (stroke([(10, 16.5), (14.5, 21), (24, 9)], 4.4), solid(GREEN)),
    ])
    bubble = union(rounded(3, 5, 29, 23, 7), lambda x, y: y >= 20 and y <= 29 and x >= 8 and x <= 16 and
                   (x - 8) >= (y - 20) * 0.2 and (16 - x) >= (y - 20) * 0.9)
    png("ComNormal.png", 32, 32, [
        (bubble, solid(ORANGE)),
        (union(circle(10, 14, 2), circle(16, 14, 2), circle(22, 14, 2)), solid(WHITE)),
    ])


def application_icon():
    size = 128
    card = rounded(10, 18, 118, 110, 14)
    lines = union(*(rounded(62, y, 104, y + 6, 3) for y in (46, 60, 74)))
    png("Cardwell.png", size, size, [
        (rounded(12, 22, 120, 114, 14), solid((0, 0, 0), 60)),
        (card, gradient((250, 250, 250), (214, 224, 234), 18, 110)),
        (rounded(10, 18, 118, 36, 14), solid(BLUE)),
        (rounded(10, 28, 118, 36, 0), solid(BLUE)),
        (person(38, 44, 2.0), solid(SLATE)),
        (lines, solid((149, 165, 166))),
    ])


def badges():
    # One height for all; the width grows with the number of digits the badge holds.
    height = 44
    for name, width in (("newBadge1-2.png", 44), ("newBadge3.png", 56), ("newBadge4.png", 68), ("newBadge5.png", 80)):
        radius = height / 2.0 - 1
        png(name, width, height, [
            (rounded(1, 1, width - 1, height - 1, radius), solid(WHITE)),
            (rounded(4, 4, width - 4, height - 4, radius - 3), gradient((235, 77, 75), RED, 4, height - 4)),
        ])


def communication_images():
    # The kinds of the communications source list, 32 x 32 so they stay sharp at 16 on any scale.
    envelope = rounded(4, 8, 28, 25, 3)
    flap = stroke([(5, 10), (16, 18), (27, 10)], 2.2)
    png("ComCenterPluginEmail.png", 32, 32, [(envelope, solid(BLUE)), (flap, solid(WHITE))])
    png("ComCenterPluginRecord.png", 32, 32, [
        (rounded(8, 3, 30, 20, 3), solid(SLATE)),
        (envelope, solid(ORANGE)),
        (flap, solid(WHITE)),
    ])
    bubble = union(rounded(3, 5, 29, 23, 7), lambda x, y: y >= 20 and y <= 29 and x >= 8 and x <= 16 and
                   (x - 8) >= (y - 20) * 0.2 and (16 - x) >= (y - 20) * 0.9)
    png("ComCenterPluginChat.png", 32, 32, [
        (bubble, solid(GREEN)),
        (union(circle(10, 14, 2), circle(16, 14, 2), circle(22, 14, 2)), solid(WHITE)),
    ])
    png("ComCenterPluginFax.png", 32, 32, [
        (rounded(9, 3, 23, 14, 1), solid(WHITE)),
        (minus(rounded(9, 3, 23, 14, 1), rounded(10, 4, 22, 13, 1)), solid(SLATE)),
        (rounded(3, 12, 29, 27, 4), solid(SLATE)),
        (rounded(7, 20, 25, 23, 1), solid(WHITE)),
    ])
    page = rounded(7, 3, 25, 29, 2)
    png("ComCenterPluginDoc.png", 32, 32, [
        (page, solid(SLATE)),
        (rounded(8, 4, 24, 28, 1.5), solid(WHITE)),
        (union(*(rounded(11, y, 21, y + 2, 1) for y in (9, 14, 19, 24))), solid(BLUE)),
    ])
    handset = union(stroke([(7, 9), (9, 20), (22, 26)], 5), circle(8, 8, 4), circle(23, 25, 4))
    png("ComCenterPluginPhone.png", 32, 32, [(handset, solid(RED))])
def pane_images():
    # Fallbacks for the theme's "system-software-update" and "help-about".
    arrow = union(rounded(13, 6, 19, 18, 1.5), polygon([(8, 16), (24, 16), (16, 25)]))
    png("Update.png", 32, 32, [
        (circle(16, 16, 15), gradient((93, 173, 226), BLUE, 1, 31)),
        (arrow, solid(WHITE)),
    ])
    png("About.png", 32, 32, [
        (circle(16, 16, 15), gradient((93, 173, 226), BLUE, 1, 31)),
        (union(circle(16, 9, 2.6), rounded(13.5, 13, 18.5, 26, 1.5)), solid(WHITE)),
    ])
    # Fallbacks for the theme's "preferences-system" (a cog) and "preferences-desktop-theme"
    # (striped rows).
    cog = union(circle(16, 16, 11), rounded(14, 2, 18, 30, 1.5), rounded(2, 14, 30, 18, 1.5),
                stroke([(6.5, 6.5), (25.5, 25.5)], 4), stroke([(6.5, 25.5), (25.5, 6.5)], 4))
    png("GeneralPreferences.png", 32, 32, [
        (minus(cog, circle(16, 16, 4.5)), solid(SLATE)),
    ])
    png("Appearance.png", 32, 32, [
        (rounded(3, 4, 29, 28, 3), solid(SLATE)),
        (union(*(rounded(5, y, 27, y + 4, 1) for y in (6, 14, 22))), solid(WHITE)),
        (union(*(rounded(5, y, 27, y + 4, 1) for y in (10, 18))), solid((237, 243, 254))),
    ])


if __name__ == "__main__":
    mode_images()
    application_icon()
    badges()
    communication_images()
    pane_images()
