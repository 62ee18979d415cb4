#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the Debian package that "cpack -G DEB" made in a build folder: its name and control
# fields, dependencies computed from the binary, exactly the expected files, a stripped and
# hardened program that writes its report from the unpacked tree, one version everywhere, and a
# clean lintian run.
# usage: deb_test.sh BUILD_DIR
set -eu

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "deb_test: $*" >&2
    exit 1
}

# The version of project(), as CMake recorded it when it configured this folder.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)
deb=$build/collatz1_${version}_$arch.deb
[ -f "$deb" ] || fail "no package $deb"

field() {
    dpkg-deb -f "$deb" "$1" || fail "dpkg-deb cannot read the field $1 of $deb"
}
expect_field() {
    [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"
}
expect_field Package collatz1
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Maintainer 'collatz1 maintainers <collatz1@example.org>'
expect_field Section math

# A one-line summary, then an extended description of at least one line.
description=$(field Description)
[ -n "$(printf '%s\n' "$description" | sed -n 1p)" ] || fail "the summary line is empty"
[ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] || fail "no extended description"

# Without file and dpkg-shlibdeps CPack leaves Depends empty; the program needs libgmp10.
depends=$(field Depends)
printf '%s\n' "$depends" | grep -Eq '(^|, )libgmp10( |,|$)' ||
    fail "Depends does not name libgmp10: '$depends'"

# Exactly the program, its manual page and its documents, under /usr.
dpkg-deb -c "$deb" >"$work/listing" || fail "dpkg-deb cannot list $deb"
awk '$1 !~ /^d/ { print $6 }' "$work/listing" | LC_ALL=C sort >"$work/files"
LC_ALL=C sort >"$work/expected" <<'LIST'
./usr/bin/collatz1
./usr/share/doc/collatz1/changelog.gz
./usr/share/doc/collatz1/copyright
./usr/share/man/man1/collatz1.1.gz
LIST
diff -u "$work/expected" "$work/files" || fail "the package holds other files than the expected ones"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x $deb failed"
program=$root/usr/bin/collatz1

# The same checks as for the built program: the 43-byte report, status 0, nothing on standard error.
"$(dirname "$0")/program_test.sh" "$program" report || fail "the packaged program's report is not the expected one"

# Stripped: no symbol table and no debug information left.
readelf -SW "$program" >"$work/sections" || fail "readelf cannot read $program"
! grep -Eq '\.symtab|\.debug_' "$work/sections" || fail "the packaged program is not stripped"

# Hardened as dpkg-buildflags asks: full RELRO is a read-only relocation segment plus immediate
# binding; the stack protector and _FORTIFY_SOURCE show as calls into their libc helpers.
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "no GNU_RELRO segment (-z relro missing)"
readelf -dW "$program" | grep -Eq '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' ||
    fail "no immediate binding (-z now missing)"
readelf --dyn-syms -W "$program" >"$work/symbols" || fail "readelf cannot read $program"
grep -q ' __stack_chk_fail' "$work/symbols" || fail "no stack protector (__stack_chk_fail)"
grep -Eq ' __[a-z]+_chk(@| |$)' "$work/symbols" || fail "no fortified calls (__*_chk)"

# One version everywhere: the package, the changelog's top entry and the manual page's footer.
"$(dirname "$0")/version_test.sh" "$version" "$root/usr/share/doc/collatz1/changelog.gz" \
    "$root/usr/share/man/man1/collatz1.1.gz"

# Warnings fail as errors do; the informational tags are shown but allowed.
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit status $status)"
! grep -Eq '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings"
