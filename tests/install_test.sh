#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build into a throwaway prefix with "cmake --install" and checks that exactly the
# program, its manual page and its two documents land there, compressed as Debian wants them, and
# that the installed program writes its report.
# usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR COMPONENT
# COMPONENT is the install rules' component: installing it alone makes cmake record the files in
# install_manifest_COMPONENT.txt, so that the build's install_manifest.txt, which a user's own
# "cmake --install" wrote and relies on to uninstall, is left as it is.
set -eu

[ $# -eq 4 ] || { echo "usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR COMPONENT" >&2; exit 1; }
cmake=$1
build=$2
source=$3
component=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "install_test: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

# Everything the install may put down, and nothing more: any other file (a test, a library, a
# header pulled in by a dependency) shows up as a difference.
LC_ALL=C sort >"$work/expected" <<LIST
$prefix/bin/collatz1
$prefix/share/doc/collatz1/changelog.gz
$prefix/share/doc/collatz1/copyright
$prefix/share/man/man1/collatz1.1.gz
LIST
LC_ALL=C sort "$build/install_manifest_$component.txt" >"$work/manifest"
diff -u "$work/expected" "$work/manifest" ||
    fail "install_manifest_$component.txt differs from the expected list of files"
find "$prefix" ! -type d | LC_ALL=C sort >"$work/found"
diff -u "$work/expected" "$work/found" || fail "the prefix holds other files than the expected ones"

# gzip header (RFC 1952): bytes 1-2 the magic 31 139, byte 4 the flags (8 = a stored file name),
# bytes 5-8 the time stamp, byte 9 the extra flags (2 = maximum compression).
check_gzip() {
    set -- "$1" "$2" $(od -An -tu1 -N10 "$1")
    [ "$3 $4" = "31 139" ] || fail "$1 is not gzip data"
    [ $(($6 & 8)) -eq 0 ] || fail "$1 stores a file name (not made with gzip -n)"
    [ "$7 $8 $9 ${10}" = "0 0 0 0" ] || fail "$1 stores a time stamp (not made with gzip -n)"
    [ "${11}" -eq 2 ] || fail "$1 is not compressed at the highest level (gzip -9)"
    zcat "$1" | cmp - "$2" || fail "$1 does not hold $2"
}
check_gzip "$prefix/share/man/man1/collatz1.1.gz" "$source/doc/collatz1.1"
check_gzip "$prefix/share/doc/collatz1/changelog.gz" "$source/doc/changelog"
cmp "$prefix/share/doc/collatz1/copyright" "$source/doc/copyright" || fail "copyright differs"
[ -x "$prefix/bin/collatz1" ] || fail "bin/collatz1 is not executable"

# The same checks as for the built program: the 43-byte report, status 0, nothing on standard error.
"$(dirname "$0")/program_test.sh" "$prefix/bin/collatz1" report || fail "the installed program's report is not the expected one"
