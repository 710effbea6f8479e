#!/usr/bin/env python3
"""The converter stops on an operator it does not know, naming it.

Builds small model files with the flat-buffer builder: input -> <op> ->
sigmoid, where <op> is a builtin the converter lacks or a custom one.
usage: converter_test.py <tools dir> <work dir>
"""
import os
import subprocess
import sys

import flatbuffers


def table(b, fields):
    """fields: list of (slot, kind, value) with kind 'u32', 'i32', 'i8', 'off'."""
    b.StartObject(max(slot for slot, _, _ in fields) + 1)
    for slot, kind, value in fields:
        if kind == "off":
            b.PrependUOffsetTRelativeSlot(slot, value, 0)
        elif kind == "u32":
            b.PrependUint32Slot(slot, value, 0xFFFFFFFF)
        elif kind == "i32":
            b.PrependInt32Slot(slot, value, -1)
        else:
            b.PrependInt8Slot(slot, value, -1)
    return b.EndObject()


def vector_offsets(b, offs):
    b.StartVector(4, len(offs), 4)
    for o in reversed(offs):
        b.PrependUOffsetTRelative(o)
    return b.EndVector()


def vector_i32(b, values):
    b.StartVector(4, len(values), 4)
    for v in reversed(values):
        b.PrependInt32(v)
    return b.EndVector()


def model(op_code, custom_name=None):
    b = flatbuffers.Builder(1024)
    names = [b.CreateString(n) for n in ("input", "middle", "output")]
    custom = b.CreateString(custom_name) if custom_name else None
    tensors = []
    for n in names:
        shape = vector_i32(b, [1, 4, 4, 3])
        tensors.append(table(b, [(0, "off", shape), (1, "i8", 0), (2, "u32", 0), (3, "off", n)]))
    code_fields = [(0, "i8", min(op_code, 127)), (3, "i32", op_code)]
    if custom:
        code_fields.append((1, "off", custom))
    codes = [table(b, code_fields), table(b, [(0, "i8", 14), (3, "i32", 14)])]
    ops = []
    for index, (i, o) in enumerate(((0, 1), (1, 2))):
        ins, outs = vector_i32(b, [i]), vector_i32(b, [o])
        ops.append(table(b, [(0, "u32", index), (1, "off", ins), (2, "off", outs)]))
    sub = table(b, [(0, "off", vector_offsets(b, tensors)), (1, "off", vector_i32(b, [0])),
                    (2, "off", vector_i32(b, [2])), (3, "off", vector_offsets(b, ops))])
    buf = table(b, [(0, "u32", 0)])
    root = table(b, [(0, "u32", 3), (1, "off", vector_offsets(b, codes)),
                     (2, "off", vector_offsets(b, [sub])), (4, "off", vector_offsets(b, [buf]))])
    b.Finish(root)
    return bytes(b.Output())


def main():
    tools, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failed = 0
    # SQUEEZE (43) is a builtin the converter lacks; the custom name is
    # none it knows.
    for what, data, want in (("builtin", model(43), "SQUEEZE"),
                             ("custom", model(32, "FancyResize"), "FancyResize")):
        path = os.path.join(work, what + ".tflite")
        with open(path, "wb") as f:
            f.write(data)
        run = subprocess.run([sys.executable, os.path.join(tools, "convert_model.py"), path,
                              os.path.join(work, what + ".model"), "--key", "7"],
                             capture_output=True, text=True)
        if run.returncode == 0 or want not in run.stderr:
            print("%s: exit %d, stderr %r" % (what, run.returncode, run.stderr))
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
