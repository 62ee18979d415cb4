#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds, runs and tests collatz1 through the CMake presets, installing what each command needs.
# usage: ./dev.sh run     build the program alone (program preset) and run it
#        ./dev.sh test    build and run the test suite once (dev preset)
#        ./dev.sh gate    everything CI checks before a change lands (CONTRIBUTING.md lists it)
# What a command needs is debian/control's build dependencies under its build profiles. Run as
# root, a command installs what is missing with apt-get build-dep; run as another user, it names
# the missing packages and stops. The compiler is CMake's default, or the one CXX names
# (CXX=clang++ ./dev.sh test).
set -euo pipefail

# The Debian releases the package is built and checked in, and the architectures it is
# cross-built for with its suite (i386 for 32-bit limbs, arm64 for another CPU).
releases=(bookworm trixie sid)
cross_archs=(i386 arm64)

die() {
    echo "dev.sh: $*" >&2
    exit 1
}

# A Ctrl-C or a kill reaches this script with the step it stops, which it names as it leaves.
# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/scripts/work-folder.sh"
running=
interrupted() {
    remove_work_folder
    [ -z "$running" ] || echo "dev.sh: $running was interrupted" >&2
    exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# Installs, as root, what debian/control's build dependencies under the build profiles given and
# build-essential (which build-dep brings with them) leave unmet; otherwise names it and stops.
ensure_packages() {
    local profiles=("$@") unmet out
    [[ ${CXX:-} != *clang* ]] || profiles+=(pkg.collatz1.clang)
    local options=()
    [ ${#profiles[@]} -eq 0 ] || options=(-P "$(IFS=,; echo "${profiles[*]}")")
    if ! command -v dpkg-checkbuilddeps >/dev/null; then
        # Without it (dpkg-dev, which build-essential brings) nothing names the others yet.
        unmet=build-essential
    else
        # It exits 1 naming what is unmet, build-essential:native among them ("Unmet" on Debian
        # 12, "unmet" later); else it failed.
        unmet=
        out=$(dpkg-checkbuilddeps "${options[@]}" 2>&1) || case $out in
        *[Uu]'nmet build dependencies: '*) unmet=${out#*nmet build dependencies: } ;;
        *) die "dpkg-checkbuilddeps failed: $out" ;;
        esac
    fi
    [ -n "$unmet" ] || return 0
    local install="apt-get build-dep${options[*]:+ ${options[*]}} ./"
    [ "$(id -u)" -eq 0 ] || die "missing packages: $unmet; install them as root with: $install"
    echo "dev.sh: installing: $unmet"
    apt-get update && DEBIAN_FRONTEND=noninteractive \
        apt-get -y --no-install-recommends build-dep "${options[@]}" ./ || die "could not $install"
}

# CMake keeps the compiler a build folder was first configured with and ignores CXX after that:
# a folder configured with another compiler than CXX stops the run. Says which compiler builds.
check_compiler() {
    local preset cached
    for preset in "$@"; do
        cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "build/$preset/CMakeCache.txt" \
            2>/dev/null) || :
        [ -z "$cached" ] || [ -z "${CXX:-}" ] ||
            [ "$(readlink -f "$cached")" = "$(readlink -f "$(command -v "$CXX")")" ] ||
            die "build/$preset was configured with $cached, not $CXX; remove build/ to switch"
        [ -n "${CXX:-}" ] || [ -z "$cached" ] || export CXX=$cached
    done
    echo "dev.sh: compiler: $("${CXX:-c++}" --version | head -n 1)"
}

# The program alone, with CMake's and Ninja's output shown only when a step fails.
run_program() {
    local log=build/program/dev.log status=0
    mkdir -p build/program
    # build.ninja, not CMakeCache.txt, which a configure step that failed half-way leaves behind.
    if [ ! -f build/program/build.ninja ]; then
        cmake --preset program >"$log" 2>&1 || { cat "$log" >&2; die "configuring failed"; }
    fi
    cmake --build --preset program >"$log" 2>&1 || { cat "$log" >&2; die "building failed"; }
    build/program/collatz1 || status=$?
    # The report ends without a newline; one more, so that the prompt starts on its own line.
    echo
    return "$status"
}

# The road a C++ user takes first: no preset, CMake's default generator, a build folder of the
# user's naming outside the tree, CTest run plainly.
plain_road() {
    make_work_folder
    cmake -S . -B "$work/out" && cmake --build "$work/out" -j "$(nproc)" &&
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
    running=$what
    "$@" || status=$?
    running=
    case $status in
    0) passed=$((passed + 1)) && echo "dev.sh: $what: passed in $((SECONDS - start)) s" ;;
    77) skipped=$((skipped + 1)) && echo "dev.sh: $what: skipped on this machine (reason above)" ;;
    130 | 143) die "$what was interrupted" ;;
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
    step "the plain CMake road" plain_road
    # One line as test runners end, for whoever reads only the last one.
    echo "gate: $passed passed, 0 failed, $skipped skipped"
}

cd "$(dirname "${BASH_SOURCE[0]}")"
case "${1:-}" in
run)
    ensure_packages nocheck
    check_compiler program
    run_program
    ;;
test)
    ensure_packages
    check_compiler dev
    running="the test suite"
    cmake --workflow --preset dev || die "the test suite failed (output above)"
    ;;
gate)
    ensure_packages pkg.collatz1.gate
    check_compiler ci sanitize
    run_gate
    ;;
*) die "usage: ./dev.sh run | ./dev.sh test | ./dev.sh gate" ;;
esac
