#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs one check over the source tree's own files and fails on any finding.
# usage: static_check.sh SOURCE_DIR clang-tidy CLANG_TIDY BUILD_DIR
#        static_check.sh SOURCE_DIR cppcheck CPPCHECK
#        static_check.sh SOURCE_DIR clang-format CLANG_FORMAT
#        static_check.sh SOURCE_DIR license
# The files come from scripts/tree-files.sh: every file of the tree, new ones included, and none of
# a build directory's, with no need for git.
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

# Checks that every C++, CMake, shell and roff file opens with the one-line license tag, in its
# own comment syntax and right after the shebang in scripts.
check_license() {
    local tag='SPDX-License-Identifier: MIT' files=() file expected line bad=0
    tree_files files
    for file in "${files[@]}"; do
        case $file in
        *.cpp | *.cc | *.cxx | *.h | *.hpp) expected="// $tag" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) expected="# $tag" ;;
        *.[1-9] | *.[1-9].in) expected=".\\\" $tag" ;;
        *)
            # A script without a known suffix is recognised by its shebang.
            [ "$(head -c 2 "$file")" = '#!' ] || continue
            expected="# $tag"
            ;;
        esac
        line=1
        [ "$(head -c 2 "$file")" = '#!' ] && line=2
        if [ "$(sed -n "${line}p" "$file")" != "$expected" ]; then
            echo "$file: line $line is not: $expected" >&2
            bad=$((bad + 1))
        fi
    done
    [ "$bad" -eq 0 ] || die "$bad files lack the license line"
}

sources=()
case $check in
clang-tidy)
    [ $# -eq 4 ] || die "usage: static_check.sh SOURCE_DIR clang-tidy CLANG_TIDY BUILD_DIR"
    tool=$3
    build=$4
    [ -f "$build/compile_commands.json" ] || die "$build/compile_commands.json is missing"
    tree_files sources '*.cpp'
    # Without a compile command clang-tidy would guess the flags and could
    # pass a file it does not really understand: every file must be built.
    for file in "${sources[@]}"; do
        grep -qF "\"file\": \"$(pwd)/$file\"" "$build/compile_commands.json" ||
            die "$file is not compiled in $build, so clang-tidy cannot check it"
    done
    echo "clang-tidy: ${sources[*]}"
    # Each file once (the database holds collatz1.cpp more than once), one process per file, as
    # many at a time as there are processors. WarningsAsErrors in .clang-tidy turns every finding
    # into a failure, which xargs passes on as its own.
    # clang's count of the warnings it generated in system headers (all filtered out) is noise.
    printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$(nproc)" "$tool" -p "$build" --quiet 2>&1 |
        sed '/^[0-9]* warnings\{0,1\} generated\.$/d' || die "clang-tidy found problems (above)"
    ;;
cppcheck)
    [ $# -eq 3 ] || die "usage: static_check.sh SOURCE_DIR cppcheck CPPCHECK"
    tree_files sources '*.cpp'
    echo "cppcheck: ${sources[*]}"
    # cppcheck 2.11 and later follow only some branches of a long function unless told to follow
    # all, and say so in a message that fails the check; cppcheck 2.10 (Debian 12) follows all.
    depth=()
    if "$3" --help | grep -q -- '--check-level='; then depth=(--check-level=exhaustive); fi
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
    [ $# -eq 2 ] || die "usage: static_check.sh SOURCE_DIR license"
    check_license
    ;;
*)
    die "unknown check: $check"
    ;;
esac
