#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds, runs and tests collatz1 through the CMake presets, installing what each command needs on Debian.
# usage: ./dev.sh run     build the program alone (program preset) and run it
#        ./dev.sh test    build and run the test suite once (dev preset)
#        ./dev.sh gate    everything CI checks before a change lands (CONTRIBUTING.md lists it)
# Run as root, a command installs with apt-get what it misses; run as another user, it names the
# missing packages and stops. The compiler is CMake's choice, or the one CXX names
# (CXX=clang++ ./dev.sh test); one run builds everything on this machine with one compiler, and
# says which; the gate's clean roots build with Debian's default compiler, as Debian's machines do.
set -euo pipefail

# What building and running the program needs, and nothing more.
run_packages=(g++ cmake ninja-build pkgconf libgmp-dev)
# What the suite needs besides: GoogleTest; groff, mandoc and dpkg-parsechangelog for the manual
# page and the version; strace and script (bsdutils) for the lost-line case; Google Benchmark,
# gnuplot and jq for the benchmark's brief pass and the pictures.
suite_packages=(libgtest-dev groff-base mandoc dpkg-dev strace bsdutils libbenchmark-dev gnuplot-nox jq)
# What the gate needs besides, beyond the package's build dependencies that debian/control names:
# the checkers, and Debian's tools that check the package, its reproducibility and its install.
# sbuild builds the package in a clean root that mmdebstrap makes, and runs lintian, autopkgtest and
# piuparts on it; arch-test and qemu-user-static run a cross build's suite; git and the build
# dependencies walk the README's own builds.
gate_packages=(valgrind clang-tidy cppcheck clang-format gcovr licensecheck devscripts reprotest
    diffoscope-minimal disorderfs faketime locales-all sbuild mmdebstrap autopkgtest piuparts blhc
    uidmap arch-test qemu-user-static git)
# A clang build (CXX=clang++) needs clang, and for the coverage gate llvm (its llvm-cov) and
# libclang-rt-dev (its profile runtime, which clang only recommends).
if [[ ${CXX:-} == *clang* ]]; then
    run_packages+=(clang)
    gate_packages+=(llvm libclang-rt-dev)
fi
# The architectures the package is cross-built for, each with its suite, in the clean root: i386
# for 32-bit limbs, arm64 for another CPU and the other common 64-bit one.
cross_archs=(i386 arm64)

die() {
    echo "dev.sh: $*" >&2
    exit 1
}

# The plain road's temporary folder, removed on any exit, Ctrl-C and kill included.
# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/scripts/work-folder.sh"
# A Ctrl-C reaches this script with the step it stops, which this script then names as it leaves.
running=
trap 'remove_work_folder; [ -z "$running" ] || echo "dev.sh: $running was interrupted" >&2; exit 130' INT
trap 'remove_work_folder; [ -z "$running" ] || echo "dev.sh: $running was interrupted" >&2; exit 143' TERM

# The packages among the arguments that are not installed, one a line.
not_installed() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' ||
            echo "$pkg"
    done
}

# What dpkg-checkbuilddeps finds unmet of debian/control's build dependencies, or nothing; it is
# dpkg-dev's, which the suite's packages bring.
unmet_build_deps() {
    local out status=0
    out=$(dpkg-checkbuilddeps 2>&1) || status=$?
    [ "$status" -eq 0 ] && return 0
    # It exits 1 naming what is unmet ("Unmet" on Debian 12, "unmet" later); anything else is its
    # own failure.
    case $out in
    *[Uu]'nmet build dependencies: '*) echo "${out#*nmet build dependencies: }" ;;
    *) die "dpkg-checkbuilddeps failed: $out" ;;
    esac
}

