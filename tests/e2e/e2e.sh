#!/usr/bin/env bash
# End-to-end tests of the shipped KelmTarrow.asi: the stand-in ScriptHookRDR2.dll loads it under
# Wine from a game folder, plays a scenario (scenarios/) and prints a key=value report, which the
# checks below read. They keep to what only the real DLL under a real loader shows; the rules of
# holding and releasing are the unit tests' and tests/scenario_rules_test.cpp's. Every check that
# fails is printed with what was seen; any failure fails.
#
#   tests/e2e/e2e.sh TEST      (TEST: one of the functions named test_* below, or prefix)
#
# Environment: TARROW_WINDOWS_BUILD (the mingw build, made by make dll; ctest sets it from the Linux
# build's TARROW_WINDOWS_BUILD), WINE (default /usr/lib/wine/wine64), WINEPREFIX (default
# build/wineprefix, made by the prefix step), TARROW_ASI (the plugin to test, default the mingw
# build's KelmTarrow.asi), TARROW_RUN (a runner to use instead of tarrow-run.exe under Wine: the
# Linux build's tarrow_run_linux, with the plugin's code linked in, for the tests that need no
# Windows loader).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
mingw=${TARROW_WINDOWS_BUILD:-}
asi=${TARROW_ASI:-$mingw/KelmTarrow.asi}
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all

failures=0
work=""
report=""

# ---- checks ----

pass() { printf 'ok    %s\n' "${1//$'\n'/ }"; }
fail() {
    printf 'FAIL  %s\n' "${1//$'\n'/ }"
    failures=$((failures + 1))
}
# check DESCRIPTION CONDITION... : the condition is a command; its status decides.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# expect DESCRIPTION ACTUAL EXPECTED
expect() {
    if [[ "$2" == "$3" ]]; then pass "$1: $2"; else fail "$1: got '$2', expected '$3'"; fi
}
# within DESCRIPTION VALUE LOW HIGH (numbers, inclusive)
within() {
    if awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v != "" && v + 0 >= lo + 0 && v + 0 <= hi + 0) }'; then
        pass "$1: $2 in [$3, $4]"
    else
        fail "$1: got '$2', expected within [$3, $4]"
    fi
}

# lines TYPE [KEY=VALUE...]: the report's lines of that type that have every KEY=VALUE field.
lines() {
    local type=$1
    shift
    awk -v type="$type" -v want="$*" '
        BEGIN { n = split(want, w, " ") }
        $1 == type {
            for (i = 1; i <= n; i++) {
                found = 0
                for (j = 2; j <= NF; j++) if ($j == w[i]) found = 1
                if (!found) next
            }
            print
        }' "$report"
}
# field KEY < LINES: the value of KEY in each line (text= runs to the end of the line).
field() {
    awk -v key="$1" '{
        if (key == "text") { i = index($0, " text="); if (i) print substr($0, i + 6); next }
        for (j = 2; j <= NF; j++) if (index($j, key "=") == 1) { print substr($j, length(key) + 2); next }
    }'
}
# one TYPE KEY [KEY=VALUE...]: KEY of the single line that matches.
one() {
    local type=$1 key=$2
    shift 2
    local matched
    matched=$(lines "$type" "$@")
    if [[ $(printf '%s' "$matched" | grep -c .) -ne 1 ]]; then
        printf 'FAIL  expected one "%s %s" line, found %s\n' "$type" "$*" "$(printf '%s' "$matched" | grep -c .)" >&2
        failures=$((failures + 1))
        return
    fi
    field "$key" <<<"$matched"
}
count() { lines "$@" | grep -c . || true; }
# default_of KEY: the setting's default, as the plugin's table of settings states it.
default_of() {
    awk -F', *' -v key="\"$1\"" '$2 == key { print $3 + 0; exit }' "$root/src/core/shared_state.h"
}
# table_settings: " KEY=DEFAULT" for every row of the plugin's table of settings, in its order.
table_settings() {
    awk -F', *' '$1 ~ /^ *[{]"[A-Z]+"$/ && $2 ~ /^"[A-Za-z_]+"$/ { gsub(/"/, "", $2); printf " %s=%d", $2, $3 }' \
        "$root/src/core/shared_state.h"
}
# The governor's floor of the live deletion ranges, as the plugin states it.
range_floor() { awk '/ deletionRangeFloor = / { print $NF + 0; exit }' "$root/src/core/shared_state.h"; }
absent() { ! grep -qw "$1" <<<"$2"; }

