#!/usr/bin/env bash
# Asks Wine's GetPrivateProfileIntA every question in the settings reader's table of cases and
# reports each answer that differs from the table (an answer of ? in the table just shows Wine's).
#
#   tools/ini-probe/check-table.sh INI_PROBE_EXE [CASES-FILE]
#
# INI_PROBE_EXE is ini_probe.exe of the mingw build. Needs Wine 8.0. Environment: WINE (default
# /usr/lib/wine/wine64), WINEPREFIX (default /tmp/wineprefix-ini, made on first use), JOBS
# (Wine runs at once, default 8).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
probe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") # the scripts run it from other folders
cases=${2:-$here/../../tests/data/profile_cases.txt}
wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-ini}
export WINEDEBUG=-all
# The answers depend on the ANSI code page: this locale makes Wine use 1252.
export LC_ALL=C.UTF-8

work=$(mktemp -d /tmp/ini-check.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Each case becomes a folder with its KelmTarrow.ini, the probe's questions and the table's answers.
perl - "$cases" "$work" <<'PERL'
use strict;
use warnings;
my ($cases, $work) = @ARGV;
my $lineNo = 0;

sub unescape {
    my ($s) = @_;
    my $out = '';
    while (length $s) {
        if ($s =~ s/^\\\*(\d+)\{([^}]*)\}//) { $out .= unescape($2) x $1; }
        elsif ($s =~ s/^\\n//) { $out .= "\n"; }
        elsif ($s =~ s/^\\r//) { $out .= "\r"; }
        elsif ($s =~ s/^\\t//) { $out .= "\t"; }
        elsif ($s =~ s/^\\\\//) { $out .= "\\"; }
        elsif ($s =~ s/^\\x([0-9a-fA-F]{2})//) { $out .= chr(hex $1); }
        elsif ($s =~ /^\\/) { die "$cases:$lineNo: bad escape\n"; }
        else { $s =~ s/^([^\\]+)//; $out .= $1; }
    }
    return $out;
}

sub forProbe {
    my ($s) = @_;
    $s =~ s/([\\\t\n\r]|[^\x20-\x7e])/$1 eq "\\" ? "\\\\" : sprintf("\\x%02x", ord $1)/ge;
    return $s;
}

my ($count, $text, $hasFile, @questions, @answers) = (0);
sub flush {
    return unless $count;
    my $dir = sprintf "%s/case%04d", $work, $count;
    mkdir $dir or die;
    if ($hasFile) {
        open my $ini, '>:raw', "$dir/KelmTarrow.ini" or die;
        print $ini $text;
        close $ini;
    }
    open my $q, '>:raw', "$dir/questions" or die;
    print $q @questions;
    close $q;
    open my $a, '>', "$dir/expected" or die;
    print $a @answers;
    close $a;
}

open my $in, '<:raw', $cases or die "cannot read $cases\n";
while (my $line = <$in>) {
    ++$lineNo;
    $line =~ s/\r?\n\z//;
    next if $line =~ /^(#|\s*$)/;
    if ($line =~ /^case /) {
        flush();
        ++$count;
        ($text, $hasFile, @questions, @answers) = ('', 1);
    } elsif (!$count) {
        die "$cases:$lineNo: a case must come first\n";
    } elsif ($line =~ /^ini (.*)\z/s) {
        $text .= unescape($1);
    } elsif ($line =~ /^ini16(le|be) (.*)\z/s) {
        my $order = $1;
        $text .= join '', map { $order eq 'le' ? "$_\0" : "\0$_" } split //, unescape($2);
    } elsif ($line eq 'nofile') {
        $hasFile = 0;
    } elsif ($line =~ /^ask ([^|]*)\|([^|]*)\|(-?\d+)\|(-?\d+|\?)\z/) {
        push @questions, sprintf("%s\t%s\t%s\n", forProbe(unescape($1)), forProbe(unescape($2)), $3);
        push @answers, "$lineNo $4\n";
    } else {
        die "$cases:$lineNo: cannot read this line\n";
    }
}
flush();
PERL

# shellcheck disable=SC2016
find "$work" -mindepth 1 -maxdepth 1 -name 'case*' -print0 |
    xargs -0 -P "${JOBS:-8}" -I{} sh -c 'cd "$1" && "$2" "$3" ".\\KelmTarrow.ini" questions >answers 2>errors' \
        _ {} "$wine" "$probe"

asked=0
wrong=0
for dir in "$work"/case*; do
    if [ -s "$dir/errors" ]; then
        echo "$(basename "$dir"): the probe failed: $(head -c 300 "$dir/errors")"
        wrong=$((wrong + 1))
    fi
    while read -r lineNo expected <&3 && read -r got <&4; do
        got=${got%$'\r'}
        asked=$((asked + 1))
        if [ "$expected" != "$got" ]; then
            echo "$cases:$lineNo: the table says $expected, Wine says $got"
            wrong=$((wrong + 1))
        fi
    done 3<"$dir/expected" 4<"$dir/answers"
    if [ "$(wc -l <"$dir/expected")" != "$(wc -l <"$dir/answers")" ]; then
        echo "$(basename "$dir"): Wine gave $(wc -l <"$dir/answers") answers for $(wc -l <"$dir/expected") questions"
        wrong=$((wrong + 1))
    fi
done
echo "$asked questions asked, $wrong wrong"
[ "$wrong" = 0 ]
