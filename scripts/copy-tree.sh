#!/bin/bash
# SPDX-License-Identifier: MIT
# Copies the source tree's own files, those that scripts/tree-files.sh lists (no build folders, no
# .git), into a new folder, as a clone or an unpacked tarball holds them: writable by the user
# whatever the tree's modes, so that a build can run in the copy of a read-only tree.
# usage: copy-tree.sh SOURCE_DIR DEST_DIR
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: copy-tree.sh SOURCE_DIR DEST_DIR" >&2; exit 1; }
# A listing that fails half-way must not pass for a short copy: collect it first.
files=$("$(dirname "$0")/tree-files.sh" "$1") || exit 1 # it said why
[ -n "$files" ] || { echo "copy-tree: no file to copy in $1" >&2; exit 1; }
mkdir -p "$2" || { echo "copy-tree: cannot make $2" >&2; exit 1; }
# pipefail: a reading tar that fails must fail the copy too, not only the writing one.
printf '%s\n' "$files" | tar -C "$1" -cf - -T - | tar -C "$2" -xf - ||
    { echo "copy-tree: cannot copy $1 to $2" >&2; exit 1; }
chmod -R u+w "$2" || { echo "copy-tree: cannot make $2 writable" >&2; exit 1; }
