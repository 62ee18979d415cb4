#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws a collatz1_bench run's JSON results as an SVG: CPU time per call against size.
# A run that lacks a routine's times on a kind of start (--benchmark_filter) is not drawn: the
# script says so and exits with 0. GNUPLOT and JQ name the programs (default: from PATH).
# usage: bench/plot.sh RESULTS.json PICTURE.svg
set -euo pipefail

here=$(dirname "${BASH_SOURCE[0]}")
. "$here/../scripts/library.sh"
[ $# -eq 2 ] || die "usage: bench/plot.sh RESULTS.json PICTURE.svg"
results=$1
picture=$2
gnuplot=${GNUPLOT:-gnuplot}
jq=${JQ:-jq}

# Beside the picture, so that the drawing is renamed over it whole.
make_work_folder -p "$(dirname "$picture")" .plot.XXXXXX

# The title (bench/run.sh's machine, else the library's CPU count), then plot.gp's six blocks of
# times, repetitions' medians if any (the fit's rows are neither); an empty one stops jq with 9.
series='
    .context as $run
    | (.benchmarks | map(select(.aggregate_name == "median"))) as $medians
    | (if $medians != [] then $medians else .benchmarks | map(select(.run_type == "iteration")) end)
        as $times
    | "# collatz1_bench, \($run.date[0:10]), "
        + ($run.machine // "\($run.num_cpus) CPUs at \($run.mhz_per_cpu) MHz"),
    (["2^k-1", "2^k − 1"], ["random", "random odd starts"], ["builtin", "built-in start"])
        as [$kind, $legend]
    | ("collatz", "naive") as $routine
    | $times | map(select(.run_name | split("/")[:2] == [$routine, $kind])) | sort_by(.bits)
    | if . == [] then "\($routine)/\($kind)" | halt_error(9) else . end
    | "\"\($routine), \($legend)\"",
        (.[] | "\(.bits)\t\(.cpu_time * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[.time_unit])"),
        "", ""'
status=0
"$jq" -r "$series" "$results" >"$work/data" 2>"$work/errors" || status=$?
if [ "$status" -eq 9 ]; then
    echo "bench/plot.sh: $results lacks $(cat "$work/errors") (--benchmark_filter?): not drawn" >&2
    exit 0
fi
[ "$status" -eq 0 ] || die "$results: $(cat "$work/errors")"
read -r _ title <"$work/data"

# gnuplot goes on past most problems with a warning, so any word from it is a failure; in the C
# locale it warns that it cannot convert symbols, hence C.UTF-8, which every Debian system has.
LC_ALL=C.UTF-8 "$gnuplot" -c "$here/plot.gp" "$work/picture" "$work/data" "$title" \
    2>"$work/errors" || die "gnuplot failed with status $?: $(cat "$work/errors")"
[ ! -s "$work/errors" ] || die "gnuplot: $(cat "$work/errors")"
mv -f "$work/picture" "$picture"
