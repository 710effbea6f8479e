#!/usr/bin/env python3
"""Fails when a C++ string literal spells a catalogued notification text
outside the catalogue: code posts and observes through the typed functions
(or the constants the catalogue makes), so a text is written once.

check_notification_texts.py <catalogue.def> <root> <dir>...
Scans every C++ source under each <dir> (relative to <root>); comments are
skipped, so a header may name a text to its readers.
"""
import os
import re
import sys

# Files (and texts) allowed to spell a text, each with its reason.
ALLOWED = {
    # Host programs speak to the public notification centre by text, as a
    # host built against the installed headers does.
    "meetingui/multiprojector/host/multiprojector_host.cpp": (None, "a host program"),
    "meetingui/tests/host/host_main.cpp": (None, "a host program"),
    # The catalogue's own test writes rows out by hand, so the table cannot
    # vouch for itself, and posts as a host does.
    "meetingui/sdk/tests/qmnotifications_test.cpp": (None, "the catalogue's test"),
    # String-table keys that happen to share a notification's spelling.
    "meetingui/window/src/hub/qmhubprompts.cpp": ({"SELF_WEAK_CLOSE_VIDEO"}, "a string-table key"),
    "meetingui/window/tests/qmhubviewcontroller_test.cpp": ({"SELF_WEAK_CLOSE_VIDEO"},
                                                            "a string-table key"),
    "meetingui/conference/tests/qmconferencetexts_test.cpp": (
        {"SELF_WEAK_CLOSE_VIDEO", "STOP_SHARE_ALREADY", "STOP_SHARE_ROB_ALREADY"},
        "string-table keys"),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")
ROW = re.compile(r'^\s*QM_NOTIFICATION\(\s*\w+\s*,\s*"([^"]*)"', re.M)


def catalogued_texts(path):
    with open(path, encoding="utf-8") as f:
        texts = set(ROW.findall(f.read()))
    if not texts:
        sys.exit(f"check_notification_texts: no rows in {path}")
    return texts


RAW_PREFIXES = ("R", "u8R", "uR", "UR", "LR")


def prefix(source, i):
    """The identifier characters just before position i."""
    j = i
    while j > 0 and (source[j - 1].isalnum() or source[j - 1] == "_"):
        j -= 1
    return source[j:i]


def literals(source):
    """Yields (line, text) of each string literal, comments skipped."""
    i, n, line = 0, len(source), 1
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
        elif source.startswith("//", i):
            end = source.find("\n", i)
            i = n if end < 0 else end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += source.count("\n", i, end)
            i = end
        elif c == '"' and prefix(source, i) in RAW_PREFIXES:
            open_paren = source.find("(", i)
            delim = source[i + 1:open_paren]
            close = source.find(")" + delim + '"', open_paren)
            close = n if close < 0 else close
            yield line, source[open_paren + 1:close]
            end = min(n, close + len(delim) + 2)
            line += source.count("\n", i, end)
            i = end
        elif c == "'" and i > 0 and source[i - 1].isalnum():
            i += 1  # a digit separator
        elif c in "\"'":
            j = i + 1
            text = []
            while j < n and source[j] != c and source[j] != "\n":
                if source[j] == "\\" and j + 1 < n:
                    text.append(source[j:j + 2])
                    j += 2
                else:
                    text.append(source[j])
                    j += 1
            if c == '"':
                yield line, "".join(text)
            i = j + 1
        else:
            i += 1


def source_files(root, dirs, suffixes=SOURCE_SUFFIXES):
    """Yields the path of each source under each of dirs (relative to root),
    in a stable order."""
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for name in sorted(files):
                if name.endswith(suffixes):
                    yield os.path.join(base, name)


def offences(root, dirs, catalogue, texts):
    found = []
    for path in source_files(root, dirs):
        if os.path.samefile(path, catalogue):
            continue
        rel = os.path.relpath(path, root)
        allowed, _ = ALLOWED.get(rel, (set(), ""))
        with open(path, encoding="utf-8", errors="replace") as f:
            source = f.read()
        for line, text in literals(source):
            if text in texts and allowed is not None and text not in allowed:
                found.append(f"{rel}:{line}: \"{text}\"")
    return found


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    catalogue, root, dirs = argv[1], argv[2], argv[3:]
    texts = catalogued_texts(catalogue)
    found = offences(root, dirs, catalogue, texts)
    for f in found:
        print(f"{f} spells a notification's text; use qmnotify's typed functions or constant")
    if found:
        return 1
    print(f"check_notification_texts: {len(texts)} texts, none spelt outside the catalogue")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
