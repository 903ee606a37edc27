#!/usr/bin/env bash
# The real KelmTarrow.asi and KelmTarrow-check.exe in game folders whose names Windows' ANSI code
# page cannot hold (Cyrillic, CJK, and Ł, which Wine maps to L), and in one with spaces and
# parentheses, as Steam's is. In each, the stand-in host (tarrow-run.exe) loads the plugin, which
# reads .\KelmTarrow.ini as it does in the game; the check, run with no argument in that folder and
# with the file's full path from another folder, must show the path as it is and print the values
# that the plugin read. Beside the Ł folder lies the folder that the ANSI name reaches, with other
# values, so a check that read through the ANSI name would show those. tarrow-run.exe also plays a
# scenario file from each folder, named by its full path. Then a file whose own name the ANSI code
# page cannot hold, given to the check; last, a game folder whose settings file's full path is too
# long for Windows' settings reader.
#
#   tests/check/game-folders.sh BUILD-MINGW
#
# Environment: WINE (default /usr/lib/wine/wine64), WINEPREFIX (default build/wineprefix).
set -uo pipefail

mingw=$(cd "$1" && pwd)
. "$(dirname "$0")/wine-test.sh"
work=$(mktemp -d /tmp/tarrow-game-folders.XXXXXX)

# game_folder DIR N: a complete game folder whose KelmTarrow.ini sets values of its own, from N.
game_folder() {
    mkdir -p "$1"
    touch "$1/RDR2.exe" "$1/dinput8.dll"
    cp "$mingw/ScriptHookRDR2.dll" "$mingw/KelmTarrow.asi" "$mingw/KelmTarrow-check.exe" "$1/"
    printf '[TARROW]\r\nTrack_Vehicles=0\r\n[RANGE]\r\nAdd_To_Tracking_Range=%d\r\n' $((20 + $2)) >"$1/KelmTarrow.ini"
    printf 'Add_To_Tracking_Range_Living_Horses=%d\r\nDeletion_Range_In_Town=%d\r\n' $((10 + $2)) $((250 + $2)) >>"$1/KelmTarrow.ini"
    printf 'Deletion_Range_Wilderness=%d\r\n[PERFORMANCE]\r\nShould_Use_Lowest_Acceptable_FPS=0\r\n' $((400 + $2)) >>"$1/KelmTarrow.ini"
}

# The four values that the probe scenario measures, and the vehicle flag, from the check's table.
check_values() {
    awk '$1 == "Track_Vehicles" { v = $2 } $1 == "Add_To_Tracking_Range" { a = $2 }
         $1 == "Add_To_Tracking_Range_Living_Horses" { h = $2 } $1 == "Deletion_Range_In_Town" { t = $2 }
         $1 == "Deletion_Range_Wilderness" { w = $2 } END { printf "%s %s %s %s %s", v, a, h, t, w }' "$1"
}

