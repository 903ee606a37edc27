# Sourced by the check's Wine tests that run the mingw build: Wine, its prefix, and the test's
# reporting. The sourcing script sets `set -uo pipefail` and counts its FAIL lines in `failures`.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all
failures=0

expect() { # what, got, expected
    if [[ "$2" == "$3" ]]; then
        echo "ok    $1: $2"
    else
        echo "FAIL  $1: got '$2', expected '$3'"
        failures=$((failures + 1))
    fi
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# From tarrow-run's --machine report of the probe scenario: what the plugin read, as it played
# (vehicles tracked or not, the two add ranges, the town and wilderness deletion ranges).
plugin_values() {
    awk '{ for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] } }
         $1 == "script" && f["index"] == 3 { v = f["finished"] ? 0 : 1 }
         $1 == "addprobe" && f["kind"] == "weapon" { a = f["range"] }
         $1 == "addprobe" && f["kind"] == "horse" { h = f["range"] }
         $1 == "probe" { t = f["town"]; w = f["wild"] }
         { delete f } END { printf "%s %s %s %s %s", v, a, h, t, w }' "$1"
}
