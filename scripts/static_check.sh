#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs one check over the source tree's own files and fails on any finding.
# usage: static_check.sh SOURCE_DIR clang-tidy RUN_CLANG_TIDY CLANG_TIDY BUILD_DIR
#        static_check.sh SOURCE_DIR cppcheck CPPCHECK
#        static_check.sh SOURCE_DIR clang-format CLANG_FORMAT
#        static_check.sh SOURCE_DIR license LICENSECHECK
# The files are those that scripts/tree-files.sh lists, which says which.
set -euo pipefail

die() {
    echo "static_check: $*" >&2
    exit 1
}

[ $# -ge 2 ] || die "usage: static_check.sh SOURCE_DIR CHECK [TOOL [BUILD_DIR]]"
source_dir=$1
check=$2
cd "$source_dir" || die "no source directory $source_dir"

# Fills the array named $1 with the tree's files matching the patterns that follow, and stops when
# there is none: a check run over no file at all would pass without checking anything.
tree_files() {
    local -n into=$1
    shift
    local listed
    listed=$("$(dirname "${BASH_SOURCE[0]}")/tree-files.sh" . "$@") || exit 1
    [ -n "$listed" ] || die "no file matching $* in $(pwd)"
    mapfile -t into <<<"$listed"
}

# The files whose format has no comment to hold a license line, each with why. debian/copyright
# gives them the license of the whole tree (Files: *), as it does every file.
no_license_line=(
    CMakePresets.json                     # JSON
    debian/changelog debian/source/format # dpkg's formats
    doc/trajectory.svg bench/collatz1_bench.svg # the pictures, as gnuplot draws them
    README.md CONTRIBUTING.md bench/README.md   # the documents, kept to what their reader sees
)

# Checks with licensecheck that every other file of the tree names the MIT license in its first two
# lines (its SPDX line, after the shebang in scripts), and that LICENSE, read whole, is the MIT
# text. licensecheck reads debian/copyright as the DEP-5 file it is: there the license is that of
# its "Files: *" paragraph, wherever it stands.
check_license() {
    local licensecheck=$1 files=() checked=() file skip report
    tree_files files
    for file in "${files[@]}"; do
        for skip in "${no_license_line[@]}" LICENSE; do [ "$file" != "$skip" ] || continue 2; done
        checked+=("$file")
    done
    echo "license: LICENSE ${checked[*]}"
    # licensecheck leaves out, silently, a file that its patterns skip or that it cannot read:
    # its report must name every file, each MIT.
    report=$({
        "$licensecheck" --machine --shortname-scheme=spdx --check '.*' --ignore '^$' --lines 2 \
            -- "${checked[@]}" &&
            "$licensecheck" --machine --shortname-scheme=spdx --lines 0 -- LICENSE
    } | LC_ALL=C sort) || die "licensecheck failed"
    printf '%s\tMIT\n' LICENSE "${checked[@]}" | LC_ALL=C sort |
        diff -u --label expected --label licensecheck - <(printf '%s\n' "$report") >&2 ||
        die "the files marked + above lack the license line or name another license" \
            "(one whose format holds no comment goes into no_license_line)"
}

sources=()
case $check in
clang-tidy)
    [ $# -eq 5 ] || die "usage: static_check.sh SOURCE_DIR clang-tidy RUN_CLANG_TIDY CLANG_TIDY BUILD_DIR"
    build=$5
    [ -f "$build/compile_commands.json" ] || die "$build/compile_commands.json is missing"
    tree_files sources '*.cpp'
    # Without a compile command clang-tidy would guess the flags and could
    # pass a file it does not really understand: every file must be built.
    for file in "${sources[@]}"; do
        grep -qF "\"file\": \"$(pwd)/$file\"" "$build/compile_commands.json" ||
            die "$file is not compiled in $build, so clang-tidy cannot check it"
    done
    echo "clang-tidy: ${sources[*]}"
    # run-clang-tidy runs clang-tidy once on each file of the database (collatz1.cpp once, although
    # it is compiled more than once), as many at a time as there are processors, and fails when one
    # fails: WarningsAsErrors in .clang-tidy makes every finding a failure.
    # clang's count of the warnings it generated in system headers (all filtered out) is noise, and
    # so are the colours that run-clang-tidy 14 asks for, in a log.
    # run-clang-tidy answers INT by sending KILL to its whole process group (os.kill(0, 9)), which
    # would be the terminal's, every caller included: bounded.sh runs it in a session of its own,
    # passes INT or TERM on to that session alone, and ends it whole. The bound is below the
    # TIMEOUT of the static tests (cmake/QualityGates.cmake), at which CTest kills this script
    # alone.
    "$(dirname "${BASH_SOURCE[0]}")/bounded.sh" 600 \
        "$3" -clang-tidy-binary "$4" -p "$build" -quiet -j "$(nproc)" 2>&1 |
        sed -e 's/\x1b\[[0-9;]*m//g' -e '/^[0-9]* warnings\{0,1\} generated\.$/d' ||
        die "clang-tidy found problems or failed (above)"
    ;;
cppcheck)
    [ $# -eq 3 ] || die "usage: static_check.sh SOURCE_DIR cppcheck CPPCHECK"
    tree_files sources '*.cpp'
    echo "cppcheck: ${sources[*]}"
    # cppcheck 2.11 and later follow only some branches of a long function unless told to follow
    # all, and say so in a message that fails the check; cppcheck 2.10 (Debian 12) follows all.
    depth=()
    # grep reads the help to its end: stopping at the first match could kill cppcheck with SIGPIPE,
    # and under pipefail the level would then not be asked for.
    if "$3" --help | grep -- '--check-level=' >/dev/null; then depth=(--check-level=exhaustive); fi
    "$3" --enable=warning,style,performance,portability --error-exitcode=1 "${depth[@]}" \
        --library=googletest --library=posix --std=c++17 --inline-suppr --quiet \
        "${sources[@]}" || die "cppcheck found problems (above)"
    ;;
clang-format)
    [ $# -eq 3 ] || die "usage: static_check.sh SOURCE_DIR clang-format CLANG_FORMAT"
    tree_files sources '*.cpp' '*.cc' '*.h' '*.hpp'
    echo "clang-format: ${sources[*]}"
    "$3" --dry-run --Werror "${sources[@]}" ||
        die "files differ from .clang-format's layout; fix with: clang-format -i FILE"
    ;;
license)
    [ $# -eq 3 ] || die "usage: static_check.sh SOURCE_DIR license LICENSECHECK"
    check_license "$3"
    ;;
*)
    die "unknown check: $check"
    ;;
esac
