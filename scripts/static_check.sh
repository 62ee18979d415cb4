#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs one static check over every C++ file of the work tree and fails on any finding.
# usage: static_check.sh clang-tidy CLANG_TIDY BUILD_DIR
#        static_check.sh cppcheck CPPCHECK
#        static_check.sh clang-format CLANG_FORMAT
# Run from the top of the work tree. The files are those git knows of or
# would add (tracked, or new and not ignored), so that a new file is checked
# before it is committed and build trees are left out.
set -euo pipefail

die() {
    echo "static_check: $*" >&2
    exit 1
}

[ $# -ge 2 ] || die "usage: static_check.sh CHECK TOOL [BUILD_DIR]"
check=$1
tool=$2

# Prints the work tree's files that match the given patterns, one a line.
tree_files() {
    local listed file
    listed=$(git ls-files --cached --others --exclude-standard -- "$@") ||
        die "cannot list the files of the work tree (git ls-files failed)"
    # A file deleted but not yet staged is still in git's index; skip it.
    while IFS= read -r file; do
        [ -z "$file" ] || [ ! -f "$file" ] || printf '%s\n' "$file"
    done <<<"$listed"
}

sources=()
mapfile -t sources < <(tree_files '*.cpp')
[ ${#sources[@]} -gt 0 ] || die "no C++ file found in $(pwd)"

case $check in
clang-tidy)
    [ $# -eq 3 ] || die "usage: static_check.sh clang-tidy CLANG_TIDY BUILD_DIR"
    build=$3
    [ -f "$build/compile_commands.json" ] || die "$build/compile_commands.json is missing"
    # Without a compile command clang-tidy would guess the flags and could
    # pass a file it does not really understand: every file must be built.
    for file in "${sources[@]}"; do
        grep -qF "\"file\": \"$(pwd)/$file\"" "$build/compile_commands.json" ||
            die "$file is not compiled in $build, so clang-tidy cannot check it"
    done
    echo "clang-tidy: ${sources[*]}"
    # WarningsAsErrors in .clang-tidy turns every finding into a failure.
    "$tool" -p "$build" --quiet "${sources[@]}" || die "clang-tidy found problems (above)"
    ;;
cppcheck)
    echo "cppcheck: ${sources[*]}"
    "$tool" --enable=warning,style,performance,portability --error-exitcode=1 \
        --library=googletest --library=posix --std=c++17 --inline-suppr --quiet \
        "${sources[@]}" || die "cppcheck found problems (above)"
    ;;
clang-format)
    formatted=()
    mapfile -t formatted < <(tree_files '*.cpp' '*.cc' '*.h' '*.hpp')
    # With no file named, clang-format would format standard input and pass.
    [ ${#formatted[@]} -gt 0 ] || die "no C++ file to format found in $(pwd)"
    echo "clang-format: ${formatted[*]}"
    "$tool" --dry-run --Werror "${formatted[@]}" ||
        die "files differ from .clang-format's layout; fix with: clang-format -i FILE"
    ;;
*)
    die "unknown check: $check"
    ;;
esac
