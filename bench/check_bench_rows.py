#!/usr/bin/env python3
"""Every benchmark program's results feed a row of the goals' table.

Usage: check_bench_rows.py <bench-summary> <folder of bench_* programs>

Reads the table over an empty folder, noting each result file it asks for,
and fails naming every program in the folder whose <name>.json it never
reads (scripts/run-bench writes one per program).
"""
import importlib.machinery
import importlib.util
import os
import sys


def read_names(summary):
    loader = importlib.machinery.SourceFileLoader("bench_summary", summary)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("bench_summary", loader))
    loader.exec_module(module)
    names = set()
    plain = module.load

    def noting(folder, name):
        names.add(name)
        return plain(folder, name)

    module.load = noting
    module.goals(os.devnull)
    return names


def programs(folder):
    return sorted(n for n in os.listdir(folder)
                  if n.startswith("bench_") and os.path.isfile(os.path.join(folder, n))
                  and os.access(os.path.join(folder, n), os.X_OK))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    read = read_names(sys.argv[1])
    found = programs(sys.argv[2])
    if not found:
        print("no benchmark programs in %s" % sys.argv[2])
        return 1
    missing = [n for n in found if n not in read]
    for n in missing:
        print("%s: its results (%s.json) feed no row of %s" % (n, n, sys.argv[1]))
    if not missing:
        print("%d benchmark programs, each read by the table" % len(found))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
