#!/usr/bin/env bash
# Builds the release of the checked-out commit twice, from two fresh clones in folders of different
# names, one after the other, and checks that anyone can confirm a published zip:
# - the two build/mingw/dist folders (zip, its files, SHA256SUMS) are the same, byte for byte;
# - SHA256SUMS holds there (sha256sum -c);
# - every PE file's TimeDateStamp, and every zip entry's date, is the commit's time;
# - the zip holds exactly the loose files, at its top level, in the order of their names;
# - no shipped file names either build folder (strings, 8-bit and UTF-16).
# The first build dates itself from git, the second from SOURCE_DATE_EPOCH, in another time zone
# and umask. Uncommitted changes are not built: commit first.
#
#   tools/release/reproducible.sh      (about a minute; JOBS compile jobs per build, default 4)
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-4}
commit=$(git -C "$root" rev-parse HEAD)
epoch=$(git -C "$root" log -1 --format=%ct "$commit")
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
    echo "note: uncommitted changes are not part of this check; it builds $commit"
fi
work=$(mktemp -d /tmp/tarrow-reproducible.XXXXXX)
failures=0
pass() { printf 'ok    %s\n' "$1"; }
fail() {
    printf 'FAIL  %s\n' "$1"
    failures=$((failures + 1))
}
expect() {
    if [[ "$2" == "$3" ]]; then pass "$1: $2"; else fail "$1: got '$2', expected '$3'"; fi
}

# build FOLDER [ENV...]: a fresh clone of the commit in FOLDER, and its release.
build() {
    local folder=$1
    shift
    local started=$SECONDS
    git clone -q "$root" "$folder" && git -C "$folder" checkout -q --detach "$commit" || return 1
    # The playground page first: the release zip holds it.
    (cd "$folder" && env "$@" cmake --preset wasm >"$folder.log" 2>&1 &&
        env "$@" cmake --build --preset wasm -j "$jobs" >>"$folder.log" 2>&1 &&
        env "$@" cmake --preset mingw >>"$folder.log" 2>&1 &&
        env "$@" cmake --build --preset mingw --target release -j "$jobs" >>"$folder.log" 2>&1)
    local status=$?
    printf '      (built %s in %ds)\n' "$folder" $((SECONDS - started))
    ((status == 0)) || sed 's/^/      /' "$folder.log" | tail -20
    return $status
}

first=$work/first
second=$work/the-second-build-elsewhere
build "$first" -u SOURCE_DATE_EPOCH TZ=UTC || fail "the first build"
sleep 2 # a zip date has two seconds' resolution: the second build runs at another
(umask 077 && build "$second" SOURCE_DATE_EPOCH="$epoch" TZ=Pacific/Auckland) || fail "the second build"
a=$first/build/mingw/dist
b=$second/build/mingw/dist
if ((failures == 0)); then
    expect "files in the two releases" "$(cd "$a" && ls | tr '\n' ' ')" "$(cd "$b" && ls | tr '\n' ' ')"
    for file in "$a"/*; do
        name=$(basename "$file")
        if cmp -s "$file" "$b/$name"; then pass "$name: the same bytes ($(sha256sum <"$file" | cut -c1-16)...)"; else fail "$name differs"; fi
    done
    if (cd "$a" && sha256sum --quiet -c SHA256SUMS); then pass "sha256sum -c SHA256SUMS"; else fail "sha256sum -c SHA256SUMS"; fi

    # The zip against the loose files, and the dates of both, in each build.
    for dist in "$a" "$b"; do
        label=$(basename "${dist%/build/mingw/dist}")
        facts=$(python3 - "$dist" "$epoch" <<'PYTHON'
import os, struct, sys, time, zipfile
folder, epoch = sys.argv[1], int(sys.argv[2])
zips = [n for n in os.listdir(folder) if n.endswith(".zip")]
if len(zips) != 1:
    sys.exit(f"one zip in the release, found {zips}")
loose = sorted(n for n in os.listdir(folder) if n not in zips and n != "SHA256SUMS")
with zipfile.ZipFile(os.path.join(folder, zips[0])) as archive:
    entries = archive.infolist()
    names = [e.filename for e in entries]
    print(("ok " if names == loose else "") + f"zip entries {names}, the loose files in name order {loose}")
    date = time.gmtime(epoch)[:5] + (time.gmtime(epoch)[5] // 2 * 2,)
    dates = sorted({e.date_time for e in entries})
    print(("ok " if dates == [date] else "") + f"zip entries dated {dates}, the commit {date}")
    for e in entries:
        same = archive.read(e) == open(os.path.join(folder, e.filename), "rb").read()
        print(("ok " if same else "") + f"{e.filename}: the zip's copy is the loose file")
for name in loose:
    data = open(os.path.join(folder, name), "rb").read()
    if data[:2] != b"MZ":
        continue
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    (stamp,) = struct.unpack_from("<I", data, pe + 8)
    print(("ok " if stamp == epoch else "") + f"{name}: TimeDateStamp {stamp}, the commit {epoch}")
PYTHON
        ) || fail "$label: the release could not be read"
        while read -r line; do
            case $line in ok*) pass "$label: ${line#ok }" ;; *) fail "$label: $line" ;; esac
        done <<<"$facts"
    done

    for file in "$a"/*; do
        name=$(basename "$file")
        [[ $name == *.zip || $name == SHA256SUMS ]] && continue
        found=$({ strings -a "$file" "$b/$name"; strings -a -el "$file" "$b/$name"; } | grep -F -e "$work" -e "$root" | sort -u)
        expect "$name: build paths in it" "${found:-none}" none
    done
fi
if ((failures > 0)); then
    echo "$failures check(s) failed; both builds kept in $work"
    exit 1
fi
rm -rf "$work"
echo "all checks passed: the release of $commit is reproducible"
