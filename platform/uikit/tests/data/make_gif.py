#!/usr/bin/env python3
# Writes spinner.gif: four 16x16 frames (red, green, blue, white), 100 ms
# each, looping forever. The LZW stream sends a clear code before every pixel,
# so its codes stay 3 bits wide and the encoder stays this small.
import struct

W = H = 16
palette = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255)]

def lzw(pixels):
    codes = []
    for p in pixels:
        codes += [4, p]  # clear, pixel
    codes.append(5)  # end
    out, acc, nbits = bytearray(), 0, 0
    for c in codes:
        acc |= c << nbits
        nbits += 3
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([2])  # minimum code size
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")

gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF1, 0, 0))
for rgb in palette:
    gif += bytes(rgb)
gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
for frame in range(4):
    gif += b"\x21\xF9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00"
    gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
    gif += lzw([frame] * (W * H))
gif += b"\x3B"
open("spinner.gif", "wb").write(gif)
