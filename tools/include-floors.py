#!/usr/bin/env python3
"""Fails when a file includes a header of a higher floor: each piece of the tree may include its own
floor and those below it, never one above (docs/DEVELOPING.md draws them). Run by tools/lint.

    tools/include-floors.py [ROOT]

A quoted include is looked for beside the file, then in the include folders of the builds (the root,
src/, sim/, pictures/ and the tools' folders); one that is found in none fails too, so that none
slips past.
"""
import os
import re
import subprocess
import sys

# Lowest first. A file is on the floor of the longest prefix of its path (from the root) that
# matches; a folder of its own for a piece is one more prefix on its line.
FLOORS = [
    ("the plugin", ["src/"]),
    ("the stand-in host", ["sim/"]),
    ("the scenario player and the record of a game", ["player/", "record/"]),
    ("the pictures", ["pictures/"]),
    ("the tools and runners", ["tools/", "runners/", "tests/", "bench/"]),
]

# Where the builds look for a quoted include that is not beside the file (-I of the targets).
INCLUDE_FOLDERS = ["", "src/", "sim/", "pictures/", "tools/tarrow-sim/", "tools/tarrow-check/",
                   "tools/playground/"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def floor_of(path):
    best = None
    for level, (name, prefixes) in enumerate(FLOORS):
        for prefix in prefixes:
            if path.startswith(prefix) and (best is None or len(prefix) > len(best[2])):
                best = (level, name, prefix)
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"], check=True,
                           capture_output=True, text=True).stdout.split()
    tracked = set(files)
    problems = []
    for path in files:
        here = floor_of(path)
        if here is None:
            problems.append(f"{path}: on no floor (tools/include-floors.py, FLOORS)")
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            candidates = [beside] + [os.path.normpath(folder + name) for folder in INCLUDE_FOLDERS]
            target = next((c for c in candidates if c in tracked), None)
            if target is None:
                problems.append(f"{path}:{number}: \"{name}\" is no file of the tree")
                continue
            there = floor_of(target)
            if there is not None and there[0] > here[0]:
                problems.append(f"{path}:{number}: {here[1]} includes {target}, of {there[1]}, a floor above")
    for problem in problems:
        print(problem)
    if problems:
        print(f"include floors: {len(problems)} includes point up or nowhere")
        return 1
    print(f"include floors: {len(files)} files, every include on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
