#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs shellcheck (with the tree's .shellcheckrc) at warnings and above over every shell script of
# the tree as git lists it: each *.sh file, and each file whose first line runs a shell.
# usage: shellcheck_test.sh SHELLCHECK (run in the tree's top folder)
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 1 ] || die "usage: shellcheck_test.sh SHELLCHECK"
files=$(git ls-files --cached --others --exclude-standard) || die "git cannot list the tree's files"
scripts=$(printf '%s\n' "$files" | while IFS= read -r file; do
    if [ ! -f "$file" ]; then
        continue # a tracked file deleted in the checkout
    elif [ "${file%.sh}" != "$file" ] ||
        head -n 1 "$file" | grep -Eq '^#! *(/usr)?/bin/(env +)?(ba|da)?sh( |$)'; then
        echo "$file"
    fi
done)
[ -n "$scripts" ] || die "no shell script found"
printf '%s\n' "$scripts" | xargs -d '\n' "$1" --severity=warning
echo "shellcheck: $(printf '%s\n' "$scripts" | wc -l) scripts"
