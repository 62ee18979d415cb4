#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the source tree's files whose names match the given patterns (every file when none is
# given), one a line, relative to the tree's top and sorted. In a git work tree, git says which
# files are the tree's: those it tracks and those it does not ignore, new ones included, so that
# what a build, a package build or a compiler run by hand leaves behind (all of it in .gitignore)
# is never read. Without git (a tarball), every file but .git and the build folders (any folder
# holding a CMakeCache.txt, wherever it lies and whatever its name).
# usage: tree-files.sh SOURCE_DIR [PATTERN...]
set -eu

[ $# -ge 1 ] || { echo "usage: tree-files.sh SOURCE_DIR [PATTERN...]" >&2; exit 1; }
[ -d "$1" ] || { echo "tree-files: no directory $1" >&2; exit 1; }
cd "$1"
shift

# A listing that fails half-way must not pass for a short list: collect it before printing.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    # A file deleted but not yet committed is still in git's index: only those that exist count.
    files=$(git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c \
        'for file; do [ ! -f "$file" ] || [ -L "$file" ] || printf "%s\n" "$file"; done' sh) ||
        { echo "tree-files: git cannot list the files of $(pwd)" >&2; exit 1; }
else
    # A build configured in the tree itself (cmake -S . -B .) mixes its files with the tree's own,
    # and without git nothing tells them apart: say so rather than leave out the whole tree.
    if [ -e CMakeCache.txt ]; then
        echo "tree-files: $(pwd) holds a CMakeCache.txt, so its build files cannot be told from its own; configure into a build folder (cmake -S . -B build) and remove CMakeCache.txt, CMakeFiles/ and what that build wrote" >&2
        exit 1
    fi
    files=$(find . \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
        -o -type f -print) || { echo "tree-files: cannot list the files of $(pwd)" >&2; exit 1; }
fi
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
