#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws a brief benchmark run's results with bench/plot.sh into a temporary file and checks the
# picture: the axes' labels, and a curve of the 2^k - 1 family for each routine, one mark a size;
# then that a run narrowed as --benchmark_filter narrows it is not drawn, and says so.
# usage: plot_test.sh GNUPLOT JQ RESULTS.json
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
[ $# -eq 3 ] || die "usage: plot_test.sh GNUPLOT JQ RESULTS.json"
jq=$2
results=$3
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
    sizes=$("$jq" --arg prefix "$routine/2^k-1/" \
        '[.benchmarks[] | select(.run_name | startswith($prefix)).bits] | unique | length' \
        "$results") || die "jq cannot count the sizes in $results"
    [ "$sizes" -ge 2 ] || die "$results holds $sizes sizes of 2^k - 1 for $routine, not a curve"
    marks=$(awk -v title="<title>$routine, 2k − 1</title>" '
        index($0, "<g id=\"gnuplot_plot_") { inside = (index($0, title) > 0) }
        inside { marks += gsub(/<use /, "") }
        END { print marks + 0 }' "$picture")
    [ "$marks" -ge "$sizes" ] ||
        die "the curve of $routine on 2^k - 1 has $marks marks for $sizes sizes"
done

# A run narrowed to one size, to one kind of start and to one routine: plot.sh ends with 0, says
# that it did not draw, and the folder of the picture holds what it held, as it was.
mkdir "$work/narrowed"
for filter in '/builtin$' 'random' '^collatz/'; do
    "$jq" --arg filter "$filter" '.benchmarks |= map(select(.name | test($filter)))' "$results" \
        >"$work/narrowed.json" || die "jq cannot narrow $results"
    echo earlier >"$work/narrowed/picture.svg"
    GNUPLOT=$1 JQ=$jq "$(dirname "${BASH_SOURCE[0]}")/plot.sh" "$work/narrowed.json" \
        "$work/narrowed/picture.svg" 2>"$work/said" ||
        die "a run narrowed to $filter ends plot.sh with status $?: $(cat "$work/said")"
    grep -q ': not drawn$' "$work/said" ||
        die "a run narrowed to $filter is not said to be left undrawn: $(cat "$work/said")"
    [ "$(ls -A "$work/narrowed")" = picture.svg ] ||
        die "a run narrowed to $filter leaves beside the picture: $(ls -A "$work/narrowed")"
    [ "$(cat "$work/narrowed/picture.svg")" = earlier ] ||
        die "a run narrowed to $filter writes over the picture"
done
