#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the built program under valgrind memcheck and checks that it makes no
# memory error, frees every heap block and still writes what it should.
# usage: memcheck.sh VALGRIND PROGRAM CASE, CASE one of program_test.sh's cases
set -eu

valgrind=$1
program=$2
case_name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "memcheck ($case_name): $*" >&2
    [ ! -f "$work/log" ] || cat "$work/log" >&2
    exit 1
}

# program_test.sh judges the report, standard error and the exit status, on
# a program that is the real one run under valgrind. valgrind's findings go to
# a log of their own, so that the program's standard error stays as the
# program wrote it; and since the program's own failure status is 1 too, the
# log's summary is read as well as the status.
cat >"$work/under-valgrind" <<WRAPPER
#!/bin/sh
exec "$valgrind" --leak-check=full --errors-for-leak-kinds=all --error-exitcode=1 \\
    --log-file="$work/log" "$program" "\$@"
WRAPPER
chmod +x "$work/under-valgrind"

"$(dirname "$0")/program_test.sh" "$work/under-valgrind" "$case_name" ||
    fail "wrong report, standard error or exit status under valgrind (its log follows)"
grep -q 'ERROR SUMMARY: 0 errors from 0 contexts' "$work/log" || fail "memcheck found errors"
grep -q 'All heap blocks were freed -- no leaks are possible' "$work/log" ||
    fail "heap blocks are left at exit"
