#!/usr/bin/env python3
"""Fails when a view calls a setter of the conference service that a
command replaced: views change the service's state through its commands.
With --includes, fails instead when a view includes the concrete service's
header: views know the service by its protocol.

check_view_commands.py [--includes] <root> <dir>...
The setters of the state values need no check here: they are the service's
private ones, so a view that calls one does not compile. What stays is the
service's other state that a view once wrote and now changes by a command.
Scans every C++ source under each <dir> (relative to <root>), comments
skipped.
"""
import os
import re
import sys

from check_notification_texts import source_files

# Setters of the service's other state, each with the command that took its
# place.
REFUSED = {"setMeetingPrivilege": "changeMeetingPrivilege"}

# The engine's header; the views include qmconferencemanagerprotocol.h.
SERVICE_HEADER = re.compile(r'#\s*include\s*"qmconference/qmconferenceservice\.h"')

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def main():
    args = sys.argv[1:]
    includes = bool(args) and args[0] == "--includes"
    if includes:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    root, dirs = args[0], args[1:]
    call = re.compile(r"\b(" + "|".join(sorted(REFUSED)) + r")\s*\(")
    found = []
    for path in source_files(root, dirs, SOURCE_SUFFIXES):
        with open(path, encoding="utf-8") as f:
            source = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())
        where = os.path.relpath(path, root)
        if includes:
            for m in SERVICE_HEADER.finditer(source):
                line = source.count("\n", 0, m.start()) + 1
                found.append(f"{where}:{line}: a view includes the conference service; "
                             "include qmconference/qmconferencemanagerprotocol.h")
            continue
        for m in call.finditer(source):
            line = source.count("\n", 0, m.start()) + 1
            name = m.group(1)
            found.append(f"{where}:{line}: {name}: a view writes the service's state; "
                         f"call {REFUSED[name]}")
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
