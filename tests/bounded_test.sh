#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks scripts/bounded.sh: the command's status and standard input pass through; what the
# command leaves running in its session, in its own process group or in another one, ends with
# it, so that a command substitution around it returns; at the bound it exits 124, saying so, with
# the whole session ended, a process that ignores TERM included, after the grace that -k sets; INT
# and TERM sent to it reach the command, and it exits 130 or 143 with the session ended.
# usage: bounded_test.sh SOURCE_DIR
set -euo pipefail

die() {
    echo "bounded_test: $*" >&2
    exit 1
}

[ $# -eq 1 ] || die "usage: bounded_test.sh SOURCE_DIR"
bounded=$1/scripts/bounded.sh
[ -x "$bounded" ] || die "no $bounded"
# shellcheck source=scripts/work-folder.sh
. "$1/scripts/work-folder.sh"
make_work_folder

# Fails unless none of the processes whose ids the file $1 holds, one a line, is left (a zombie,
# which an init may be slow to reap, counts as gone); $2 says when.
none_left() {
    local id stat
    while read -r id; do
        read -r stat 2>/dev/null <"/proc/$id/stat" || continue
        stat=${stat##*) }
        [ "${stat%% *}" = Z ] || die "$2: process $id is left: $(tr '\0' ' ' <"/proc/$id/cmdline")"
    done <"$1"
}

# The status, and standard input.
status=0
"$bounded" 60 sh -c 'exit 3' || status=$?
[ "$status" -eq 3 ] || die "the command's status 3 came out as $status"
[ "$(printf 'given\n' | "$bounded" 60 cat)" = given ] || die "standard input did not reach the command"

# Left behind by a command that exits at once: a process of its group, and one in a group that
# timeout makes. The substitution returns only once nothing holds its output.
printf '%s\n' "$("$bounded" 60 sh -c 'sleep 600 & echo $!; timeout 600 sleep 600 & echo $!')" \
    >"$work/left"
[ "$(wc -l <"$work/left")" -eq 2 ] || die "the command did not start its two processes"
none_left "$work/left" "after the command ended"

# The bound: the command ignores TERM, and so is ended by KILL, a second later (a Ctrl-C that stops
# CTest, which does not wait for its tests, leaves this test no longer than that).
status=0
"$bounded" -k 1 1 sh -c 'trap "" TERM; echo $$ >"$0"; sleep 600 & echo $! >>"$0"; wait' "$work/bound" \
    2>"$work/errors" || status=$?
[ "$status" -eq 124 ] || die "at the bound the status was $status, not 124"
grep -qx 'bounded: sh did not end within 1 s: its session is ended' "$work/errors" ||
    die "at the bound, standard error: $(cat "$work/errors")"
none_left "$work/bound" "at the bound"

# The grace that -k gives a command's cleanup on TERM, here of 2 s: 1 s cuts it short (the default 5
# would not), 10 s lets it end.
for case in "1 killed" "10 cleaned"; do
    read -r grace expected <<<"$case"
    rm -f "$work/cleanup"
    # shellcheck disable=SC2016 # the command's own words
    "$bounded" -k "$grace" 1 sh -c 'trap "sleep 2; echo cleaned >\"\$0\"; exit 1" TERM; while :; do sleep 1; done' \
        "$work/cleanup" 2>/dev/null || :
    [ "$(cat "$work/cleanup" 2>/dev/null || echo killed)" = "$expected" ] ||
        die "with -k $grace, the command's cleanup was not $expected"
done

# A signal to bounded.sh alone, as a Ctrl-C reaches it while the command's session is out of the
# terminal's group: the command gets the same signal, records it, and exits.
mkfifo "$work/ready"
exec {ready}<>"$work/ready"
for case in "INT 130" "TERM 143"; do
    read -r signal expected <<<"$case"
    # Bash starts a background command with INT ignored (5.3 a subshell too), which bounded.sh could
    # then not trap: the subshell sets it back. It execs bounded.sh, so that $pid is bounded.sh's
    # own: without the exec, three instances at once missed it in two runs of nine (the command did
    # not get the signal), and the bounded.sh it missed kept its command, and so CTest's hold on
    # the test's output, until its bound.
    # shellcheck disable=SC2016 # the command's own words
    (trap - INT && exec "$bounded" 60 sh -c 'trap "echo $1 >\"\$0\"; exit 9" "$1"; echo $$ >"$2"; while :; do sleep 1; done' \
        "$work/got" "$signal" "$work/ready") &
    pid=$!
    read -r -t 30 -u "$ready" command || die "$signal: the command did not start"
    kill -s "$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq "$expected" ] || die "$signal: bounded.sh ended with $status, not $expected"
    [ "$(cat "$work/got" 2>/dev/null)" = "$signal" ] || die "$signal: the command did not get it"
    echo "$command" >"$work/command"
    none_left "$work/command" "after $signal"
    rm -f "$work/got"
done
