#!/usr/bin/env python3
# Writes spinner.gif: four 16x16 frames (red, green, blue, white), 100 ms
# each, looping forever.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from tinygif import write_gif  # noqa: E402

W = H = 16
palette = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255)]
write_gif("spinner.gif", W, H, palette, [[frame] * (W * H) for frame in range(4)], 10)
