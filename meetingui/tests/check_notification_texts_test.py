#!/usr/bin/env python3
"""Runs check_notification_texts.py on its fixture
(tests/data/notification_names) and checks that it names exactly the
spelt text and the unknown names there, and fails."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
fixture = os.path.join(here, "data", "notification_names")
run = subprocess.run([sys.executable, os.path.join(here, "check_notification_texts.py"),
                      os.path.join(fixture, "catalogue.def"), fixture, "meetingui"],
                     capture_output=True, text=True)
got = sorted(run.stdout.splitlines())
unknown = "is no notification of the catalogue; add its row or use qmnotify's typed functions"
want = sorted([
    'meetingui/demo/src/demo.cpp:11: "BrandNewName" ' + unknown,
    'meetingui/demo/src/demo.cpp:12: "NoSuchName" ' + unknown,
    'meetingui/demo/src/demo.cpp:13: "Known" spells a notification\'s text; '
    "use qmnotify's typed functions or constant",
    'meetingui/demo/src/demo.cpp:15: "Unheard" ' + unknown,
    'meetingui/demo/src/demo.cpp:20: "ByPointer" ' + unknown,
    'meetingui/demo/src/demo.cpp:21: "UnlistedName" ' + unknown,
    "meetingui/demo/src/demo.cpp:22: a notification's name built by concatenation; "
    "use qmnotify's typed functions or constants",
    'meetingui/demo/src/demo.cpp:23: "MacroName" ' + unknown,
])
ok = run.returncode == 1 and got == want
if not ok:
    print("exit", run.returncode)
    print("got:\n  " + "\n  ".join(got))
    print("want:\n  " + "\n  ".join(want))
    print(run.stderr)
sys.exit(0 if ok else 1)
