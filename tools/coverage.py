#!/usr/bin/env python3
"""The figures of make coverage per folder, and the lines that no Linux test runs against their list.

    tools/coverage.py --json build/coverage/coverage.json --uncovered docs/uncovered.txt
                      --out build/coverage/folders.txt

Reads gcovr's JSON report (every line of every file the coverage build compiled, with its count),
prints the lines covered per folder, and fails when a line of a listed folder (src/, player/,
tools/tarrow-check/) that no test ran is not in the list with its reason, or when an entry of the
list no longer matches a line that no test runs (it would excuse the next one). Files of those folders that no Linux build compiles
(the Windows seams) are not in the report at all: each is listed whole, with `*`.
"""
import argparse
import json
import os
import subprocess
import sys

FIGURE_FOLDERS = ["src/", "sim/", "player/", "pictures/", "tools/tarrow-check/", "tools/tarrow-sim/",
                  "tools/playground/"]
# The folders whose every line is covered or listed.
LISTED_FOLDERS = ["src/", "player/", "tools/tarrow-check/"]


def read_list(path):
    """{(file, text): [line numbers of the list]}; text is the line's source with its blanks at both
    ends taken off. An entry excuses one line: two lines of one file with the same text take two."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 3 or not all(parts):
                sys.exit(f"{path}:{number}: not FILE | LINE | REASON: {line}")
            entries.setdefault((parts[0], parts[1]), []).append(number)
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--json", required=True)
    parser.add_argument("--uncovered", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", default=".")
    args = parser.parse_args()

    with open(args.json, encoding="utf-8") as f:
        report = json.load(f)
    totals = {folder: [0, 0] for folder in FIGURE_FOLDERS}
    missed = []  # (file, line number, text)
    reported = set()
    for entry in report["files"]:
        name = os.path.normpath(entry["file"])
        reported.add(name)
        with open(os.path.join(args.root, name), encoding="utf-8") as f:
            source = f.read().split("\n")
        for line in entry["lines"]:
            if line.get("gcovr/noncode"):
                continue
            for folder in FIGURE_FOLDERS:
                if name.startswith(folder):
                    totals[folder][1] += 1
                    if line["count"] > 0:
                        totals[folder][0] += 1
            if line["count"] == 0 and any(name.startswith(f) for f in LISTED_FOLDERS):
                missed.append((name, line["line_number"], source[line["line_number"] - 1].strip()))

    lines = []
    for folder, (covered, total) in totals.items():
        share = 100.0 * covered / total if total else 0.0
        lines.append(f"{folder:22} {covered:6} of {total:6} lines  {share:5.1f}%")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))

    entries = read_list(args.uncovered)
    used = {}
    unlisted = []
    for name, number, text in missed:
        key = (name, text)
        if used.get(key, 0) < len(entries.get(key, [])):
            used[key] = used.get(key, 0) + 1
        else:
            unlisted.append(f"{name}:{number}: {text}")
    # The folders' files that no Linux build compiles: listed whole.
    tracked = subprocess.run(["git", "-C", args.root, "ls-files", *[f + "*.cpp" for f in LISTED_FOLDERS],
                              *[f + "*.h" for f in LISTED_FOLDERS]],
                             check=True, capture_output=True, text=True).stdout.split()
    for name in tracked:
        if name.endswith(".cpp") and name not in reported:
            if (name, "*") in entries:
                used[(name, "*")] = 1
            else:
                unlisted.append(f"{name}: compiled by no Linux build")
    stale = [f"{args.uncovered}:{number}: {name} | {text}" for (name, text), numbers in entries.items()
             for number in numbers[used.get((name, text), 0):]]
    status = 0
    if unlisted:
        print(f"\nLines of {', '.join(LISTED_FOLDERS)} that no test runs and {args.uncovered} does not list "
              "(a test that catches a fault there, or the line with its reason):")
        print("\n".join("  " + u for u in unlisted))
        status = 1
    if stale:
        print(f"\nEntries of {args.uncovered} that match no line that no test runs (remove them):")
        print("\n".join("  " + s for s in stale))
        status = 1
    if status == 0:
        print(f"\nEvery line of {', '.join(LISTED_FOLDERS)} runs in a test or is listed in {args.uncovered}.")
    return status


if __name__ == "__main__":
    sys.exit(main())
