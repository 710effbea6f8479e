#!/usr/bin/env python3
"""A benchmark that errs shows as "error" in the goals' table, not "not run".

Usage: check_summary_errors.py <bench-summary>

Writes the results of a sign-in run whose reference erred, as Google
Benchmark writes them after SkipWithError, and checks that the rows read
from it say "error" with the reason, that the erring run is listed under
the table and that the summary exits 1; an empty folder exits 0.
"""
import json
import os
import subprocess
import sys
import tempfile


def summary(script, folder):
    p = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
    return p.returncode, p.stdout


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    script = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        rc, out = summary(script, folder)
        if rc != 0:
            failures.append("an empty folder exits %d" % rc)
        erring = {"context": {}, "benchmarks": [
            {"name": "BM_CurlTwoRequests", "run_name": "BM_CurlTwoRequests", "run_type": "iteration",
             "error_occurred": True, "error_message": "curl login failed"}]}
        with open(os.path.join(folder, "bench_signin.json"), "w") as f:
            json.dump(erring, f)
        rc, out = summary(script, folder)
        rows = [l for l in out.splitlines() if l.startswith("signin")]
        if len(rows) != 2 or not all("error: curl login failed" in l and l.endswith("ERROR") for l in rows):
            failures.append("the sign-in rows do not say the error:\n" + "\n".join(rows))
        if "bench_signin BM_CurlTwoRequests: curl login failed" not in out:
            failures.append("the erring run is not listed under the table")
        if rc != 1:
            failures.append("an erring benchmark exits %d" % rc)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
