#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds, runs and tests collatz1 through the CMake presets, first installing (as root) or naming
# (as another user) what debian/control's build dependencies say each command needs.
# usage: ./dev.sh run    the program alone (program preset), run
#        ./dev.sh test   the test suite, once (dev preset)
#        ./dev.sh gate   everything CI checks before a change lands (CONTRIBUTING.md lists it)
set -euo pipefail

# The Debian releases the package is built and checked in, and the architectures it is
# cross-built for with its suite (i386 for 32-bit limbs, arm64 for another CPU).
releases=(bookworm trixie sid)
cross_archs=(i386 arm64)

die() {
    echo "dev.sh: $*" >&2
    exit 1
}

# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/scripts/work-folder.sh"

# What debian/control's build dependencies under the build profile $1, if any, leave unmet, as
# dpkg-checkbuilddeps names it: root installs it with apt-get build-dep, another user stops.
ensure_packages() {
    local options=(${1:+-P "$1"})
    if ! command -v dpkg-checkbuilddeps >/dev/null; then
        # (dpkg-checkbuilddeps comes with build-essential, and then names the rest.)
        echo "dev.sh: Unmet build dependencies: build-essential" >&2
    elif dpkg-checkbuilddeps "${options[@]}"; then
        return 0
    fi
    local install="apt-get build-dep ${options[*]:+${options[*]} }./"
    [ "$(id -u)" -eq 0 ] || die "install them as root with: $install"
    apt-get update && DEBIAN_FRONTEND=noninteractive \
        apt-get -y --no-install-recommends build-dep "${options[@]}" ./ || die "could not $install"
}

# The program alone, CMake's and Ninja's output shown only when a step fails; the report ends
# without a newline, so one more starts the prompt on its own line.
run_program() {
    local log=build/program.log status=0
    mkdir -p build
    cmake --preset program >"$log" 2>&1 || { cat "$log" >&2; die "configuring failed"; }
    cmake --build --preset program >"$log" 2>&1 || { cat "$log" >&2; die "building failed"; }
    build/program/collatz1 || status=$?
    echo
    return "$status"
}

# The road a C++ user takes first: no preset, CMake's default generator, a build folder of the
# user's naming outside the tree, CTest run plainly; built with clang, as no other step builds.
plain_road() {
    make_work_folder
    CXX=clang++ cmake -S . -B "$work/out" && cmake --build "$work/out" -j "$(nproc)" &&
        ctest --test-dir "$work/out" --output-on-failure -j "$(nproc)"
}

passed=0
skipped=0
# One step of the gate; a failing step ends the run, naming it. Status 77 is a step that cannot
# run on this machine and has said why: counted as skipped, never as passed.
step() {
    local what=$1 status=0 start=$SECONDS
    shift
    echo "dev.sh: == $what"
    "$@" || status=$?
    case $status in
    0) passed=$((passed + 1)) && echo "dev.sh: $what: passed in $((SECONDS - start)) s" ;;
    77) skipped=$((skipped + 1)) && echo "dev.sh: $what: skipped on this machine (reason above)" ;;
    *) die "$what failed (output above)" ;;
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
    # One line as test runners end, for whoever reads only the last one.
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
    cmake --workflow --preset dev || die "the test suite failed (output above)"
    ;;
gate)
    ensure_packages pkg.collatz1.gate
    run_gate
    ;;
*) die "usage: ./dev.sh run | ./dev.sh test | ./dev.sh gate" ;;
esac
