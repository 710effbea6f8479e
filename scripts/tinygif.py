"""A looping GIF writer small enough to keep beside the pictures it makes.

The LZW stream sends a clear code before every pixel, so its codes keep the
first code width and no dictionary is needed.
"""
import struct


def _lzw(pixels, min_size):
    clear, end, width = 1 << min_size, (1 << min_size) + 1, min_size + 1
    codes = []
    for p in pixels:
        codes += [clear, p]
    codes.append(end)
    out, acc, nbits = bytearray(), 0, 0
    for c in codes:
        acc |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def write_gif(path, width, height, palette, frames, delay_cs):
    """frames: one list of palette indexes (row by row) per frame."""
    bits = max(1, (len(palette) - 1).bit_length())
    palette = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
    min_size = max(2, bits)
    gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF0 | (bits - 1), 0, 0))
    for rgb in palette:
        gif += bytes(rgb)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        gif += b"\x21\xF9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        gif += _lzw(pixels, min_size)
    gif += b"\x3B"
    with open(path, "wb") as f:
        f.write(gif)