n=0
for name in "Дмитрий" "太郎" "Łukasz" "Steam (x86)/steamapps/common/Red Dead Redemption 2"; do
    n=$((n + 1))
    game=$work/Users/$name/Games/RDR2
    game_folder "$game" "$n"
    [[ $name == Łukasz ]] && game_folder "$work/Users/Lukasz/Games/RDR2" 50 # what the ANSI name reaches
    tag="${name%%/*}"

    (cd "$game" && "$wine" "$mingw/tarrow-run.exe" --machine --fast probe >"$work/$n.plugin" 2>"$work/$n.plugin-err")
    expect "$tag: tarrow-run loads the plugin from the folder" "$?" 0
    plugin=$(plugin_values "$work/$n.plugin")
    expect "$tag: the plugin read the folder's own file (vehicles, add, horse, town, wild)" "$plugin" \
        "0 $((20 + n)) $((10 + n)) $((250 + n)) $((400 + n))"
    # The same scenario as a file in that folder, named by its full path.
    cp "$root/scenarios/probe.scn" "$game/probe.scn"
    (cd "$game" && "$wine" "$mingw/tarrow-run.exe" --machine --fast "$(windows_path "$game/probe.scn")" \
        >"$work/$n.file" 2>"$work/$n.file-err")
    expect "$tag: tarrow-run plays a scenario file from the folder" "$?" 0
    expect "$tag: the run is the file's scenario" "$(grep -c '^run run=plugin scene=probe ' "$work/$n.file")" 1

    (cd "$game" && "$wine" "$game/KelmTarrow-check.exe" >"$work/$n.here" 2>&1 </dev/null)
    expect "$tag: the check with no argument, exit status" "$?" 0
    (cd "$work" && "$wine" "$game/KelmTarrow-check.exe" "$(windows_path "$game/KelmTarrow.ini")" \
        >"$work/$n.full" 2>&1 </dev/null)
    expect "$tag: the check given the full path, exit status" "$?" 0
    for run in here full; do
        expect "$tag ($run): the check shows what the plugin read" "$(check_values "$work/$n.$run")" "$plugin"
        # A path that the check broke after a separator, to fit the window, is joined again.
        shown=$(tr -d '\r' <"$work/$n.$run" | sed -e ':a' -e '/\\$/N; s/\\\n */\\/; ta' | tr -s ' \n' '  ')
        path=$(windows_path "$game/KelmTarrow.ini" | tr -s ' ' ' ')
        expect "$tag ($run): it names the file as it is" \
            "$(grep -cF "Settings file: $path " <<<"$shown")" 1
        expect "$tag ($run): it ends" "$(grep -o 'No warnings: Tarrow will use the values above.' <<<"$shown")" \
            "No warnings: Tarrow will use the values above."
    done
done

# A file given to the check whose own name the ANSI code page cannot hold: the settings reader could
# not be given its name, so the check says so rather than show what it would read.
game=$work/Users/Дмитрий/Games/RDR2
cp "$game/KelmTarrow.ini" "$game/Настройки.ini"
(cd "$work" && "$wine" "$game/KelmTarrow-check.exe" "$(windows_path "$game/Настройки.ini")" >"$work/ansi.out" 2>&1 </dev/null)
expect "a name outside the ANSI code page: the check's exit status" "$?" 2
expect "a name outside the ANSI code page: the check says why" \
    "$(tr -d '\r' <"$work/ansi.out" | tr -s ' \n' '  ' | grep -o "the name Настройки.ini has letters that Windows' settings reader cannot take. Tarrow reads only KelmTarrow.ini")" \
    "the name Настройки.ini has letters that Windows' settings reader cannot take. Tarrow reads only KelmTarrow.ini"

# A settings file whose full path is longer than Windows' settings reader takes (259 units) in a
# game folder that is not (250): the plugin reads none of the file, so vehicles stay at their
# default, on, and the check says why. The file's other values are not compared: with the default
# settings the governor judges real seconds.
long=$work/long
while (($(windows_path "$long" | wc -c) < 250)); do long=${long}x; done
game_folder "$long" 0
(cd "$long" && "$wine" "$mingw/tarrow-run.exe" --machine --fast probe >"$work/long.plugin" 2>"$work/long.plugin-err")
expect "long path: tarrow-run loads the plugin from the folder" "$?" 0
expect "long path: the plugin does not read the file (vehicles)" "$(plugin_values "$work/long.plugin" | cut -d' ' -f1)" 1
(cd "$long" && "$wine" "$long/KelmTarrow-check.exe" >"$work/long.here" 2>&1 </dev/null)
expect "long path: the check's exit status" "$?" 1
expect "long path: the check shows the vehicles' default" "$(check_values "$work/long.here" | cut -d' ' -f1)" 1
expect "long path: the check says why" \
    "$(tr -d '\r' <"$work/long.here" | tr -s ' \n' '  ' | grep -o "and Windows' settings reader opens a file only by a path of at most 259")" \
    "and Windows' settings reader opens a file only by a path of at most 259"

if ((failures > 0)); then
    echo "$failures check(s) failed; kept in $work"
    exit 1
fi
rm -rf "$work"
echo "all checks passed"
