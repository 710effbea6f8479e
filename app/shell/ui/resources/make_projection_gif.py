#!/usr/bin/env python3
# Writes 投屏.gif, the projection panel's round picture: a blue disc with a
# white screen whose waves widen, four frames of 150 ms, looping.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from tinygif import write_gif  # noqa: E402

W = H = 120
palette = [(255, 255, 255), (0, 140, 205), (64, 170, 225), (140, 205, 240),
           (255, 255, 255), (0, 105, 160), (210, 235, 250), (0, 0, 0)]
FRAMES = 4


def pixel(x, y, frame):
    cx, cy = (W - 1) / 2, (H - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r >= 58:
        return 0
    # The screen and its stand.
    if 34 <= x <= 86 and 40 <= y <= 74:
        return 4 if not (38 <= x <= 82 and 44 <= y <= 70) else 5
    if 56 <= x <= 64 and 74 <= y <= 84:
        return 4
    if 46 <= x <= 74 and 84 <= y <= 87:
        return 4
    wave = 10 + frame * 6
    if abs(math.hypot(x - 60, y - 57) - (30 + wave)) < 1.5 and y < 57:
        return 6
    return 1 if r < 50 else 2


write_gif("投屏.gif", W, H, palette,
          [[pixel(x, y, frame) for y in range(H) for x in range(W)] for frame in range(FRAMES)], 15)
