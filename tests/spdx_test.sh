#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that every C++, CMake, shell and roff file of the tree opens with the one-line license
# tag, in its own comment syntax and right after the shebang in scripts. Files come from git, the
# tracked ones and the new ones not yet ignored, so a file added without the tag fails at once.
# usage: spdx_test.sh SOURCE_DIR
set -eu

tag='SPDX-License-Identifier: MIT'
cd "$1"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
git ls-files --cached --others --exclude-standard >"$list" ||
    { echo "spdx_test: git cannot list the files of $1" >&2; exit 1; }

checked=0
bad=0
while IFS= read -r file; do
    [ -f "$file" ] || continue # listed by git but deleted in the work tree
    case $file in
    *.cpp | *.cc | *.cxx | *.h | *.hpp) expected="// $tag" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake) expected="# $tag" ;;
    *.sh) expected="# $tag" ;;
    *.[1-9]) expected=".\\\" $tag" ;;
    *)
        # A script without a known suffix is recognised by its shebang.
        [ "$(head -c 2 "$file")" = '#!' ] || continue
        expected="# $tag"
        ;;
    esac
    line=1
    [ "$(head -c 2 "$file")" = '#!' ] && line=2
    if [ "$(sed -n "${line}p" "$file")" != "$expected" ]; then
        echo "spdx_test: $file: line $line is not: $expected" >&2
        bad=$((bad + 1))
    fi
    checked=$((checked + 1))
done <"$list"

[ "$checked" -gt 0 ] || { echo "spdx_test: no file to check in $1" >&2; exit 1; }
[ "$bad" -eq 0 ] || { echo "spdx_test: $bad of $checked files lack the license line" >&2; exit 1; }
