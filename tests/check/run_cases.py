#!/usr/bin/env python3
"""Runs the settings check's cases (tests/check/cases.txt) and fails on any difference.

  run_cases.py --linux TARROW-CHECK --sim TARROW-SIM --version VERSION
  run_cases.py --wine KELMTARROW-CHECK.EXE --sim TARROW-SIM --version VERSION [--plugin KELMTARROW.ASI]

--plugin: the built plugin, copied wherever a case puts Tarrow's plugin, so that the check tells it
by its own version resource. --deep: every game folder under a long path, whose lines must still
fit.

Each case gets a game folder of its own, in a folder whose name has spaces and parentheses, as
Steam's has. Under Wine every case runs in one cmd.exe, from one batch file, so Wine starts once.
Every line of the output fits an 80-column window. For every case that runs, the values that the check prints must equal
what the plugin's load sequence reads from the same file (tarrow-sim --print-settings); on Linux,
tarrow-sim must also give the case's warnings about what the file says when it loads it.
Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default build/wineprefix).
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
failures = []


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in "nrt\\":
                out += {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\"}[n]
                i += 2
                continue
            if n == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


def read_cases(path):
    cases = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "case":
                cases.append({"name": rest, "line": number, "without": [], "file": "KelmTarrow.ini",
                              "files": {}, "folders": [], "touch": [], "arg": None, "args": None, "warn": [],
                              "place": [], "show": [], "not": [], "lines": [], "closing": None,
                              "status": None, "plugins": {}, "only": None, "in": "", "unread": False,
                              "sockets": []})
                continue
            case = cases[-1]
            if word == "without":
                case["without"].append(rest)
            elif word == "file":
                case["file"] = rest
                case["files"].setdefault(rest, b"")
            elif word == "copy":
                with open(os.path.join(root, rest), "rb") as source:
                    case["files"][case["file"]] = source.read()
            elif word == "repeat":
                count, _, text = rest.partition(" ")
                case["files"][case["file"]] = case["files"].get(case["file"], b"") + unescape(text) * int(count)
            elif word in ("ini", "ini16le", "ini16be"):
                data = unescape(rest)
                if word != "ini":
                    data = b"".join(bytes([b, 0]) if word == "ini16le" else bytes([0, b]) for b in data)
                case["files"][case["file"]] = case["files"].get(case["file"], b"") + data
            elif word == "folder":
                case["folders"].append(rest)
            elif word == "socket":
                case["sockets"].append(rest)
            elif word == "touch":
                case["touch"].append(rest)
            elif word == "plugin":
                product, _, name = rest.partition(" ")
                case["plugins"][name] = product
            elif word == "in":
                case["in"] = rest
            elif word == "unread":
                case["unread"] = True
            elif word == "only":
                case["only"] = rest
            elif word == "arg":
                case["arg"] = rest
            elif word == "args":
                case["args"] = rest
            elif word in ("warn", "place", "show", "not"):
                case[word].append(rest)
            elif word == "line":
                case["lines"].append(rest)
            elif word == "closing":
                case["closing"] = rest
            elif word == "status":
                case["status"] = int(rest)
            else:
                sys.exit(f"{path}:{number}: cannot read {line!r}")
    return cases


def version_resource(strings):
    """The String entries of a version resource as windres lays them out: the key in UTF-16, NULs to
    a 4-byte boundary, the value and its NUL."""
    product, original, version = strings
    out = b""
    for key, value in (("FileVersion", version), ("ProductName", product), ("OriginalFilename", original)):
        body = key.encode("utf-16-le") + b"\0\0"
        while (6 + len(body)) % 4:
            body += b"\0"
        value = (value + "\0").encode("utf-16-le")
        out += ((6 + len(body) + len(value)).to_bytes(2, "little") + (len(value) // 2).to_bytes(2, "little")
                + b"\1\0" + body + value)
        while len(out) % 4:
            out += b"\0"
    return out


program = ""  # the check's name, for {program}
plugin = None  # the built KelmTarrow.asi, when there is one


def make_folder(case, folder):
    os.makedirs(folder)
    for name in ("RDR2.exe", "dinput8.dll", "ScriptHookRDR2.dll", "KelmTarrow.asi"):
        if name not in case["without"]:
            open(os.path.join(folder, name), "wb").close()
    for name in case["folders"]:
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for name in case["sockets"]:
        # Bound by a name relative to the folder: a socket's path may hold only about 100 bytes,
        # and the folder may lie deep (a long TMPDIR, the --deep runs).
        here = os.getcwd()
        os.chdir(folder)
        try:
            with socket.socket(socket.AF_UNIX) as bound:
                bound.bind(name)
        finally:
            os.chdir(here)
    for name in case["touch"]:
        name = name.replace("{program}", program)
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        open(os.path.join(folder, name), "wb").close()
    for name, product in case["plugins"].items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        product, _, version = product.partition("@")
        if product == "tarrow" and plugin and not version:
            shutil.copyfile(plugin, os.path.join(folder, name))
        else:
            strings = {"tarrow": ("Tarrow", "KelmTarrow.asi"), "other": ("Other", "Other.asi")}[product]
            with open(os.path.join(folder, name), "wb") as out:
                out.write(b"MZ\x90\x00" + bytes(60) + version_resource(strings + (version or "0.1.0",)))
    for name, data in case["files"].items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def collapsed(text):
    """Spaces collapsed, and a path that the check broke after a separator joined again."""
    return " ".join(re.sub(r"([/\\])\n\s*", r"\1", text).split())


def warnings_in(output):
    """Each "Warning: " line with its indented continuation lines, spaces collapsed."""
    found = []
    for line in output.splitlines():
        if line.startswith("Warning: "):
            found.append(line[len("Warning: "):])
        elif found and found[-1] is not None and line.startswith("         ") and line.strip():
            found[-1] += ("" if found[-1].endswith(("/", "\\")) else " ") + line.strip()
        elif not line.strip() or not line.startswith(" "):
            found.append(None)  # the warning ended
    return [collapsed(w) for w in found if w is not None]


def match_all(expected, got):
    """The expected texts, each in a warning of its own; the unmatched on both sides."""
    left = list(got)
    missing = []
    for text in expected:
        hit = next((w for w in left if collapsed(text) in w), None)
        if hit is None:
            missing.append(text)
        else:
            left.remove(hit)
    return missing, left


def values_in(output):
    """Key -> effect, from the table: the number, or 1 and 0 for on and off."""
    values = {}
    for line in output.splitlines():
        m = re.match(r"^  (\w+)\s+(-?\d+)( \((on|off)\))?(\s|$)", line)
        if m:
            values[m.group(1)] = (1 if m.group(4) == "on" else 0) if m.group(3) else int(m.group(2))
    return values


def plugin_values(sim, path):
    run = subprocess.run([sim, "--print-settings", path], capture_output=True, text=True)
    values = {}
    for line in run.stdout.splitlines():
        key, _, value = line.partition(" = ")
        values[key] = int(value)
    sim_warnings = [collapsed(line.split("Warning: ", 1)[1]) for line in run.stderr.splitlines() if "Warning: " in line]
    return values, sim_warnings


def run_linux(check, cases, work):
    results = []
    for i, case in enumerate(cases):
        folder = os.path.join(work, f"case{i:02d}")
        make_folder(case, folder)
        args = [check] + ([case["arg"]] if case["arg"] else []) + (case["args"].split() if case["args"] else [])
        run = subprocess.run(args, cwd=os.path.join(folder, case["in"]), capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=30)
        results.append((run.stdout, run.stderr, run.returncode))
    return results


def run_wine(exe, cases, work):
    wine = os.environ.get("WINE", "/usr/lib/wine/wine64")
    env = dict(os.environ, WINEDEBUG="-all")
    env.setdefault("WINEPREFIX", os.path.join(root, "build", "wineprefix"))

    def windows(path):
        return "Z:" + path.replace("/", "\\")

    def lines(i, case):
        arg = f' "{case["arg"]}"'.replace("/", "\\") if case["arg"] else ""
        arg += " " + case["args"] if case["args"] else ""
        out = windows(os.path.join(work, f"{i:02d}"))
        return [f'cd /d "{windows(os.path.join(work, f"case{i:02d}", case["in"]))}"',
                f'"{windows(exe)}"{arg} > "{out}.out" 2> "{out}.err" < NUL',
                f'echo %ERRORLEVEL% > "{out}.status"']

    def run_batch(name, batch):
        with open(os.path.join(work, name), "w", newline="\r\n", encoding="ascii") as out:
            out.write("\n".join(["@echo off"] + batch) + "\n")
        # cmd's own words to a file: a wineserver that this run starts keeps the standard error it
        # was given, and ctest waits for every holder of a test's pipe before the test ends.
        with open(os.path.join(work, name + ".err"), "w") as errors:
            subprocess.run([wine, "cmd", "/c", name], env=env, cwd=work,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors, timeout=240)

    def read(i, ending):
        try:
            with open(os.path.join(work, f"{i:02d}.{ending}"), encoding="utf-8", errors="replace") as f:
                return f.read().replace("\r\n", "\n")
        except FileNotFoundError:
            return ""

    def status(i):
        text = read(i, "status").strip()
        return int(text) if text.lstrip("-").isdigit() else None

    batch = []
    for i, case in enumerate(cases):
        make_folder(case, os.path.join(work, f"case{i:02d}"))
        batch += lines(i, case)
    run_batch("cases.bat", batch)
    # On a loaded machine Wine's cmd now and then fails to start a program ("Can't recognize ...",
    # status 9009), which the check itself never answers: such a case runs again, alone.
    for _ in range(2):
        again = [i for i in range(len(cases)) if status(i) == 9009]
        for i in again:
            run_batch(f"again{i:02d}.bat", lines(i, cases[i]))
    return [(read(i, "out"), read(i, "err"), status(i)) for i in range(len(cases))]


def closing_of(output):
    """The last paragraph of the output, spaces collapsed."""
    paragraphs = [p for p in re.split(r"\n\s*\n", output) if p.strip()]
    return collapsed(paragraphs[-1]) if paragraphs else ""


def check_case(case, result, folder, sim, linux, words):
    out, err, status = result
    name = f"{case['name']} (cases.txt:{case['line']})"

    before = len(failures)

    def fail(what):
        failures.append(f"{name}: {what}")

    def said(text):  # the case's text with the platform's words in it
        shown_root = folder if not words["windows"] else windows_path(folder)
        for key, value in [(k, v) for k, v in words.items() if k != "windows"] + [("root", shown_root)]:
            text = text.replace("{" + key + "}", value)
        return collapsed(text)

    if status != case["status"]:
        fail(f"exit status {status}, expected {case['status']}; stderr: {err.strip()!r}")
    for line in (out + err).splitlines():
        if len(line) > 79:
            fail(f"a line of {len(line)} characters, wider than an 80-column window: {line[:100]!r}")
            break
    # The table's columns line up under their headings, however long a value.
    heading = next((line for line in out.splitlines() if line.startswith("  Setting ")), None)
    if heading:
        columns = [heading.index("Value"), heading.index("Comes from")]
        for line in out.splitlines():
            m = re.match(r"^  (\w+ +)(-?\d+(?: \((?:on|off)\))? +)\S", line)
            if m and [2 + len(m.group(1)), 2 + len(m.group(1)) + len(m.group(2))] != columns:
                fail(f"a row of the table out of its columns: {line!r}")
                break
    shown_text = collapsed(err if status == 2 else out)
    for text in case["show"]:
        if said(text) not in shown_text:
            fail(f"the output does not show: {said(text)}")
    for text in case["not"]:
        if said(text) in shown_text:
            fail(f"the output shows what it must not: {said(text)}")
    if status == 2:
        if not err.strip():
            fail("cannot run, but says nothing on standard error")
        if len(failures) == before:
            print(f"ok    {name}")
        return
    missing, extra = match_all([said(t) for t in case["warn"] + case["place"]], warnings_in(out))
    for text in missing:
        fail(f"no warning says: {text}")
    for text in extra:
        fail(f"a warning not in the table: {text}")
    lines = [collapsed(line) for line in out.splitlines()]
    for text in case["lines"]:
        if said(text) not in lines:
            fail(f"no line of the output is: {said(text)}")
    if case["closing"] is not None and closing_of(out) != said(case["closing"]):
        fail(f"the output ends {closing_of(out)!r}, not {said(case['closing'])!r}")
    if case["args"] and "Settings file:" not in out:
        if len(failures) == before:
            print(f"ok    {name}")
        return

    # The file the plugin reads: the one named, else KelmTarrow.ini in the game folder.
    path = os.path.join(folder, case["in"], case["arg"] if case["arg"] else "KelmTarrow.ini")
    if os.path.isdir(path):
        path = os.path.join(path, "KelmTarrow.ini")
    plugin, sim_warnings = plugin_values(sim, path if not case["unread"] else os.path.join(folder, "no such file"))
    shown = values_in(out)
    # Every setting of the table: tarrow-sim prints each, with no file its default.
    if len(plugin) != len(plugin_values(sim, os.path.join(folder, "no such file"))[0]) or shown != plugin:
        fail(f"the check shows {shown}, the plugin reads {plugin}")
    if linux:
        missing, extra = match_all([said(t) for t in case["warn"]], sim_warnings)
        for text in missing:
            fail(f"tarrow-sim does not warn: {text}")
        for text in extra:
            fail(f"tarrow-sim warns of more: {text}")
    if len(failures) == before:
        print(f"ok    {name}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux")
    parser.add_argument("--wine")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--plugin", help="the built KelmTarrow.asi, for the cases' Tarrow plugins")
    parser.add_argument("--deep", action="store_true",
                        help="the game folders under a long path, as a library folder deep in a drive")
    options = parser.parse_args()
    global program, plugin
    program = "KelmTarrow-check.exe" if options.wine else "tarrow-check"
    plugin = options.plugin
    platform = "wine" if options.wine else "linux"
    # A case of one platform measures its paths, so it runs only at the usual depth.
    cases = [c for c in read_cases(os.path.join(root, "tests", "check", "cases.txt"))
             if c["only"] is None or (c["only"] == platform and not options.deep)]
    work = tempfile.mkdtemp(prefix="tarrow check (cases) ")
    if options.deep:
        work = os.path.join(work, "SteamLibrary", "steamapps", "common", "RedDeadRedemption2_in_a_long_library_folder")
        os.makedirs(work)
    words = {"version": options.version, "sep": "\\" if options.wine else "/", "windows": bool(options.wine),
             "program": "KelmTarrow-check.exe" if options.wine else "tarrow-check"}
    if options.wine:
        imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", options.wine], capture_output=True,
                                 text=True).stdout
        dlls = sorted(re.findall(r"DLL Name: (\S+)", imports))
        if dlls != ["KERNEL32.dll", "msvcrt.dll"]:
            failures.append(f"KelmTarrow-check.exe imports from {dlls}, not only KERNEL32.dll and msvcrt.dll")
        # A copy of its own: other tests read the built program's version resource at the same time.
        exe = os.path.join(work, "KelmTarrow-check.exe")
        shutil.copyfile(options.wine, exe)
        results = run_wine(exe, cases, work)
    else:
        results = run_linux(os.path.abspath(options.linux), cases, work)
    for i, (case, result) in enumerate(zip(cases, results)):
        check_case(case, result, os.path.join(work, f"case{i:02d}"), options.sim, not options.wine, words)
    if not options.wine:
        # A simulation with --ini warns as --print-settings does (both load through loadSettings).
        i, case = next((i, c) for i, c in enumerate(cases) if c["warn"] and not c["arg"])
        scenario = os.path.join(root, "scenarios", "fast-travel.scn")
        run = subprocess.run([options.sim, "--no-progress", "--out", work, "--ini",
                              os.path.join(work, f"case{i:02d}", "KelmTarrow.ini"), scenario],
                             capture_output=True, text=True)
        got = [collapsed(line.split("Warning: ", 1)[1]) for line in run.stderr.splitlines() if "Warning: " in line]
        missing, extra = match_all(case["warn"], got)
        if run.returncode != 0 or missing or extra:
            failures.append(f"tarrow-sim --ini with the case {case['name']!r}: status {run.returncode}, "
                            f"warnings missing {missing}, warnings more {extra}")
        else:
            print(f"ok    tarrow-sim --ini warns as the check does ({case['name']})")
    if failures:
        print("\n".join("FAIL  " + f for f in failures))
        print(f"{len(failures)} failure(s) in {len(cases)} cases; game folders kept in {work}")
        return 1
    shutil.rmtree(work if not options.deep else work.split(os.sep + "SteamLibrary")[0])
    print(f"all {len(cases)} cases as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
