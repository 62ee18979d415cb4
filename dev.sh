#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds and runs the program (run), the test suite (test) or everything CI checks (gate, listed
# in gate/README.md), after installing (as root) or naming what debian/control says it needs.
# usage: ./dev.sh run | test | gate
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/scripts/library.sh"

# The build dependencies under the build profile $1, if any, that dpkg-checkbuilddeps names unmet:
# root installs them, another user stops.
ensure_packages() {
    local options=(${1:+-P "$1"})
    if ! command -v dpkg-checkbuilddeps >/dev/null; then
        # (dpkg-checkbuilddeps comes with build-essential, then names the rest.)
        warn "Unmet build dependencies: build-essential"
    elif dpkg-checkbuilddeps "${options[@]}"; then
        return 0
    fi
    local install="apt-get build-dep ${options[*]:+${options[*]} }./"
    [ "$(id -u)" -eq 0 ] || die "install them as root with: $install"
    apt-get update && DEBIAN_FRONTEND=noninteractive \
        apt-get -y --no-install-recommends build-dep "${options[@]}" ./ || die "could not $install"
}

# CMake's and Ninja's output only when a step fails; after the report, which ends without one, a
# newline for the prompt (a failing program ends the script, by set -e).
run_program() {
    local log=build/program.log
    mkdir -p build
    cmake --preset program >"$log" 2>&1 || { cat "$log" >&2; die "configuring failed"; }
    cmake --build --preset program >"$log" 2>&1 || { cat "$log" >&2; die "building failed"; }
    build/program/collatz1
    echo
}

cd "$(dirname "${BASH_SOURCE[0]}")"
# ctest on every core this script may use (nproc follows taskset), unless the caller sets its own
# number: the suite, the gate's steps, and the sanitize step's suite.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
[[ $CTEST_PARALLEL_LEVEL =~ ^[1-9][0-9]*$ ]] ||
    die "CTEST_PARALLEL_LEVEL is '$CTEST_PARALLEL_LEVEL', not a number of tests at once"
case "${1:-}" in
run)
    ensure_packages nocheck
    run_program
    ;;
test)
    # The packages and the configure on a first run, or after an edit of the two files that the
    # build, which reconfigures itself after an edit of any other it reads, does not watch.
    [ build/dev/build.ninja -nt CMakePresets.json ] && [ build/dev/build.ninja -nt debian/control ] ||
        { ensure_packages && cmake --preset dev || die "cannot configure"; }
    cmake --build --preset dev && ctest --preset dev || die "the test suite failed (output above)"
    ;;
gate)
    ensure_packages pkg.collatz1.gate
    cmake --fresh -S gate -B build/gate >/dev/null || die "cannot configure the gate"
    # ctest ignores INT and TERM (gate/CMakeLists.txt says why). Once it ends, its log, which holds
    # each step's output whole in the order the steps ended, and then a signal's exit, 130 or 143.
    log=build/gate/Testing/Temporary/LastTest.log
    rm -f "$log"
    status=0 stopped=
    trap 'stopped=130' INT
    trap 'stopped=143' TERM
    (trap '' INT TERM && exec ctest --test-dir build/gate --stop-on-failure --no-tests=error) ||
        status=$?
    echo "dev: each step's output, as CTest logged it"
    cat "$log" || warn "ctest wrote no log"
    [ -z "$stopped" ] || exit "$stopped"
    [ "$status" -eq 0 ] || die "the gate failed (the failing step's output above)"
    # The steps skipped, each with its reason; CTest's log counts them as passed.
    grep -h '^[a-z_.-]*: cannot run here' "$log" || :
    skipped=$(grep -c '^[a-z_.-]*: cannot run here' "$log") || :
    passed=$(($(grep -c '^Test Passed\.$' "$log") - skipped))
    echo "gate: $passed passed, 0 failed, $skipped skipped"
    ;;
*) die "usage: ./dev.sh run | test | gate" ;;
esac
