#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds, runs and tests collatz1 through the CMake presets, installing what it needs on Debian.
# usage: ./dev.sh run     build the program alone (program preset) and run it
#        ./dev.sh test    build and run the whole test suite
set -euo pipefail

# What building and running the program needs, and nothing more.
run_packages=(g++ cmake ninja-build pkg-config libgmp-dev)
# What the whole test suite needs besides: the test and benchmark libraries, the gates' tools, the
# tools that check the manual page and the Debian package, and those that draw the benchmark.
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev valgrind clang-tidy cppcheck
    clang-format gcovr lintian mandoc groff-base dpkg-dev file gnuplot-nox jq)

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
    local log=build/program.log
    mkdir -p build
    if [ ! -f build/program/CMakeCache.txt ]; then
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

run_tests() {
    # ci: the suite, memcheck, clang-tidy, cppcheck and clang-format.
    cmake --workflow --preset ci
    # The suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    cmake --workflow --preset sanitize
    # The suite again with coverage counts, then the 100% line and branch check.
    cmake --workflow --preset coverage
    # The Debian package, built with dpkg-buildflags' hardening, checked and run unpacked.
    cmake --workflow --preset package
    tests/deb_test.sh build/package
}

cd "$(dirname "${BASH_SOURCE[0]}")"
case "${1:-}" in
run)
    ensure_packages "${run_packages[@]}"
    run_program
    ;;
test)
    ensure_packages "${test_packages[@]}"
    run_tests
    ;;
*) die "usage: ./dev.sh run | ./dev.sh test" ;;
esac
