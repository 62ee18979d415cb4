#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the line and branch coverage of collatz1.cpp from the counts that a
# run of the test suite left in a coverage build, and fails below 100%.
# usage: coverage.sh GCOVR GCOV SOURCE_DIR BUILD_DIR
# GCOV is the gcov that reads the compiler's counts, as one word or a command
# ("llvm-cov-14 gcov" for clang), handed to gcovr as it is.
# Branches of calls that could throw are left out: the program throws nothing
# and its exception edges are not paths its input can take.
set -eu

[ $# -eq 4 ] || { echo "usage: coverage.sh GCOVR GCOV SOURCE_DIR BUILD_DIR" >&2; exit 1; }
gcovr=$1
gcov=$2
source_dir=$3
[ -d "$4" ] || { echo "coverage: no build directory $4" >&2; exit 1; }
build_dir=$(cd "$4" && pwd)

# Counts are written only by a run: none at all means the suite did not run.
if [ -z "$(find "$build_dir" -name '*.gcda' -print -quit)" ]; then
    echo "coverage: no coverage counts in $build_dir; run the tests of this build first" >&2
    exit 1
fi

cd "$source_dir"
# The branch table first (its Missing column names the lines with a missed
# branch), then the line table with the summary and the thresholds.
# gcovr 7 asks for the branch table with --txt-metric and warns that --branches, which gcovr 5
# needs, is deprecated.
version=$("$gcovr" --version | sed -n '1s/^gcovr \([0-9]*\).*/\1/p')
branch_table=--branches
[ "${version:-0}" -lt 7 ] || branch_table=--txt-metric=branch
table=$("$gcovr" --gcov-executable "$gcov" --root . --filter '^collatz1\.cpp$' --exclude-throw-branches \
    "$branch_table" "$build_dir")
printf '%s\n' "$table"
# An empty report would pass any threshold: the program's file must be in it.
if ! printf '%s\n' "$table" | grep -q '^collatz1\.cpp '; then
    echo "coverage: no counts for collatz1.cpp in $build_dir" >&2
    exit 1
fi
"$gcovr" --gcov-executable "$gcov" --root . --filter '^collatz1\.cpp$' --exclude-throw-branches --print-summary \
    --fail-under-line 100 --fail-under-branch 100 "$build_dir" || {
    echo "coverage: collatz1.cpp is not fully covered (see the Missing columns above)" >&2
    exit 1
}
