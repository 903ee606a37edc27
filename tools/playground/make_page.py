#!/usr/bin/env python3
"""Puts the playground together as one self-contained HTML file: the page, its style and script,
the engine's script and WebAssembly (as base64, for the worker), the shipped KelmTarrow.ini and the
example rides. The Content-Security-Policy allows the inlined script and style by their hashes and
nothing from anywhere else. The same inputs always give the same bytes."""
import argparse
import base64
import hashlib
import json
import os
import re
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# The page's script, in this order, as one <script>: what they share, then each part.
page_scripts = ["page.js", "settings.js", "rides.js", "runs.js", "record.js", "links.js", "start.js"]


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def ride(path):
    """A ride for the page: its name, a title (the first sentence of its opening note) and the note."""
    text = read(path)
    note = []
    for line in text.splitlines():
        if not line.startswith("#"):
            break
        note.append(line.lstrip("#").strip())
    note = " ".join(note)
    title = note.split(". ")[0].rstrip(".") if note else os.path.basename(path)
    return {"name": os.path.splitext(os.path.basename(path))[0], "title": title, "note": note, "text": text}


def inside_script(text, what):
    """Text that a <script> element holds as it is: the HTML parser must not find its end inside."""
    lowered = text.lower()
    if "</script" in lowered or "<!--" in lowered:
        sys.exit(f"make_page.py: {what} holds '</script' or '<!--', which would end its <script> early")
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True)
    parser.add_argument("--engine", required=True, help="the engine's .js; its .wasm lies beside it")
    parser.add_argument("--page", required=True, help="the folder of page.html, page.css, page.js, worker.js")
    parser.add_argument("--ini", required=True, help="the shipped KelmTarrow.ini")
    parser.add_argument("--compare-ini", required=True, help="settings B when a player first compares")
    parser.add_argument("--first", default="", help="the ride to show first")
    parser.add_argument("--version", required=True)
    parser.add_argument("rides", nargs="+")
    args = parser.parse_args()

    with open(re.sub(r"\.js$", ".wasm", args.engine), "rb") as f:
        wasm = base64.b64encode(f.read()).decode()
    worker = (read(args.engine) + "\nconst engineBytes = '" + wasm + "';\n" +
              read(os.path.join(args.page, "worker.js")))
    rides = sorted((ride(p) for p in args.rides), key=lambda r: (r["name"] != args.first, r["name"]))
    data = {"shippedIni": read(args.ini), "compareIni": read(args.compare_ini), "rides": rides}
    # Inside <script>, "<" written as \u003c keeps the JSON from ending the element or opening markup.
    data_text = json.dumps(data, ensure_ascii=True, sort_keys=True).replace("<", "\\u003c")
    script = "\n".join(inside_script(read(os.path.join(args.page, name)), name) for name in page_scripts)
    style = read(os.path.join(args.page, "page.css"))
    if "</style" in style.lower():
        sys.exit("make_page.py: page.css holds '</style'")
    csp = ("default-src 'none'; script-src " + csp_hash(script) + " 'wasm-unsafe-eval'; worker-src blob:; "
           "style-src " + csp_hash(style) + "; img-src blob:; base-uri 'none'; form-action 'none'")

    page = read(os.path.join(args.page, "page.html"))
    parts = {"CSP": csp, "VERSION": args.version, "STYLE": style, "DATA": data_text,
             "WORKER": inside_script(worker, "the worker's script"), "SCRIPT": script}
    page = re.sub(r"@([A-Z]+)@", lambda m: parts[m.group(1)], page)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
