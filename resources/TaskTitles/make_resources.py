#!/usr/bin/env python3
"""Writes the suggested task titles (template.xml, a property-list array) and draws the Task
Titles pane's icon (PNG): python3 make_resources.py (standard library only)."""
import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, rgb, rounded  # noqa: E402

TITLES = [
    "Book a meeting room",
    "Call back",
    "Check the contract",
    "Confirm the appointment",
    "Follow up",
    "Invoice",
    "Meeting",
    "Order supplies",
    "Pay the bill",
    "Prepare the presentation",
    "Reply to the e-mail",
    "Send a quote",
    "Send the documents",
    "Visit",
]

with open(os.path.join(HERE, "template.xml"), "wb") as out:
    plistlib.dump(sorted(TITLES, key=str.lower), out, fmt=plistlib.FMT_XML)

# A list of titles: lines on a card.
canvas = Canvas(32, 32)
canvas.fill(rounded(4, 3, 28, 29, 3), rgb("#ecf0f1"))
for y in (8, 14, 20):
    canvas.fill(rounded(7, y, 10, y + 3, 1), rgb("#2980b9"))
    canvas.fill(rounded(12, y, 25, y + 3, 1), rgb("#7f8c8d"))
canvas.save(os.path.join(HERE, "TaskTitles.png"))
