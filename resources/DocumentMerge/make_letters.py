#!/usr/bin/env python3
"""Writes the default merge letters (DOCX), the field guide "MergeKeys.rtf"
and the Merge pane's fallback icon: python3 make_letters.py (standard library only).
The files are fixed (no dates inside), so running it again gives the same bytes."""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
from pngdraw import Canvas, rect, rounded  # noqa: E402

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
STAMP = (2006, 6, 15, 12, 0, 0)

SENDER = [
    "${me.fullname}",
    "${me.organization}",
    "${me.address.street.work}",
    "${me.address.postal.work} ${me.address.city.work}",
    "${me.phone.voice.work}  ${me.email.work}",
]
RECIPIENT = [
    "${contact.fullname}",
    "${contact.organization}",
    "${contact.address.street.work}",
    "${contact.address.postal.work} ${contact.address.city.work}",
    "${contact.address.country.work}",
]

LETTERS = {
    "Bounced Check letter": (
        "Returned payment",
        [
            "Dear ${contact.title} ${contact.lastname},",
            "The cheque you sent us in payment of your last invoice has been returned to us by the bank "
            "unpaid. We have no doubt that this is an oversight, and we would be grateful if you could "
            "send us a new payment within the next ten days.",
            "If the payment has already been made by other means, please let us know so that we can "
            "update our records. Should you have any question, you can reach me at ${me.phone.voice.work}.",
        ],
    ),
    "Complaint Resolution letter": (
        "Your recent complaint",
        [
            "Dear ${contact.title} ${contact.lastname},",
            "Thank you for taking the time to tell us about the problem you met. We have looked into it "
            "carefully and have taken the steps needed to put it right.",
            "We value your trust, and we hope that the solution we found meets your expectations. Please "
            "do not hesitate to contact me directly if anything remains unclear.",
        ],
    ),
    "Thank you letter": (
        "Thank you",
        [
            "Dear ${contact.firstname},",
            "I would like to thank you warmly for your trust and for the time you gave us. It was a "
            "pleasure working with you, and we look forward to doing so again.",
        ],
    ),
    "Apologize letter": (
        "Our apologies",
        [
            "Dear ${contact.title} ${contact.lastname},",
            "Please accept our sincere apologies for the inconvenience you have experienced. This falls "
            "short of the service we want to offer, and we have taken measures so that it does not happen "
            "again.",
            "Thank you for your patience and understanding.",
        ],
    ),
    "Blank letter": (
        "",
        [
            "Dear ${contact.name},",
            "",
        ],
    ),
    "Backorder letter": (
        "Your order",
        [
            "Dear ${contact.title} ${contact.lastname},",
            "Thank you for your order. One or more of the items you ordered are temporarily out of stock. "
            "They have been placed on back order and will be shipped to you as soon as they arrive.",
            "We apologize for the delay. If you would rather cancel these items, simply let us know.",
        ],
    ),
}

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    "</Types>"
)
RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>'
)


def paragraph(text, bold=False, right=False, space_after=0):
    props = ""
    if right or space_after:
        props = "<w:pPr>"
        if space_after:
            props += '<w:spacing w:after="%d"/>' % space_after
        if right:
            props += '<w:jc w:val="right"/>'
        props += "</w:pPr>"
    run_props = "<w:rPr><w:b/></w:rPr>" if bold else ""
    return '<w:p>%s<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (props, run_props, escape(text))


def document(subject, body):
    parts = [paragraph(line) for line in SENDER]
    parts.append(paragraph(""))
    parts += [paragraph(line, right=True) for line in RECIPIENT]
    parts.append(paragraph(""))
    parts.append(paragraph("${me.address.city.work}, ${date.long}", right=True, space_after=240))
    if subject:
        parts.append(paragraph(subject, bold=True, space_after=240))
    parts += [paragraph(line, space_after=160) for line in body]
    parts.append(paragraph("Yours sincerely,", space_after=720))
    parts.append(paragraph("${me.fullname}"))
    parts.append(paragraph("${me.jobtitle}"))
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<w:document xmlns:w="%s"><w:body>%s<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
        '<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417"/></w:sectPr></w:body></w:document>'
        % (W, "".join(parts))
    )


