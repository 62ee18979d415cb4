#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the manual page renders without a single warning under both formatters a Debian
# system uses: groff (what man runs) and mandoc's linter.
# usage: manpage_test.sh GROFF MANDOC MANPAGE
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 3 ] || die "usage: manpage_test.sh GROFF MANDOC MANPAGE"
groff=$1
mandoc=$2
page=$3
[ -f "$page" ] || die "no such file: $page"

# groff exits 0 even when it warns, so the check is that it prints nothing at all.
status=0
out=$("$groff" -ww -z -man "$page" 2>&1) || status=$?
[ "$status" -eq 0 ] || die "groff -ww -z -man exited with $status: $out"
[ -z "$out" ] || die "groff -ww -z -man: $out"
# mandoc's status tells a warning.
"$mandoc" -T lint -W warning "$page" || die "mandoc -T lint -W warning finds the warnings above"
