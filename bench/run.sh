#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the release preset and runs the full benchmark: repeated runs, their
# median, mean and spread, then the table of collatz against the naive search.
# usage: bench/run.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

die() {
    echo "bench/run.sh: $*" >&2
    exit 1
}

cmake --preset release >/dev/null || die "configuring the release preset failed"
cmake --build --preset release --target collatz1_bench || die "building collatz1_bench failed"
build/release/bench/collatz1_bench --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true "$@" || die "collatz1_bench failed"