# Installs what is missing, as root, of the given packages and, with --build-deps, of
# debian/control's build dependencies; otherwise names it all and stops.
ensure_packages() {
    local build_deps=no missing unmet='' how=()
    if [ "$1" = --build-deps ]; then
        build_deps=yes
        shift
    fi
    missing=$(not_installed "$@" | paste -sd ' ')
    if [ "$build_deps" = yes ] && command -v dpkg-checkbuilddeps >/dev/null; then
        unmet=$(unmet_build_deps)
    fi
    [ -z "$missing$unmet" ] && return 0
    [ -z "$missing" ] || how+=("apt-get install $missing")
    if [ "$build_deps" = yes ]; then
        # Without dpkg-checkbuilddeps nothing tells what is unmet yet: build-dep is named anyway.
        [ -z "$unmet" ] && command -v dpkg-checkbuilddeps >/dev/null || how+=("apt-get build-dep ./")
    fi
    if [ "$(id -u)" -ne 0 ]; then
        [ -z "$missing" ] || echo "dev.sh: missing packages: $missing" >&2
        [ -z "$unmet" ] || echo "dev.sh: unmet build dependencies of debian/control: $unmet" >&2
        die "install them as root with: $(printf '%s && ' "${how[@]}" | sed 's/ && $//')"
    fi
    echo "dev.sh: installing: $(printf '%s; ' "${how[@]}" | sed 's/; $//')" >&2
    apt-get update || die "apt-get update failed"
    local command
    for command in "${how[@]}"; do
        # Word splitting is wanted: each command is apt-get's verb and its arguments.
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get -y --no-install-recommends ${command#apt-get } ||
            die "could not $command"
    done
    # build-dep was named without knowing what it would bring; whatever is still unmet now fails.
    if [ "$build_deps" = yes ]; then
        unmet=$(unmet_build_deps)
        [ -z "$unmet" ] || die "still unmet after apt-get build-dep: $unmet"
    fi
}

# CMake keeps the compiler a build folder was first configured with, and ignores CXX after that.
# The compiler of this run is CXX, or else the one the given presets' folders were configured with,
# or else CMake's default; CXX is then set, so that the package builds on this machine and the
# plain road take it too. A folder configured with another compiler stops the run: switching means
# removing build/.
choose_compiler() {
    local preset cache cached from='' chosen='' wanted
    for preset in "$@"; do
        cache=build/$preset/CMakeCache.txt
        [ -f "$cache" ] || continue
        cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
        [ -n "$cached" ] || continue
        if [ -z "$chosen" ]; then
            chosen=$cached
            from=build/$preset
        elif [ "$(readlink -f "$cached")" != "$(readlink -f "$chosen")" ]; then
            die "build/$preset was configured with $cached, $from with $chosen; remove build/ and choose with CXX"
        fi
    done
    if [ -n "${CXX:-}" ]; then
        wanted=$(command -v "$CXX") || die "CXX names $CXX, which is not installed"
        [ -z "$chosen" ] || [ "$(readlink -f "$wanted")" = "$(readlink -f "$chosen")" ] ||
            die "$from was configured with $chosen, not $CXX; remove build/ to switch compilers"
        from="CXX"
    elif [ -n "$chosen" ]; then
        export CXX=$chosen
        from="the compiler $from was configured with; remove build/ and set CXX to switch"
    else
        from="CMake's default; set CXX to choose another"
    fi
    echo "dev.sh: compiler: ${CXX:-c++} ($from): $("${CXX:-c++}" --version | head -n 1)"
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

# The road a C++ user takes first: no preset, CMake's default generator, a build directory of
# the user's naming outside the tree, CTest run plainly. It must pass with what it registers.
plain_road() {
    make_work_folder
    cmake -S . -B "$work/out" && cmake --build "$work/out" -j "$(nproc)" &&
        ctest --test-dir "$work/out" --output-on-failure -j "$(nproc)"
}

passed=0
skipped=0
# Runs one step of the gate; a failing step ends the run, naming the step. Status 77 is a step
# that cannot run on this machine and has said why: counted as skipped, never as passed.
step() {
    local what=$1 status=0 start=$SECONDS
    shift
    echo "dev.sh: == $what"
    running=$what
    "$@" || status=$?
    running=
    case $status in
    0)
        passed=$((passed + 1))
        echo "dev.sh: $what: passed in $((SECONDS - start)) s"
        ;;
    77)
        skipped=$((skipped + 1))
        echo "dev.sh: $what: skipped on this machine (reason above)"
        ;;
    # A step that Ctrl-C or kill ended, which bash leaves to the step to act on.
    130 | 143) die "$what was interrupted" ;;
    *) die "$what failed (output above)" ;;
    esac
}

run_gate() {
    # The suite under coverage, memcheck and the static checks, judged by the 100% gate.
    step "the coverage gate with memcheck and the static checks" cmake --workflow --preset ci
    # The suite again, optimised, under AddressSanitizer and UndefinedBehaviorSanitizer.
    step "the sanitize workflow" cmake --workflow --preset sanitize
    # The Debian packages, built by sbuild in a clean root with their suite, and checked there by
    # lintian, autopkgtest and piuparts, and by blhc and the package's own checks.
    step "the package in a clean root" tests/deb_test.sh
    local arch
    for arch in "${cross_archs[@]}"; do
        step "the $arch package in a clean root" tests/deb_test.sh -a "$arch"
    done
    step "the reproducibility check" tests/reproducible_test.sh
    # The README's builds in a contributor's checkout: the package twice in a row, then by hand.
    step "the second build in a row" tests/build_twice_test.sh
    step "the plain CMake road" plain_road
    # One line as test runners end, for whoever reads only the last one.
    echo "gate: $passed passed, 0 failed, $skipped skipped"
}

cd "$(dirname "${BASH_SOURCE[0]}")"
case "${1:-}" in
run)
    ensure_packages "${run_packages[@]}"
    choose_compiler program
    run_program
    ;;
test)
    ensure_packages "${run_packages[@]}" "${suite_packages[@]}"
    choose_compiler dev
    running="the test suite"
    cmake --workflow --preset dev || die "the test suite failed (output above)"
    ;;
gate)
    ensure_packages --build-deps "${run_packages[@]}" "${suite_packages[@]}" "${gate_packages[@]}"
    choose_compiler ci sanitize
    run_gate
    ;;
*) die "usage: ./dev.sh run | ./dev.sh test | ./dev.sh gate" ;;
esac
