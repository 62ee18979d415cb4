#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the picture of the built-in start's trajectory against the program's report: the steps
# that collatz1_trajectory prints from the tests' model, and the labels of the picture, the
# committed one or one drawn anew by doc/trajectory.sh into a temporary file.
# usage: trajectory_test.sh PROGRAM PRINTER PICTURE.svg
#        trajectory_test.sh PROGRAM PRINTER --draw GNUPLOT BUILD_DIR
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
usage="usage: trajectory_test.sh PROGRAM PRINTER PICTURE.svg | PROGRAM PRINTER --draw GNUPLOT BUILD_DIR"
[ $# -eq 3 ] || [ $# -eq 5 ] || die "$usage"
program=$1
printer=$2
make_work_folder
if [ $# -eq 5 ]; then
    [ "$3" = --draw ] || die "$usage"
    picture=$work/trajectory.svg
    GNUPLOT=$4 "$(dirname "${BASH_SOURCE[0]}")/../doc/trajectory.sh" "$5" "$picture" || exit 1
else
    picture=$3
fi

# The expected numbers are the report's, as the program writes it (program.report checks its
# bytes): the start, the peak and its step.
"$program" >"$work/report" || die "$program failed"
start=$(sed -n 's/^n=//p' "$work/report")
peak=$(sed -n 's/^r=//p' "$work/report")
step=$(sed -n 's/^c=//p' "$work/report")
[ -n "$start" ] && [ -n "$peak" ] && [ -n "$step" ] || die "no n=, r= and c= in the report"

# The printer: its heading names the model's peak and step, and its steps count up from 0 at the
# start, the peak standing at its step.
"$printer" "$start" >"$work/steps" || die "$printer failed"
grep -qxF "# peak $peak at step $step" "$work/steps" ||
    die "the printer's heading does not name the report's peak $peak at step $step: $(head -1 "$work/steps")"
awk -v start="$start" -v peak="$peak" -v step="$step" '
    /^#/ { next }
    $1 != n++ { print "step " $1 " comes where step " n - 1 " should"; bad = 1; exit }
    $1 == 0 && $2 != start { print "step 0 is " $2 ", not the start"; bad = 1 }
    $1 == step && $2 != peak { print "step " step " is " $2 ", not the peak"; bad = 1 }
    END { if (n <= step) { print "only " n " steps"; bad = 1 } exit bad }
' "$work/steps" >"$work/wrong" || die "the printer's steps: $(cat "$work/wrong")"

# The text of every label, one a line, as it reads: the words of each <text> element, which
# gnuplot may split into <tspan>s, without the markup. Bytes differ from one gnuplot to another.
[ -r "$picture" ] || die "cannot read $picture"
awk 'BEGIN { RS = "</text>" }
    index($0, "<text") {
        text = substr($0, index($0, "<text"))
        gsub(/<[^>]*>/, "", text)
        gsub(/[[:space:]]+/, " ", text)
        gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
        gsub(/&apos;/, "'\''", text); gsub(/&amp;/, "\\&", text)
        print text
    }' "$picture" >"$work/labels"

# Whether one label holds every word given, each a whole word.
labelled() {
    local label word
    while IFS= read -r label; do
        for word; do
            [[ " $label " == *" $word "* ]] || continue 2
        done
        return 0
    done <"$work/labels"
    return 1
}
labelled "$peak" "$step" || die "no label of $picture holds the peak $peak and its step $step"
labelled "$start" || die "no label of $picture holds the start $start"
