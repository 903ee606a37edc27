#!/usr/bin/env python3
"""Writes the release folder: the shipped files, their zip and SHA256SUMS.

    make-release.py --out DIR --zip NAME.zip --date SECONDS FILE...

DIR is emptied first. The zip holds the files at its top level, in the order of their names, each
dated SECONDS (the commit's time), with fixed permissions and no extra fields: the same files give
the same zip, byte for byte. SHA256SUMS lists the files and the zip, for `sha256sum -c` in DIR.
"""
import argparse
import hashlib
import os
import shutil
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01, the earliest date a zip entry can carry


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--date", required=True, type=int)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    by_name = {}
    for path in args.files:
        name = os.path.basename(path)
        if name in by_name:
            sys.exit(f"make-release.py: two files named {name}: {by_name[name]} and {path}")
        by_name[name] = path
    names = sorted(by_name)
    # Zip dates are local wall-clock fields; UTC keeps them from depending on the machine's zone.
    date_time = time.gmtime(max(args.date, DOS_EPOCH))[:6]

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    for name in names:
        shutil.copyfile(by_name[name], os.path.join(args.out, name))

    zip_path = os.path.join(args.out, args.zip)
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name in names:
            entry = zipfile.ZipInfo(name, date_time=date_time)
            entry.create_system = 3  # Unix, so that the permissions below mean what they say
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(by_name[name], "rb") as f:
                archive.writestr(entry, f.read(), compresslevel=9)

    with open(os.path.join(args.out, "SHA256SUMS"), "w", newline="\n") as sums:
        for name in names + [args.zip]:
            with open(os.path.join(args.out, name), "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")


if __name__ == "__main__":
    main()
