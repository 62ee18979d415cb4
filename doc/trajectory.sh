#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws the built-in start's trajectory, every step by the tests' model, into doc/trajectory.svg.
# usage: doc/trajectory.sh BUILD_DIR [PICTURE.svg]
#   BUILD_DIR: a build of this tree with its tests (cmake --build BUILD_DIR), which holds collatz1
#   and tests/collatz1_trajectory; PICTURE.svg defaults to doc/trajectory.svg.
#   GNUPLOT names the gnuplot to use (default: gnuplot from PATH).
set -euo pipefail

die() {
    echo "doc/trajectory.sh: $*" >&2
    exit 1
}

[ $# -eq 1 ] || [ $# -eq 2 ] || die "usage: doc/trajectory.sh BUILD_DIR [PICTURE.svg]"
build=$1
here=$(dirname "${BASH_SOURCE[0]}")
picture=${2:-$here/trajectory.svg}
gnuplot=${GNUPLOT:-gnuplot}
command -v "$gnuplot" >/dev/null ||
    die "$gnuplot is missing; install it with: apt-get install gnuplot-nox"

for program in collatz1 tests/collatz1_trajectory; do
    [ -x "$build/$program" ] || die "no $build/$program; build it first: cmake --build $build"
done
# shellcheck source=scripts/work-folder.sh
. "$here/../scripts/work-folder.sh"
# Beside the picture, for the reason bench/plot.sh gives.
make_work_folder -p "$(dirname "$picture")" .trajectory.XXXXXX

# The start is the program's own, from its report; the steps and the peak are the model's.
"$build/collatz1" >"$work/report" || die "$build/collatz1 failed"
start=$(sed -n 's/^n=//p' "$work/report")
[ -n "$start" ] || die "no start in the report of $build/collatz1"
"$build/tests/collatz1_trajectory" "$start" >"$work/steps" ||
    die "$build/tests/collatz1_trajectory failed"
peak=$(sed -n 's/^# peak \([0-9]*\) at step [0-9]*$/\1/p' "$work/steps")
peak_step=$(sed -n 's/^# peak [0-9]* at step \([0-9]*\)$/\1/p' "$work/steps")
end_step=$(sed -n 's/^# end at step \([0-9]*\)$/\1/p' "$work/steps")
[ -n "$peak" ] && [ -n "$peak_step" ] && [ -n "$end_step" ] ||
    die "collatz1_trajectory gave no peak or end"

# gnuplot runs as bench/plot.sh runs it, which says why.
LC_ALL=C.UTF-8 "$gnuplot" -c "$here/trajectory.gp" "$work/picture" "$work/steps" "$start" "$peak" \
    "$peak_step" "$end_step" 2>"$work/errors" ||
    die "gnuplot failed with status $?: $(cat "$work/errors")"
[ ! -s "$work/errors" ] || die "gnuplot: $(cat "$work/errors")"
mv -f "$work/picture" "$picture"
