#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws a brief benchmark run's results with bench/plot.sh into a temporary file and checks the
# picture: the axes' labels, and a curve of the 2^k - 1 family for each routine, one mark a size;
# then the built-in start alone, one size, which spans no range on either axis.
# usage: plot_test.sh GNUPLOT JQ RESULTS.json
set -euo pipefail

die() {
    echo "plot_test: $*" >&2
    exit 1
}

[ $# -eq 3 ] || die "usage: plot_test.sh GNUPLOT JQ RESULTS.json"
jq=$2
results=$3
# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/work-folder.sh"
make_work_folder
picture=$work/picture.svg
GNUPLOT=$1 JQ=$jq "$(dirname "${BASH_SOURCE[0]}")/plot.sh" "$results" "$picture" || exit 1

for label in 'size of the start (bits)' 'CPU time per call'; do
    grep -qF ">$label<" "$picture" || die "the picture has no axis label \"$label\""
done

# gnuplot's SVG gives each series a group that opens with <g id="gnuplot_plot_N" ><title>its
# legend</title> and holds what is drawn until the next such group: its curve as a path, each of
# its marks as a <use>, and its sample in the legend, which may come in a group of its own.
for routine in collatz naive; do
    # A run without repetitions times each size once.
    # shellcheck disable=SC2016 # $routine is jq's
    sizes=$("$jq" --arg routine "$routine" \
        '[.benchmarks[] | select(.run_name | startswith($routine + "/2^k-1/"))] | length' \
        "$results") || die "jq cannot count the sizes in $results"
    [ "$sizes" -ge 2 ] || die "$results holds $sizes sizes of 2^k - 1 for $routine, not a curve"
    marks=$(awk -v title="<title>$routine, 2k − 1</title>" '
        index($0, "<g id=\"gnuplot_plot_") { inside = (index($0, title) > 0) }
        inside { marks += gsub(/<use /, "") }
        END { print marks + 0 }' "$picture")
    [ "$marks" -ge "$sizes" ] ||
        die "the curve of $routine on 2^k - 1 has $marks marks for $sizes sizes"
done

# A run of one size (bench/run.sh --benchmark_filter=builtin), of each routine and of one alone.
for name in '/builtin' 'collatz/builtin'; do
    # shellcheck disable=SC2016 # $name is jq's
    "$jq" --arg name "$name" '.benchmarks |= map(select(.run_name | endswith($name)))' "$results" \
        >"$work/one.json" || die "jq cannot filter $results"
    GNUPLOT=$1 JQ=$jq "$(dirname "${BASH_SOURCE[0]}")/plot.sh" "$work/one.json" "$work/one.svg" ||
        die "a run of the starts named *$name alone is not drawn"
    grep -qF '<title>collatz, built-in start</title>' "$work/one.svg" ||
        die "the picture of the starts named *$name alone lacks collatz's mark"
done
