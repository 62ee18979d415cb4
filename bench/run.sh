#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the benchmark as the package builds the program (in build/bench), runs it in full and
# draws it (bench/README.md); a run narrowed by --benchmark_filter is not drawn.
# usage: bench/run.sh [extra Google Benchmark flags]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The packaged program's flags (bench/README.md), which CMake reads only into a new cache, and the
# suite's tools required, so that a missing gnuplot or jq stops the configure step, before the run.
hardening=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS = //p' debian/rules)
[ -n "$hardening" ] || die "debian/rules sets no DEB_BUILD_MAINT_OPTIONS"
flags=$(DEB_BUILD_MAINT_OPTIONS=$hardening dpkg-buildflags --export=sh) ||
    die "dpkg-buildflags failed"
eval "$flags"
CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake --preset program --fresh -B build/bench \
    -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=ON -DCOLLATZ1_BUILD_BENCHMARKS=ON \
    -DCOLLATZ1_REQUIRE_TOOLS=ON >/dev/null ||
    die "configuring build/bench failed"
cmake --build build/bench --target collatz1_bench || die "building collatz1_bench failed"

out=build/bench/bench
results=$out/collatz1_bench.json
picture=$out/collatz1_bench.svg
# Nothing of an earlier run may pass for this one's.
rm -f "$results" "$picture"
# The machine, for the picture's title, without commas, which split the library's key=values.
machine="$(nproc) cores of $(lscpu | sed -n 's/^Model name: *//p') on $(. /etc/os-release &&
    echo "$PRETTY_NAME")"
"$out"/collatz1_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json \
    --benchmark_context="machine=${machine//,/}" "$@" || die "collatz1_bench failed"
echo "bench/run.sh: results in $results"
bench/plot.sh "$results" "$picture"
[ ! -e "$picture" ] || echo "bench/run.sh: picture in $picture"
