# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# The tree's shell library, sourced by every script, in bash or dash: warn and die, a gate step's
# cannot_run_here, the work folder, bounded commands, copy_tree, free_subids and readme_block. On INT (a Ctrl-C) or TERM (a kill), the
# script ends with 130 or 143 once a bounded command is over and the work folder gone.
# usage: . scripts/library.sh   (from the script's own folder: . "$(dirname "$0")/../scripts/...")
work=
bounding=
# warn MESSAGE: MESSAGE, after the script's name without .sh, on standard error. die: then exit 1.
warn() {
    echo "$(basename "$0" .sh): $*" >&2
}
die() {
    warn "$@"
    exit 1
}
# cannot_run_here REASON: a gate step that cannot run on this machine says why, in the line that
# ./dev.sh gate gathers, and exits 77, which the gate counts as skipped.
cannot_run_here() {
    warn "cannot run here: $*"
    exit 77
}
remove_work_folder() {
    # $! is timeout's once it has started: when it is no longer what it was before.
    if [ -n "$bounding" ] && [ "x${!:-}" != "$bounding" ]; then
        kill -s TERM "$!" 2>/dev/null || :
        wait "$!" || :
        # timeout stopped just as it starts COMMAND may not pass TERM on, leaving
        # COMMAND in timeout's group, whose ID is its pid.
        kill -s TERM -- "-$!" 2>/dev/null || :
    fi
    [ -z "$work" ] || { ${work_cleanup:-:} "$work" || :; rm -rf -- "$work"; }
    work=
}
# make_work_folder [MKTEMP_OPTION...]: sets work to a new folder (mktemp -d), gone however the
# script ends, after the function named in work_cleanup, if any (to unmount, say). mktemp ignores
# INT and TERM, so as never to die between making the folder and printing its name.
make_work_folder() {
    work=$(trap '' INT TERM && exec mktemp -d "$@") || die "cannot make a folder"
}
# bounded GRACE SECONDS COMMAND...: runs COMMAND under timeout -k GRACE SECONDS, returning its
# status (124 at the bound, 137 if it took KILL). A Ctrl-C does not reach timeout's process group:
# remove_work_folder passes TERM on, not INT, which background commands (and timeout, at first)
# ignore.
bounded() {
    bounding=x${!:-}
    timeout -k "$@" &
    bounded_status=0
    wait "$!" || bounded_status=$?
    # A trapped signal ends the wait early, and dash may run its trap later: timeout is forgotten
    # only once gone.
    kill -0 "$!" 2>/dev/null || bounding=
    return "$bounded_status"
}
# copy_tree SOURCE DEST: copies the files of the git checkout SOURCE that git tracks or does not
# ignore into DEST, as they are there (a tracked file deleted there is left out).
copy_tree() {
    copied=$(git -C "$1" ls-files --cached --others --exclude-standard) && [ -n "$copied" ] &&
        deleted=$(git -C "$1" ls-files --deleted) ||
        { warn "$1 is not a git checkout with files"; return 1; }
    mkdir -p "$2" && printf '%s\n' "$copied" | grep -vxF "$deleted" |
        tar -C "$1" -cf - -T - | tar -C "$2" -xf - ||
        { warn "cannot copy $1 to $2"; return 1; }
}
# free_subids FILE...: prints a range of 65536 subordinate IDs past every range the files (either
# may be missing) give, which useradd then passes by; mawk needs the format past 2^31.
free_subids() {
    { cat "$@" 2>/dev/null || :; } | awk -F: '$2 + $3 > top { top = $2 + $3 }
        END { top = top > 100000 ? top : 100000; printf "%.0f-%.0f\n", top, top + 65535 }'
}
# readme_block FILE HEADING: the lines of the first fenced block after the heading HEADING (of any
# level) of the Markdown FILE and before the next heading; fails if there is none. A line inside a
# block is never a heading, whatever it starts with.
readme_block() {
    awk -v heading="$2" '
        /^```/ { if (fenced && section) { found = 1; exit } fenced = !fenced; next }
        fenced { if (section) print; next }
        /^#+ / { if (section) exit; section = (substr($0, index($0, " ") + 1) == heading) }
        END { exit !found }' "$1" || { warn "$1 has no block under \"$2\""; return 1; }
}
# unmount_below FOLDER: unmounts what a stopped tool left mounted below FOLDER, deepest first: a
# user's FUSE file system (reprotest's disorderfs) by fusermount3 or fusermount (Debian 12's FUSE 2:
# goes once the gate's machine runs 13), else by umount (root's, piuparts' mounts).
unmount_below() {
    { findmnt -rn -o TARGET | grep -F "$1/" || :; } | sort -r | while IFS= read -r mount; do
        fusermount3 -uz "$mount" 2>/dev/null || fusermount -uz "$mount" 2>/dev/null ||
            umount -l "$mount" || warn "cannot unmount $mount"
    done
}
# remove_as_namespace_root FOLDER: removes FOLDER, with what a user namespace wrote there as one of
# the user's subordinate IDs, which only a namespace mapping them may remove.
remove_as_namespace_root() {
    rm -rf "$1" 2>/dev/null || unshare --map-auto --map-root-user rm -rf "$1"
}
# The EXIT trap ignores INT and TERM, so that a removal begun is finished.
trap 'trap "" INT TERM; remove_work_folder' EXIT
trap 'remove_work_folder; exit 130' INT
trap 'remove_work_folder; exit 143' TERM
