#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that dpkg's reading of the changelog's top entry agrees with the build's: its version is
# the given one, which CMake read, and the manual page's footer carries it, the page dated the UTC
# day of that entry. Either file may be gzip-compressed, as installed.
# usage: version_test.sh VERSION CHANGELOG MANPAGE [DPKG_PARSECHANGELOG]
# DPKG_PARSECHANGELOG is the parser to run (default: dpkg-parsechangelog from PATH).
set -eu

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "version_test: usage: version_test.sh VERSION CHANGELOG MANPAGE [DPKG_PARSECHANGELOG]" >&2
    exit 1
fi
version=$1
changelog=$2
page=$3
parse=${4:-dpkg-parsechangelog}
. "$(dirname "$0")/../scripts/work-folder.sh"
make_work_folder

fail() {
    echo "version_test: $*" >&2
    exit 1
}

# dpkg's own parser reads the changelog, so a malformed entry fails here as it would in dpkg.
zcat -f "$changelog" >"$work/changelog" || fail "cannot read $changelog"
# (Read once: each run of the parser costs a tenth of a second.)
fields=$("$parse" -l "$work/changelog") || fail "dpkg-parsechangelog cannot parse $changelog"
field() {
    printf '%s\n' "$fields" | sed -n "s/^$1: //p"
}
source_name=$(field Source)
top=$(field Version)
[ "$source_name" = collatz1 ] || fail "$changelog: top entry is for '$source_name', not collatz1"
[ "$top" = "$version" ] || fail "$changelog: top entry is version '$top', expected '$version'"

# The footer is the fourth argument of .TH: ".TH COLLATZ1 1 <date> "collatz1 <version>" ...".
zcat -f "$page" >"$work/page" || fail "cannot read $page"
[ "$(grep -c '^\.TH ' "$work/page")" -eq 1 ] || fail "$page: expected exactly one .TH line"
footer=$(sed -n -E 's/^\.TH +COLLATZ1 +1 +[^ ]+ +"collatz1 ([^"]*)".*/\1/p' "$work/page")
[ "$footer" = "$version" ] ||
    fail "$page: .TH footer carries version '$footer', expected '$version'"

# The date is the third argument of .TH, the UTC day of the entry's time as YYYY-MM-DD: dpkg's
# "Wed, 16 Dec 2026 00:00:00 +0000" gives 2026-12-16, "Wed, 16 Dec 2026 00:30:00 +0100" 2026-12-15.
timestamp=$(field Timestamp)
expected=$(date -u -d "@$timestamp" +%Y-%m-%d) ||
    fail "$changelog: cannot read the top entry's time '$timestamp'"
date=$(sed -n -E 's/^\.TH +COLLATZ1 +1 +([^ ]+) .*/\1/p' "$work/page")
[ "$date" = "$expected" ] ||
    fail "$page: .TH date is '$date', expected '$expected', the UTC day of the changelog's top entry"
