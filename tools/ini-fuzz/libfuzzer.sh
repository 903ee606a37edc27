#!/usr/bin/env bash
# Runs the settings reader's libFuzzer target (under AddressSanitizer and UndefinedBehaviorSanitizer)
# for a bounded time. Exits nonzero when it finds a fault; the input is kept as WORK/crash-*.
#
#   tools/ini-fuzz/libfuzzer.sh [--time SECONDS] [--work DIR]
#
# The corpus stays in WORK/corpus between runs; files from the generator of WORK/ini_fuzz (built
# there by differential.sh) seed it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=60
work=$root/build/fuzz
while [ $# -gt 0 ]; do
    case $1 in
    --time) seconds=$2 ;;
    --work) work=$2 ;;
    *)
        echo "usage: $0 [--time SECONDS] [--work DIR]" >&2
        exit 2
        ;;
    esac
    shift 2
done

mkdir -p "$work/corpus"
work=$(cd "$work" && pwd)
fuzzer=$work/reader_fuzzer
if [ ! -x "$fuzzer" ] || [ "$fuzzer" -ot "$here/reader_fuzzer.cpp" ] ||
    [ "$fuzzer" -ot "$root/src/host/profile_reader.cpp" ] || [ "$fuzzer" -ot "$root/src/host/profile_reader.h" ]; then
    clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Wall -Wextra -Werror -fno-exceptions -fno-rtti -I "$root/src" \
        -o "$fuzzer.new" "$here/reader_fuzzer.cpp" "$root/src/host/profile_reader.cpp"
    mv "$fuzzer.new" "$fuzzer"
fi

# Generated files reach long lines and our keys past them sooner than mutation alone.
seeds=()
if [ ! -d "$work/seeds/ini" ] && [ -x "$work/ini_fuzz" ]; then
    "$work/ini_fuzz" generate --seed 1 --count 300 "$work/seeds"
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
