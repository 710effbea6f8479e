#!/usr/bin/env python3
"""Fails when a deliverable holds a copy of state that belongs to the tree's
shared libraries: a variable, a function's static or its guard that one of
them defines too, or that lives in a namespace their headers declare. Such a
copy would make a second clock, main queue or log inside the process, one
the program and the host never see. Type information and virtual tables are
left out: copies of them hold no state.

usage: check_platform_state.py <nm> <library> <shared library>... -- <include dir>...
"""
import os
import re
import subprocess
import sys

# nm's letters for data: bss, data, small data, unique globals, weak objects.
DATA_TYPES = set("bBdDgGsSuVv")
NO_STATE = ("typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ",
            "construction vtable for ")


# Sections that are read-only once the program is loaded: a constant the
# compiler keeps there (as the sanitizer builds do) holds no state.
READ_ONLY = {".rodata", ".data.rel.ro"}


def symbols(nm, path, demangle):
    args = [nm, "--defined-only", "--format=sysv"] + (["-C"] if demangle else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = [p.strip() for p in line.split("|")]
        if len(parts) == 7 and parts[2] and parts[6] not in READ_ONLY:
            yield parts[2], parts[0]


LINKER_MARKERS = {"_edata", "_end", "_etext", "completed.0"}


def own_name(name):
    """False for type information and virtual tables (mangled _ZT...), and
    for the linker's, the C run-time's and Qt's own markers."""
    if name in LINKER_MARKERS or name.startswith(("_ZT", "__", "DW.ref.", "qt_")):
        return False
    return not re.match(r"_[A-Z]", name) or name.startswith("_Z")


def namespaces(dirs):
    found = set()
    for top in dirs:
        for root, _, files in os.walk(top):
            for f in files:
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as h:
                    found.update(re.findall(r"^\s*namespace\s+([A-Za-z_]\w*)", h.read(), re.M))
    return found


def main(argv):
    if "--" not in argv or len(argv) < 5:
        sys.exit(__doc__)
    split = argv.index("--")
    nm, library, shared = argv[1], argv[2], argv[3:split]
    spaces = namespaces(argv[split + 1:])

    state = {n for t, n in symbols(nm, library, False) if t in DATA_TYPES and own_name(n)}
    theirs = set()
    for lib in shared:
        theirs.update(n for _, n in symbols(nm, lib, False))
    bad = sorted(state & theirs)

    for t, name in symbols(nm, library, True):
        if t not in DATA_TYPES or name.startswith(NO_STATE):
            continue
        bare = name[len("guard variable for "):] if name.startswith("guard variable for ") else name
        first = re.match(r"([A-Za-z_]\w*)::", bare)
        if first and first.group(1) in spaces:
            bad.append(name)

    if bad:
        print("%s holds state of the shared libraries it links:" % library)
        for name in bad:
            print("  " + name)
        return 1
    print("%s: no copy of the shared libraries' state (%d data symbols checked)"
          % (library, len(state)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
