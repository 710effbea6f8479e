#!/usr/bin/env python3
"""Fails when a view calls a setter of the conference service's state
values: views change that state through the service's commands, and the
service posts each value's change.

check_view_commands.py <qmconferencestate.h> <root> <dir>...
The setters are "set" + each field the values list (fields()); the
service's commands the views are given are allowed, and a few setters of
its other state are refused too. Scans every C++ source
under each <dir> (relative to <root>), comments skipped.
"""
import os
import re
import sys

from check_notification_texts import source_files

# Setters that are themselves the commands a view is given, with the
# person's action each stands for.
COMMANDS = {
    "setIsShowCellInVideoMixingMeeting": "the tiles or picture-in-picture button",
    "setIsOpenSummary": "the notes switch",
    "setSummaryLanguage": "the notes language",
    "setProjectId": "the projection window's start",
}

# Setters of the service's other state that a view once wrote, replaced by
# a command (changeMeetingPrivilege).
ALSO = {"setMeetingPrivilege"}

FIELD = re.compile(r'qmstate::field\(\s*"(\w+)"')
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def setters(header):
    with open(header, encoding="utf-8") as f:
        fields = set(FIELD.findall(f.read()))
    if not fields:
        sys.exit(f"check_view_commands: no fields in {header}")
    return ({"set" + name[0].upper() + name[1:] for name in fields} | ALSO) - set(COMMANDS)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    header, root, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    call = re.compile(r"\b(" + "|".join(sorted(setters(header))) + r")\s*\(")
    found = []
    for path in source_files(root, dirs, SOURCE_SUFFIXES):
        with open(path, encoding="utf-8") as f:
            source = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())
        for m in call.finditer(source):
            line = source.count("\n", 0, m.start()) + 1
            found.append(f"{os.path.relpath(path, root)}:{line}: {m.group(1)}")
    for f in found:
        print(f"{f}: a view writes the service's state; call a command of the service")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