def write_docx(path, xml):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS), ("word/document.xml", xml)):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)


GUIDE = [
    ("The contact", [
        ("contact.firstname", "first name"), ("contact.lastname", "last name"),
        ("contact.middlename", "middle name"), ("contact.title", "title"), ("contact.suffix", "suffix"),
        ("contact.organization", "company"), ("contact.jobtitle", "job title"),
        ("contact.fullname", "full name, first name first"), ("contact.name", "the same full name"),
        ("contact.email.home", "home e-mail"), ("contact.email.work", "work e-mail"),
        ("contact.phone.voice.home", "home phone"), ("contact.phone.fax.home", "home fax"),
        ("contact.phone.mobile.home", "mobile phone"), ("contact.phone.voice.work", "work phone"),
        ("contact.phone.fax.work", "work fax"), ("contact.phone.mobile.work", "work mobile phone"),
        ("contact.address.fulladdress.home", "home address, whole"),
        ("contact.address.street.home", "home street"), ("contact.address.city.home", "home city"),
        ("contact.address.state.home", "home state"), ("contact.address.country.home", "home country"),
        ("contact.address.postal.home", "home postal code"),
        ("contact.address.fulladdress.work", "work address, whole"),
        ("contact.address.street.work", "work street"), ("contact.address.city.work", "work city"),
        ("contact.address.state.work", "work state"), ("contact.address.country.work", "work country"),
        ("contact.address.postal.work", "work postal code"),
    ]),
    ("Today", [("date.long", "today's date, long form"), ("date.short", "today's date, short form")]),
]


def rtf_text(text):
    return text.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}")


def write_guide(path):
    lines = [
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier;}}",
        "\\f0\\fs24{\\b\\fs32 Merge fields\\par}\\par",
        "Write these fields in a letter template. Each merged letter receives, in place of a field, "
        "the value of the contact it is made for, of your own card or of today's date. A value the "
        "card does not hold leaves the field empty.\\par\\par",
    ]
    for title, fields in GUIDE:
        lines.append("{\\b %s\\par}" % rtf_text(title))
        for name, meaning in fields:
            lines.append("{\\f1 %s}\\tab %s\\par" % (rtf_text("${%s}" % name), rtf_text(meaning)))
        lines.append("\\par")
    lines.append("{\\b Your own card\\par}")
    lines.append(
        "Every field of the contact also exists for your own card: write {\\f1 me} in place of "
        "{\\f1 contact}, for example {\\f1 %s} or {\\f1 %s}.\\par}"
        % (rtf_text("${me.fullname}"), rtf_text("${me.address.city.work}"))
    )
    with open(path, "wb") as out:
        out.write(("\n".join(lines) + "\n").encode("ascii"))


def write_icon(path):
    canvas = Canvas(32, 32)
    canvas.fill(rounded(5, 1, 27, 31, 2.5), (0.55, 0.55, 0.6, 1.0))
    canvas.fill(rounded(6, 2, 26, 30, 2), (1.0, 1.0, 1.0, 1.0))
    canvas.fill(rect(6, 2, 26, 3), (0.55, 0.55, 0.6, 1.0))
    for y in (8, 12, 16, 20):
        canvas.fill(rect(9, y, 23, y + 1.5), (0.45, 0.5, 0.6, 1.0))
    canvas.fill(rounded(16, 18, 30, 30, 3), (0.16, 0.5, 0.73, 1.0))
    canvas.fill(rect(19, 23, 27, 25), (1.0, 1.0, 1.0, 1.0))
    canvas.save(path)


if __name__ == "__main__":
    for name, (subject, body) in LETTERS.items():
        write_docx(os.path.join(HERE, name + ".docx"), document(subject, body))
    write_guide(os.path.join(HERE, "MergeKeys.rtf"))
    write_icon(os.path.join(HERE, "MergePrefs.png"))
