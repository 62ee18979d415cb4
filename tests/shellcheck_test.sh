#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs shellcheck (with the tree's .shellcheckrc) at warnings and above over every shell script of
# the tree as git lists it: each *.sh file, and each file whose first line runs a shell.
# usage: shellcheck_test.sh SHELLCHECK (run in the tree's top folder)
set -eu

[ $# -eq 1 ] || { echo "usage: shellcheck_test.sh SHELLCHECK" >&2; exit 1; }
files=$(git ls-files --cached --others --exclude-standard) ||
    { echo "shellcheck_test: git cannot list the tree's files" >&2; exit 1; }
scripts=$(printf '%s\n' "$files" | while IFS= read -r file; do
    if [ ! -f "$file" ]; then
        continue # a tracked file deleted in the checkout
    elif [ "${file%.sh}" != "$file" ] ||
        head -n 1 "$file" | grep -Eq '^#! *(/usr)?/bin/(env +)?(ba|da)?sh( |$)'; then
        echo "$file"
    fi
done)
[ -n "$scripts" ] || { echo "shellcheck_test: no shell script found" >&2; exit 1; }
printf '%s\n' "$scripts" | xargs -d '\n' "$1" --severity=warning
echo "shellcheck: $(printf '%s\n' "$scripts" | wc -l) scripts"
