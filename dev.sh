#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds and runs the program (run), the test suite (test) or everything CI checks (gate, listed
# in CONTRIBUTING.md), after installing (as root) or naming what debian/control says it needs.
# usage: ./dev.sh run | test | gate
set -euo pipefail

# The releases the package is built in (CONTRIBUTING.md's release walk lists them too); the
# architectures cross-built with the suite, in this machine's release: i386 (32-bit limbs), arm64.
releases=(bookworm trixie sid)
cross_archs=(i386 arm64)

. "$(dirname "${BASH_SOURCE[0]}")/scripts/work-folder.sh"

# The build dependencies under the build profile $1, if any, that dpkg-checkbuilddeps names unmet:
# root installs them, another user stops.
ensure_packages() {
    local options=(${1:+-P "$1"})
    if ! command -v dpkg-checkbuilddeps >/dev/null; then
        # (dpkg-checkbuilddeps comes with build-essential, then names the rest.)
        echo "dev.sh: Unmet build dependencies: build-essential" >&2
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

# The road a C++ user takes first: no preset, CMake's default generator, a build folder outside
# the tree, plain CTest; with clang, which no other step builds with.
plain_road() {
    make_work_folder
    CXX=clang++ cmake -S . -B "$work/out" && cmake --build "$work/out" -j "$(nproc)" &&
        ctest --test-dir "$work/out" --output-on-failure -j "$(nproc)"
}

passed=0
skipped=0
# One step of the gate: a failure ends the run, 130 (a step Ctrl-C stopped, whose own exit hides
# the signal from bash) with 130; 77, a step that cannot run here and said why, counts as skipped.
step() {
    local what=$1 status=0 start=$SECONDS
    shift
    echo "dev.sh: == $what"
    "$@" || status=$?
    case $status in
    0) passed=$((passed + 1)) && echo "dev.sh: $what: passed in $((SECONDS - start)) s" ;;
    77) skipped=$((skipped + 1)) && echo "dev.sh: $what: skipped on this machine (reason above)" ;;
    *) [ "$status" -ne 130 ] || exit 130; die "$what failed (output above)" ;;
    esac
}

run_gate() {
    local release arch
    step "the ci workflow: coverage, memcheck, static checks" cmake --workflow --preset ci
    step "the sanitize workflow" cmake --workflow --preset sanitize
    for release in "${releases[@]}"; do
        step "the package in a clean $release root" tests/deb_test.sh -r "$release"
    done
    for arch in "${cross_archs[@]}"; do
        step "the $arch package, cross-built in a clean root" tests/deb_test.sh -a "$arch"
    done
    step "the reproducibility check" tests/reproducible_test.sh
    step "the README's builds, the package twice in a row" tests/build_twice_test.sh
    step "the plain CMake road, with clang" plain_road
    echo "gate: $passed passed, 0 failed, $skipped skipped"
}

cd "$(dirname "${BASH_SOURCE[0]}")"
case "${1:-}" in
run)
    ensure_packages nocheck
    run_program
    ;;
test)
    ensure_packages
    # The build reconfigures itself after an edit of any file it reads but CMakePresets.json.
    [ build/dev/build.ninja -nt CMakePresets.json ] || cmake --preset dev || die "cannot configure"
    cmake --build --preset dev && ctest --preset dev || die "the test suite failed (output above)"
    ;;
gate)
    ensure_packages pkg.collatz1.gate
    run_gate
    ;;
*) die "usage: ./dev.sh run | test | gate" ;;
esac
