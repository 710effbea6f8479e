#!/usr/bin/env python3
"""Fails when the code looks up a text key that a string table lacks in one
of the languages, or when one language's table has a key the other lacks.

check_text_keys.py <root> <dir>...
The tables are every <root>/meetingui/*/resources/<language>.lproj/<table>.json.
Under each <dir> (relative to <root>) every C++ source outside tests/ is read;
comments are skipped. A lookup is a call of one of the library's text
functions, or of a one-line wrapper of one (defined in the file or in a
header it includes), with the key as a literal, also inside a choice
("a ? "X" : "Y""). Keys passed through variables or rows are not seen.
"""
import glob
import json
import os
import re
import sys

LANGUAGES = ("en", "zh-Hans")
# Each lookup reads its tables in this order; any of them may hold the key.
LOOKUPS = {
    "QMBundleText": ("Localizable",),
    "QMViewsText": ("QMViews", "Localizable"),
    "QMParticipantsText": ("QMParticipants", "QMViews", "Localizable"),
}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
KEY = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
PARAM = r"\(\s*(?:const\s+char\s*\*|const\s+std::string\s*&)\s*(\w+)\s*\)\s*(?:const\s*)?"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The bundle's own lookup in the default table.
DEFAULT_TABLE = re.compile(r'localizedStringForKey\(\s*(\w+)\s*,\s*""\s*\)')


def tables(root):
    out = {}  # (language, table) -> keys
    for path in glob.glob(os.path.join(root, "meetingui", "*", "resources", "*.lproj", "*.json")):
        language = os.path.basename(os.path.dirname(path))[: -len(".lproj")]
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if not isinstance(data, dict):
            sys.exit(f"check_text_keys: {path} is no object")
        out.setdefault((language, name), set()).update(data.keys())
    if not out:
        sys.exit(f"check_text_keys: no string tables under {root}/meetingui")
    return out


def strip_comments(source):
    """The source with comments blanked (newlines kept) and literals intact."""
    out, i, n = [], 0, len(source)
    while i < n:
        if source.startswith("//", i):
            end = source.find("\n", i)
            i = n if end < 0 else end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * source.count("\n", i, end))
            i = end
        elif source[i] == '"' or (source[i] == "'" and not (i > 0 and source[i - 1].isalnum())):
            quote, j = source[i], i + 1
            while j < n and source[j] != quote:
                j += 2 if source[j] == "\\" else 1
            out.append(source[i:j + 1])
            i = j + 1
        else:
            out.append(source[i])
            i += 1
    return "".join(out)


def argument(source, open_paren):
    """The text between open_paren and its matching parenthesis."""
    depth, i, n = 0, open_paren, len(source)
    while i < n:
        c = source[i]
        if c == '"':
            j = i + 1
            while j < n and source[j] != '"':
                j += 2 if source[j] == "\\" else 1
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return source[open_paren + 1:i]
        i += 1
    return source[open_paren + 1:]


def wrappers(source, known):
    """Names defined here as one-line wrappers of a known lookup."""
    found = {}
    for name, chain in list(known.items()):
        pattern = re.compile(r"\b(\w+)\s*" + PARAM + r"\{[^{}]*?return\s+[^;{}]*?\b" +
                             re.escape(name) + r"\s*\(\s*(\w+)\s*[,)]")
        for m in pattern.finditer(source):
            if m.group(2) == m.group(3) and m.group(1) not in LOOKUPS:
                found[m.group(1)] = chain
    pattern = re.compile(r"\b(\w+)\s*" + PARAM + r"\{[^{}]*?" + DEFAULT_TABLE.pattern)
    for m in pattern.finditer(source):
        if m.group(2) == m.group(3) and m.group(1) not in LOOKUPS:
            found[m.group(1)] = ("Localizable",)
    return found


def lookups(source, names):
    """Yields (line, function, key) of each literal key given to a lookup."""
    if not names:
        return
    call = re.compile(r"(?<![\w.>:])(" + "|".join(map(re.escape, names)) + r")\s*\(")
    for m in call.finditer(source):
        arg = argument(source, m.end() - 1)
        line = source.count("\n", 0, m.start()) + 1
        for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', arg):
            if KEY.match(literal):
                yield line, m.group(1), literal


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root = sys.argv[1]
    held = tables(root)
    failures = []
    names = sorted({name for _, name in held})
    for name in names:
        for language in LANGUAGES:
            for other in LANGUAGES:
                if other == language:
                    continue
                for key in sorted(held.get((other, name), set()) - held.get((language, name), set())):
                    failures.append(f"{name}: {key} has a {other} text and no {language} text")

    sources = {}
    for d in sys.argv[2:]:
        for folder, dirs, files in os.walk(os.path.join(root, d)):
            dirs[:] = [x for x in dirs if x not in ("tests", "bench")]
            for f in files:
                if f.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, f)
                    with open(path, encoding="utf-8") as fh:
                        sources[path] = strip_comments(fh.read())
    # Wrappers of headers apply where the header is included.
    by_header = {}
    for path, source in sources.items():
        if path.endswith((".h", ".hpp")):
            found = wrappers(source, dict(LOOKUPS))
            if found:
                by_header.setdefault(os.path.basename(path), {}).update(found)
    seen = 0
    for path, source in sorted(sources.items()):
        known = dict(LOOKUPS)
        for included in INCLUDE.findall(source):
            known.update(by_header.get(os.path.basename(included), {}))
        known.update(wrappers(source, known))
        rel = os.path.relpath(path, root)
        for line, function, key in lookups(source, known):
            seen += 1
            chain = known[function]
            for language in LANGUAGES:
                if not any(key in held.get((language, t), set()) for t in chain):
                    failures.append(f"{rel}:{line}: {function}(\"{key}\") has no {language} text "
                                    f"in {' or '.join(chain)}")
    if seen == 0:
        sys.exit("check_text_keys: no lookups found; the scan is broken")
    for f in failures:
        print(f)
    if failures:
        print(f"check_text_keys: {len(failures)} missing text(s)")
        return 1
    print(f"check_text_keys: {seen} lookups, every key in both languages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
