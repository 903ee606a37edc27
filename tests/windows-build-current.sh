#!/bin/sh
# Fails when anything in the mingw build is older than its sources, so that no test under Wine runs
# yesterday's DLL: asks ninja, without building, what it would do, and names what is out of date.
#
#   tests/windows-build-current.sh NINJA MINGW-BUILD
set -eu
ninja=$1
build=$2

if out=$("$ninja" -C "$build" -n -d explain 2>&1) && printf '%s\n' "$out" | grep -q '^ninja: no work to do'; then
    echo "$build is up to date with its sources"
    exit 0
fi
echo "STALE: $build is older than its sources; the tests under Wine would run the old programs."
echo "Build it first: make dll (or cmake --build --preset mingw). What ninja would redo:"
printf '%s\n' "$out" | grep -v '^ninja: Entering' | sed -n '1,20p'
exit 1
