#!/usr/bin/env python3
"""Converts the person-segmentation model into the graph our inference layer runs.

The result takes the pipeline's pre-processed B, G, R planes as input
"input" [1, 3, H, W] and gives "output" [1, 2, H, W]: a zero plane and the
person logit, so that a two-way softmax of the planes is the original
sigmoid. The file is obfuscated with one byte (exclusive-or), not protected.

usage: convert_model.py <model> <out> --key N [--reference <input.bin> <logits.bin>]
"""
import argparse
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

import tflite_graph as tg

# The pipeline feeds (byte - mean) * scale per channel in B, G, R order.
PIPELINE_MEANS = (103.94, 116.78, 123.68)
PIPELINE_SCALE = 0.017
OPSET = 11


class ConvertError(Exception):
    pass


SUPPORTED = {"DEQUANTIZE", "CONV_2D", "DEPTHWISE_CONV_2D", "Convolution2DTransposeBias",
             "HARD_SWISH", "RELU", "RELU6", "LOGISTIC", "ADD", "MUL", "MEAN", "AVERAGE_POOL_2D",
             "RESIZE_BILINEAR"}


def same_pads(size, kernel, stride, dilation=1):
    """Pads (before, after) of one axis under the "SAME" rule."""
    eff = (kernel - 1) * dilation + 1
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + eff - size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, graph):
        self.g = graph
        self.nodes = []
        self.inits = []
        self.consts = {}
        self.names = {}
        self.counter = 0

    def fresh(self, base):
        self.counter += 1
        return "%s_%d" % (base, self.counter)

    def const(self, array, base="c"):
        name = self.fresh(base)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def value(self, index):
        t = self.g.tensors[index]
        if index in self.consts:
            return self.consts[index]
        a = t.array()
        if a is not None:
            return a
        return None

    def activation(self, name, act):
        if act == 0:
            return name
        out = self.fresh("act")
        if act == 1:
            self.nodes.append(helper.make_node("Relu", [name], [out]))
        elif act == 3:
            self.nodes.append(helper.make_node("Clip", [name, self.const(np.float32(0)),
                                                      self.const(np.float32(6))], [out]))
        else:
            raise ConvertError("fused activation %d" % act)
        return out

    def conv_pads(self, shape_in, kh, kw, opt):
        if opt["padding"] == 1:
            return [0, 0, 0, 0]
        t, b = same_pads(shape_in[1], kh, opt["stride_h"], opt["dil_h"])
        l, r = same_pads(shape_in[2], kw, opt["stride_w"], opt["dil_w"])
        return [t, l, b, r]

    def run(self):
        g = self.g
        for op in g.ops:
            if op.name not in SUPPORTED:
                raise ConvertError("unsupported operator %s" % op.name)
        producer = {}
        for op in g.ops:
            for o in op.outputs:
                producer[o] = op
        out_index = g.outputs[0]
        last = producer.get(out_index)
        if last is None or last.name != "LOGISTIC":
            raise ConvertError("the model does not end in a sigmoid")
        head = producer.get(last.inputs[0])
        if head is None or head.name not in ("Convolution2DTransposeBias", "CONV_2D"):
            raise ConvertError("the sigmoid does not follow a convolution")

        in_index = g.inputs[0]
        n, h, w, c = g.tensors[in_index].shape
        if n != 1 or c != 3:
            raise ConvertError("input shape %s" % g.tensors[in_index].shape)
        # Undo the pipeline's pre-processing: the model wants R, G, B in [0, 1].
        k = 1.0 / (PIPELINE_SCALE * 255.0)
        wt = np.zeros((3, 3, 1, 1), np.float32)
        bias = np.zeros(3, np.float32)
        for out_c, in_c in ((0, 2), (1, 1), (2, 0)):
            wt[out_c, in_c, 0, 0] = k
            bias[out_c] = PIPELINE_MEANS[in_c] / 255.0
        rgb = self.fresh("rgb")
        self.nodes.append(helper.make_node("Conv", ["input", self.const(wt, "w"), self.const(bias, "b")],
                                           [rgb], kernel_shape=[1, 1]))
        self.names[in_index] = rgb

        for op in g.ops:
            if op is last:
                continue
            self.op(op, two_channels=(op is head))
        self.names_out = self.names[head.outputs[0]]
        graph = helper.make_graph(
            self.nodes, "segmentation",
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, h, w])],
            [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 2, h, w])],
            self.inits)
        model = helper.make_model(graph, producer_name="nimbo",
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        onnx.checker.check_model(model)
        return model

    def inp(self, index):
        if index not in self.names:
            raise ConvertError("tensor %s is used before it is made" % self.g.tensors[index].name)
        return self.names[index]

    def op(self, op, two_channels=False):
        g = self.g
        name, opt = op.name, op.options
        out_index = op.outputs[0]
        out = "output" if two_channels else self.fresh(name.lower())

        if name == "DEQUANTIZE":
            a = g.tensors[op.inputs[0]].array()
            if a is None:
                raise ConvertError("DEQUANTIZE of a variable tensor")
            self.consts[out_index] = a.astype(np.float32)
            return
        if name in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            x = self.inp(op.inputs[0])
            wgt = self.value(op.inputs[1])
            b = self.value(op.inputs[2]) if len(op.inputs) > 2 and op.inputs[2] >= 0 else None
            if wgt is None:
                raise ConvertError("%s with variable weights" % name)
            shape_in = g.tensors[op.inputs[0]].shape
            if name == "CONV_2D":
                w_onnx = wgt.transpose(0, 3, 1, 2)
                group = 1
            else:
                if opt["multiplier"] != 1:
                    raise ConvertError("DEPTHWISE_CONV_2D with multiplier %d" % opt["multiplier"])
                w_onnx = wgt.transpose(3, 0, 1, 2)
                group = shape_in[3]
            if b is None:
                b = np.zeros(w_onnx.shape[0], np.float32)
            if two_channels:
                w_onnx = np.concatenate([np.zeros_like(w_onnx), w_onnx])
                b = np.concatenate([np.zeros_like(b), b])
            kh, kw = w_onnx.shape[2], w_onnx.shape[3]
            y = out if opt["act"] == 0 else self.fresh("conv")
            self.nodes.append(helper.make_node(
                "Conv", [x, self.const(w_onnx.astype(np.float32), "w"), self.const(b.astype(np.float32), "b")],
                [y], kernel_shape=[kh, kw], strides=[opt["stride_h"], opt["stride_w"]],
                dilations=[opt["dil_h"], opt["dil_w"]], group=group,
                pads=self.conv_pads(shape_in, kh, kw, opt)))
            self.names[out_index] = self.activation(y, opt["act"]) if y != out else out
            return
        if name == "Convolution2DTransposeBias":
            x = self.inp(op.inputs[0])
            wgt, b = self.value(op.inputs[1]), self.value(op.inputs[2])
            if wgt is None or b is None or len(op.custom) < 12:
                raise ConvertError("Convolution2DTransposeBias without its weights or options")
            padding, sw, sh = np.frombuffer(op.custom[:12], "<i4")
            w_onnx = wgt.transpose(3, 0, 1, 2)
            if two_channels:
                w_onnx = np.concatenate([np.zeros_like(w_onnx), w_onnx], axis=1)
                b = np.concatenate([np.zeros_like(b), b])
            kh, kw = w_onnx.shape[2], w_onnx.shape[3]
            ih, iw = g.tensors[op.inputs[0]].shape[1:3]
            oh, ow = g.tensors[out_index].shape[1:3]
            pad_h = max((ih - 1) * sh + kh - oh, 0)
            pad_w = max((iw - 1) * sw + kw - ow, 0)
            if padding not in (1, 2):
                raise ConvertError("Convolution2DTransposeBias padding %d" % padding)
            pads = [pad_h // 2, pad_w // 2, pad_h - pad_h // 2, pad_w - pad_w // 2]
            self.nodes.append(helper.make_node(
                "ConvTranspose", [x, self.const(w_onnx.astype(np.float32), "w"),
                                  self.const(b.astype(np.float32), "b")],
                [out], kernel_shape=[int(kh), int(kw)], strides=[int(sh), int(sw)], pads=pads))
            self.names[out_index] = out
            return
        if two_channels:
            raise ConvertError("%s cannot give the two output planes" % name)
        if name == "HARD_SWISH":
            x = self.inp(op.inputs[0])
            s = self.fresh("hsig")
            self.nodes.append(helper.make_node("HardSigmoid", [x], [s], alpha=1.0 / 6.0, beta=0.5))
            self.nodes.append(helper.make_node("Mul", [x, s], [out]))
        elif name in ("RELU", "RELU6", "LOGISTIC"):
            x = self.inp(op.inputs[0])
            if name == "RELU":
                self.nodes.append(helper.make_node("Relu", [x], [out]))
            elif name == "LOGISTIC":
                self.nodes.append(helper.make_node("Sigmoid", [x], [out]))
            else:
                self.nodes.append(helper.make_node("Clip", [x, self.const(np.float32(0)),
                                                          self.const(np.float32(6))], [out]))
        elif name in ("ADD", "MUL"):
            a, b = (self.inp(i) for i in op.inputs[:2])
            y = self.fresh("bin") if opt["act"] else out
            self.nodes.append(helper.make_node("Add" if name == "ADD" else "Mul", [a, b], [y]))
            out = self.activation(y, opt["act"])
        elif name in ("MEAN", "AVERAGE_POOL_2D"):
            x = self.inp(op.inputs[0])
            shape_in = g.tensors[op.inputs[0]].shape
            if name == "MEAN":
                axes = sorted(int(v) % 4 for v in np.atleast_1d(self.value(op.inputs[1])))
                if axes != [1, 2] or not opt["keep_dims"]:
                    raise ConvertError("MEAN over axes %s" % axes)
            elif (opt["filter_h"], opt["filter_w"]) != tuple(shape_in[1:3]) or opt["padding"] != 1:
                raise ConvertError("AVERAGE_POOL_2D that is not global")
            self.nodes.append(helper.make_node("GlobalAveragePool", [x], [out]))
        elif name == "RESIZE_BILINEAR":
            x = self.inp(op.inputs[0])
            if not opt["half_pixel"] or opt["align_corners"]:
                raise ConvertError("RESIZE_BILINEAR without half-pixel centres")
            ih, iw = g.tensors[op.inputs[0]].shape[1:3]
            oh, ow = g.tensors[out_index].shape[1:3]
            scales = np.array([1, 1, oh / ih, ow / iw], np.float32)
            self.nodes.append(helper.make_node(
                "Resize", [x, self.const(np.zeros(0, np.float32), "roi"), self.const(scales, "scales")],
                [out], mode="linear", coordinate_transformation_mode="half_pixel"))
        else:
            raise ConvertError("unsupported operator %s" % name)
        self.names[out_index] = out


# --- a plain run of the original operators, channels last, for the cross-check ---

def _np_conv(x, w, b, stride, pads, group):
    """x [H, W, C], w [O, kh, kw, C/group]."""
    t, l, bt, r = pads
    x = np.pad(x, ((t, bt), (l, r), (0, 0)))
    o, kh, kw, cg = w.shape
    sh, sw = stride
    oh = (x.shape[0] - kh) // sh + 1
    ow = (x.shape[1] - kw) // sw + 1
    out = np.zeros((oh, ow, o), np.float64)
    per = o // group
    for i in range(kh):
        for j in range(kw):
            patch = x[i:i + sh * oh:sh, j:j + sw * ow:sw, :]
            for gi in range(group):
                xs = patch[:, :, gi * cg:(gi + 1) * cg]
                ws = w[gi * per:(gi + 1) * per, i, j, :]
                out[:, :, gi * per:(gi + 1) * per] += xs @ ws.T
    return out + b


def _np_resize_half_pixel(x, oh, ow):
    ih, iw, _ = x.shape

    def axis(n_out, n_in):
        pos = (np.arange(n_out) + 0.5) * (n_in / n_out) - 0.5
        lo = np.floor(pos)
        frac = pos - lo
        lo_i = np.clip(lo.astype(int), 0, n_in - 1)
        hi_i = np.clip(lo.astype(int) + 1, 0, n_in - 1)
        return lo_i, hi_i, frac

    y0, y1, fy = axis(oh, ih)
    x0, x1, fx = axis(ow, iw)
    top = x[y0][:, x0] * (1 - fx)[None, :, None] + x[y0][:, x1] * fx[None, :, None]
    bot = x[y1][:, x0] * (1 - fx)[None, :, None] + x[y1][:, x1] * fx[None, :, None]
    return top * (1 - fy)[:, None, None] + bot * fy[:, None, None]


def reference_logits(graph, rgb):
    """The person logit (before the sigmoid) for rgb [H, W, 3] in [0, 1]."""
    vals = {graph.inputs[0]: rgb.astype(np.float64)}
    consts = {}

    def get(i):
        if i in vals:
            return vals[i]
        if i in consts:
            return consts[i]
        return graph.tensors[i].array()

    last_in = None
    for op in graph.ops:
        opt = op.options
        o = op.outputs[0]
        if op.name == "DEQUANTIZE":
            consts[o] = graph.tensors[op.inputs[0]].array().astype(np.float64)
            continue
        if op.name in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            x, w, b = get(op.inputs[0]), get(op.inputs[1]), get(op.inputs[2])
            kh, kw = w.shape[1], w.shape[2]
            pads = [0, 0, 0, 0]
            if opt["padding"] == 0:
                t, bt = same_pads(x.shape[0], kh, opt["stride_h"])
                l, r = same_pads(x.shape[1], kw, opt["stride_w"])
                pads = [t, l, bt, r]
            if op.name == "CONV_2D":
                y = _np_conv(x, w, b, (opt["stride_h"], opt["stride_w"]), pads, 1)
            else:
                y = _np_conv(x, w.transpose(3, 1, 2, 0), b, (opt["stride_h"], opt["stride_w"]), pads,
                             x.shape[2])
            if opt["act"] == 1:
                y = np.maximum(y, 0)
        elif op.name == "Convolution2DTransposeBias":
            x, w, b = get(op.inputs[0]), get(op.inputs[1]), get(op.inputs[2])
            _, sw, sh = np.frombuffer(op.custom[:12], "<i4")
            oc, kh, kw, _ = w.shape
            ih, iw, _ = x.shape
            y = np.zeros((ih * sh + max(kh - sh, 0), iw * sw + max(kw - sw, 0), oc))
            for i in range(kh):
                for j in range(kw):
                    y[i:i + ih * sh:sh, j:j + iw * sw:sw, :] += x @ w[:, i, j, :].T
            oh, ow = graph.tensors[o].shape[1:3]
            ph, pw = (y.shape[0] - oh) // 2, (y.shape[1] - ow) // 2
            y = y[ph:ph + oh, pw:pw + ow] + b
        elif op.name == "HARD_SWISH":
            x = get(op.inputs[0])
            y = x * np.clip(x + 3, 0, 6) / 6
        elif op.name == "RELU":
            y = np.maximum(get(op.inputs[0]), 0)
        elif op.name == "LOGISTIC":
            if o == graph.outputs[0]:
                last_in = get(op.inputs[0])
                break
            y = 1 / (1 + np.exp(-get(op.inputs[0])))
        elif op.name == "ADD":
            y = get(op.inputs[0]) + get(op.inputs[1])
        elif op.name == "MUL":
            y = get(op.inputs[0]) * get(op.inputs[1])
        elif op.name == "MEAN":
            y = get(op.inputs[0]).mean(axis=(0, 1), keepdims=True)
        elif op.name == "RESIZE_BILINEAR":
            oh, ow = graph.tensors[o].shape[1:3]
            y = _np_resize_half_pixel(get(op.inputs[0]), oh, ow)
        else:
            raise ConvertError("unsupported operator %s" % op.name)
        if y.ndim == 4:
            y = y[0]
        vals[o] = y
    return last_in[:, :, 0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("model")
    ap.add_argument("out")
    ap.add_argument("--key", type=int, required=True, help="obfuscation byte")
    ap.add_argument("--reference", nargs=2, metavar=("INPUT", "LOGITS"),
                    help="write a random B, G, R picture and the original model's logits for it")
    args = ap.parse_args()
    try:
        graph = tg.Graph(args.model)
        model = Converter(graph).run()
    except (ConvertError, ValueError) as e:
        print("convert_model: %s" % e, file=sys.stderr)
        return 1
    data = bytearray(model.SerializeToString())
    key = args.key & 0xFF
    for i in range(len(data)):
        data[i] ^= key
    with open(args.out, "wb") as f:
        f.write(data)
    if args.reference:
        _, h, w, _ = graph.tensors[graph.inputs[0]].shape
        rng = np.random.default_rng(60)
        # Smooth blobs rather than noise, so the logits cover a range of values.
        small = rng.integers(0, 256, (h // 8, w // 8, 3)).astype(np.float64)
        bgr = np.clip(_np_resize_half_pixel(small, h, w) + rng.normal(0, 8, (h, w, 3)), 0, 255)
        bgr = bgr.astype(np.uint8)
        logits = reference_logits(graph, bgr[:, :, ::-1].astype(np.float64) / 255.0)
        with open(args.reference[0], "wb") as f:
            f.write(bgr.tobytes())
        with open(args.reference[1], "wb") as f:
            f.write(logits.astype("<f4").tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
