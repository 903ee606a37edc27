#!/usr/bin/env bash
# Asks Windows' GetPrivateProfileIntA, under Wine, for each setting of the plugin in the INI that
# ships, the way the plugin asks (".\KelmTarrow.ini" in the current folder), and fails unless every
# answer is the key's default. Each key is asked twice: once with its default as the fallback, as
# the plugin does, and once with a fallback that no setting has, so a key missing from the file, or
# hidden behind a note that the reader took for a key, cannot pass.
#
#   tools/ini-probe/check-shipped-ini.sh TARROW-CHECK INI_PROBE_EXE [INI-FILE]
#
# The keys and their defaults are the plugin's own table, as `tarrow-check --list-settings` prints it;
# INI_PROBE_EXE is ini_probe.exe of the mingw build. Needs Wine. Environment: WINE (default
# /usr/lib/wine/wine64), WINEPREFIX (default /tmp/wineprefix-ini, made on first use).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
check=$1
probe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") # run from another folder
ini=${3:-$root/dist/KelmTarrow.ini}
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-ini}
export WINEDEBUG=-all
export LC_ALL=C.UTF-8 # Wine then reads with the ANSI code page 1252, as the reader's tests assume

work=$(mktemp -d /tmp/shipped-ini.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$check" --list-settings >"$work/table"

cp "$ini" "$work/KelmTarrow.ini"

unset_fallback=-424242
: >"$work/questions"
: >"$work/expected"
while read -r section key default; do
    printf '%s\t%s\t%s\n%s\t%s\t%s\n' "$section" "$key" "$default" "$section" "$key" "$unset_fallback" \
        >>"$work/questions"
    printf '%s %s %s\n%s %s %s\n' "$section" "$key" "$default" "$section" "$key" "$default" >>"$work/expected"
done <"$work/table"

# Wine's errors to a file: a wineserver that this run starts keeps its standard error, and a test
# runner waits for every holder of the pipe to close it.
(cd "$work" && "$wine" "$probe" '.\KelmTarrow.ini' questions >answers 2>wine-errors)

asked=$(wc -l <"$work/expected")
[ "$asked" -gt 0 ] || { echo "the settings table lists no key"; exit 1; }
[ "$(wc -l <"$work/answers")" -eq "$asked" ] || { echo "Wine gave $(wc -l <"$work/answers") answers for $asked questions"; exit 1; }

wrong=0
while read -r section key default <&3 && read -r got <&4; do
    got=${got%$'\r'}
    if [ "$got" != "$default" ]; then
        echo "$ini: [$section] $key: Windows reads $got, the default is $default"
        wrong=$((wrong + 1))
    fi
done 3<"$work/expected" 4<"$work/answers"
echo "$asked questions asked, $wrong wrong"
[ "$wrong" = 0 ]
