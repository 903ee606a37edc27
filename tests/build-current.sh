#!/bin/sh
# Fails when anything in another build of this tree is older than its sources, so that no test runs
# yesterday's programs or page (the mingw build's DLL under Wine, the wasm build's page in the
# browsers): asks ninja, without building, what it would do, and names what is out of date.
#
#   tests/build-current.sh NINJA BUILD HOW-TO-BUILD-IT
set -eu
ninja=$1
build=$2
how=$3

if out=$("$ninja" -C "$build" -n -d explain 2>&1) && printf '%s\n' "$out" | grep -q '^ninja: no work to do'; then
    echo "$build is up to date with its sources"
    exit 0
fi
echo "STALE: $build is older than its sources; the tests that use it would run the old build."
echo "Build it first: $how. What ninja would redo:"
printf '%s\n' "$out" | grep -v '^ninja: Entering' | sed -n '1,20p'
exit 1
