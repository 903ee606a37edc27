#!/usr/bin/env bash
# tarrow-sim as a command: each bad invocation gets its exit status and a message that names the
# real problem, no raw byte of a binary file reaches the terminal, --help lists every option, an
# --out folder that is not there is made, and a map moment past the end is said to be clamped.
#
#   tools/tarrow-sim/tests/command-messages.sh TARROW-SIM
set -euo pipefail

sim=$1
work=$(mktemp -d /tmp/tarrow-sim-command.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

printf 'duration 3\nfps 0 60\nmap-at 9\n' >short.scn
mkdir folder.scn
: >empty.scn
printf '\n  \r\n\t\n' >blank.scn
head -c 4096 "$sim" >binary.scn                   # an executable's bytes: NULs and all
printf '\x7fELF\xff\xfe garbage\n' >control.scn  # no NUL, but a control byte
printf 'duration 3\n\xc3\xa9\xff\xfeunknown 1\n' >high.scn # no control byte: an error that quotes the word
echo text >afile
printf 'tarrow-record 1\nstarted 1000000 x\nminute=1 fps=40g,20,1l*10 at=1000012 town=300,300 wild=600,600 holds=0,0,0,0,0 releases=0,0,0,0,0\n' >game.log

# status|message that stderr must hold|arguments
while IFS='|' read -r status message args; do
    [ -z "$status" ] && continue
    set +e
    # shellcheck disable=SC2086 # the arguments are words
    "$sim" --no-progress $args >out 2>err
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "tarrow-sim $args: exit status $got, want $status ($(head -n 1 err))"
    grep -qF -- "$message" err || fail "tarrow-sim $args: no '$message' in: $(cat err)"
    LC_ALL=C grep -q '[^[:print:][:space:]]' err && fail "tarrow-sim $args: raw bytes on standard error"
done <<'CASES'
1|folder.scn is a folder|folder.scn
1|empty.scn is empty|empty.scn
1|blank.scn is empty|blank.scn
1|binary.scn is not a scenario: it holds binary data|binary.scn
1|control.scn is not a scenario: it holds binary data|control.scn
1|high.scn:2: unknown keyword '\xC3\xA9\xFF\xFEunknown'|high.scn
1|nothere.scn: no such file|nothere.scn
1|--out afile is a file, not a folder|--out afile short.scn
1|nothere.ini: cannot read the settings file|--ini nothere.ini short.scn
2|no scenario file given|
2|--out needs a value|short.scn --out
2|--map-at needs a time in seconds, 0 or more, not -1|--map-at -1 short.scn
2|--map-at needs a time in seconds, 0 or more, not soon|--map-at soon short.scn
2|unknown option --bogus|--bogus short.scn
2|one scenario at a time; also given: other.scn|short.scn other.scn
2|--print-settings reads one file, not b.ini|--print-settings a.ini b.ini
1|afile: not a record of Tarrow's|--record afile
1|nothere.log: No such file or directory|--record nothere.log
2|--record replays the record; also given: short.scn|--record game.log short.scn
0|--map-at 20 s is past the end of the run, so the map shows its end, 3 s|--map-at 20 --out made short.scn
0|the scenario's map-at 9 s is past the end of the run, so the map shows its end, 3 s|--out made/deeper/still short.scn
CASES

# The --out folders were made, and hold the map at the end.
for dir in made made/deeper/still; do
    [ -s "$dir/short-map.svg" ] || fail "--out $dir: no map written"
    grep -q 'the map at 3.0 s' "$dir/short-map.svg" 2>/dev/null || fail "--out $dir: the map does not show the end"
done

# --record: one CSV row per evaluated second, in the --out folder.
"$sim" --record game.log --out made >out 2>err || fail "--record game.log: exit status $?"
[ "$(cat made/game-replay.csv)" = "$(printf 'time,fps,loading,keeping,town,wild\n1,40,0,3,300,593\n2,20,0,100,300,600\n12,1,1,0,300,600')" ] ||
    fail "--record game.log: the replay CSV is: $(cat made/game-replay.csv)"
grep -qF 'new things could be kept' out || fail "--record game.log: no share of the time said: $(cat out)"

# --help: every option that the command takes, and where the scenario format is described.
"$sim" --help >help 2>err || fail "--help: exit status $?"
[ -s err ] && fail "--help wrote to standard error"
for word in SCENARIO --ini --out --map-at --no-progress --print-settings --record --help SCENARIOS.md; do
    grep -qF -- "$word" help || fail "--help does not mention $word"
done
# ... and each of those options is one the command takes.
for option in --ini=x --out=x --map-at=1 --no-progress --print-settings --record=x; do
    "$sim" "$option" --help >/dev/null 2>&1 || fail "$option: not taken"
done

[ "$failed" = 0 ] && echo "tarrow-sim command: every case as expected"
exit "$failed"
