#!/usr/bin/env python3
"""Runs check_text_keys.py on its fixture (tests/data/text_keys) and checks
that it names exactly the missing texts there and fails."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
fixture = os.path.join(here, "data", "text_keys")
run = subprocess.run([sys.executable, os.path.join(here, "check_text_keys.py"), fixture, "meetingui"],
                     capture_output=True, text=True)
got = sorted(line for line in run.stdout.splitlines() if not line.startswith("check_text_keys:"))
want = sorted([
    "Localizable: ONLY_EN has a en text and no zh-Hans text",
    "Localizable: ONLY_ZH has a zh-Hans text and no en text",
    'meetingui/demo/src/demo.cpp:11: text("ONLY_EN") has no zh-Hans text in Localizable',
    'meetingui/demo/src/demo.cpp:12: localText("NOWHERE") has no en text in Localizable',
    'meetingui/demo/src/demo.cpp:12: localText("NOWHERE") has no zh-Hans text in Localizable',
])
ok = run.returncode == 1 and got == want
if not ok:
    print("exit", run.returncode)
    print("got:\n  " + "\n  ".join(got))
    print("want:\n  " + "\n  ".join(want))
    print(run.stderr)
sys.exit(0 if ok else 1)