# ---- running the plugin ----

need_builds() {
    [[ -z ${TARROW_RUN:-} ]] || return 0
    if [[ -z $mingw ]]; then
        echo "TARROW_WINDOWS_BUILD is not set: name the mingw build (build/mingw after make dll)" >&2
        exit 1
    fi
    local f
    for f in "$asi" "$mingw/ScriptHookRDR2.dll" "$mingw/tarrow-run.exe"; do
        if [[ ! -f $f ]]; then
            echo "missing $f: build the mingw preset first (make dll)" >&2
            exit 1
        fi
    done
}

# A game folder of its own for each test, under $work; all kept when the test fails.
new_folder() {
    mkdir -p "$work/$1"
    printf '%s' "$work/$1"
}

# The plugin into a game folder, as a player installs it (the Linux runner has it linked in).
install_plugin() {
    [[ -n ${TARROW_RUN:-} ]] || cp "$asi" "$1/KelmTarrow.asi"
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# play FOLDER NAME [RUNNER ARGS...]: runs tarrow-run.exe --machine in the game folder and makes its
# report the one the checks read.
play() {
    local folder=$1 name=$2
    shift 2
    report=$work/$name.report
    local started=$SECONDS status
    if [[ -n ${TARROW_RUN:-} ]]; then
        (cd "$folder" && "$TARROW_RUN" --machine "$@" >"$report" 2>"$work/$name.stderr")
    else
        (cd "$folder" && "$wine" "$mingw/tarrow-run.exe" --machine "$@" >"$report" 2>"$work/$name.stderr")
    fi
    status=$?
    printf '      (%s: tarrow-run %s, %ds)\n' "$name" "$*" $((SECONDS - started))
    expect "$name: tarrow-run's exit status" "$status" 0
    expect "$name: the report ends as it should" "$(one end status)" ok
    if [[ -s $work/$name.stderr ]]; then sed 's/^/      stderr: /' "$work/$name.stderr"; fi
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed; reports and game folders kept in $work"
        exit 1
    fi
    rm -rf "$work"
    echo "all checks passed"
}

# ---- the scripts, told apart by what they do ----

# The roster's order: what each script enumerates and a native only it calls of the six.
roster=(
    "objects excludedModelEntityQuery"
    "peds corpseTest"
    "pickups -"
    "vehicles vehicleQuery"
    "peds pedKindQuery"
    "none loadingTest"
)
roster_names=(objectTracker corpseTracker weaponTracker vehicleTracker horseTracker governorThread)

check_roster() { # RUN
    local run=$1 i
    expect "six scripts registered" "$(count script run="$run")" 6
    for i in 0 1 2 3 4 5; do
        local want_enum=${roster[$i]% *} want_call=${roster[$i]#* } line
        line=$(lines script run="$run" index=$i)
        local calls enumerates
        enumerates=$(field enumerates <<<"$line")
        calls=$(field calls <<<"$line")
        expect "script $i (${roster_names[$i]}) is registered as $([[ $i == 0 ]] && echo main || echo additional)" \
            "$(field main <<<"$line")" "$([[ $i == 0 ]] && echo 1 || echo 0)"
        expect "script $i (${roster_names[$i]}) comes from the plugin's module" "$(field module <<<"$line")" plugin
        expect "script $i (${roster_names[$i]}) enumerates" "$enumerates" "$want_enum"
        if [[ $want_call != - ]]; then
            check "script $i (${roster_names[$i]}) calls $want_call" grep -qw "$want_call" <<<"$calls"
        fi
    done
    # The two ped trackers apart: only the horse tracker asks the ped's kind.
    check "the corpse tracker never asks a ped's kind" absent pedKindQuery "$(one script calls run="$run" index=1)"
}

# ---- the tests ----

# The plugin exports nothing and imports exactly the host's eleven functions from
# ScriptHookRDR2.dll, which the stand-in exports under the same decorated names; all three are
# linked statically.
test_imports() {
    need_builds
    local objdump=x86_64-w64-mingw32-objdump dlls imports exports declared
    # No export table, or one that lists nothing: no name, no ordinal.
    local export_section names entries=0 count
    export_section=$($objdump -p "$asi" | awk '/^The Export Tables/ { inside = 1; next } /^The / { inside = 0 } inside')
    names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { listed = 1; next } listed && /^\t\[/ { printf "%s ", $NF }' <<<"$export_section")
    expect "names KelmTarrow.asi exports" "${names:-none}" none
    for count in $(awk '/^Number in:/ { n = 2; next } n-- > 0 { print $NF }' <<<"$export_section"); do
        entries=$((entries + 16#$count))
    done
    expect "entries in its export tables" "$entries" 0
    dlls=$($objdump -p "$asi" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
    expect "KelmTarrow.asi imports from" "$dlls" "KERNEL32.dll ScriptHookRDR2.dll msvcrt.dll "
    imports=$($objdump -p "$asi" |
        awk '/DLL Name:/ { inside = ($3 == "ScriptHookRDR2.dll"); next } inside && NF == 3 && $3 ~ /^\?/ { print $3 }' | sort)
    declared=$(awk '/==/ { print $3 }' "$root/src/host/script_host.def" | sort)
    exports=$($objdump -p "$mingw/ScriptHookRDR2.dll" | awk '/\[ *[0-9]+\]/ { print $3 }' | grep '^?' | sort)
    expect "functions imported from ScriptHookRDR2.dll" "$(grep -c . <<<"$imports")" 11
    expect "the imports are the decorated names of script_host.def" "$imports" "$declared"
    expect "the stand-in exports those names" "$exports" "$declared"
    expect "ScriptHookRDR2.dll imports from" \
        "$($objdump -p "$mingw/ScriptHookRDR2.dll" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')" \
        "KERNEL32.dll msvcrt.dll "
    expect "tarrow-run.exe imports from" \
        "$($objdump -p "$mingw/tarrow-run.exe" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')" \
        "KERNEL32.dll ScriptHookRDR2.dll msvcrt.dll "
    finish
}

# LoadLibraryW of the plugin registers six scripts in the roster's order; FreeLibrary withdraws
# them all with one scriptUnregister.
test_roster() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" roster --fast demo
    check_roster plugin
    local i
    for i in 0 1 2 3 4 5; do
        expect "script $i is still running at the end" "$(one script finished run=plugin index=$i)" 0
    done
    expect "scripts withdrawn at unload" "$(one unload withdrawn run=plugin)" 6
    expect "scriptUnregister calls at unload" "$(one unload unregisterCalls run=plugin)" 1
    expect "the module is gone after FreeLibrary" "$(one unload moduleGone run=plugin)" 1
    finish
}

# The settings come from KelmTarrow.ini in the current directory, not from beside the module.
test_settings_from_ini() {
    need_builds
    local game elsewhere
    game=$(new_folder game)
    elsewhere=$(new_folder plugin)
    cp "$asi" "$elsewhere/KelmTarrow.asi"
    # Beside the module: values that must not be read.
    printf '[RANGE]\nAdd_To_Tracking_Range=99\nDeletion_Range_Wilderness=999\n' >"$elsewhere/KelmTarrow.ini"
    cat >"$game/KelmTarrow.ini" <<'EOF'
[TARROW]
Track_Vehicles=0
[RANGE]
Add_To_Tracking_Range=25
Add_To_Tracking_Range_Living_Horses=12
Deletion_Range_In_Town=240
Deletion_Range_Wilderness=450
[PERFORMANCE]
Should_Use_Lowest_Acceptable_FPS=0
EOF
    play "$game" ini-a --fast --plugin "$(windows_path "$elsewhere/KelmTarrow.asi")" probe
    expect "Track_Vehicles=0: the vehicle tracker returned at once" "$(one script finished run=plugin index=3)" 1
    expect "Track_Vehicles=0: it enumerated nothing" "$(one script enumerates run=plugin index=3)" none
    expect "the other trackers run" "$(lines script run=plugin finished=0 | grep -c .)" 5
    expect "Add_To_Tracking_Range=25: pickups held out to" "$(one addprobe range run=plugin kind=weapon)" 25
    expect "  ... and exactly those" "$(one addprobe monotone run=plugin kind=weapon)" 1
    expect "Add_To_Tracking_Range_Living_Horses=12: horses held out to" "$(one addprobe range run=plugin kind=horse)" 12
    expect "Deletion_Range_In_Town=240: the live town range" "$(one probe town run=plugin)" 240
    expect "Deletion_Range_Wilderness=450: the live wilderness range" "$(one probe wild run=plugin)" 450
    expect "  ... cut cleanly" "$(one probe wildMonotone run=plugin)$(one probe townMonotone run=plugin)" 11
    local first_hold first_line
    first_hold=$(one run firstHoldMs run=plugin)
    first_line=$(lines output run=plugin | head -1 | field gameMs)
    within "Should_Use_Lowest_Acceptable_FPS=0: held from the first ready pass, ms" "$first_hold" 0 100
    check "  ... before any frame-rate verdict (first line at ${first_line:-none} ms)" \
        test "${first_line:-999999}" -gt "$first_hold"

    # Other keys, and values other than 0 and 1 for the category flags.
    local game2
    game2=$(new_folder game2)
    cp "$asi" "$game2/KelmTarrow.asi"
    cat >"$game2/KelmTarrow.ini" <<'EOF'
[TARROW]
Track_Vehicles=2
Track_Weapons=-1
Track_Corpses=0
Track_Objects=0
Track_Living_Horses=0
[PERFORMANCE]
Lowest_Acceptable_FPS=1000
EOF
    play "$game2" ini-b probe
    local i
    for i in 0 1 4; do
        expect "category off: script $i returned at once" "$(one script finished run=plugin index=$i)" 1
        expect "  ... having enumerated" "$(one script enumerates run=plugin index=$i)" none
    done
    expect "Track_Weapons=-1 switches weapons on" "$(one script enumerates run=plugin index=2)" pickups
    expect "Track_Vehicles=2 switches vehicles on" "$(one script enumerates run=plugin index=3)" vehicles
    local fps
    fps=$(lines output run=plugin | field text | sed -n 2p | sed 's/FPS: //')
    within "the frame rate counted" "$fps" 40 61
    expect "Lowest_Acceptable_FPS=1000: that is never good enough, so nothing is held" \
        "$(one addprobe held run=plugin kind=weapon)" 0
    # Never healthy: the wilderness range shrinks by one each time the 100 ms stopwatch fires, and it
    # starts its next interval a frame later: at 60 fps, 34 times by 4 s.
    within "  ... and the wilderness range shrinks, at 4 s" "$(one probe wild run=plugin)" 562 570
    expect "  ... while the town range stays at its floor" "$(one probe town run=plugin)" "$(range_floor)"
    finish
}

# A plugin loaded into a game folder without KelmTarrow.ini runs on the defaults.
test_defaults_without_ini() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" defaults probe
    expect "every script runs" "$(lines script run=plugin finished=0 | grep -c .)" 6
    check_roster plugin
    expect "pickups held out to the default add range" "$(one addprobe range run=plugin kind=weapon)" \
        "$(default_of Add_To_Tracking_Range)"
    expect "  ... and exactly those" "$(one addprobe monotone run=plugin kind=weapon)" 1
    expect "horses held out to the default horse range" "$(one addprobe range run=plugin kind=horse)" \
        "$(default_of Add_To_Tracking_Range_Living_Horses)"
    expect "  ... and exactly those" "$(one addprobe monotone run=plugin kind=horse)" 1
    expect "the town range is the default" "$(one probe town run=plugin)" "$(default_of Deletion_Range_In_Town)"
    expect "the wilderness range is the default" "$(one probe wild run=plugin)" \
        "$(default_of Deletion_Range_Wilderness)"
    # The governor is on: nothing is held before the first line with a count above the lowest acceptable.
    local first_hold first_good lowest
    lowest=$(default_of Lowest_Acceptable_FPS)
    first_hold=$(one run firstHoldMs run=plugin)
    first_good=$(lines output run=plugin | awk -v lowest="$lowest" '{ n = $NF } n + 0 > lowest + 0 { for (j = 2; j <= NF; j++) if ($j ~ /^gameMs=/) { print substr($j, 8); exit } }')
    check "the governor gates holds: first hold at ${first_hold} ms, first count above ${lowest} at ${first_good:-none} ms" \
        test -n "$first_good" -a "$first_hold" -ge "${first_good:-0}"
    expect "the plugin wrote no file into the game folder but its record" "$(ls "$game" | tr '\n' ' ')" \
        "KelmTarrow.asi KelmTarrow.log "
    finish
}

# "FPS: N" once a second, N the frames of that second.
test_fps_lines() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" fps fps
    local texts
    texts=$(lines output run=plugin | field text)
    within "lines in 7 s" "$(grep -c . <<<"$texts")" 6 8
    expect "lines that are not \"FPS: N\"" "$(grep -cvE '^FPS: [0-9]+$' <<<"$texts")" 0
    local gaps
    gaps=$(lines output run=plugin | field real | awk 'NR > 1 { printf "%.3f\n", $1 - last } { last = $1 }')
    expect "gaps between lines outside 0.8-1.2 s ($(tr '\n' ' ' <<<"$gaps"))" \
        "$(awk '$1 < 0.8 || $1 > 1.2' <<<"$gaps" | grep -c . || true)" 0
    # A line at game time t counts the frames of the second before it.
    local at60 at20
    at60=$(lines output run=plugin | awk '{ for (j = 2; j <= NF; j++) if ($j ~ /^gameMs=/) t = substr($j, 8) + 0 } t >= 1000 && t <= 3500 { print $NF }')
    at20=$(lines output run=plugin | awk '{ for (j = 2; j <= NF; j++) if ($j ~ /^gameMs=/) t = substr($j, 8) + 0 } t >= 4600 { print $NF }')
    check "whole seconds at 60 fps counted 50-61 ($(tr '\n' ' ' <<<"$at60"))" \
        test -n "$at60" -a "$(awk '$1 < 50 || $1 > 61' <<<"$at60" | grep -c . || true)" -eq 0
    check "whole seconds at 20 fps counted 17-21 ($(tr '\n' ' ' <<<"$at20"))" \
        test -n "$at20" -a "$(awk '$1 < 17 || $1 > 21' <<<"$at20" | grep -c . || true)" -eq 0
    finish
}

# While the game loads, the loading message goes to the game and nothing is enumerated; nor
# while the guard query is up without readiness.
test_loading() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" loading --fast loading
    expect "messages handed to the game" "$(count notice run=plugin)" 1
    expect "the message" "$(lines notice run=plugin | field text)" \
        "$(sed -n 's/^const char loadingMessage\[\] = "\(.*\)";$/\1/p' "$root/src/governor/governor.cpp")"
    within "  ... handed while the game loads (0-3000 ms)" "$(lines notice run=plugin | field gameMs)" 0 2999
    expect "enumerations while loading" "$(one window enumerations run=plugin name=loading)" 0
    expect "enumerations while the guard is up and the world not ready" "$(one window enumerations run=plugin name=guard)" 0
    check "enumerations once the world is ready again" test "$(one window enumerations run=plugin name=ready)" -gt 0
    local i first
    for i in 0 1 2 3 4; do
        first=$(one script firstEnumerationMs run=plugin index=$i)
        check "tracker $i enumerates first after loading ($first ms)" test "$first" -ge 3000
    done
    expect "the governor enumerates nothing" "$(one script enumerates run=plugin index=5)" none
    finish
}

# FreeLibrary while every script sleeps, the trackers in the pause's 10000 ms wait and the
# governor in the loading one: all withdrawn, and the host runs on past their wake-up.
test_unload_while_sleeping() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" sleep --fast sleep
    expect "unloaded at" "$(one unload atMs run=plugin)" 1000
    expect "scripts asleep in a 10000 ms wait at unload" "$(one unload waiting10000 run=plugin)" 6
    expect "scripts withdrawn" "$(one unload withdrawn run=plugin)" 6
    expect "by scriptUnregister calls" "$(one unload unregisterCalls run=plugin)" 1
    expect "the module is gone" "$(one unload moduleGone run=plugin)" 1
    expect "the game ran on to" "$(one run gameMs run=plugin)" 13000
    within "frames after the unload" "$(one unload framesAfter run=plugin)" 700 730
    finish
}

# The demo as make shows it: the same world and ride without the plugin and with it. Under a real
# loader the plugin holds and releases something of every kind, paced in real time, and prints its
# FPS lines; the rules each release keeps are the unit tests' and tests/scenario_rules_test.cpp's.
test_demo() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    play "$game" demo --compare demo
    expect "the ride without the plugin" "$(count run run=baseline plugin=0)" 1
    within "real milliseconds of the ride with the plugin: paced, not played at once" "$(one run realMs run=plugin)" 16500 30000
    local kind
    for kind in weapon corpse object landmark wagon horse; do
        check "with the plugin: $kind held" test "$(lines thing run=plugin kind=$kind | awk '!/ holds=0 /' | grep -c .)" -gt 0
        check "with the plugin: $kind released" test "$(lines thing run=plugin kind=$kind | awk '!/ releases=0 /' | grep -c .)" -gt 0
    done
    local counts
    counts=$(lines output run=plugin | field text | sed 's/FPS: //' | tr '\n' ' ')
    within "FPS lines" "$(count output run=plugin)" 15 18
    check "counts near 60 while healthy, near 20 while poor ($counts)" awk -v c="$counts" 'BEGIN {
        n = split(c, v, " "); for (i = 2; i <= 10; i++) if (v[i] < 45) exit 1
        for (i = n - 3; i <= n; i++) if (v[i] > 25) exit 1 }'
    finish
}

