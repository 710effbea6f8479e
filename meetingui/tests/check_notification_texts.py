#!/usr/bin/env python3
"""Fails when a C++ string literal spells a catalogued notification text
outside the catalogue: code posts and observes through the typed functions
(or the constants the catalogue makes), so a text is written once. Fails
too when a call of the notification centre (post, addObserver,
removeObserver, observerCount on the default centre, a centre variable or
QMUISDKNotificationCenter) names a notification by a literal, or a constant
holding one, that the catalogue does not hold (a name nobody posts, or
nobody observes), or builds the name by concatenation.

check_notification_texts.py <catalogue.def> <root> <dir>...
Scans every C++ source under each <dir> (relative to <root>), the checks'
own fixtures (meetingui/tests/data) left out; comments are skipped, so a
header may name a text to its readers. A centre is seen through a
reference or a pointer; a name held in a variable that is not a constant
is not seen. The typed functions and the catalogue's constants need no
check, the compiler knows them.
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
# The checks' fixtures, which hold faults on purpose.
FIXTURES = os.path.join("meetingui", "tests", "data") + os.sep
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


# The centre's calls that take a notification's name, and which argument.
CENTRE_CALLS = {"post": 0, "addObserver": 1, "removeObserver": 1, "observerCount": 0}
CENTRE_VARIABLE = (r"(?:NotificationCenter\s*[&*]\s*(?:const\s+)?(\w+))|"
                   r"(?:\b(\w+)\s*=\s*&?\s*[\w:]*defaultCenter\s*\(\s*\))")
CALL = re.compile(r"\b(" + "|".join(CENTRE_CALLS) + r")\s*\(")


def strip_comments(source):
    """The source with comments blanked (newlines kept), literals intact."""
    out, i, n = [], 0, len(source)
    for m in re.finditer(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                         r"'(?:\\.|[^'\\\n])*'", source, re.S):
        text = m.group(0)
        out.append(source[i:m.start()])
        if text.startswith("//") or text.startswith("/*"):
            out.append("\n" * text.count("\n"))
        else:
            out.append(text)
        i = m.end()
    out.append(source[i:n])
    return "".join(out)


def arguments(source, open_paren):
    """The top-level arguments of the call whose "(" is at open_paren, as
    (start, text) pairs."""
    args, depth, start, i = [], 0, open_paren + 1, open_paren + 1
    literal = re.compile(r'R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    while i < len(source):
        c = source[i]
        if c in "\"'" or (c == "R" and source.startswith('R"', i)):
            m = literal.match(source, i)
            if m:
                i = m.end()
                continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append((start, source[start:i]))
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append((start, source[start:i]))
            start = i + 1
        i += 1
    return args


def receiver_is_centre(source, at, centres):
    """True when the call at position at is made on a notification centre."""
    before = source[:at].rstrip()
    if before.endswith("QMUISDKNotificationCenter::"):
        return True
    for op in (".", "->"):
        if before.endswith(op):
            head = before[: -len(op)].rstrip()
            if re.search(r"defaultCenter\s*\(\s*\)$", head):
                return True
            m = re.search(r"(\w+)$", head)
            return bool(m and m.group(1) in centres)
    return False


NAME_LITERAL = re.compile(r'^\s*(?:std::string\s*\(\s*)?"((?:\\.|[^"\\])*)"\s*\)?\s*$')
# A name given by a constant, possibly qualified: its last part.
NAME_CONSTANT = re.compile(r'^\s*(?:::)?(?:\w+::)*(\w+)\s*$')
# Constants that hold a literal: "const"/"constexpr" declarations and
# macros.
CONSTANT = re.compile(r'\b(?:constexpr|const)\b[^;=(){}]*?\b(\w+)\s*(?:\[\s*\w*\s*\])?\s*=\s*'
                      r'"((?:\\.|[^"\\\n])*)"\s*;')
MACRO = re.compile(r'^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+"((?:\\.|[^"\\\n])*)"', re.M)
LITERALS = re.compile(r'R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def constants(source):
    """{name: {literal, ...}} of the constants a source defines."""
    code = strip_comments(source)
    found = {}
    for pattern in (CONSTANT, MACRO):
        for name, text in pattern.findall(code):
            found.setdefault(name, set()).add(text)
    return found


def unknown_names(source, texts, known_constants=None):
    """Yields (line, name) of each centre call naming a notification by a
    literal, or a constant holding one, that is not in texts, and (line,
    None) of each that builds its name by concatenation, which no check can
    read."""
    code = strip_comments(source)
    defined = dict(known_constants or {})
    for name, values in constants(source).items():
        defined[name] = defined.get(name, set()) | values
    centres = {a or b for a, b in re.findall(CENTRE_VARIABLE, code)}
    for m in CALL.finditer(code):
        if not receiver_is_centre(code, m.start(), centres):
            continue
        args = arguments(code, m.end() - 1)
        index = CENTRE_CALLS[m.group(1)]
        if index >= len(args):
            continue
        start, text = args[index]
        line = code.count("\n", 0, start) + 1
        name = NAME_LITERAL.match(text)
        if name:
            if name.group(1) not in texts:
                yield line, name.group(1)
            continue
        bare = LITERALS.sub('""', text)
        if re.search(r"(?<!\+)\+(?!\+)", bare):
            yield line, None
            continue
        constant = NAME_CONSTANT.match(text)
        if constant:
            for value in sorted(defined.get(constant.group(1), ())):
                if value not in texts:
                    yield line, value


def source_files(root, dirs, suffixes=SOURCE_SUFFIXES):
    """Yields the path of each source under each of dirs (relative to root),
    in a stable order."""
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for name in sorted(files):
                if name.endswith(suffixes):
                    yield os.path.join(base, name)


def offences(root, dirs, catalogue, texts):
    """The spelt texts and the unknown names, each a line to print."""
    found = []
    sources = []
    for path in source_files(root, dirs):
        if os.path.samefile(path, catalogue):
            continue
        rel = os.path.relpath(path, root)
        if rel.startswith(FIXTURES):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            sources.append((rel, f.read()))
    # A constant may be defined in one file (a header) and used in another.
    known = {}
    for _, source in sources:
        for name, values in constants(source).items():
            known[name] = known.get(name, set()) | values
    for rel, source in sources:
        allowed, _ = ALLOWED.get(rel, (set(), ""))
        for line, text in literals(source):
            if text in texts and allowed is not None and text not in allowed:
                found.append(f"{rel}:{line}: \"{text}\" spells a notification's text; "
                             "use qmnotify's typed functions or constant")
        for line, name in unknown_names(source, texts, known):
            if name is None:
                found.append(f"{rel}:{line}: a notification's name built by concatenation; "
                             "use qmnotify's typed functions or constants")
            else:
                found.append(f"{rel}:{line}: \"{name}\" is no notification of the catalogue; "
                             "add its row or use qmnotify's typed functions")
    return found



def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    catalogue, root, dirs = argv[1], argv[2], argv[3:]
    texts = catalogued_texts(catalogue)
    found = offences(root, dirs, catalogue, texts)
    for f in found:
        print(f)
    if found:
        return 1
    print(f"check_notification_texts: {len(texts)} texts, none spelt outside the catalogue, "
          "no unknown name")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
