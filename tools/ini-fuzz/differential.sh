#!/usr/bin/env bash
# Writes COUNT random INI files from SEED, asks Wine's GetPrivateProfileIntA and our settings reader
# the same queries about each, and reports every answer that differs. Exits 1 on any disagreement.
#
#   tools/ini-fuzz/differential.sh --probe INI_PROBE_EXE --tool INI_FUZZ --work DIR [--seed N]
#                                  [--count N] [--jobs N]
#
# --probe is ini_probe.exe of the mingw build, --tool an ini_fuzz of a Linux build (the sanitize
# preset's runs our side under AddressSanitizer and UndefinedBehaviorSanitizer). The files are
# written in WORK/run, which is removed after a clean run and kept after a failing one. --jobs is how
# many Wine processes share the files (default one per 2500 files).
# Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default /tmp/wineprefix-ini).
set -euo pipefail

seed=1
count=1000
work=
probe=
tool=
jobs=
usage="usage: $0 --probe INI_PROBE_EXE --tool INI_FUZZ --work DIR [--seed N] [--count N] [--jobs N]"
while [ $# -gt 0 ]; do
    case $1 in
    --seed) seed=$2 ;;
    --count) count=$2 ;;
    --work) work=$2 ;;
    --probe) probe=$2 ;;
    --tool) tool=$2 ;;
    --jobs) jobs=$2 ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -n "$probe" ] && [ -n "$tool" ] && [ -n "$work" ] || { echo "$usage" >&2; exit 2; }
for program in "$probe" "$tool"; do
    [ -x "$program" ] || { echo "$0: no program $program" >&2; exit 2; }
done
probe=$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
[ -n "$jobs" ] || jobs=$(((count + 2499) / 2500))
[ "$jobs" -ge 1 ] || jobs=1

wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-ini}
export WINEDEBUG=-all
# The answers depend on the ANSI code page: this locale makes Wine use 1252.
export LC_ALL=C.UTF-8

mkdir -p "$work"
work=$(cd "$work" && pwd)
run=$work/run
rm -rf "$run"
"$tool" generate --seed "$seed" --count "$count" "$run"

cd "$run"
# A first start in a new prefix sets it up; done once here rather than by every job at once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    : >empty-list
    "$wine" "$probe" --list empty-list >/dev/null 2>&1 || true
fi
split -n "l/$jobs" -d -a 3 list part.
failed=0
pids=()
for part in part.*; do
    "$wine" "$probe" --list "$part" >"answers.$part" 2>"errors.$part" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
for part in part.*; do
    if [ -s "errors.$part" ]; then
        echo "the probe failed on $part: $(head -c 300 "errors.$part")"
        failed=1
    fi
done
cat answers.part.* >answers

status=0
"$tool" compare --answers answers "$run" || status=$?
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
    echo "files kept in $run"
    exit 1
fi
cd "$work"
rm -rf "$run"
