#!/usr/bin/env python3
"""Draws the program's flat images (application icon, mode selector, task badges) as PNG.

Run it from this folder after changing a drawing: python3 make_images.py
Only the standard library is needed; shapes are anti-aliased by 4 x 4 supersampling.
"""
import math
import struct
import zlib

SAMPLES = 4


def png(path, width, height, pixels):
    """Writes RGBA rows (lists of (r, g, b, a) in 0..255) as an 8-bit PNG."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def draw(width, height, layers):
    """layers: (inside(x, y) -> bool, colour(x, y) -> (r, g, b, a)) painted in order, source-over."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for inside, colour in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                cr, cg, cb, ca = colour(px + 0.5, py + 0.5)
                sa = ca / 255.0 * hits / (SAMPLES * SAMPLES)
                r = cr * sa + r * (1 - sa)
                g = cg * sa + g * (1 - sa)
                b = cb * sa + b * (1 - sa)
                a = sa + a * (1 - sa)
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                # Colours were accumulated premultiplied; PNG wants straight alpha.
                row.append((min(255, round(r / a)), min(255, round(g / a)), min(255, round(b / a)), round(a * 255)))
        rows.append(row)
    return rows


def solid(rgb, alpha=255):
    return lambda x, y: (rgb[0], rgb[1], rgb[2], alpha)


def vertical(top, bottom, y0, y1):
    def colour(x, y):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        return tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
    return colour


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ring(inner, outer):
    return lambda x, y: outer(x, y) and not inner(x, y)


def segment(ax, ay, bx, by, half_width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half_width ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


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
    png("ContactNormal.png", 32, 32, draw(32, 32, [(person(16, 4, 1.05), solid(BLUE))]))
    png("TaskNormal.png", 32, 32, draw(32, 32, [
        (ring(rounded_rect(7, 7, 25, 25, 3), rounded_rect(4, 4, 28, 28, 5)), solid(SLATE)),
        (union(segment(10, 16.5, 14.5, 21, 2.2), segment(14.5, 21, 24, 9, 2.2)), solid(GREEN)),
    ]))
    bubble = union(rounded_rect(3, 5, 29, 23, 7), lambda x, y: y >= 20 and y <= 29 and x >= 8 and x <= 16 and
                   (x - 8) >= (y - 20) * 0.2 and (16 - x) >= (y - 20) * 0.9)
    png("ComNormal.png", 32, 32, draw(32, 32, [
        (bubble, solid(ORANGE)),
        (union(circle(10, 14, 2), circle(16, 14, 2), circle(22, 14, 2)), solid(WHITE)),
    ]))


def application_icon():
    size = 128
    card = rounded_rect(10, 18, 118, 110, 14)
    lines = union(*(rounded_rect(62, y, 104, y + 6, 3) for y in (46, 60, 74)))
    png("Cardwell.png", size, size, draw(size, size, [
        (rounded_rect(12, 22, 120, 114, 14), solid((0, 0, 0), 60)),
        (card, vertical((250, 250, 250), (214, 224, 234), 18, 110)),
        (rounded_rect(10, 18, 118, 36, 14), solid(BLUE)),
        (rounded_rect(10, 28, 118, 36, 0), solid(BLUE)),
        (person(38, 44, 2.0), solid(SLATE)),
        (lines, solid((149, 165, 166))),
    ]))


def badges():
    # One height for all; the width grows with the number of digits the badge holds.
    height = 44
    for name, width in (("newBadge1-2.png", 44), ("newBadge3.png", 56), ("newBadge4.png", 68), ("newBadge5.png", 80)):
        radius = height / 2.0 - 1
        png(name, width, height, draw(width, height, [
            (rounded_rect(1, 1, width - 1, height - 1, radius), solid(WHITE)),
            (rounded_rect(4, 4, width - 4, height - 4, radius - 3), vertical((235, 77, 75), RED, 4, height - 4)),
        ]))


if __name__ == "__main__":
    mode_images()
    application_icon()
    badges()
