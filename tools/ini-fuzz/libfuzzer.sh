#!/usr/bin/env bash
# Runs the settings reader's libFuzzer target (reader_fuzzer of the fuzz preset: clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) for a bounded time. Exits nonzero when it finds a
# fault; the input is kept as WORK/crash-*.
#
#   tools/ini-fuzz/libfuzzer.sh --fuzzer READER_FUZZER --work DIR [--generator INI_FUZZ] [--time SECONDS]
#
# The corpus stays in WORK/corpus between runs; files from the generator (an ini_fuzz), written to
# WORK/seeds once, seed it.
set -euo pipefail

seconds=60
work=
fuzzer=
generator=
usage="usage: $0 --fuzzer READER_FUZZER --work DIR [--generator INI_FUZZ] [--time SECONDS]"
while [ $# -gt 0 ]; do
    case $1 in
    --time) seconds=$2 ;;
    --work) work=$2 ;;
    --fuzzer) fuzzer=$2 ;;
    --generator) generator=$2 ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -n "$fuzzer" ] && [ -n "$work" ] || { echo "$usage" >&2; exit 2; }
for program in "$fuzzer" ${generator:+"$generator"}; do
    [ -x "$program" ] || { echo "$0: no program $program" >&2; exit 2; }
done

mkdir -p "$work/corpus"
work=$(cd "$work" && pwd)

# Generated files reach long lines and our keys past them sooner than mutation alone.
seeds=()
if [ ! -d "$work/seeds/ini" ] && [ -n "$generator" ]; then
    "$generator" generate --seed 1 --count 300 "$work/seeds"
fi
[ -d "$work/seeds/ini" ] && seeds=("$work/seeds/ini")

# Inputs past 4096 bytes cross the file reader's chunk boundary.
"$fuzzer" -max_total_time="$seconds" -max_len=10000 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "${seeds[@]}" 2>"$work/libfuzzer.log" || {
    tail -n 40 "$work/libfuzzer.log"
    echo "libFuzzer found a fault; log in $work/libfuzzer.log"
    exit 1
}
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/libfuzzer.log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/libfuzzer.log")
coverage=$(grep -o 'cov: [0-9]*' "$work/libfuzzer.log" | tail -n 1)
echo "libfuzzer: $runs runs in ${seconds} s ($speed/s), $coverage, corpus $(find "$work/corpus" -type f | wc -l) inputs, no faults"
