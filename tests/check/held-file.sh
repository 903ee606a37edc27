#!/usr/bin/env bash
# A KelmTarrow.ini that another program holds open with no sharing (hold_file.exe), under Wine.
# While it is held, the check must say so and that Tarrow uses every default, and the real
# KelmTarrow.asi (loaded by the stand-in host, tarrow-run.exe, in the same folder) must play the
# probe scenario with the values it plays with in a folder with no KelmTarrow.ini: every default.
# Once it is let go, the check reads the file again. Unheld, the file's values show in the probe,
# so the plugin's defaults under the hold come from the hold.
#
# The runs are paced: with its defaults the governor judges real seconds, and the probe shows the
# default ranges only once a second has been judged good. What else the governor did (when the
# first hold came, how many natives it took) follows real time, so only the values are compared.
#
#   tests/check/held-file.sh BUILD-MINGW
#
# Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default build/wineprefix).
set -uo pipefail

mingw=$(cd "$1" && pwd)
. "$(dirname "$0")/wine-test.sh"
work=$(mktemp -d /tmp/tarrow-held-file.XXXXXX)
marker=$work/held
holder=""
# A test that stops early lets go of the file too.
trap 'rm -f "$marker"; [[ -n $holder ]] && wait "$holder" 2>/dev/null' EXIT

play() { # folder, name: the probe scenario, paced, in the folder
    (cd "$1" && "$wine" "$mingw/tarrow-run.exe" --machine probe >"$work/$2.report" 2>"$work/$2.err")
    expect "$2: tarrow-run's exit status" "$?" 0
}
check() { # name: the check with no argument in the game folder
    (cd "$game" && "$wine" "$game/KelmTarrow-check.exe" >"$work/$1.out" 2>"$work/$1.err" </dev/null)
    echo $?
}
table_value() { awk -v key="$1" '$1 == key { print $2 }' "$2"; }

game=$work/game
bare=$work/bare # the same folder with no KelmTarrow.ini
for folder in "$game" "$bare"; do
    mkdir -p "$folder"
    touch "$folder/RDR2.exe" "$folder/dinput8.dll"
    cp "$mingw/ScriptHookRDR2.dll" "$mingw/KelmTarrow.asi" "$mingw/KelmTarrow-check.exe" "$folder/"
done
printf '[TARROW]\r\nTrack_Vehicles=0\r\n[RANGE]\r\nAdd_To_Tracking_Range=21\r\n' >"$game/KelmTarrow.ini"
printf 'Add_To_Tracking_Range_Living_Horses=11\r\nDeletion_Range_In_Town=251\r\n' >>"$game/KelmTarrow.ini"
printf 'Deletion_Range_Wilderness=401\r\n[PERFORMANCE]\r\nShould_Use_Lowest_Acceptable_FPS=0\r\n' >>"$game/KelmTarrow.ini"

# vehicles, add, horse, town, wild
defaults="1 60 30 300 600"
play "$bare" defaults
expect "no file: the plugin plays with every default" "$(plugin_values "$work/defaults.report")" "$defaults"
play "$game" unheld
expect "unheld: the plugin plays with the file's values" "$(plugin_values "$work/unheld.report")" "0 21 11 251 401"

(cd "$game" && exec "$wine" "$mingw/hold_file.exe" KelmTarrow.ini "$(windows_path "$marker")" 30) \
    >"$work/holder.out" 2>"$work/holder.err" &
holder=$!
for ((i = 0; i < 1000; i++)); do # until the file is held: Wine may take seconds to start under load
    [[ -e $marker ]] && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.02
done
expect "hold_file.exe holds the file" "$([[ -e $marker ]] && echo held || cat "$work/holder.err")" held

expect "held: the check's exit status" "$(check held)" 2
expect "held: the check writes nothing to standard output" "$(wc -c <"$work/held.out")" 0
expect "held: the check says why, and what Tarrow does" "$(tr '\r\n' '  ' <"$work/held.err" | tr -s ' ' | sed 's/ $//')" \
    "KelmTarrow-check.exe: cannot read $(windows_path "$game/KelmTarrow.ini"): another program holds it open. Close it there and run the check again. If the game starts while the file is held, Tarrow cannot read it either and uses every default."
play "$game" held
expect "held: the plugin plays with every default, as with no KelmTarrow.ini" \
    "$(plugin_values "$work/held.report")" "$defaults"

rm -f "$marker"
wait "$holder"
expect "hold_file.exe held the file to the end and let go when told" "$?" 0
holder=""

expect "let go: the check's exit status" "$(check free)" 0
expect "let go: the check reads the file's values" \
    "$(table_value Add_To_Tracking_Range "$work/free.out") $(table_value Deletion_Range_In_Town "$work/free.out")" \
    "21 251"

if ((failures > 0)); then
    echo "$failures check(s) failed; kept in $work"
    exit 1
fi
rm -rf "$work"
echo "all checks passed"
