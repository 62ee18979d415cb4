# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# What the tree's scripts share, sourced by bash or dash. On INT (a Ctrl-C) or TERM (a kill), the
# script ends with 130 or 143 once a bounded command is over and the work folder gone.
work=
bounding=
# die MESSAGE: the script's name and MESSAGE on standard error, then exit 1.
die() {
    echo "${0##*/}: $*" >&2
    exit 1
}
remove_work_folder() {
    # $! is timeout's once it has started, which it has when $! is no longer what it was before.
    if [ -n "$bounding" ] && [ "x${!:-}" != "$bounding" ]; then
        kill -s TERM "$!" 2>/dev/null || :
        wait "$!" || :
        # timeout (coreutils 9.1) stopped just as it starts COMMAND may end without passing TERM
        # on; COMMAND is then left in timeout's group, whose ID is timeout's pid.
        kill -s TERM -- "-$!" 2>/dev/null || :
    fi
    [ -z "$work" ] || { ${work_cleanup:-:} "$work" || :; rm -rf -- "$work"; }
    work=
}
# make_work_folder [MKTEMP_OPTION...]: sets work to a new folder (mktemp -d), gone however the
# script ends, after the function named in work_cleanup, if any (to unmount, say). mktemp ignores
# INT and TERM, so that it never dies between making the folder and printing its name.
make_work_folder() {
    work=$(trap '' INT TERM && exec mktemp -d "$@") ||
        { echo "$0: cannot make a temporary folder" >&2; exit 1; }
}
# bounded GRACE SECONDS COMMAND...: runs COMMAND under timeout -k GRACE SECONDS, returning its
# status (124 at the bound). timeout's process group, which a Ctrl-C does not reach, gets the TERM
# that remove_work_folder passes on (and KILL after GRACE); not INT, which the script's background
# commands, and timeout until it sets its handlers, ignore.
bounded() {
    bounding=x${!:-}
    timeout -k "$@" &
    bounded_status=0
    wait "$!" || bounded_status=$?
    # A trapped signal ends the wait early, and dash may run its trap only later: timeout is
    # forgotten only once it is gone.
    kill -0 "$!" 2>/dev/null || bounding=
    return "$bounded_status"
}
# copy_tree SOURCE DEST: copies the files of the git checkout SOURCE that git tracks or does not
# ignore into DEST, as they are there (a tracked file deleted there is left out).
copy_tree() {
    copied=$(git -C "$1" ls-files --cached --others --exclude-standard) && [ -n "$copied" ] &&
        deleted=$(git -C "$1" ls-files --deleted) ||
        { echo "$0: $1 is not a git checkout with files" >&2; return 1; }
    mkdir -p "$2" && printf '%s\n' "$copied" | grep -vxF "$deleted" |
        tar -C "$1" -cf - -T - | tar -C "$2" -xf - ||
        { echo "$0: cannot copy $1 to $2" >&2; return 1; }
}
# free_subids FILE...: prints a range of 65536 subordinate IDs past every range that the files
# (/etc/subuid, /etc/subgid, either may be missing) give, which useradd then passes by. mawk
# prints a number past 2^31 in digits only when told the format.
free_subids() {
    { cat "$@" 2>/dev/null || :; } | awk -F: '$2 + $3 > top { top = $2 + $3 }
        END { top = top > 100000 ? top : 100000; printf "%.0f-%.0f\n", top, top + 65535 }'
}
# The EXIT trap, this file's, ignores INT and TERM, so that a removal begun is finished.
trap 'trap "" INT TERM; remove_work_folder' EXIT
trap 'remove_work_folder; exit 130' INT
trap 'remove_work_folder; exit 143' TERM
