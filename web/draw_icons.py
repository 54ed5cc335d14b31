#!/usr/bin/env python3
"""Draws the page's icons in the game's own look: the walled sand arena seen from above under the
game's blue sky, its cannon ring, the local player in gold and a charge coming for it.

Writes into OUT_DIR: icon-192.png and icon-512.png (a rounded tile, for launchers and install
prompts), icon-maskable-512.png (the same scene bled to the edges, everything that matters
inside the middle 80% that any mask keeps), apple-touch-icon.png (180, square: iOS rounds it)
and favicon-32.png / favicon-16.png.

Usage: draw_icons.py OUT_DIR
"""
import math
import os
import struct
import sys
import zlib

# The game's colours (the sky of its scene, the HUD's navy, the floor, the walls, the gold of
# the level bar and the local player, a charge).
SKY_TOP = (0x2A, 0x46, 0x77)
SKY_BOTTOM = (0x54, 0x8C, 0xDB)
NAVY = (0x1C, 0x29, 0x4E)
SAND = (0xFE, 0xEA, 0xC6)
WALL = (0x42, 0x48, 0x61)
WALL_TOP = (0x5E, 0x66, 0x86)
GOLD = (0xFF, 0xCC, 0x2E)
GOLD_DARK = (0xC8, 0x93, 0x1C)
CHARGE = (0xF0, 0x44, 0x3A)
RING = (0xFF, 0xFF, 0xFF)


def box(px, py, cx, cy, hw, hh, radius):
    """Signed distance to a rounded rectangle centred at (cx, cy) with half sizes hw, hh."""
    qx = abs(px - cx) - hw + radius
    qy = abs(py - cy) - hh + radius
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def disc(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def octagon_ring(px, py, cx, cy, r, width):
    """Distance to the outline of a regular octagon (the cannon ring drawn on the floor)."""
    x, y = abs(px - cx), abs(py - cy)
    k = math.cos(math.pi / 8)
    # The octagon's support: the larger of the axis and diagonal projections.
    d = max(x, y, (x + y) * math.sqrt(0.5)) - r * k
    return abs(d) - width


def scene(zoom):
    """The shapes, back to front, as (distance function, colour, bounding box) in a unit square
    (x right, y down); `zoom` below 1 shrinks them about the centre."""
    def at(v):
        return 0.5 + (v - 0.5) * zoom

    def s(v):
        return v * zoom

    shapes = []

    def add(fn, colour, lo, hi):
        shapes.append((fn, colour, (at(lo[0]), at(lo[1]), at(hi[0]), at(hi[1]))))

    add(lambda x, y: box(x, y, at(0.5), at(0.54), s(0.36), s(0.33), s(0.06)), WALL,
        (0.13, 0.20), (0.87, 0.88))
    add(lambda x, y: box(x, y, at(0.5), at(0.52), s(0.35), s(0.31), s(0.05)), WALL_TOP,
        (0.14, 0.20), (0.86, 0.84))
    add(lambda x, y: box(x, y, at(0.5), at(0.53), s(0.29), s(0.26), s(0.02)), SAND,
        (0.20, 0.26), (0.80, 0.80))
    add(lambda x, y: octagon_ring(x, y, at(0.5), at(0.53), s(0.25), s(0.007)), RING,
        (0.22, 0.25), (0.78, 0.81))
    # The local player: its shadow, legs, body and head in gold, seen from the camera's angle.
    add(lambda x, y: math.hypot((x - at(0.5)) / 1.0, (y - at(0.665)) / 0.4) - s(0.085),
        (0xE6, 0xCC, 0xA4), (0.38, 0.60), (0.62, 0.73))
    add(lambda x, y: capsule(x, y, at(0.47), at(0.58), at(0.46), at(0.66), s(0.028)), GOLD_DARK,
        (0.40, 0.52), (0.53, 0.72))
    add(lambda x, y: capsule(x, y, at(0.53), at(0.58), at(0.54), at(0.66), s(0.028)), GOLD_DARK,
        (0.47, 0.52), (0.60, 0.72))
    add(lambda x, y: capsule(x, y, at(0.5), at(0.47), at(0.5), at(0.56), s(0.068)), GOLD,
        (0.40, 0.37), (0.60, 0.66))
    add(lambda x, y: capsule(x, y, at(0.44), at(0.46), at(0.41), at(0.55), s(0.022)), GOLD_DARK,
        (0.36, 0.41), (0.48, 0.60))
    add(lambda x, y: capsule(x, y, at(0.56), at(0.46), at(0.59), at(0.55), s(0.022)), GOLD_DARK,
        (0.52, 0.41), (0.64, 0.60))
    add(lambda x, y: disc(x, y, at(0.5), at(0.345), s(0.062)) + s(0.006), NAVY,
        (0.42, 0.26), (0.58, 0.43))
    add(lambda x, y: disc(x, y, at(0.5), at(0.345), s(0.058)), GOLD, (0.42, 0.26), (0.58, 0.43))
    # A charge on its way, with its trail.
    add(lambda x, y: capsule(x, y, at(0.76), at(0.30), at(0.68), at(0.38), s(0.012)),
        (0xFF, 0xB0, 0x9A), (0.64, 0.26), (0.80, 0.42))
    add(lambda x, y: disc(x, y, at(0.665), at(0.395), s(0.04)), CHARGE, (0.60, 0.33), (0.73, 0.46))
    return shapes


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def draw(size, rounded, zoom):
    """RGBA rows of one icon: the sky (a rounded tile when `rounded`) and the scene."""
    shapes = scene(zoom)
    pixel = 1.0 / size
    rows = []
    for j in range(size):
        y = (j + 0.5) * pixel
        sky = mix(SKY_TOP, SKY_BOTTOM, y)
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) * pixel
            colour = sky
            for fn, shape_colour, (x0, y0, x1, y1) in shapes:
                if x0 <= x <= x1 and y0 <= y <= y1:
                    cover = max(0.0, min(1.0, 0.5 - fn(x, y) / pixel))
                    if cover > 0:
                        colour = mix(colour, shape_colour, cover)
            alpha = 1.0
            if rounded:
                alpha = max(0.0, min(1.0, 0.5 - box(x, y, 0.5, 0.5, 0.5, 0.5, 0.18) / pixel))
            row += bytes(int(round(c)) for c in colour) + bytes([int(round(alpha * 255))])
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    icons = {
        "icon-192.png": (192, True, 0.92),
        "icon-512.png": (512, True, 0.92),
        # A mask may keep only the circle of 80% of the width: the scene shrinks into it.
        "icon-maskable-512.png": (512, False, 0.72),
        "apple-touch-icon.png": (180, False, 0.86),
        "favicon-32.png": (32, True, 1.0),
        "favicon-16.png": (16, True, 1.0),
    }
    for name, (size, rounded, zoom) in icons.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(draw(size, rounded, zoom)))


if __name__ == "__main__":
    main()
