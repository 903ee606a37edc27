#!/usr/bin/env bash
# KelmTarrow-check.exe under Wine on a terminal of its own: started alone on its console, as
# Explorer starts it, it keeps its window open until Enter; started from cmd.exe, it does not wait.
# On the console, a folder named in letters outside the code pages (Jürgen Дмитрий) shows as it is.
# script(1) gives Wine the terminal that a console needs; the input is held back for a while, so a
# program that waits finishes only after it.
#
#   tests/check/console-wait.sh KELMTARROW-CHECK.EXE
set -uo pipefail

exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all
work=$(mktemp -d /tmp/tarrow-console-wait.XXXXXX)
failed=0

game="$work/Jürgen Дмитрий"
mkdir "$game"
cp "$root/dist/KelmTarrow.ini" "$work/"
touch "$work/RDR2.exe" "$work/dinput8.dll" "$work/ScriptHookRDR2.dll" "$work/KelmTarrow.asi"
cp "$work"/* "$game/" 2>/dev/null
cd "$work" || exit 1

# run NAME COMMAND [ENTER-AFTER]: the milliseconds it took and what it showed, without the
# terminal's cursor codes and spaces. Without ENTER-AFTER no Enter comes: a program that waits
# runs into the timeout. The input's writer holds nothing of ours open and is ended at once.
run() {
    local started feeder
    started=$(date +%s%N)
    if [ -n "${3:-}" ]; then
        exec 3< <(exec 2>/dev/null; sleep "$3"; printf '\r'; exec sleep 60)
    else
        exec 3< <(exec 2>/dev/null; exec sleep 60)
    fi
    feeder=$!
    timeout 20 script -qec "$2" /dev/null <&3 >"$1.raw" 2>&1
    status=$?
    kill "$feeder" 2>/dev/null
    exec 3<&-
    took=$((($(date +%s%N) - started) / 1000000))
    shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1.raw" | tr -d ' \r\n')
}
expect() { # what, condition...
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failed=1; fi
}

run alone "$wine '$exe'" 3
expect "alone on its console: exit status 0 ($status)" test "$status" = 0
expect "  ... it asks for Enter" grep -q "PressEntertoclosethiswindow" <<<"$shown"
expect "  ... and waits for it (${took} ms, Enter after 3 s)" test "$took" -ge 3000
expect "  ... after the whole report" grep -q "Nowarnings:Tarrowwillusethevaluesabove.PressEnter" <<<"$shown"

run shared "$wine cmd /c 'Z:${exe//\//\\}'"
expect "from cmd.exe: exit status 0 ($status)" test "$status" = 0
expect "  ... the report is there" grep -q "Nowarnings:Tarrowwillusethevaluesabove." <<<"$shown"
expect "  ... it does not ask for Enter" test "$(grep -c "PressEnter" <<<"$shown")" = 0
expect "  ... nor wait for an Enter that never comes (${took} ms)" test "$took" -lt 20000

# The terminal stands for the console: Wine turns the console's letters into the terminal's UTF-8.
cd "$game" || exit 1
run letters "$wine cmd /c 'Z:${exe//\//\\}'"
expect "in a folder named Jürgen Дмитрий: exit status 0 ($status)" test "$status" = 0
expect "  ... the console shows the folder's name as it is" grep -qF "JürgenДмитрий\KelmTarrow.ini" <<<"$shown"
cd "$work" || exit 1

if [ "$failed" = 0 ]; then
    rm -rf "$work"
    echo "console wait: as expected"
else
    echo "kept in $work"
fi
exit "$failed"
