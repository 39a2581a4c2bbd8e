#!/usr/bin/env python3
"""Draws the installed game's icons: an orange disc with a white Z on the page's dark blue, kept
inside the middle 80 % so that a launcher's mask (a circle, a rounded square) never cuts it.
Writes platform/backends/web/page/icons/icon-SIZE.png; with --check, writes nothing and fails
when a committed icon's pixels differ from what it draws (the PNG bytes may differ between zlib
versions, the pixels may not). Plain Python: no imaging library."""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ICONS = os.path.join(ROOT, "platform", "backends", "web", "page", "icons")
SIZES = (192, 512)

BACKGROUND = (16, 24, 32)  # the page's #101820
DISC = (232, 122, 42)
LETTER = (248, 248, 242)
SUBROWS = 4  # samples a pixel row takes down; across, coverage is exact


def disc_span(y):
    """Where the disc (radius 0.4, centred) covers the row at height y (0 to 1)."""
    r, dy = 0.4, y - 0.5
    if abs(dy) >= r:
        return []
    half = math.sqrt(r * r - dy * dy)
    return [(0.5 - half, 0.5 + half)]


def letter_spans(y):
    """The Z: a bar at the top and one at the bottom, and the stroke between their ends."""
    left, right, top, bottom, bar = 0.29, 0.71, 0.28, 0.72, 0.075
    spans = []
    if top <= y < top + bar or bottom - bar <= y < bottom:
        spans.append((left, right))
    if top + bar <= y < bottom - bar:
        # The stroke runs from the top bar's right end down to the bottom bar's left end, as
        # wide across as a bar is high.
        t = (y - (top + bar)) / (bottom - top - 2 * bar)
        width = bar * 1.6
        x = right - width - t * (right - left - width)
        spans.append((x, x + width))
    return spans


def cover(row, spans, size, weight):
    for a, b in spans:
        a, b = max(0.0, a * size), min(float(size), b * size)
        for px in range(int(a), min(size, int(math.ceil(b)))):
            part = min(b, px + 1) - max(a, px)
            if part > 0:
                row[px] += part * weight


def draw(size):
    pixels = bytearray()
    for y in range(size):
        disc, letter = [0.0] * size, [0.0] * size
        for s in range(SUBROWS):
            v = (y + (s + 0.5) / SUBROWS) / size
            cover(disc, disc_span(v), size, 1.0 / SUBROWS)
            cover(letter, letter_spans(v), size, 1.0 / SUBROWS)
        for x in range(size):
            d, l = min(1.0, disc[x]), min(1.0, letter[x])
            for c in range(3):
                v = BACKGROUND[c] + (DISC[c] - BACKGROUND[c]) * d
                v += (LETTER[c] - v) * l
                pixels.append(int(round(v)))
    return bytes(pixels)


def png(size, pixels):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    stride = size * 3
    raw = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixels_of(path):
    """The RGB pixels of a PNG this script wrote (8-bit RGB, no filters), or None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if not header or header[2:5] != (8, 2, 0):
        return None
    width = header[0]
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    if any(raw[y * stride] != 0 for y in range(len(raw) // stride)):
        return None
    return b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(len(raw) // stride))


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for size in SIZES:
        path = os.path.join(ICONS, "icon-%d.png" % size)
        pixels = draw(size)
        if check:
            if pixels_of(path) != pixels:
                stale.append(path)
            continue
        os.makedirs(ICONS, exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(size, pixels))
    for path in stale:
        print("make-icons: %s is not what tools/make-icons.py draws; run it" % path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
