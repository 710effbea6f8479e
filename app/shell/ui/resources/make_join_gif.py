#!/usr/bin/env python3
# Writes 加入会议.gif, the join panel's round picture: a blue disc with a
# white door and an arrow stepping into it, six frames of 120 ms, looping.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from tinygif import write_gif  # noqa: E402

W = H = 120
palette = [(255, 255, 255), (0, 140, 205), (64, 170, 225), (140, 205, 240),
           (255, 255, 255), (0, 105, 160), (210, 235, 250), (0, 0, 0)]
FRAMES = 6


def pixel(x, y, frame):
    cx, cy = (W - 1) / 2, (H - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r >= 58:
        return 0
    # The door: a white frame on the right.
    if 64 <= x <= 84 and 34 <= y <= 86 and not (68 <= x <= 80 and 38 <= y <= 86):
        return 4
    # The arrow, moving towards the door frame by frame.
    shift = frame * 3
    if 30 + shift <= x <= 52 + shift and 57 <= y <= 62:
        return 4
    if 52 + shift <= x <= 62 + shift and abs(y - 59.5) <= (62 + shift - x) * 0.9:
        return 4
    return 1 if r < 50 else 2


write_gif("加入会议.gif", W, H, palette,
          [[pixel(x, y, frame) for y in range(H) for x in range(W)] for frame in range(FRAMES)], 12)