# The record of the game (docs/RECORD.md) that the real DLL writes during a paced ride: minute by
# minute, its frame counts and verdicts are the FPS lines the host saw, and its holds and releases
# per category are those the host saw each tracker make (every thing of the ride is held and
# released at most once), counted up to the frame of the minute's last line. Both sides see
# the same run, so what real time did to the governor is on both.
test_record() {
    need_builds
    local game
    game=$(new_folder game)
    install_plugin "$game"
    printf 'old game\n' >"$game/KelmTarrow.log"
    play "$game" record town-and-trail
    local log=$game/KelmTarrow.log
    expect "the last record is kept as KelmTarrow-previous.log" "$(cat "$game/KelmTarrow-previous.log")" "old game"
    expect "the record's first lines" "$(head -2 "$log" | tr '\n' ' ')" \
        "tarrow-record 1 tarrow $(sed -n 's/^project(KelmTarrow VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt") "
    expect "  ... no KelmTarrow.ini" "$(sed -n 4p "$log")" "settings-file absent"
    check "  ... every setting's value as read" grep -qx "settings$(table_settings)" "$log"
    local started
    started=$(awk '$1 == "started" { print $2 }' "$log")
    within "  ... started at the load's calendar time" "$started" $(($(date +%s) - 200)) "$(date +%s)"
    local minutes
    minutes=$(grep -c '^minute=' "$log")
    within "minute lines in a two-minute ride" "$minutes" 1 2
    # The host's side, a line per minute as the record has it.
    local host record
    host=$(lines output run=plugin | awk -v minutes="$minutes" '
        { for (j = 2; j <= NF; j++) if ($j ~ /^gameMs=/) t = substr($j, 8); n++ }
        { fps = fps (fps == "" ? "" : ",") $NF (($NF + 0 > 30) ? "g" : ""); if (n % 60 == 0) { m++; print m, t, fps; fps = "" } }
        m == minutes { exit }')
    record=$(awk '/^minute=/ { for (i = 1; i <= NF; i++) if ($i ~ /^fps=/) f = substr($i, 5); gsub(/[ln]|\*[-0-9]+/, "", f); print f }' "$log")
    expect "the record's frame counts and verdicts, minute by minute, are the host's FPS lines" \
        "$record" "$(cut -d' ' -f3 <<<"$host")"
    expect "things held or released more than once, whose times the report cannot give" \
        "$(lines thing run=plugin | grep -cE ' (holds|releases)=([2-9]|[1-9][0-9])' || true)" 0
    local m=0 from=-1 to
    while read -r _ to _; do
        m=$((m + 1))
        local seen kept given
        seen=$(lines thing run=plugin | awk -v from="$from" -v to="$to" '
            BEGIN { split("0 2 1 3 4", cat, " ") } # by the roster index of the tracker that made it
            { for (j = 2; j <= NF; j++) { split($j, kv, "="); v[kv[1]] = kv[2] }
              if (v["holds"] > 0 && v["heldMs"] > from && v["heldMs"] <= to) h[cat[v["heldByScript"] + 1]]++
              if (v["releases"] > 0 && v["releasedMs"] > from && v["releasedMs"] <= to) r[cat[v["releasedByScript"] + 1]]++ }
            END { printf "holds=%d,%d,%d,%d,%d releases=%d,%d,%d,%d,%d", h[0], h[1], h[2], h[3], h[4], r[0], r[1], r[2], r[3], r[4] }')
        kept=$(awk -v m="$m" '$1 == "minute=" m { for (i = 1; i <= NF; i++) if ($i ~ /^(holds|releases)=/) printf "%s%s", (o++ ? " " : ""), $i }' "$log")
        expect "minute $m: the record's holds and releases per category are the host's" "$kept" "$seen"
        from=$to
    done <<<"$host"
    check "  ... and it held something" grep -q '^minute=1 .* holds=[0-9,]*[1-9]' "$log"
    finish
}

# Where the record cannot be written, the plugin plays on as without one: a read-only folder, and
# a KelmTarrow.log that another program holds with no sharing (hold_file.exe). The scripts make the
# calls they make with a record, and the old record is left as it was. (The cap and a full disk are
# the writer's own, tested on Linux: tests/record_test.cpp.)
test_record_faults() {
    need_builds
    local calls_of='lines script run=plugin | sed "s/ waits=[0-9]*//; s/ natives=[0-9]*//; s/ firstEnumerationMs=-*[0-9]*//"'
    local free
    free=$(new_folder free)
    install_plugin "$free"
    play "$free" free probe
    check "with a record: written" test -s "$free/KelmTarrow.log"
    local with_record
    with_record=$(eval "$calls_of")

    local ro
    ro=$(new_folder readonly)
    install_plugin "$ro"
    printf 'old game\n' >"$ro/KelmTarrow.log"
    if chattr +i "$ro" 2>/dev/null || { [[ $(id -u) != 0 ]] && chmod a-w "$ro"; }; then
        play "$ro" readonly probe
        chattr -i "$ro" 2>/dev/null
        chmod u+w "$ro"
        expect "read-only folder: the scripts' calls are those of a run with a record" "$(eval "$calls_of")" "$with_record"
        expect "  ... the old record is as it was, and nothing else was written" \
            "$(cat "$ro/KelmTarrow.log"; ls "$ro" | tr '\n' ' ')" "old game"$'\n'"KelmTarrow.asi KelmTarrow.log "
    else
        fail "read-only folder: cannot make one here (chattr +i failed, and root ignores chmod)"
    fi

    local held marker holder
    held=$(new_folder held)
    install_plugin "$held"
    printf 'old game\n' >"$held/KelmTarrow.log"
    marker=$work/held-marker
    (cd "$held" && exec "$wine" "$mingw/hold_file.exe" KelmTarrow.log "$(windows_path "$marker")" 60) \
        >"$work/holder.out" 2>"$work/holder.err" &
    holder=$!
    local i
    for ((i = 0; i < 1000; i++)); do
        [[ -e $marker ]] && break
        kill -0 "$holder" 2>/dev/null || break
        sleep 0.02
    done
    expect "hold_file.exe holds KelmTarrow.log" "$([[ -e $marker ]] && echo held || cat "$work/holder.err")" held
    play "$held" held probe
    rm -f "$marker"
    wait "$holder"
    expect "held record: the scripts' calls are those of a run with a record" "$(eval "$calls_of")" "$with_record"
    expect "  ... the holder's file is as it was, and nothing else was written" \
        "$(cat "$held/KelmTarrow.log"; ls "$held" | tr '\n' ' ')" "old game"$'\n'"KelmTarrow.asi KelmTarrow.log "
    finish
}

# The Wine prefix, made once before the tests that need it run in parallel.
test_prefix() {
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        echo "making the Wine prefix $WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1
        "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
    check "the Wine prefix is there" test -f "$WINEPREFIX/system.reg"
    finish
}

name=${1:-}
if [[ -z $name ]] || ! declare -F "test_$name" >/dev/null; then
    echo "usage: $0 TEST; the tests: $(declare -F | awk '$3 ~ /^test_/ { printf "%s ", substr($3, 6) }')" >&2
    exit 2
fi
work=$(mktemp -d /tmp/tarrow-e2e.XXXXXX)
"test_$name"
