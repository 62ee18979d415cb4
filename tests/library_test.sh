#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks scripts/library.sh in bash and in dash: a script's folder, made with the options it
# gives mktemp, is gone however the script ends: at its end, by exit 1, or by INT or TERM sent to
# its whole process group (as a terminal's Ctrl-C and a kill of the group send them) while a child
# of it runs, or a bounded command; the script then ends with 0, 1, 130 or 143, and nothing of its
# group is left, nor of the bounded command's. A bounded command's status comes out as it is; at
# the bound, a command that ignores TERM is killed with all it started. copy_tree copies what git
# tracks or does not ignore; free_subids names a range past every one given; readme_block takes a
# block under its heading alone; cannot_run_here says why as the gate reads it, and exits 77.
# usage: library_test.sh
set -euo pipefail

helper=$(dirname "$0")/../scripts/library.sh
# shellcheck source=scripts/library.sh
. "$helper"
make_work_folder
[ -d "$work" ] || die "make_work_folder made no folder"

# The script under test: its folder goes in $PARENT, where nothing else is; once the folder holds
# a file, the folder is named through the fifo $READY, and the script ends as $END says, once a
# line comes through the fifo $GO (until then the folder is there to be seen). A signal comes
# while a child runs, the one that names the folder: a shell that gets a trapped signal just
# before it starts a child runs the trap only once that child ends.
cat >"$work/script" <<'SCRIPT'
set -eu
. "$HELPER"
make_work_folder -p "$PARENT" case.XXXXXX
: >"$work/file"
case $END in
exit) echo "$work" >"$READY" && read -r _ <"$GO" ;;
fail) echo "$work" >"$READY" && read -r _ <"$GO" && exit 1 ;;
signal) sh -c 'echo "$0" >"$1" && exec sleep 600' "$work" "$READY" ;;
bounded) bounded 5 600 sh -c 'echo $$ >"$2" && echo "$0" >"$1" && exec sleep 600' "$work" "$READY" "$PID" ;;
esac
SCRIPT
mkfifo "$work/ready" "$work/go"

# Whether the process whose pid a file holds is left: one that a signal has reached, but that the
# kernel has not ended yet, is given 5 s; a zombie, which an init may be slow to reap, is gone.
left() {
    local pid state tries=50
    pid=$(cat "$1" 2>/dev/null) || return 1
    while state=$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null) && [ "$state" != Z ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 0
        sleep 0.1
    done
    return 1
}
exec {ready}<>"$work/ready" {go}<>"$work/go"

# Each case: shell, how the script ends, the signal sent to its group (or -), its status.
cases=(
    "bash exit - 0" "bash fail - 1" "bash signal INT 130" "bash signal TERM 143"
    "dash exit - 0" "dash fail - 1" "dash signal INT 130" "dash signal TERM 143"
    "bash bounded INT 130" "bash bounded TERM 143" "dash bounded INT 130" "dash bounded TERM 143"
)
for case in "${cases[@]}"; do
    read -r shell end signal expected <<<"$case"
    parent=$work/parent
    mkdir "$parent"
    # A session of its own, as a terminal's job has a process group of its own: the subshell's
    # pid is the group's. Bash 5.3 starts a background subshell with INT ignored, which the script
    # could then not trap: it is set back.
    rm -f "$work/pid"
    (trap - INT && HELPER=$helper PARENT=$parent READY=$work/ready GO=$work/go END=$end \
        PID=$work/pid exec setsid "$shell" "$work/script") 2>"$work/errors" &
    pid=$!
    read -r -t 30 -u "$ready" folder || die "$case: the script named no folder: $(cat "$work/errors")"
    [ -f "$folder/file" ] && [ "${folder#"$parent"/case.}" != "$folder" ] ||
        die "$case: the script's folder $folder is not where its options put it, or lacks its file"
    if [ "$signal" = - ]; then echo go >&"$go"; else kill -s "$signal" -- "-$pid"; fi
    status=0
    wait "$pid" 2>/dev/null || status=$?
    [ "$status" -eq "$expected" ] || die "$case: the script ended with $status, not $expected"
    left=$(find "$parent" -mindepth 1 | paste -sd ' ')
    [ -z "$left" ] || die "$case: the script left $left"
    ! kill -0 -- "-$pid" 2>/dev/null || die "$case: processes of the script's group are left"
    ! left "$work/pid" || die "$case: the bounded command is left"
    rmdir "$parent"
done

# A bounded command's status, and at the bound (here of 1 s, with a grace of 1 s) KILL to a command
# that ignores TERM and to what it started.
status=0
bounded 1 60 sh -c 'exit 3' || status=$?
[ "$status" -eq 3 ] || die "the bounded command's status 3 came out as $status"
status=0
bounded 1 1 sh -c 'trap "" TERM; sleep 600 & echo $! >"$0"; wait' "$work/left" 2>/dev/null || status=$?
[ "$status" -eq 137 ] || die "at the bound the status was $status, not 137 (KILL)"
! left "$work/left" || die "at the bound, the command's child is left"

# copy_tree: a tracked file and a new one, not an ignored one nor .git, nor a tracked file deleted
# since (tar would fail on it).
mkdir "$work/checkout"
(cd "$work/checkout" && git init -q && echo ignored >.gitignore && echo a >tracked && echo b >new &&
    echo c >ignored && echo d >deleted && git add .gitignore tracked deleted && rm deleted) ||
    die "cannot make a checkout"
copy_tree "$work/checkout" "$work/copy"
[ "$(cd "$work/copy" && find . -type f | LC_ALL=C sort | paste -sd ' ')" = "./.gitignore ./new ./tracked" ] ||
    die "copy_tree copied: $(cd "$work/copy" && find . | paste -sd ' ')"

# free_subids, as its callers run it, under set -e and pipefail: past the highest end of a range
# in either file (here 300000 + 65536), whichever user it is given to; past 100000 when no file
# gives any, or none is there; in digits past 2^31.
printf '%s\n' 'alice:100000:65536' 'bob:300000:65536' >"$work/subuid"
printf '%s\n' 'alice:100000:65536' 'carol:165536:65536' >"$work/subgid"
printf '%s\n' 'dave:3000000000:65536' >"$work/high"
subids() {
    local expected=$1 got
    shift
    got=$(free_subids "$@") && [ "$got" = "$expected" ] ||
        die "free_subids $* gave '${got:-}' (or failed), not $expected"
}
subids 365536-431071 "$work/subuid" "$work/subgid"
subids 231072-296607 "$work/subgid"
subids 100000-165535 "$work/none"
subids 3000065536-3000131071 "$work/high"

# readme_block: the first block under its heading, of any level, a line in it that looks like a
# heading included; none under a heading without one before the next heading.
printf '%s\n' '# Top' '## Use' 'text' '```sh' 'one' '# not a heading' '```' '```' 'two' '```' \
    '## Empty' 'text' '## After' '```' 'three' '```' >"$work/readme.md"
[ "$(readme_block "$work/readme.md" Use)" = "$(printf 'one\n# not a heading')" ] ||
    die "readme_block Use gave: $(readme_block "$work/readme.md" Use)"
! readme_block "$work/readme.md" Empty 2>/dev/null || die "readme_block found a block under Empty"

# cannot_run_here: the line that ./dev.sh gate gathers, and CTest's skip status.
status=0
(cannot_run_here "no such thing") 2>"$work/reason" || status=$?
[ "$status" -eq 77 ] && [ "$(cat "$work/reason")" = "library_test: cannot run here: no such thing" ] ||
    die "cannot_run_here ended with $status, saying: $(cat "$work/reason")"
