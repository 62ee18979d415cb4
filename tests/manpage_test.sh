#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the manual page renders without a single warning under both formatters a Debian
# system uses: groff (what man runs) and mandoc's linter.
# usage: manpage_test.sh GROFF MANDOC MANPAGE
set -eu

[ $# -eq 3 ] || { echo "usage: manpage_test.sh GROFF MANDOC MANPAGE" >&2; exit 1; }
groff=$1
mandoc=$2
page=$3
fail() {
    echo "manpage_test: $*" >&2
    exit 1
}
[ -f "$page" ] || fail "no such file: $page"

# groff exits 0 even when it warns, so the check is that it prints nothing at all.
status=0
out=$("$groff" -ww -z -man "$page" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "groff -ww -z -man exited with $status: $out"
[ -z "$out" ] || fail "groff -ww -z -man: $out"

status=0
out=$("$mandoc" -T lint -W warning "$page" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "mandoc -T lint -W warning exited with $status: $out"
[ -z "$out" ] || fail "mandoc -T lint -W warning: $out"
