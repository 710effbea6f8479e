#!/usr/bin/env python3
"""Fails when a view calls a setter of the conference service that a
command replaced: views change the service's state through its commands.

check_view_commands.py <root> <dir>...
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

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, dirs = sys.argv[1], sys.argv[2:]
    call = re.compile(r"\b(" + "|".join(sorted(REFUSED)) + r")\s*\(")
    found = []
    for path in source_files(root, dirs, SOURCE_SUFFIXES):
        with open(path, encoding="utf-8") as f:
            source = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())
        for m in call.finditer(source):
            line = source.count("\n", 0, m.start()) + 1
            found.append(f"{os.path.relpath(path, root)}:{line}: {m.group(1)}")
    for f in found:
        name = f.rsplit(": ", 1)[1]
        print(f"{f}: a view writes the service's state; call {REFUSED[name]}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
