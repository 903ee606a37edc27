#!/bin/sh
# The reports of every built-in scenario as a player reads them (the table, the sentences, the
# probes, the windows, the unload), from the Linux runner with the plugin's code linked in, the
# runner's list of them and a few machine reports, against their recording: a change in what the human report says, or in
# what a ride does, fails here. On Linux the calendar follows the game clock, so the reports are the
# same bytes on every run. `make reports-baseline` rewrites the recording.
#
#   tests/e2e/scenario-reports.sh RUNNER RECORDING [--write]
set -eu
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
recording=$2
folder=$(mktemp -d /tmp/tarrow-scenario-reports.XXXXXX)
trap 'rm -rf "$folder"' EXIT
# The runner lists its scenarios after its usage, which names the program: from "scenarios:" on.
"$runner" --no-such-option 2>&1 | sed -n '/^scenarios:/,$p' >"$folder/list.txt" || true
[ -s "$folder/list.txt" ] || { echo "FAIL: the runner listed no scenarios"; exit 1; }
{
    cat "$folder/list.txt"
    # In an empty game folder: the plugin on its defaults.
    for name in $(sed -n 's/^  \([^ ]*\) .*/\1/p' "$folder/list.txt"); do
        printf '\n==== %s --compare\n' "$name"
        (cd "$folder" && "$runner" --compare "$name" 2>"$folder/live.txt") ||
            { cat "$folder/live.txt" >&2; echo "FAIL: the runner failed on $name" >&2; exit 1; }
    done
    # The machine report (what the tests under Wine read) of the rides with the player's own horse,
    # the probes and the add ladders, and one ride without the plugin alone.
    for run in "--machine demo" "--machine probe" "--no-plugin fps"; do
        printf '\n==== %s\n' "$run"
        # shellcheck disable=SC2086
        (cd "$folder" && "$runner" $run 2>"$folder/live.txt") ||
            { cat "$folder/live.txt" >&2; echo "FAIL: the runner failed on $run" >&2; exit 1; }
    done
} >"$folder/reports.txt"
if [ "${3:-}" = --write ]; then
    cp "$folder/reports.txt" "$recording"
    echo "wrote $recording"
    exit 0
fi
if ! diff -u "$recording" "$folder/reports.txt"; then
    echo "FAIL: the scenarios' reports differ from $recording (above: - recorded, + now)."
    echo "If the change is meant, make reports-baseline, and say why in the commit."
    exit 1
fi
echo "every built-in scenario's report is the recorded one"
