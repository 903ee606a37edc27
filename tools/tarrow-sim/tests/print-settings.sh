#!/usr/bin/env bash
# tarrow-sim --print-settings: the shipped INI gives every default; a file of our own gives the flags
# and numbers it sets, named as FILE or with --ini, or read from ./KelmTarrow.ini when no file is
# named; a missing file gives the defaults. The expected lines come from the plugin's table of
# settings as `tarrow-check --list-settings` prints it, not from what tarrow-sim loaded.
#
#   tools/tarrow-sim/tests/print-settings.sh TARROW-SIM TARROW-CHECK
set -euo pipefail

sim=$1
check=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d /tmp/tarrow-print-settings.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# The table's order and defaults, as "Key = value" lines.
"$check" --list-settings | awk 'NF == 3 { print $2 " = " $3 }' >"$work/defaults"
[ -s "$work/defaults" ] || { echo "FAIL: tarrow-check --list-settings lists no setting"; exit 1; }

expect() { # what, expected file, command...
    local what=$1 want=$2
    shift 2
    if ! "$@" >"$work/got" 2>"$work/err"; then
        echo "FAIL: $what: exit status $?"
        failed=1
    elif ! diff -u "$want" "$work/got"; then
        echo "FAIL: $what"
        failed=1
    fi
}

expect "the shipped INI" "$work/defaults" "$sim" --print-settings "$root/dist/KelmTarrow.ini"

# Flags are what the value set (any nonzero is 1); numbers are as read, hexadecimal too.
mkdir "$work/game"
cat >"$work/game/KelmTarrow.ini" <<'INI'
[TARROW]
Track_Weapons=5
Track_Objects=0
Track_Living_Horses=-1
[RANGE]
Add_To_Tracking_Range=75
Deletion_Range_Wilderness=0x40
[PERFORMANCE]
Should_Use_Lowest_Acceptable_FPS=0
Lowest_Acceptable_FPS=45
INI
sed -e 's/^Track_Objects = 1/Track_Objects = 0/' -e 's/^Add_To_Tracking_Range = 60/Add_To_Tracking_Range = 75/' \
    -e 's/^Deletion_Range_Wilderness = 600/Deletion_Range_Wilderness = 64/' \
    -e 's/^Should_Use_Lowest_Acceptable_FPS = 1/Should_Use_Lowest_Acceptable_FPS = 0/' \
    -e 's/^Lowest_Acceptable_FPS = 30/Lowest_Acceptable_FPS = 45/' "$work/defaults" >"$work/ours"
(cd "$work/game" && expect "./KelmTarrow.ini by default" "$work/ours" "$sim" --print-settings)
expect "a file named" "$work/ours" "$sim" --print-settings "$work/game/KelmTarrow.ini"
expect "a file named with --ini, before" "$work/ours" "$sim" --ini "$work/game/KelmTarrow.ini" --print-settings
expect "a file named with --ini, after" "$work/ours" "$sim" --print-settings --ini "$work/game/KelmTarrow.ini"
if "$sim" --print-settings --ini "$work/game/KelmTarrow.ini" "$root/dist/KelmTarrow.ini" >/dev/null 2>&1; then
    echo "FAIL: two files, one with --ini, are taken without a word"
    failed=1
fi
expect "a missing file" "$work/defaults" "$sim" --print-settings "$work/no-such.ini"
grep -q "no such file" "$work/err" || { echo "FAIL: a missing file goes unmentioned"; failed=1; }

[ "$failed" = 0 ] && echo "print-settings: every case as expected"
exit "$failed"
