#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the source tree's files whose names match the given patterns (every file when none is
# given), one a line, relative to the tree's top and sorted. Build directories (any directory
# holding a CMakeCache.txt, wherever it lies and whatever its name) and .git (a clone's folder, a
# worktree's file) are left out, so that the checks of the tree need no git and never read what a
# build wrote.
# usage: tree-files.sh SOURCE_DIR [PATTERN...]
set -eu

[ $# -ge 1 ] || { echo "usage: tree-files.sh SOURCE_DIR [PATTERN...]" >&2; exit 1; }
[ -d "$1" ] || { echo "tree-files: no directory $1" >&2; exit 1; }
cd "$1"
shift

# A build configured in the tree itself (cmake -S . -B .) mixes its files with the tree's own, and
# nothing tells them apart: say so rather than leave out the whole tree as a build folder.
if [ -e CMakeCache.txt ]; then
    echo "tree-files: $(pwd) holds a CMakeCache.txt, so its build files cannot be told from its own; configure into a build folder (cmake -S . -B build) and remove CMakeCache.txt, CMakeFiles/ and what that build wrote" >&2
    exit 1
fi

# A listing that fails half-way must not pass for a short list: collect it before printing.
files=$(find . \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
    -o -type f -print) || { echo "tree-files: cannot list the files of $(pwd)" >&2; exit 1; }
[ -n "$files" ] || { echo "tree-files: $(pwd) holds no file" >&2; exit 1; }

# Whether the file name $1 matches one of the patterns that follow it.
matches() {
    name=${1##*/}
    shift
    [ $# -eq 0 ] && return 0
    for pattern; do
        # shellcheck disable=SC2254 # the pattern is meant to be matched as a pattern
        case $name in $pattern) return 0 ;; esac
    done
    return 1
}

printf '%s\n' "$files" | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r file; do
    if matches "$file" "$@"; then printf '%s\n' "$file"; fi
done
