#!/usr/bin/env bash
# Writes COUNT random INI files from SEED, asks Wine's GetPrivateProfileIntA and our settings reader
# the same queries about each, and reports every answer that differs. Exits 1 on any disagreement.
#
#   tools/ini-fuzz/differential.sh [--seed N] [--count N] [--work DIR] [--tool PATH] [--jobs N]
#
# --work is where the probe (and, without --tool, ini_fuzz) are built and the files written, in
# WORK/run, which is removed after a clean run and kept after a failing one. --tool names a prebuilt
# ini_fuzz. --jobs is how many Wine processes share the files (default one per 2500 files).
# Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default /tmp/wineprefix-ini).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seed=1
count=1000
work=$root/build/fuzz
tool=
jobs=
while [ $# -gt 0 ]; do
    case $1 in
    --seed) seed=$2 ;;
    --count) count=$2 ;;
    --work) work=$2 ;;
    --tool) tool=$2 ;;
    --jobs) jobs=$2 ;;
    *)
        echo "usage: $0 [--seed N] [--count N] [--work DIR] [--tool PATH] [--jobs N]" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -n "$jobs" ] || jobs=$(((count + 2499) / 2500))
[ "$jobs" -ge 1 ] || jobs=1

wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-ini}
export WINEDEBUG=-all
# The answers depend on the ANSI code page: this locale makes Wine use 1252.
export LC_ALL=C.UTF-8

mkdir -p "$work"
work=$(cd "$work" && pwd)
probe=$work/ini_probe.exe
if [ ! -x "$probe" ] || [ "$probe" -ot "$root/tools/ini-probe/ini_probe.cpp" ]; then
    x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Werror -static \
        -o "$probe.new" "$root/tools/ini-probe/ini_probe.cpp"
    mv "$probe.new" "$probe"
fi
if [ -n "$tool" ]; then
    tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
else
    # Our side runs under AddressSanitizer and UndefinedBehaviorSanitizer too.
    tool=$work/ini_fuzz
    if [ ! -x "$tool" ] || [ "$tool" -ot "$here/ini_fuzz.cpp" ] ||
        [ "$tool" -ot "$root/src/host/profile_reader.cpp" ] || [ "$tool" -ot "$root/src/host/profile_reader.h" ]; then
        clang++ -std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -Wall -Wextra -Werror -I "$root/src" \
            -o "$tool.new" "$here/ini_fuzz.cpp" "$root/src/host/profile_reader.cpp"
        mv "$tool.new" "$tool"
    fi
fi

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
