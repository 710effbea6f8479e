#!/usr/bin/env python3
"""Writes the small graphs the inference and segmentation tests run.

Each model takes the pipeline's pre-processed planes ((byte - mean) * 0.017
for B, G, R; a four-channel model sees R, G, B, then 0) and gives two planes:
zero and alpha * (R - G) in byte units, so masks are known exactly.

usage: make_models.py <out_dir> [--key N]   (--key also writes .model files
obfuscated with that byte)
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

MEANS = (103.94, 116.78, 123.68)
SCALE = 0.017
ALPHA = 1.0


def rg_conv(channels, r_in, g_in, out_planes=2):
    """1 x 1 weights giving 0 and alpha * (R - G) from the normalized planes."""
    w = np.zeros((out_planes, channels, 1, 1), np.float32)
    b = np.zeros(out_planes, np.float32)
    w[1, r_in, 0, 0] = ALPHA / SCALE
    w[1, g_in, 0, 0] = -ALPHA / SCALE
    b[1] = ALPHA * (MEANS[r_in] - MEANS[g_in])
    return w, b


def model(channels, h, w, out_name="output", out_planes=2, r_in=2, g_in=1, symbolic=False,
          check=True):
    wt, b = rg_conv(channels, r_in, g_in, out_planes)
    nodes = [helper.make_node("Conv", ["input", "w", "b"], [out_name], kernel_shape=[1, 1])]
    in_shape = [1, channels, "height" if symbolic else h, w]
    graph = helper.make_graph(
        nodes, "test",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, in_shape)],
        [helper.make_tensor_value_info(out_name, TensorProto.FLOAT, [1, out_planes, h, w])],
        [numpy_helper.from_array(wt, "w"), numpy_helper.from_array(b, "b")])
    m = helper.make_model(graph, producer_name="nimbo-tests",
                          opset_imports=[helper.make_opsetid("", 11)])
    if check:
        onnx.checker.check_model(m)
    return m.SerializeToString()


def wrong_weights_model():
    """Weights for five input channels on a three-channel input: OpenCV
    reads the graph and fails only when it runs."""
    wt = np.ones((2, 5, 1, 1), np.float32)
    b = np.zeros(2, np.float32)
    graph = helper.make_graph(
        [helper.make_node("Conv", ["input", "w", "b"], ["output"], kernel_shape=[1, 1])], "test",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 8, 8])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 2, 8, 8])],
        [numpy_helper.from_array(wt, "w"), numpy_helper.from_array(b, "b")])
    m = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    return m.SerializeToString()


MODELS = {
    "rg_64x36": lambda: model(3, 36, 64),
    "rg_24x40": lambda: model(3, 24, 40),
    "rg4_32x16": lambda: model(4, 16, 32, r_in=0, g_in=1),
    "rg_out_name": lambda: model(3, 16, 16, out_name="out"),
    "rg_three_planes": lambda: model(3, 16, 16, out_planes=3),
    "rg_symbolic": lambda: model(3, 16, 16, symbolic=True),
    "wrong_weights": wrong_weights_model,
    "rg_zero_rows": lambda: model(3, 0, 16, check=False),
    "rg_huge": lambda: model(3, 20000, 20000, check=False),
}


def main():
    out = sys.argv[1]
    key = None
    if len(sys.argv) > 3 and sys.argv[2] == "--key":
        key = int(sys.argv[3]) & 0xFF
    os.makedirs(out, exist_ok=True)
    for name, make in MODELS.items():
        data = make()
        with open(os.path.join(out, name + ".onnx"), "wb") as f:
            f.write(data)
        if key is not None:
            with open(os.path.join(out, name + ".model"), "wb") as f:
                f.write(bytes(b ^ key for b in data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
