#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the whole test suite of a coverage build from cleared counts, prints the line and branch
# coverage of collatz1.cpp that this one run left, and fails below 100% or when the suite fails.
# usage: coverage.sh GCOVR GCOV CTEST SOURCE_DIR BUILD_DIR
# GCOV is the gcov that reads the compiler's counts, as one word or a command
# ("llvm-cov-14 gcov" for clang), handed to gcovr as it is. The build target `coverage` calls it.
# Branches of calls that could throw are left out: the program throws nothing and its exception
# edges are not paths its input can take. Nothing else is left out.
set -eu

die() {
    echo "coverage: $*" >&2
    exit 1
}

[ $# -eq 5 ] || die "usage: coverage.sh GCOVR GCOV CTEST SOURCE_DIR BUILD_DIR"
gcovr=$1
gcov=$2
ctest=$3
source_dir=$4
[ -d "$5" ] || die "no build directory $5"
build_dir=$(cd "$5" && pwd)

# Counts of an earlier run would hide code that this run no longer reaches: the build's
# CTestCustom.cmake has ctest clear them before it runs any test (cmake/QualityGates.cmake).
[ -f "$build_dir/CTestCustom.cmake" ] || die "$build_dir has no CTestCustom.cmake: is it a coverage build?"
"$ctest" --test-dir "$build_dir" -j "$(nproc)" --output-on-failure ||
    die "the suite failed, so its coverage is not judged"
[ -n "$(find "$build_dir" -name '*.gcda' -print -quit)" ] ||
    die "the suite left no coverage counts in $build_dir: is it a coverage build?"

# gcovr 7 asks for the branch table with --txt-metric and warns that --branches, which gcovr 5
# needs, is deprecated. gcovr 8 keeps the lines of each compiled copy of a file apart (the
# program and the copy under test, whose main is renamed and never runs) unless --merge-lines
# (8.3 and later) counts each line of the file once, as gcovr 5 and 7 do.
version=$("$gcovr" --version | sed -n '1s/^gcovr \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
[ -n "$version" ] || die "cannot tell the version of $gcovr"
set -- $version
branch_table=--branches
[ "$1" -lt 7 ] || branch_table=--txt-metric=branch
merge=
if [ "$1" -gt 8 ] || { [ "$1" -eq 8 ] && [ "$2" -ge 3 ]; }; then
    merge=--merge-lines
fi

cd "$source_dir"
report() {
    # shellcheck disable=SC2086 # $merge is one option or none
    "$gcovr" --gcov-executable "$gcov" --root . --filter '^collatz1\.cpp$' --exclude-throw-branches \
        $merge "$@" "$build_dir"
}
# The branch table first (its Missing column names the lines with a missed branch), then the
# line table with the summary and the thresholds.
table=$(report "$branch_table") || die "gcovr failed"
printf '%s\n' "$table"
# An empty report would pass any threshold: the program's file must be in it.
printf '%s\n' "$table" | grep -q '^collatz1\.cpp ' || die "no counts for collatz1.cpp in $build_dir"
report --print-summary --fail-under-line 100 --fail-under-branch 100 ||
    die "collatz1.cpp is not fully covered (see the Missing columns above)"
