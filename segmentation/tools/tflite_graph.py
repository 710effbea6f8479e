"""Reads the flat-buffer model file into plain Python objects.

Only the tables the converter needs are read; field numbers follow the
model format's schema.
"""
import struct

import flatbuffers
import numpy as np
from flatbuffers import table
from flatbuffers import number_types as N

# Tensor element types that carry weights in the files we convert.
FLOAT32 = 0
FLOAT16 = 1
INT32 = 2

BUILTIN_NAMES = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D",
    4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D",
    18: "MUL", 19: "RELU", 21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR",
    25: "SOFTMAX", 32: "CUSTOM", 34: "PAD", 39: "TRANSPOSE", 40: "MEAN",
    41: "SUB", 43: "SQUEEZE", 117: "HARD_SWISH",
}


class _T:
    def __init__(self, buf, pos):
        self.t = table.Table(buf, pos)

    def _off(self, field):
        return self.t.Offset(4 + 2 * field)

    def scalar(self, field, flags, default):
        o = self._off(field)
        return self.t.Get(flags, o + self.t.Pos) if o else default

    def table(self, field):
        o = self._off(field)
        return _T(self.t.Bytes, self.t.Indirect(o + self.t.Pos)) if o else None

    def string(self, field):
        o = self._off(field)
        return self.t.String(o + self.t.Pos).decode("utf-8", "replace") if o else ""

    def vec_len(self, field):
        o = self._off(field)
        return self.t.VectorLen(o) if o else 0

    def vec_tables(self, field):
        o = self._off(field)
        if not o:
            return []
        start = self.t.Vector(o)
        return [_T(self.t.Bytes, self.t.Indirect(start + 4 * i)) for i in range(self.t.VectorLen(o))]

    def vec_numpy(self, field, flags):
        o = self._off(field)
        if not o:
            return np.zeros(0, dtype=flags.bytewidth == 1 and np.uint8 or np.int32)
        return self.t.GetVectorAsNumpy(flags, o)


class Tensor:
    def __init__(self, name, shape, dtype, data):
        self.name, self.shape, self.dtype, self.data = name, shape, dtype, data

    def array(self):
        """The constant's values as float32 or int32, or None for activations."""
        if self.data is None or len(self.data) == 0:
            return None
        raw = bytes(self.data)
        if self.dtype == FLOAT32:
            a = np.frombuffer(raw, dtype="<f4")
        elif self.dtype == FLOAT16:
            a = np.frombuffer(raw, dtype="<f2").astype(np.float32)
        elif self.dtype == INT32:
            a = np.frombuffer(raw, dtype="<i4")
        else:
            raise ValueError("tensor %s: element type %d" % (self.name, self.dtype))
        return a.reshape(self.shape) if self.shape else a


class Op:
    def __init__(self, name, inputs, outputs, options, custom):
        self.name, self.inputs, self.outputs = name, inputs, outputs
        self.options, self.custom = options, custom


def _options(name, o):
    """The option fields of the operators we convert, by name."""
    if o is None:
        return {}
    i32, u8 = N.Int32Flags, N.Uint8Flags
    if name == "CONV_2D":
        return dict(padding=o.scalar(0, u8, 0), stride_w=o.scalar(1, i32, 0),
                    stride_h=o.scalar(2, i32, 0), act=o.scalar(3, u8, 0),
                    dil_w=o.scalar(4, i32, 1), dil_h=o.scalar(5, i32, 1))
    if name == "DEPTHWISE_CONV_2D":
        return dict(padding=o.scalar(0, u8, 0), stride_w=o.scalar(1, i32, 0),
                    stride_h=o.scalar(2, i32, 0), multiplier=o.scalar(3, i32, 0),
                    act=o.scalar(4, u8, 0), dil_w=o.scalar(5, i32, 1), dil_h=o.scalar(6, i32, 1))
    if name in ("AVERAGE_POOL_2D", "MAX_POOL_2D"):
        return dict(padding=o.scalar(0, u8, 0), stride_w=o.scalar(1, i32, 0),
                    stride_h=o.scalar(2, i32, 0), filter_w=o.scalar(3, i32, 0),
                    filter_h=o.scalar(4, i32, 0), act=o.scalar(5, u8, 0))
    if name in ("ADD", "MUL", "SUB"):
        return dict(act=o.scalar(0, u8, 0))
    if name == "CONCATENATION":
        return dict(axis=o.scalar(0, i32, 0), act=o.scalar(1, u8, 0))
    if name == "RESIZE_BILINEAR":
        return dict(align_corners=bool(o.scalar(2, N.BoolFlags, False)),
                    half_pixel=bool(o.scalar(3, N.BoolFlags, False)))
    if name == "MEAN":
        return dict(keep_dims=bool(o.scalar(0, N.BoolFlags, False)))
    if name == "RESHAPE":
        return dict(new_shape=list(o.vec_numpy(0, i32)))
    return {}


class Graph:
    def __init__(self, path):
        with open(path, "rb") as f:
            buf = bytearray(f.read())
        root = _T(buf, flatbuffers.encode.Get(flatbuffers.packer.uoffset, buf, 0))
        codes = []
        for c in root.vec_tables(1):
            code = max(c.scalar(0, N.Int8Flags, 0), c.scalar(3, N.Int32Flags, 0))
            name = BUILTIN_NAMES.get(code, "BUILTIN_%d" % code)
            if name == "CUSTOM":
                name = c.string(1)
            codes.append(name)
        buffers = [b.vec_numpy(0, N.Uint8Flags) for b in root.vec_tables(4)]
        sub = root.vec_tables(2)[0]
        self.tensors = []
        for t in sub.vec_tables(0):
            shape = [int(v) for v in t.vec_numpy(0, N.Int32Flags)]
            b = t.scalar(2, N.Uint32Flags, 0)
            data = buffers[b] if 0 < b < len(buffers) else None
            self.tensors.append(Tensor(t.string(3), shape, t.scalar(1, N.Int8Flags, 0), data))
        self.inputs = [int(v) for v in sub.vec_numpy(1, N.Int32Flags)]
        self.outputs = [int(v) for v in sub.vec_numpy(2, N.Int32Flags)]
        self.ops = []
        for o in sub.vec_tables(3):
            name = codes[o.scalar(0, N.Uint32Flags, 0)]
            custom = bytes(o.vec_numpy(5, N.Uint8Flags))
            self.ops.append(Op(name, [int(v) for v in o.vec_numpy(1, N.Int32Flags)],
                               [int(v) for v in o.vec_numpy(2, N.Int32Flags)],
                               _options(name, o.table(4)), custom))


if __name__ == "__main__":
    import sys
    g = Graph(sys.argv[1])
    print("inputs", [(g.tensors[i].name, g.tensors[i].shape) for i in g.inputs])
    print("outputs", [(g.tensors[i].name, g.tensors[i].shape) for i in g.outputs])
    for op in g.ops:
        print(op.name, op.options, [g.tensors[i].shape if i >= 0 else None for i in op.inputs],
              "->", [g.tensors[i].shape for i in op.outputs], op.custom.hex() if op.custom else "")
