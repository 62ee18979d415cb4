#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command bounded in time together with everything it starts: the command runs in a session
# of its own, and that whole session is ended when the command exits, when the bound passes, or
# when this script gets INT, TERM or HUP: it is sent that signal (TERM in the first two cases), and
# KILL after a grace of GRACE seconds, 5 unless -k says, which a command that cleans up after
# itself (removes a root it unpacked, say) is given long enough for its cleanup.
# usage: scripts/bounded.sh [-k GRACE] SECONDS COMMAND [ARGUMENT...]
# Exits with the command's status; 124 when the bound passed, saying so on standard error, as
# timeout does; 129, 130 or 143 when HUP, INT or TERM stopped it; 125 when it cannot run at all.
# Standard input, output and error are the command's.
#
# timeout alone bounds its child: a process the child leaves behind outlives it, and in a command
# substitution, whose caller waits until nothing holds the output open, it holds the caller too
# (unshare leaves its ID-mapping helper blocked when unshare(2) fails in a chroot). What the
# command starts in a session of its own (setsid) is out of reach here.
set -u

die() {
    echo "bounded: $*" >&2
    exit 125
}

usage="usage: scripts/bounded.sh [-k GRACE] SECONDS COMMAND [ARGUMENT...]"
grace=5
if [ "${1:-}" = -k ]; then
    [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || die "the grace is a whole number of seconds, not '${2:-}'"
    grace=$2
    shift 2
fi
[ $# -ge 2 ] || die "$usage"
[[ $1 =~ ^[1-9][0-9]*$ ]] || die "the bound is a whole number of seconds, not '$1'"
bound=$1
shift
command=$1

# A pause of a tenth of a second without a child process: read on a pipe that this shell holds
# both ends of, so that nothing ever comes; a signal during the pause ends it early. Without /proc
# (and so /dev/fd) bash makes no such pipe, and sleep pauses.
if { exec {never}<> <(:); } 2>/dev/null; then
    pause() { read -r -t 0.1 -u "$never" _ || :; }
else
    exec {never}</dev/null
    pause() { sleep 0.1; }
fi

pid=
timer=
starting=
exec {errors}>&2
# Fills groups with the process groups of the command's session that hold a process other than a
# zombie (which holds nothing open, and waits only to be reaped by an init that may be slow to do
# it): its own, and those a process in it made (timeout makes one). Without /proc, as in a bare
# chroot, only the command's own group is seen, while it holds any process. Builtins alone, here
# and below, where /proc is: bash 5.2 may loop for ever when a signal that it traps comes as it
# starts or reaps a child that it waits for.
session_groups() {
    local stat fields
    groups=()
    if [ ! -r /proc/self/stat ]; then
        ! kill -0 -- "-$pid" 2>/dev/null || groups=("$pid")
        return
    fi
    for stat in /proc/[0-9]*/stat; do
        read -r fields 2>/dev/null <"$stat" || continue
        # After the name in parentheses, which may hold spaces: state, parent, group, session.
        read -ra fields <<<"${fields##*) }"
        [ "${fields[3]}" != "$pid" ] || [ "${fields[0]}" = Z ] || groups+=("${fields[2]}")
    done
}

# Sends the signal $1 to every group of the command's session, then KILL to what is left of them
# after the grace, and returns once none is left (or after another grace, saying so on the
# standard error saved in $errors: bash's own reports of the signals that ended its children are
# left out).
end_session() {
    local signal=$1 group fields groups start=${EPOCHREALTIME/./} now killed=
    # A child that has not made its session yet has not started the command either: it is
    # signalled alone, and dies of any of these signals.
    if [ ! -r /proc/self/stat ]; then
        kill -0 -- "-$pid" 2>/dev/null || kill -s "$signal" "$pid" 2>/dev/null
    elif read -r fields 2>/dev/null <"/proc/$pid/stat"; then
        read -ra fields <<<"${fields##*) }"
        [ "${fields[3]}" = "$pid" ] || kill -s "$signal" "$pid" 2>/dev/null
    fi
    session_groups
    for group in "${groups[@]}"; do kill -s "$signal" -- "-$group" 2>/dev/null; done
    while session_groups && [ ${#groups[@]} -gt 0 ]; do
        now=${EPOCHREALTIME/./}
        if [ -z "$killed" ] && [ $((now - start)) -ge $((grace * 1000000)) ]; then
            for group in "${groups[@]}"; do kill -s KILL -- "-$group" 2>/dev/null; done
            killed=yes
        elif [ $((now - start)) -ge $((2 * grace * 1000000)) ]; then
            echo "bounded: processes of the session of $command outlived KILL, in groups ${groups[*]}" >&"$errors"
            return 1
        fi
        pause
    done
}

# shellcheck disable=SC2317 # called by the traps below
stop() {
    trap '' HUP INT TERM
    # A signal that comes as a process is started runs this trap once the start is done, and
    # maybe before its id is kept: it is then $!.
    case $starting in
    timer) timer=${timer:-$!} ;;
    command) pid=${pid:-$!} ;;
    esac
    [ -z "$timer" ] || { kill -s KILL "$timer" && wait "$timer"; } 2>/dev/null
    [ -z "$pid" ] || end_session "$1" 2>/dev/null
    exit "$2"
}
trap 'stop HUP 129' HUP
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM

# The timer ignores the signals that reach this script's whole group, so that only the bound ends
# it; it starts first, so that it is there to be stopped as soon as the command may be running.
starting="timer"
(trap '' HUP INT TERM && exec sleep "$bound") {never}<&- {errors}>&- &
timer=$!
# The subshell's pid is the session's id: setsid makes the session itself, without a fork, in a
# process that leads no group (bash gives a background command none of its own without set -m).
# Standard input is named, or bash would give the background command /dev/null; this script's own
# descriptors are closed. Bash 5.3 starts a background subshell with INT and QUIT ignored, which
# the command would inherit, and a shell could then not trap: they are set back.
starting="command"
(trap - INT QUIT && exec setsid -- "$@") <&0 {never}<&- {errors}>&- &
pid=$!

ended=
status=0
wait -n -p ended "$pid" "$timer" || status=$?
if [ "$ended" = "$timer" ]; then
    echo "bounded: $command did not end within $bound s: its session is ended" >&2
    end_session TERM 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
fi
{ kill -s KILL "$timer" && wait "$timer"; } 2>/dev/null
# Whatever the command left running in its session goes with it.
end_session TERM 2>/dev/null
exit "$status"
