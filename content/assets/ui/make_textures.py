#!/usr/bin/env python3
"""Draws the interface pictures of this folder: white shapes with soft edges, tinted in the
scene by each Image's colour. Run from anywhere; it rewrites the PNG files beside itself."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..1, y from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows.extend(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def coverage(distance):
    """Alpha of a pixel whose centre lies `distance` pixels inside (positive) a shape's edge."""
    return max(0.0, min(1.0, distance + 0.5))


def rounded_rect_distance(x, y, width, height, radius):
    """How far (x, y) lies inside a rounded rectangle filling the picture."""
    qx = abs(x - width / 2) - (width / 2 - radius)
    qy = abs(y - height / 2) - (height / 2 - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0)
    return radius - outside


def rounded(name, width, height, radius, lip=0.0):
    """A rounded rectangle; `lip` darkens a band along the bottom edge (a pressable look)."""

    def pixel(x, y):
        a = coverage(rounded_rect_distance(x, y, width, height, radius))
        shade = 1.0
        if lip > 0 and y > height * (1 - lip):
            shade = 0.78
        return shade, shade, shade, a

    write_png(name, width, height, pixel)


def ring(name, size, thickness, sweep_degrees):
    """An arc of a ring that fades out along its sweep (a spinner's comet tail)."""
    centre = size / 2
    outer = size / 2 - 1

    def pixel(x, y):
        dx, dy = x - centre, centre - y
        r = math.hypot(dx, dy)
        radial = min(coverage(outer - r), coverage(r - (outer - thickness)))
        angle = math.degrees(math.atan2(dy, dx)) % 360
        fade = 0.0 if angle > sweep_degrees else (1 - angle / sweep_degrees)
        return 1, 1, 1, radial * fade ** 1.5

    write_png(name, size, size, pixel)


def disc(name, size, soft=0.0):
    """A filled circle; `soft` fades its outer part into a glow."""
    centre = size / 2

    def pixel(x, y):
        r = math.hypot(x - centre, y - centre)
        edge = size / 2 - 1
        if soft > 0:
            a = max(0.0, min(1.0, (edge - r) / (edge * soft)))
            return 1, 1, 1, a * a
        return 1, 1, 1, coverage(edge - r)

    write_png(name, size, size, pixel)


def rays(name, size, count):
    """A sunburst: `count` soft rays that fade towards the rim."""
    centre = size / 2

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        r = math.hypot(dx, dy) / (size / 2)
        if r >= 1:
            return 1, 1, 1, 0
        angle = math.atan2(dy, dx)
        wave = 0.5 + 0.5 * math.cos(angle * count)
        ray = max(0.0, min(1.0, (wave - 0.35) * 4))
        return 1, 1, 1, ray * (1 - r) ** 1.2 * min(1.0, r * 6)

    write_png(name, size, size, pixel)


def shade(name, width, height):
    """A vertical fade: opaque at the top, clear at the bottom (behind the top bar)."""

    def pixel(x, y):
        t = y / height
        return 1, 1, 1, (1 - t) ** 1.6

    write_png(name, width, height, pixel)


def band(name, width, height):
    """A horizontal band that fades out towards its top and bottom edges (behind a banner)."""

    def pixel(x, y):
        edge = 1 - abs(2 * y / height - 1)
        return 1, 1, 1, min(1.0, edge * 3) ** 1.4

    write_png(name, width, height, pixel)


def segment_distance(x, y, ax, ay, bx, by):
    """How far (x, y) lies from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def convex_distance(x, y, points):
    """How far (x, y) lies inside a convex polygon given clockwise on screen (y down)."""
    inside = float("inf")
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        ex, ey = bx - ax, by - ay
        inside = min(inside, ((x - ax) * ey - (y - ay) * ex) / math.hypot(ex, ey))
    return inside


def speaker(name, size, sound_on):
    """A loudspeaker: with two sound waves when on, with a cross beside it when muted."""
    s = size
    body = [(0.14 * s, 0.39 * s), (0.14 * s, 0.61 * s), (0.32 * s, 0.61 * s), (0.32 * s, 0.39 * s)]
    cone = [(0.30 * s, 0.39 * s), (0.30 * s, 0.61 * s), (0.54 * s, 0.82 * s), (0.54 * s, 0.18 * s)]
    stroke = 0.06 * s

    def pixel(x, y):
        a = max(coverage(convex_distance(x, y, body)), coverage(convex_distance(x, y, cone)))
        if sound_on:
            r = math.hypot(x - 0.5 * s, y - 0.5 * s)
            angle = abs(math.degrees(math.atan2(y - 0.5 * s, x - 0.5 * s)))
            for radius in (0.2 * s, 0.34 * s):
                ring = stroke / 2 - abs(r - radius)
                ends = math.radians(48 - angle) * radius
                a = max(a, coverage(min(ring, ends)))
        else:
            arm = 0.11 * s
            cx, cy = 0.76 * s, 0.5 * s
            for sx in (-1, 1):
                d = segment_distance(x, y, cx - arm, cy - sx * arm, cx + arm, cy + sx * arm)
                a = max(a, coverage(stroke / 2 - d))
        return 1, 1, 1, a

    write_png(name, size, size, pixel)


if __name__ == "__main__":
    rounded("button.png", 640, 200, 100, lip=0.14)
    rounded("panel.png", 900, 420, 64)
    rounded("pill.png", 400, 96, 48)
    rounded("bar.png", 800, 36, 18)
    ring("spinner.png", 160, 22, 300)
    disc("disc.png", 256)
    disc("glow.png", 256, soft=1.0)
    rays("rays.png", 512, 12)
    shade("shade.png", 8, 128)
    band("band.png", 8, 128)
    speaker("sound_on.png", 128, True)
    speaker("sound_off.png", 128, False)
