#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that dpkg's reading of the changelog's top entry agrees with the build's: its version is
# the given one, which CMake read, and the manual page's footer carries it, the page dated the UTC
# day of that entry. Either file may be gzip-compressed, as installed.
# usage: version_test.sh VERSION CHANGELOG MANPAGE
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 3 ] || die "usage: version_test.sh VERSION CHANGELOG MANPAGE"
version=$1
changelog=$2
page=$3
make_work_folder

# dpkg's own parser reads the changelog, so a malformed entry fails here as it would in dpkg.
zcat -f "$changelog" >"$work/changelog" || die "cannot read $changelog"
# (Read once: each run of the parser costs a tenth of a second.)
fields=$(dpkg-parsechangelog -l "$work/changelog") || die "dpkg-parsechangelog cannot parse $changelog"
field() {
    printf '%s\n' "$fields" | sed -n "s/^$1: //p"
}
source_name=$(field Source)
top=$(field Version)
[ "$source_name" = collatz1 ] || die "$changelog: top entry is for '$source_name', not collatz1"
[ "$top" = "$version" ] || die "$changelog: top entry is version '$top', expected '$version'"

# The footer is the fourth argument of .TH: ".TH COLLATZ1 1 <date> "collatz1 <version>" ...".
zcat -f "$page" >"$work/page" || die "cannot read $page"
[ "$(grep -c '^\.TH ' "$work/page")" -eq 1 ] || die "$page: expected exactly one .TH line"
footer=$(sed -n -E 's/^\.TH +COLLATZ1 +1 +[^ ]+ +"collatz1 ([^"]*)".*/\1/p' "$work/page")
[ "$footer" = "$version" ] ||
    die "$page: .TH footer carries version '$footer', expected '$version'"

# The date is the third argument of .TH, the UTC day of the entry's time as YYYY-MM-DD: dpkg's
# "Wed, 16 Dec 2026 00:00:00 +0000" gives 2026-12-16, "Wed, 16 Dec 2026 00:30:00 +0100" 2026-12-15.
timestamp=$(field Timestamp)
expected=$(date -u -d "@$timestamp" +%Y-%m-%d) ||
    die "$changelog: cannot read the top entry's time '$timestamp'"
date=$(sed -n -E 's/^\.TH +COLLATZ1 +1 +([^ ]+) .*/\1/p' "$work/page")
[ "$date" = "$expected" ] ||
    die "$page: .TH date is '$date', expected '$expected', the UTC day of the changelog's top entry"
