#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the built program under valgrind memcheck and checks that it makes no
# memory error, frees every heap block and still writes what it should.
# usage: memcheck.sh VALGRIND PROGRAM CASE, CASE one of program_test.sh's cases
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 3 ] || die "usage: memcheck.sh VALGRIND PROGRAM CASE"
valgrind=$1
program=$2
case_name=$3
make_work_folder

# valgrind's own verdict: the exit status it gives when it finds a memory error or a leak of any
# kind (still reachable included), a status the program never uses (it exits 0 or 1).
found=99

fail() {
    [ ! -f "$work/log" ] || cat "$work/log" >&2
    die "($case_name) $*"
}

# program_test.sh judges the report, standard error and the exit status, on a program that is
# the real one run under valgrind, and so fails on valgrind's status too. valgrind's findings go
# to a log of their own, on a descriptor of its own, so that the program's standard error stays as
# the program wrote it and a closed standard output stays closed; the wrapper keeps the status, to
# tell valgrind's verdict from the program's own failure.
cat >"$work/under-valgrind" <<WRAPPER
#!/bin/sh
status=0
"$valgrind" --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \\
    --error-exitcode=$found --log-fd=9 "$program" "\$@" 9>"$work/log" || status=\$?
echo "\$status" >"$work/status"
exit "\$status"
WRAPPER
chmod +x "$work/under-valgrind"

if ! "$(dirname "$0")/program_test.sh" "$work/under-valgrind" "$case_name"; then
    [ "$(cat "$work/status" 2>/dev/null)" != "$found" ] ||
        fail "memcheck found a memory error or a leak (valgrind's log follows)"
    fail "wrong report, standard error or exit status under valgrind (valgrind's log follows)"
fi
