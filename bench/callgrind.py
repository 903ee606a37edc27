#!/usr/bin/env python3
"""The instructions that the plugin's own code executes in one warm pass of each bench row, counted
under callgrind, so that no load on the machine can move them.

  callgrind.py count --bench BIN --out FILE [--rows REGEX] [--jobs N]
  callgrind.py check --bench BIN --baseline FILE [--rows REGEX] [--jobs N]

count writes the table of the rows (all of them unless --rows) to FILE, with the toolchain it was
counted with. check counts the rows and fails when one of them spends more than 2% more instructions
per entity than the baseline says. The counts are exact for one compiler and one valgrind: on
another (a new compiler release, another machine) check prints the comparison and says plainly that
it judges nothing, and passes. The baseline is counted on CI's toolchain, where the check holds.

The plugin's code is every function compiled from a file under src/, with whatever was inlined into
it (the typed calls of src/host/native_call.h among them). The stand-in host's functions are left
out, even where they inline a header of src/, and so are the bench's and the C library's.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sourceRoot = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
pluginPrefix = os.path.join(sourceRoot, "src") + os.sep
# Files whose lines inside a plugin function would mean that callgrind filed a function of theirs
# under src/ (it names a function by the file of its first instructions).
foreignPrefixes = tuple(os.path.join(sourceRoot, d) + os.sep for d in ("sim", "bench", "tests", "tools"))
tolerancePercent = 2

header = """\
# Instructions that the plugin's own code (the functions compiled from src/) executes in one warm
# pass of each bench row, counted by callgrind (bench/callgrind.py); the stand-in host, the bench
# and the C library are left out. Exact for one build and toolchain (CI's, the line below): there
# `make test` fails when a row spends more than 2% more per entity; on another compiler or valgrind
# it only reports. A change that means to cost more, or a new toolchain on CI, rewrites this file
# with `make bench-baseline` and says why in its commit.
"""
columns = "| tracker | mix | entities | calls/pass | plugin instructions/pass | per entity | per call |"
rule = "|---|---|--:|--:|--:|--:|--:|"


class Failure(Exception):
    pass


def pluginInstructions(dumpPath):
    """The plugin's self cost in one callgrind dump (written with --compress-strings=no)."""
    total = everything = summary = 0
    functionFile = lineFile = function = ""
    callCost = False  # the line after calls= is the callee's inclusive cost
    with open(dumpPath) as dump:
        for line in dump:
            if line.startswith("fl="):
                functionFile = lineFile = line[3:].rstrip("\n")
            elif line.startswith(("fi=", "fe=")):
                lineFile = line[3:].rstrip("\n")
            elif line.startswith("fn="):
                function = line[3:].rstrip("\n")
                lineFile = functionFile
            elif line.startswith("calls="):
                callCost = True
            elif line.startswith(("summary:", "totals:")):
                summary = int(line.split()[1])
            elif line[:1].isdigit() or line[:1] in "+-*":
                if callCost:
                    callCost = False
                    continue
                fields = line.split()
                if len(fields) >= 2:
                    everything += int(fields[1])
                if not functionFile.startswith(pluginPrefix):
                    continue
                if lineFile.startswith(foreignPrefixes):
                    raise Failure(f"{dumpPath}: {function}, filed under {functionFile}, runs lines of "
                                  f"{lineFile}: it is not the plugin's alone")
                if len(fields) >= 2:
                    total += int(fields[1])
    if everything != summary:  # every instruction is some function's own
        raise Failure(f"{dumpPath}: the functions' own costs add up to {everything}, the dump's total is {summary}")
    return total


def rowNames(bench):
    listed = subprocess.run([bench, "--list-rows"], check=True, capture_output=True, text=True)
    return listed.stdout.splitlines()


def countRow(bench, name, work):
    """One row under callgrind: (tracker, mix, entities, calls per pass, plugin instructions per pass)."""
    out = tempfile.mkdtemp(prefix="row-", dir=work)
    command = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
               "--compress-strings=no", "--compress-pos=no",
               f"--callgrind-out-file={out}/callgrind.out", bench, "--count-instructions",
               "--rows=^" + re.escape(name) + "$"]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise Failure(f"{name}: {' '.join(command)} exited with {run.returncode}\n{run.stderr}")
    lines = [l.split("\t") for l in run.stdout.splitlines() if l.startswith("row\t")]
    if len(lines) != 1:
        raise Failure(f"{name}: the bench counted {len(lines)} rows, not one\n{run.stdout}")
    _, index, tracker, mix, entities, calls, passes = lines[0]

    perPass = []
    for entry in sorted(os.listdir(out)):
        path = os.path.join(out, entry)
        with open(path) as dump:
            trigger = next((l for l in dump if l.startswith("desc: Trigger:")), "")
        if re.search(rf"Client Request: row {index} pass \d+$", trigger.strip()):
            perPass.append(pluginInstructions(path))
    if len(perPass) != int(passes):
        raise Failure(f"{name}: {len(perPass)} dumps of {passes} passes in {out}")
    if len(set(perPass)) != 1:  # a warm pass does the same work every time
        raise Failure(f"{name}: the passes differ in the plugin's instructions: {perPass}")
    return tracker, mix, int(entities), int(calls), perPass[0]


