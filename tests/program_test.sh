#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the built program as a process and checks its report, standard error and exit status: in
# the case CASE, or else in each case of $cases, the one list of the cases that need nothing but the
# program, which the suite, memcheck and the autopkgtest run; --cases prints that list.
# usage: program_test.sh PROGRAM [CASE [STRACE SCRIPT]] | program_test.sh --cases
#        CASE one of $cases, or lost_line, which needs STRACE and SCRIPT, the strace and script
#        programs; it exits 77, which CTest counts as skipped, where strace cannot trace or script
#        cannot open a pseudo-terminal.
set -eu

# A new case: its branch below, and its name here.
cases="report arguments full closed"
[ "${1:-}" != --cases ] || { echo "$cases"; exit 0; }
. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 1 ] || [ $# -eq 2 ] || [ $# -eq 4 ] || die "usage: program_test.sh PROGRAM [CASE [STRACE SCRIPT]]"
program=$1
strace=${3:-}
script=${4:-}
make_work_folder

# The built-in start's report, computed independently of this program:
# 43 bytes, each line opened by a newline and no newline at the end.
printf '\nn=23035537407\nr=68838156641548227040\nc=196' >"$work/report"

# A check fails naming its case.
fail() {
    die "($case_name) $*"
}

# Runs the program with the given arguments, stdout into $work/out.
run() {
    status=0
    "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
}

expect_report() {
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    cmp "$work/report" "$work/out" || fail "the report differs from the expected bytes"
    [ ! -s "$work/err" ] || fail "standard error not empty: $(cat "$work/err")"
}

# A lost report must fail with one line on standard error naming the cause.
expect_write_error() {
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    printf 'collatz1: write error: %s\n' "$1" >"$work/message"
    cmp "$work/message" "$work/err" || fail "standard error: $(cat "$work/err")"
}

check() {
    case $case_name in
    report)
        run
        expect_report
        ;;
    arguments)
        run --help -v 7 '' 'two words'
        expect_report
        ;;
    full)
        status=0
        "$program" >/dev/full 2>"$work/err" || status=$?
        expect_write_error 'No space left on device'
        ;;
    closed)
        status=0
        "$program" >&- 2>"$work/err" || status=$?
        expect_write_error 'Bad file descriptor'
        ;;
    lost_line)
        # Line-buffered, as on a terminal, the report is written a line at a time; strace makes the
        # first write(2) fail, so the last one, the final flush, succeeds and only the stream's error
        # flag tells that a line was lost. script gives the program a pseudo-terminal for its standard
        # output, which stdio line-buffers by itself, whatever the program's architecture; its
        # standard error goes to a file, and script -e returns its exit status.
        [ -n "$strace" ] && [ -n "$script" ] ||
            fail "needs the strace and script programs as its third and fourth arguments"
        if ! "$strace" -o /dev/null true 2>"$work/err"; then
            echo "program_test: ($case_name) skipped: strace cannot trace a process here (is ptrace denied?): $(cat "$work/err")" >&2
            exit 77
        fi
        if ! "$script" -qec true /dev/null </dev/null >"$work/err" 2>&1; then
            echo "program_test: ($case_name) skipped: script cannot open a pseudo-terminal here (is /dev/pts mounted?): $(cat "$work/err")" >&2
            exit 77
        fi
        # LeakSanitizer cannot stop a process that strace is tracing.
        status=0
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SHELL=/bin/sh \
            LOST_LINE_STRACE=$strace LOST_LINE_PROGRAM=$program LOST_LINE_ERR=$work/err \
            "$script" -qec '"$LOST_LINE_STRACE" -o /dev/null -e trace=write -e inject=write:error=EIO:when=1 \
                "$LOST_LINE_PROGRAM" 2>"$LOST_LINE_ERR"' /dev/null </dev/null >"$work/out" || status=$?
        expect_write_error 'Input/output error'
        # The last line reached the terminal: the report went out a line at a time, and the failed
        # write was not the only one.
        grep -q 'c=196' "$work/out" || fail "the terminal got no later line: was the output line-buffered?"
        ;;
    *)
        fail "unknown case"
        ;;
    esac
}

if [ $# -gt 1 ]; then
    case_name=$2
    check
    exit 0
fi
for case_name in $cases; do
    check
    echo "program_test: $case_name passed"
done
