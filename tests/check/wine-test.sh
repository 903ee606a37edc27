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
