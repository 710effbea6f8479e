#!/usr/bin/env python3
# Writes 登录界面.gif, the login window's round picture: a blue disc with a
# white camera and a ring that widens, six frames of 120 ms, looping. The
# LZW stream sends a clear code before every pixel, so its codes stay 4 bits
# wide and the encoder stays this small.
import math
import struct

W = H = 92
palette = [(255, 255, 255), (0, 140, 205), (64, 170, 225), (140, 205, 240),
           (255, 255, 255), (0, 105, 160), (210, 235, 250), (0, 0, 0)]
FRAMES = 6


def pixel(x, y, frame):
    cx, cy = (W - 1) / 2, (H - 1) / 2
    r = math.hypot(x - cx, y - cy)
    ring = 30 + frame * 2.5
    # The camera: a body and a lens triangle, white.
    if 24 <= x <= 56 and 34 <= y <= 58:
        return 4
    if 58 <= x <= 70 and abs(y - 46) <= (x - 58) * 0.9 + 3:
        return 4
    if abs(r - ring) < 1.6:
        return 6 if frame % 2 == 0 else 3
    if r < 44:
        return 1 if r < 38 else 2
    return 0


def lzw(pixels):
    codes = []
    for p in pixels:
        codes += [8, p]  # clear, pixel
    codes.append(9)  # end
    out, acc, nbits = bytearray(), 0, 0
    for c in codes:
        acc |= c << nbits
        nbits += 4
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([3])  # minimum code size
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF2, 0, 0))
for rgb in palette:
    gif += bytes(rgb)
gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
for frame in range(FRAMES):
    gif += b"\x21\xF9\x04\x00" + struct.pack("<H", 12) + b"\x00\x00"
    gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
    gif += lzw([pixel(x, y, frame) for y in range(H) for x in range(W)])
gif += b"\x3B"
open("登录界面.gif", "wb").write(gif)
