#!/usr/bin/env bash
# Runs the scenario format's libFuzzer target (scenario_fuzzer of the fuzz preset: clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) for a bounded time, seeded with the example
# scenarios. Exits nonzero when it finds a fault; the input is kept as WORK/crash-* (or leak-*,
# timeout-*, oom-*).
#
#   tools/scenario-fuzz/fuzz.sh --fuzzer SCENARIO_FUZZER --work DIR [--time SECONDS]
#
# The corpus stays in WORK/corpus between runs.
set -euo pipefail

seconds=60
work=
fuzzer=
usage="usage: $0 --fuzzer SCENARIO_FUZZER --work DIR [--time SECONDS]"
while [ $# -gt 0 ]; do
    case $1 in
    --time) seconds=$2 ;;
    --work) work=$2 ;;
    --fuzzer) fuzzer=$2 ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -n "$fuzzer" ] && [ -n "$work" ] || { echo "$usage" >&2; exit 2; }
[ -x "$fuzzer" ] || { echo "$0: no program $fuzzer" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)

mkdir -p "$work/corpus" "$work/seeds"
work=$(cd "$work" && pwd)
cp "$tree"/scenarios/*.scn "$tree"/tools/playground/rides/*.scn "$here"/seeds/*.scn "$work/seeds/"
# Each line of every-line.scn alone after a short duration: small inputs, whose bytes each mutation
# is likelier to hit.
n=0
grep -v -e '^#' -e '^duration' "$here/seeds/every-line.scn" | while IFS= read -r line; do
    n=$((n + 1))
    printf 'duration 1\n%s\n' "$line" >"$work/seeds/line-$n.scn"
done

# A refusal or a crash within a second is what matters; a slow input is a hang (-timeout), and one
# that asks for more memory than a scenario may is a fault too (-rss_limit_mb).
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -use_value_profile=1 -print_final_stats=1 \
    -dict="$here/scenario.dict" -artifact_prefix="$work/" "$work/corpus" "$work/seeds" \
    2>"$work/libfuzzer.log" || {
    tail -n 40 "$work/libfuzzer.log"
    echo "libFuzzer found a fault in the scenario player; log in $work/libfuzzer.log"
    exit 1
}
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/libfuzzer.log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/libfuzzer.log")
coverage=$(grep -o 'cov: [0-9]*' "$work/libfuzzer.log" | tail -n 1)
echo "scenario fuzzer: $runs runs in ${seconds} s ($speed/s), $coverage, corpus $(find "$work/corpus" -type f | wc -l) inputs, no faults"
