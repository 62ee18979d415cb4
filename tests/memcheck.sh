#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the built program under valgrind memcheck and checks that it makes no
# memory error, frees every heap block and still writes what it should.
# usage: memcheck.sh VALGRIND PROGRAM CASE, CASE one of: report, full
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

# valgrind's findings go to a log of their own, so that the program's
# standard error stays as the program wrote it. The program's own failure
# status is 1 too, so the log's summary is checked as well as the status.
memcheck() {
    status=0
    "$valgrind" --leak-check=full --errors-for-leak-kinds=all --error-exitcode=1 \
        --log-file="$work/log" "$program" "$@" || status=$?
}

expect_clean_log() {
    grep -q 'ERROR SUMMARY: 0 errors from 0 contexts' "$work/log" ||
        fail "memcheck found errors"
    grep -q 'All heap blocks were freed -- no leaks are possible' "$work/log" ||
        fail "heap blocks are left at exit"
}

case $case_name in
report)
    # The built-in start's report, computed independently of this program.
    printf '\nn=23035537407\nr=68838156641548227040\nc=196' >"$work/report"
    memcheck >"$work/out" 2>"$work/err"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    expect_clean_log
    cmp "$work/report" "$work/out" || fail "the report differs from the expected bytes"
    [ ! -s "$work/err" ] || fail "standard error not empty: $(cat "$work/err")"
    ;;
full)
    memcheck >/dev/full 2>"$work/err"
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_clean_log
    printf 'collatz1: write error: No space left on device\n' >"$work/message"
    cmp "$work/message" "$work/err" || fail "standard error: $(cat "$work/err")"
    ;;
*)
    fail "unknown case"
    ;;
esac