def countRows(bench, pattern, jobs, work):
    names = [n for n in rowNames(bench) if re.search(pattern, n)]
    if not names:
        raise Failure(f"no row matches {pattern!r}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda name: countRow(bench, name, work), names))


def toolchain(bench):
    """'compiler; flags; valgrind', as the bench's build and this machine have them."""
    cache = {}
    with open(os.path.join(os.path.dirname(os.path.realpath(bench)), "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            cache[key.split(":")[0]] = value
    compiler = subprocess.run([cache["CMAKE_CXX_COMPILER"], "--version"], capture_output=True,
                              text=True).stdout.splitlines()[0]
    valgrind = subprocess.run(["valgrind", "--version"], capture_output=True, text=True).stdout.strip()
    buildType = cache.get("CMAKE_BUILD_TYPE", "")
    flags = cache.get("CMAKE_CXX_FLAGS_" + buildType.upper(), "")
    return f"{compiler}; {buildType} {flags}; {valgrind}"


def writeTable(path, counted, toolchainLine):
    with open(path, "w") as out:
        out.write(header)
        out.write(f"# toolchain: {toolchainLine}\n")
        out.write(columns + "\n" + rule + "\n")
        for tracker, mix, entities, calls, instructions in counted:
            perCall = f"{instructions / calls:.2f}" if calls else ""
            out.write(f"| {tracker} | {mix} | {entities} | {calls} | {instructions} | "
                      f"{instructions / entities:.2f} | {perCall} |\n")


def readTable(path):
    """{(tracker, mix): (entities, instructions per pass)} and the toolchain line."""
    rows, toolchainLine = {}, ""
    with open(path) as table:
        for line in table:
            if line.startswith("# toolchain: "):
                toolchainLine = line[len("# toolchain: "):].strip()
            cells = [c.strip() for c in line.strip().split("|")]
            if len(cells) >= 7 and cells[3].isdigit() and cells[5].isdigit():
                rows[(cells[1], cells[2])] = (int(cells[3]), int(cells[5]))
    return rows, toolchainLine


def tools(toolchainLine):
    """The compiler and valgrind of a toolchain line; the flags between them are the tree's own."""
    parts = [p.strip() for p in toolchainLine.split(";")]
    return (parts[0], parts[-1]) if len(parts) >= 2 else (toolchainLine.strip(), "")


def check(counted, baselinePath, toolchainLine):
    baseline, baselineToolchain = readTable(baselinePath)
    if not baselineToolchain:
        print(f"callgrind check: {baselinePath} names no toolchain (# toolchain: ...); `make bench-baseline` writes one")
        return 1
    judged = tools(toolchainLine) == tools(baselineToolchain)
    notJudged = (f"callgrind check: NOT JUDGED: this compiler or valgrind is not the baseline's, and the counts "
                 f"are exact for one toolchain only.\n  baseline:   {baselineToolchain}\n  this build: {toolchainLine}\n"
                 f"CI, on the baseline's toolchain, judges them; when CI's toolchain changes, "
                 f"`make bench-baseline` there records the new counts.")
    if not judged:
        print(notJudged)
    failures = []
    for tracker, mix, entities, calls, instructions in counted:
        name = f"{tracker} / {mix}"
        now = instructions / entities
        if (tracker, mix) not in baseline:
            failures.append(f"{name}: {now:.2f} instructions per entity, and no baseline for the row")
            continue
        baseEntities, baseInstructions = baseline[(tracker, mix)]
        before = baseInstructions / baseEntities
        change = now / before - 1
        line = f"{name}: plugin instructions per entity {now:.2f}, baseline {before:.2f} ({change:+.2%})"
        print("callgrind check: " + line)
        # in integers, so that exactly 2% is not a rise beyond it by a rounding
        scaledNow, scaledBefore = instructions * baseEntities * 100, baseInstructions * entities
        if scaledNow > scaledBefore * (100 + tolerancePercent):
            failures.append(line)
        elif judged and scaledNow < scaledBefore * (100 - tolerancePercent):
            print(f"callgrind check: {name} costs less than its baseline: `make bench-baseline` records it")
    if not judged:
        print(f"callgrind check: {len(failures)} of {len(counted)} rows more than {tolerancePercent}% above "
              f"the baseline; not judged on this toolchain, so it passes.")
        return 0
    if failures:
        print(f"\ncallgrind check FAILED: plugin instructions per entity rose more than {tolerancePercent}% "
              f"above {os.path.relpath(baselinePath, sourceRoot)}:")
        for failure in failures:
            print("  " + failure)
        if toolchainLine != baselineToolchain:
            print(f"the baseline was counted with: {baselineToolchain}\nthis build is: {toolchainLine}")
        print("If the rise is meant, run `make bench-baseline` and give the reason in the commit.")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["count", "check"])
    parser.add_argument("--bench", required=True, help="the tarrow_bench of the bench preset's build")
    parser.add_argument("--rows", default="", help="only the rows whose 'tracker / mix' matches")
    parser.add_argument("--out", help="count: the table to write")
    parser.add_argument("--baseline", help="check: the table to compare with")
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()
    if arguments.mode == "count" and not arguments.out:
        parser.error("count needs --out")
    if arguments.mode == "check" and not arguments.baseline:
        parser.error("check needs --baseline")

    with tempfile.TemporaryDirectory(prefix="callgrind-") as work:
        try:
            counted = countRows(arguments.bench, arguments.rows, arguments.jobs, work)
        except Failure as failure:
            print(f"callgrind: {failure}", file=sys.stderr)
            return 2
    toolchainLine = toolchain(arguments.bench)
    if arguments.mode == "count":
        writeTable(arguments.out, counted, toolchainLine)
        return 0
    return check(counted, arguments.baseline, toolchainLine)


if __name__ == "__main__":
    sys.exit(main())
