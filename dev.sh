#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds, runs and tests collatz1 through the CMake presets, installing what it needs on Debian.
# usage: ./dev.sh run     build the program alone (program preset) and run it
#        ./dev.sh test    build and run the whole test suite
# The compiler is CMake's choice, or the one CXX names (CXX=clang++ ./dev.sh test).
set -euo pipefail

# What building and running the program needs, and nothing more.
run_packages=(g++ cmake ninja-build pkg-config libgmp-dev)
# What the whole test suite needs besides: the test and benchmark libraries, the gates' tools, the
# tools that check the manual page and the Debian package (its reproducibility too), strace for
# the program's write errors, those that draw the benchmark, and make for the plain CMake road.
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev valgrind clang-tidy cppcheck
    clang-format gcovr lintian mandoc groff-base dpkg-dev file faketime diffoscope-minimal strace
    gnuplot-nox jq make)
# A clang build (CXX=clang++) needs clang, and for the coverage gate llvm (its llvm-cov) and
# libclang-rt-dev (its profile runtime, which clang only recommends on Debian 13 and later).
if [[ ${CXX:-} == *clang* ]]; then
    run_packages+=(clang)
    test_packages+=(clang llvm libclang-rt-dev)
fi

die() {
    echo "dev.sh: $*" >&2
    exit 1
}

# Installs the given packages that are missing when running as root; otherwise names them and stops.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        die "missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}"
    fi
    echo "dev.sh: installing ${missing[*]}" >&2
    apt-get update || die "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
        die "could not install: ${missing[*]}"
}

# Configures (once: the build reconfigures itself when a CMake file changes) and builds the
# program alone, keeping CMake's and Ninja's output to show it only when a step fails.
build_program() {
    # The log lives in the build directory, which the tree's checks leave out.
    local log=build/program/dev.log
    mkdir -p build/program
    # build.ninja, not CMakeCache.txt, which a configure step that failed half-way leaves behind.
    if [ ! -f build/program/build.ninja ]; then
        cmake --preset program >"$log" 2>&1 || { cat "$log" >&2; die "configuring the program failed"; }
    fi
    cmake --build --preset program >"$log" 2>&1 || { cat "$log" >&2; die "building the program failed"; }
}

run_program() {
    build_program
    # The report ends without a newline; add one so that the prompt starts on its own line.
    local status=0
    build/program/collatz1 || status=$?
    echo
    return "$status"
}

# Runs one step of the test command; a failing step ends the run, naming the step.
step() {
    local what=$1
    shift
    "$@" || die "$what failed (output above)"
}

# The road a C++ user takes first: no preset, CMake's default generator, a build directory of
# the user's naming outside the tree, CTest run plainly. It must pass with what it registers.
plain_road() {
    local dir status=0
    dir=$(mktemp -d) || return 1
    { cmake -S . -B "$dir/out" && cmake --build "$dir/out" -j "$(nproc)" &&
        ctest --test-dir "$dir/out" --output-on-failure; } || status=$?
    rm -rf "$dir"
    return "$status"
}

run_tests() {
    # The suite, memcheck, clang-tidy, cppcheck, clang-format and the license lines.
    step "the ci workflow" cmake --workflow --preset ci
    # The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    step "the sanitize workflow" cmake --workflow --preset sanitize
    # The suite again with coverage counts, and the 100% line and branch gate on that one run.
    step "configuring the coverage build" cmake --preset coverage
    step "the coverage gate" cmake --build build/coverage --target coverage
    # The Debian package, built with dpkg-buildflags' hardening, checked and run unpacked.
    step "the package workflow" cmake --workflow --preset package
    step "the package check" tests/deb_test.sh build/package
    # The same package, byte for byte, from copies built at other paths, times, time zones and umasks.
    step "the reproducibility check" tests/reproducible_test.sh
    step "the plain CMake road" plain_road
}

# CMake keeps the compiler a build directory was first configured with and ignores CXX after
# that: stop rather than build with another compiler than the one asked for. Takes the presets
# that the command builds.
check_compiler() {
    [ -n "${CXX:-}" ] || return 0
    local wanted preset cache cached
    wanted=$(readlink -f "$(command -v "$CXX")") || die "CXX names $CXX, which is not installed"
    for preset in "$@"; do
        cache=build/$preset/CMakeCache.txt
        [ -f "$cache" ] || continue
        cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
        [ -z "$cached" ] || [ "$(readlink -f "$cached")" = "$wanted" ] ||
            die "${cache%/CMakeCache.txt} was configured with $cached, not $CXX; remove build/ to switch compilers"
    done
}

cd "$(dirname "${BASH_SOURCE[0]}")"
case "${1:-}" in
run)
    ensure_packages "${run_packages[@]}"
    check_compiler program
    run_program
    ;;
test)
    ensure_packages "${test_packages[@]}"
    check_compiler ci sanitize coverage package
    run_tests
    ;;
*) die "usage: ./dev.sh run | ./dev.sh test" ;;
esac
