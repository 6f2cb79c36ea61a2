#!/usr/bin/python3
"""Prints a line for each test program of a ctest run: how many of its
tests passed, failed and were skipped, and their time.

    ctest_programs.py CTEST_LOG TESTS_JSON

CTEST_LOG is ctest's output; TESTS_JSON is what `ctest --show-only=json-v1`
prints for the same tests. A test's program is its command's program (a
GoogleTest executable, say), or for a pytest case the file it is in, or for
a script run by Python the script."""

import json
import os
import re
import sys

RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(\**)([A-Za-z].*?)\s+([\d.]+) sec")


def program(command):
    if not command:
        return "(no program)"
    words = [os.path.basename(w) for w in command]
    if "pytest" in command:
        cases = [w for w in command if "::" in w]
        if cases:
            return cases[0].split("::")[0]
    if re.match(r"python3?(\.\d+)?$", words[0]):
        scripts = [w for w in command[1:] if w.endswith(".py")]
        if scripts:
            return os.path.basename(scripts[0])
    return words[0]


def main():
    log_path, json_path = sys.argv[1:3]
    with open(json_path) as f:
        tests = json.load(f).get("tests", [])
    of = {t["name"]: program(t.get("command")) for t in tests}
    order = []
    counts = {}
    with open(log_path, errors="replace") as f:
        for line in f:
            m = RESULT.match(line)
            if not m:
                continue
            name, _, status, seconds = m.groups()
            key = of.get(name, name)
            if key not in counts:
                counts[key] = [0, 0, 0, 0.0]
                order.append(key)
            slot = 0 if status == "Passed" else 2 if status.startswith(("Skipped", "Not Run (Disabled)")) else 1
            counts[key][slot] += 1
            counts[key][3] += float(seconds)
    width = max([len(k) for k in order] + [0])
    for key in order:
        passed, failed, skipped, seconds = counts[key]
        print("    %-*s  %d passed, %d failed, %d skipped, %.0f s" % (width, key, passed, failed, skipped, seconds))


if __name__ == "__main__":
    main()
