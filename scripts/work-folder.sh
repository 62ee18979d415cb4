# SPDX-License-Identifier: MIT
# Sourced, by bash or dash, by a script that needs a temporary folder:
#   . scripts/work-folder.sh && make_work_folder [MKTEMP_OPTION...]
# sets work to a new folder, made by "mktemp -d" with those options, that goes with all it holds
# however the script ends: on its exit, on INT (a Ctrl-C, status 130) and on TERM (a kill, 143).
# The script sets no EXIT, INT or TERM trap of its own.
#
# A Ctrl-C sends INT to the whole foreground process group, mktemp included, at any moment; what
# closes every window, tried by sending INT or TERM at random moments in bash 5.2 and dash 0.5.12:
# - the traps are set before the folder is made, while work is still empty;
# - mktemp runs with INT and TERM ignored, so that it never dies between making the folder and
#   printing its name: the shell waits for the name, assigns it, and only then runs the trap;
# - the INT and TERM traps remove the folder themselves: bash runs one that arrives as the EXIT
#   trap starts before that trap's first command, and its exit ends the EXIT trap there;
# - the EXIT trap ignores INT and TERM, so that the removal, once begun, is not cut short.
remove_work_folder() { rm -rf -- ${work:+"$work"}; }
make_work_folder() {
    work=$(trap '' INT TERM && exec mktemp -d "$@") ||
        { echo "$0: cannot make a temporary folder" >&2; exit 1; }
}
work=
trap 'trap "" INT TERM; remove_work_folder' EXIT
trap 'remove_work_folder; exit 130' INT
trap 'remove_work_folder; exit 143' TERM
