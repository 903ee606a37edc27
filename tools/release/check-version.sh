#!/usr/bin/env bash
# Reads each file's version resource under Wine, as Explorer's Details tab does (VERSION_PROBE_EXE:
# version-probe.exe of the mingw build), and checks it against the build's version: both version
# numbers, both version strings, ProductName Tarrow, CompanyName and LegalCopyright (Explorer's
# Copyright field), the file's own name as OriginalFilename, a FileDescription, and the file type (a
# DLL for .asi and .dll, a program for .exe).
#
#   tools/release/check-version.sh VERSION_PROBE_EXE VERSION FILE...
#
# Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default build/wineprefix).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all

if (($# < 3)); then
    echo "usage: $0 VERSION_PROBE_EXE VERSION FILE..." >&2
    exit 2
fi
probe=$1
version=$2
shift 2
if [[ ! -f $probe ]]; then
    echo "missing $probe: build the mingw preset first (make dll)" >&2
    exit 1
fi
# FILEVERSION's four numbers: the version's, then zeros.
IFS=. read -r -a parts <<<"$version"
while ((${#parts[@]} < 4)); do parts+=(0); done
numbers=$(IFS=.; printf '%s' "${parts[*]:0:4}")

failures=0
expect() {
    if [[ "$2" == "$3" ]]; then
        printf 'ok    %s: %s\n' "$1" "$2"
    else
        printf "FAIL  %s: got '%s', expected '%s'\n" "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

for file in "$@"; do
    name=$(basename "$file")
    case $name in
    *.exe) type=1 ;; # VFT_APP
    *) type=2 ;;     # VFT_DLL
    esac
    if ! report=$("$wine" "$probe" "$file" | tr -d '\r'); then
        printf 'FAIL  %s: the probe read no version resource\n' "$name"
        failures=$((failures + 1))
        continue
    fi
    value() { sed -n "s/^$1=//p" <<<"$report"; }
    expect "$name FILEVERSION" "$(value fixedFileVersion)" "$numbers"
    expect "$name PRODUCTVERSION" "$(value fixedProductVersion)" "$numbers"
    expect "$name FileVersion" "$(value FileVersion)" "$version"
    expect "$name ProductVersion" "$(value ProductVersion)" "$version"
    expect "$name ProductName" "$(value ProductName)" Tarrow
    expect "$name CompanyName" "$(value CompanyName)" "The Tarrow developers"
    expect "$name LegalCopyright" "$(value LegalCopyright)" "Copyright (C) 2026 The Tarrow developers"
    expect "$name OriginalFilename" "$(value OriginalFilename)" "$name"
    expect "$name file type" "$(value fixedFileType)" "$type"
    description=$(value FileDescription)
    if [[ -n $description ]]; then
        printf 'ok    %s FileDescription: %s\n' "$name" "$description"
    else
        printf 'FAIL  %s: no FileDescription\n' "$name"
        failures=$((failures + 1))
    fi
done
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
