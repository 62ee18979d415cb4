#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws a run of collatz1_bench, from its JSON results, as an SVG: CPU time per call against size.
# usage: bench/plot.sh RESULTS.json PICTURE.svg
#   GNUPLOT and JQ name the programs to use (default: gnuplot and jq from PATH).
set -euo pipefail

die() {
    echo "bench/plot.sh: $*" >&2
    exit 1
}

[ $# -eq 2 ] || die "usage: bench/plot.sh RESULTS.json PICTURE.svg"
results=$1
picture=$2
gnuplot=${GNUPLOT:-gnuplot}
jq=${JQ:-jq}
command -v "$gnuplot" >/dev/null || die "$gnuplot is missing; install it with: apt-get install gnuplot-nox"
command -v "$jq" >/dev/null || die "$jq is missing; install it with: apt-get install jq"
[ -r "$results" ] || die "cannot read $results"

# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/work-folder.sh"
make_work_folder

# One line per start of one kind timed with one routine: its size in bits and the CPU seconds of
# one call, the median of the repetitions when the run made several. The growth fit's rows
# (BigO, RMS) are neither medians nor single runs, and have no size.
# shellcheck disable=SC2016 # $-words are jq's
measures='
    (.benchmarks | map(select(.aggregate_name == "median"))) as $medians
    | if ($medians | length) > 0 then $medians
      else .benchmarks | map(select(.run_type == "iteration")) end
    | map(select(.run_name | split("/") | .[0] == $routine and .[1] == $kind))
    | sort_by(.bits)[]
    | "\(.bits)\t\(.cpu_time * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[.time_unit])"'
# The 2^k - 1 family is drawn as lines, the other starts as marks; a kind that the run left out
# (with --benchmark_filter) is left out of the picture.
lines=()
marks=()
for kind in 2^k-1 random builtin; do
    for routine in collatz naive; do
        series=$routine-$kind
        "$jq" -r --arg routine "$routine" --arg kind "$kind" "$measures" "$results" \
            >"$work/$series.tsv" 2>"$work/errors" || die "$results: $(cat "$work/errors")"
        if [ ! -s "$work/$series.tsv" ]; then
            continue
        elif [ "$kind" = 2^k-1 ]; then
            lines+=("$series")
        else
            marks+=("$series")
        fi
    done
done
[ ${#lines[@]} -gt 0 ] || [ ${#marks[@]} -gt 0 ] || die "$results holds no time to draw"
# The run's date and machine: bench/run.sh names the machine in the context, else the
# library's own count of CPUs stands for it.
title=$("$jq" -r '.context | "collatz1_bench, \(.date[0:10]), "
    + (.machine // "\(.num_cpus) CPUs at \(.mhz_per_cpu) MHz")' "$results" 2>"$work/errors") ||
    die "$results: $(cat "$work/errors")"

"$(dirname "${BASH_SOURCE[0]}")/../scripts/draw.sh" "$gnuplot" "$(dirname "${BASH_SOURCE[0]}")/plot.gp" \
    "$picture" "$work" "$title" "${lines[*]}" "${marks[*]}"
