#!/usr/bin/env bash
# Runs tarrow-sim on every example scenario, as a user would, and checks what it writes: the three
# files, a timeline row for every tenth of a second, both pictures rendered by librsvg's
# rsvg-convert into pictures that are not blank, no progress bar when standard error is not a
# terminal, and a progress bar when it is; and --ini taking effect.
#
#   tools/tarrow-sim/tests/check-outputs.sh TARROW-SIM
set -euo pipefail

sim=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tarrow-sim-outputs.XXXXXX)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

count=0
for scenario in "$here"/../../../scenarios/*.scn; do
    name=$(basename "$scenario" .scn)
    count=$((count + 1))
    if ! "$sim" --out "$work" "$scenario" >"$work/$name.stdout" 2>"$work/$name.stderr"; then
        fail "$name: tarrow-sim failed: $(cat "$work/$name.stderr")"
        continue
    fi
    grep -qE '\[[#-]{10,}\]' "$work/$name.stderr" && fail "$name: a progress bar, though standard error is no terminal"

    duration=$(awk '$1 == "duration" { print $2 }' "$scenario")
    rows=$(($(wc -l <"$work/$name-timeline.csv") - 1))
    want=$(awk -v d="$duration" 'BEGIN { printf "%d", d * 10 + 1.5 }')
    [ "$rows" -eq "$want" ] || fail "$name: $rows timeline rows for $duration s, want $want"

    for picture in chart map; do
        svg=$work/$name-$picture.svg
        png=$work/$name-$picture.png
        if ! rsvg-convert "$svg" -o "$png" 2>"$work/rsvg.err"; then
            fail "$name-$picture.svg: rsvg-convert refused it: $(cat "$work/rsvg.err")"
            continue
        fi
        python3 "$here/check_png.py" "$png" || fail "$name-$picture.png is not a picture worth the name"
    done
done
[ "$count" -ge 2 ] || fail "only $count example scenarios"

# --ini: the shootout with the governor switched off keeps the wilderness range where it was set,
# where with the defaults the poor frame rate shrinks it.
column() { awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next } { print $c }' "$1"; }
mkdir "$work/off"
"$sim" --ini "$here/../../../scenarios/governor-off.ini" --out "$work/off" "$here/../../../scenarios/shootout.scn" >/dev/null ||
    fail "shootout with governor-off.ini: tarrow-sim failed"
[ "$(column "$work/off/shootout-timeline.csv" wilderness_range | sort -u)" = 600 ] ||
    fail "with the governor off the wilderness range still moved"
[ "$(column "$work/shootout-timeline.csv" wilderness_range | sort -n | head -n 1)" -lt 500 ] ||
    fail "with the defaults the shootout's poor frame rate did not shrink the wilderness range"

# In a terminal the progress bar is drawn on standard error, and ends at 100%.
first=$(ls "$here"/../../../scenarios/*.scn | head -n 1)
python3 - "$sim" "$work" "$first" <<'PY' || fail "no progress bar in a terminal"
import os, pty, sys
sim, work, scenario = sys.argv[1:]
pid, fd = pty.fork()
if pid == 0:
    # Standard error (and output) is the terminal.
    os.execv(sim, [sim, "--out", work, scenario])
seen = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
_, status = os.waitpid(pid, 0)
sys.exit(0 if os.waitstatus_to_exitcode(status) == 0 and b"100%" in seen and b"[####" in seen else 1)
PY

[ "$failed" = 0 ] && echo "$count scenarios: outputs written, both pictures rendered"
exit "$failed"
