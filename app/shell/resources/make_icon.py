#!/usr/bin/env python3
# Writes the program's icon into hicolor/<n>x<n>/apps/org.nimbo.Nimbo_Qen_Mac.png
# for the theme sizes below: the login picture's motif (a white camera on a
# blue disc) on a rounded square, with soft edges.
import math
import os
import struct
import zlib

NAME = "org.nimbo.Nimbo_Qen_Mac.png"
SIZES = (48, 128, 256)
BLUE = (0, 140, 205)
DEEP = (0, 105, 160)
WHITE = (255, 255, 255)


def coverage(inside, x, y, samples=4):
    """The share of the pixel at (x, y) that inside(u, v) covers."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def rounded_square(u, v):
    r = 0.2
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    return math.hypot(u - cx, v - cy) <= r


def disc(u, v):
    return math.hypot(u - 0.5, v - 0.5) <= 0.36


def camera(u, v):
    body = 0.27 <= u <= 0.6 and 0.37 <= v <= 0.63
    lens = 0.6 <= u <= 0.73 and abs(v - 0.5) <= (u - 0.6) * 0.9 + 0.03
    return body or lens


def pixel(x, y, n):
    def at(shape):
        return coverage(lambda u, v: shape(u / n, v / n), x, y)

    square = at(rounded_square)
    if square == 0:
        return (0, 0, 0, 0)
    d = at(disc)
    c = at(camera)
    rgb = [DEEP[k] * (1 - d) + BLUE[k] * d for k in range(3)]
    rgb = [rgb[k] * (1 - c) + WHITE[k] * c for k in range(3)]
    return tuple(int(round(v)) for v in rgb) + (int(round(255 * square)),)


def write_png(path, n, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for n in SIZES:
        folder = os.path.join(here, "hicolor", "%dx%d" % (n, n), "apps")
        os.makedirs(folder, exist_ok=True)
        rows = [[pixel(x, y, n) for x in range(n)] for y in range(n)]
        write_png(os.path.join(folder, NAME), n, rows)


if __name__ == "__main__":
    main()
