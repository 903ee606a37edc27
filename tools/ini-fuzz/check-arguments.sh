#!/usr/bin/env bash
# ini_fuzz's command line: each wrong use exits 2 and writes nothing, and a right one writes exactly
# the files it was asked for. A count that read as zero would make the differential run pass on no
# files at all.
#
#   tools/ini-fuzz/check-arguments.sh INI_FUZZ
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/ini-fuzz-arguments.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

wrong_uses=(
    ""
    "fuzz --count 3 DIR"
    "generate"
    "generate --count 3"
    "generate --count 3x DIR"
    "generate --count -1 DIR"
    "generate --count '' DIR"
    "generate --seed two DIR"
    "generate --count 3 DIR extra"
    "generate --answers FILE DIR"
    "generate --unknown DIR"
    "compare DIR"
    "compare --count 3 --answers FILE DIR"
)
for use in "${wrong_uses[@]}"; do
    eval "set -- ${use//DIR/\"\$work/out\"}"
    status=0
    timeout 10 "$tool" "$@" >/dev/null 2>&1 || status=$? # a count read as huge would run on
    if [ "$status" -ne 2 ] || [ -e "$work/out" ]; then
        echo "ini_fuzz $use: exit $status$([ -e "$work/out" ] && echo ', and it wrote files'), want exit 2 and nothing written"
        failed=1
    fi
    rm -rf "$work/out"
done

"$tool" generate --seed 7 --count=3 "$work/out" >/dev/null
written=$(find "$work/out/ini" -name '*.ini' | wc -l)
listed=$(wc -l <"$work/out/list")
if [ "$written" -ne 3 ] || [ "$listed" -ne 3 ]; then
    echo "ini_fuzz generate --count=3: $written files, $listed in the list, want 3 and 3"
    failed=1
fi
# The same seed gives the same files; another seed gives others.
"$tool" generate --seed 7 --count 3 "$work/again" >/dev/null
"$tool" generate --seed 8 --count 3 "$work/other" >/dev/null
diff -r "$work/out/ini" "$work/again/ini" >/dev/null || { echo "--seed 7 twice gave different files"; failed=1; }
! diff -r "$work/out/ini" "$work/other/ini" >/dev/null || { echo "--seed 7 and --seed 8 gave the same files"; failed=1; }

[ "$failed" -eq 0 ] && echo "ini_fuzz: ${#wrong_uses[@]} wrong uses refused, a right one written"
exit "$failed"
