#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws the built-in start's trajectory, every step by the tests' model, into PICTURE.svg (default
# doc/trajectory.svg), from BUILD_DIR, a build of this tree with its tests. GNUPLOT names the
# gnuplot to use (default: gnuplot from PATH).
# usage: doc/trajectory.sh BUILD_DIR [PICTURE.svg]
set -euo pipefail

here=$(dirname "${BASH_SOURCE[0]}")
. "$here/../scripts/library.sh"
[ $# -eq 1 ] || [ $# -eq 2 ] || die "usage: doc/trajectory.sh BUILD_DIR [PICTURE.svg]"
build=$1
picture=${2:-$here/trajectory.svg}
gnuplot=${GNUPLOT:-gnuplot}

# Beside the picture, and gnuplot run, as bench/plot.sh does it, which says why.
make_work_folder -p "$(dirname "$picture")" .trajectory.XXXXXX

# The start is the report's; the steps and the peak, the model's.
"$build/collatz1" >"$work/report" || die "$build/collatz1 failed (cmake --build $build?)"
start=$(sed -n 's/^n=//p' "$work/report")
[ -n "$start" ] || die "no start in the report of $build/collatz1"
"$build/tests/collatz1_trajectory" "$start" >"$work/steps" ||
    die "$build/tests/collatz1_trajectory failed"
peak=$(sed -n 's/^# peak \([0-9]*\) at step [0-9]*$/\1/p' "$work/steps")
peak_step=$(sed -n 's/^# peak [0-9]* at step \([0-9]*\)$/\1/p' "$work/steps")
end_step=$(sed -n 's/^# end at step \([0-9]*\)$/\1/p' "$work/steps")
[ -n "$peak" ] && [ -n "$peak_step" ] && [ -n "$end_step" ] ||
    die "collatz1_trajectory gave no peak or end"

LC_ALL=C.UTF-8 "$gnuplot" -c "$here/trajectory.gp" "$work/picture" "$work/steps" "$start" "$peak" \
    "$peak_step" "$end_step" 2>"$work/errors" ||
    die "gnuplot failed with status $?: $(cat "$work/errors")"
[ ! -s "$work/errors" ] || die "gnuplot: $(cat "$work/errors")"
mv -f "$work/picture" "$picture"
