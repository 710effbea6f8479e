#!/usr/bin/env python3
# Writes 登录界面.gif, the login window's round picture: a blue disc with a
# white camera and a ring that widens, six frames of 120 ms, looping.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from tinygif import write_gif  # noqa: E402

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


write_gif("登录界面.gif", W, H, palette,
          [[pixel(x, y, frame) for y in range(H) for x in range(W)] for frame in range(FRAMES)], 12)
