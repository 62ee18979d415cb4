#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages as Debian builds its own (dpkg-buildpackage: the source package, the
# .deb and its -dbgsym) from a copy of the tree in a temporary folder, and checks them: lintian,
# pedantic, on all of them with no tag but the release-bound ones; hardening-check on the program;
# the autopkgtest's own script on the unpacked program; and what no Debian tool checks: the label
# against the program's ELF header, the exact files of both packages, one version everywhere.
# usage: deb_test.sh [-a ARCH] [SOURCE_DIR]
#   -a ARCH  cross-build for ARCH without the tests (nocheck), once ARCH's build dependencies are
#            installed (apt-get build-dep -a ARCH -Pnocheck ./); running ARCH's program may need
#            qemu-user registered with binfmt_misc (see CONTRIBUTING.md)
set -eu

fail() {
    echo "deb_test: $*" >&2
    exit 1
}

arch=
if [ "${1:-}" = -a ]; then
    [ $# -ge 2 ] || fail "usage: deb_test.sh [-a ARCH] [SOURCE_DIR]"
    arch=$2
    shift 2
fi
[ $# -le 1 ] || fail "usage: deb_test.sh [-a ARCH] [SOURCE_DIR]"
source=$(cd "${1:-$(dirname "$0")/..}" 2>/dev/null && pwd) || fail "no source tree ${1:-}"
[ -f "$source/debian/control" ] || fail "$source holds no debian/control"
for tool in dpkg-buildpackage dpkg-parsechangelog dpkg-architecture readelf lintian hardening-check; do
    command -v "$tool" >/dev/null || fail "$tool is missing; install it with: apt-get install dpkg-dev binutils lintian devscripts"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion) ||
    fail "dpkg-parsechangelog cannot read $source/debian/changelog"
[ -n "$arch" ] || arch=$(dpkg-architecture -qDEB_HOST_ARCH) || fail "dpkg-architecture failed"

# The tree's own files only, as a clone or tarball holds them: a source package made from a tree
# with build folders would carry them (lintian: source-contains-cmake-cache-file).
tree=$work/collatz1-$version
"$source/scripts/copy-tree.sh" "$source" "$tree" || exit 1 # it said why

# A cross build leaves out the tests, which need the target's tools and a way to run its programs.
set -- -us -uc
if [ "$arch" != "$(dpkg-architecture -qDEB_BUILD_ARCH)" ]; then
    set -- "$@" -a"$arch" -Pnocheck
    export DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
fi
echo "deb_test: dpkg-buildpackage $* in $tree"
(cd "$tree" && dpkg-buildpackage "$@") >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "dpkg-buildpackage $* failed (log above)"; }

deb=$work/collatz1_${version}_$arch.deb
dbgsym=$work/collatz1-dbgsym_${version}_$arch.deb
changes=$work/collatz1_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
    [ -f "$file" ] || fail "no $(basename "$file") among: $(cd "$work" && ls)"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled $arch"
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libgmp10( |,|$)' || fail "Depends does not name libgmp10"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x $deb failed"
program=$root/usr/bin/collatz1

# Exactly these files; the dbgsym's one file is named by the program's GNU build-id.
id=$(readelf -nW "$program" | sed -n 's/.*Build ID: *//p')
[ -n "$id" ] || fail "the packaged program has no GNU build-id"
listing() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort
}
printf '%s\n' ./usr/bin/collatz1 ./usr/share/doc/collatz1/changelog.gz \
    ./usr/share/doc/collatz1/copyright ./usr/share/man/man1/collatz1.1.gz >"$work/expected"
listing "$deb" | diff -u "$work/expected" - || fail "$deb holds other files than these"
id_dir=$(echo "$id" | cut -c1-2)
id_rest=$(echo "$id" | cut -c3-)
printf '%s\n' "./usr/lib/debug/.build-id/$id_dir/$id_rest.debug" ./usr/share/doc/collatz1-dbgsym |
    LC_ALL=C sort >"$work/expected"
listing "$dbgsym" | diff -u "$work/expected" - || fail "$dbgsym holds other files than these"

# The label is the program's own: word size, byte order and CPU that dpkg-architecture says the
# label stands for, against the ELF header. A CPU missing from this table fails, never passes.
header=$(readelf -hW "$program") || fail "readelf cannot read $program"
header_field() {
    printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"
}
query() {
    dpkg-architecture -a"$arch" -q"$1" 2>/dev/null || fail "dpkg-architecture does not know '$arch'"
}
case $(query DEB_HOST_ARCH_CPU) in
amd64) machine='Advanced Micro Devices X86-64' ;;
i386) machine='Intel 80386' ;;
arm64) machine='AArch64' ;;
arm) machine='ARM' ;;
ppc64el) machine='PowerPC64' ;;
riscv64) machine='RISC-V' ;;
s390x) machine='IBM S/390' ;;
*) fail "no ELF machine known for the CPU of '$arch'" ;;
esac
expected="ELF$(query DEB_HOST_ARCH_BITS) 2's complement, $(query DEB_HOST_ARCH_ENDIAN) endian $machine"
found="$(header_field Class) $(header_field Data) $(header_field Machine)"
[ "$found" = "$expected" ] || fail "the package says $arch ($expected), the program is $found"
echo "deb_test: labelled $arch, the program is $found"

# The autopkgtest's own script, on the unpacked program; then one version everywhere.
"$source/debian/tests/installed" "$program" || fail "the autopkgtest's checks fail on the packaged program"
"$source/tests/version_test.sh" "$version" "$root/usr/share/doc/collatz1/changelog.gz" \
    "$root/usr/share/man/man1/collatz1.1.gz"

# clang with a glibc older than 2.40 cannot fortify printf and its kin (they go through gcc's
# __va_arg_pack), so a clang build of this program has no fortified call there.
fortify=yes
glibc=$(dpkg-query -W -f='${Version}' "libc6:$arch") || fail "libc6:$arch is not installed"
if "${CXX:-c++}" --version 2>/dev/null | grep -q clang && dpkg --compare-versions "$glibc" lt 2.40; then
    fortify=no
    echo "deb_test: clang with glibc $glibc: fortified calls not required"
fi

# Every hardening feature but control flow integrity and branch protection (which Debian 12's
# hardening-check does not know): hardening-check finds neither in this program as Debian 12, 13
# and unstable build it with hardening=+all, although 13 and unstable compile it with
# -fcf-protection.
options=--nocfprotection
hardening-check --help 2>&1 | grep -q -- --nobranchprotection && options="$options --nobranchprotection"
[ "$fortify" = yes ] || options="$options --nofortify"
hardening-check $options "$program" || fail "hardening-check finds a feature missing"

# Every lintian tag fails, down to the informational and pedantic ones, on the source package,
# both .debs, the .buildinfo and the .changes, but these, each on the lintian that raises it, since
# no one debian/ is clean on every release (CONTRIBUTING.md has the table):
# - Debian 12's (2.116): newer-standards-version, since debian/control gives Debian 13's 4.7.2.
# - Debian 13's (2.122): none.
# - unstable's, newer than 13's (2.143 on 2026-12-16): out-of-date-standards-version (4.7.4 there),
#   package-uses-old-debhelper-compat-version (compat 14 exists there alone), and the fields
#   Debian 12 and 13 want and it calls redundant, Priority: optional and Rules-Requires-Root: no.
# - hardening-no-fortify-functions: a clang build with an older glibc (above).
lintian_version=$(dpkg-query -W -f='${Version}' lintian)
allowed=
if dpkg --compare-versions "$lintian_version" lt 2.117; then
    allowed=newer-standards-version
elif dpkg --compare-versions "$lintian_version" ge 2.123; then
    allowed=out-of-date-standards-version,package-uses-old-debhelper-compat-version
    allowed=$allowed,redundant-priority-optional-field,redundant-rules-requires-root-no-field
fi
[ "$fortify" = yes ] || allowed="${allowed:+$allowed,}hardening-no-fortify-functions"
[ -z "$allowed" ] || echo "deb_test: lintian $lintian_version: allowed $allowed"
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    ${allowed:+--suppress-tags "$allowed"} "$changes" >"$work/lintian" 2>&1 || status=$?
# Its advice against running as root (as the test command does on a bare system) is no finding.
sed '/^running with root privileges is not recommended!$/d' "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports tags (exit status $status)"
echo "deb_test: $(cd "$work" && ls ./*.deb ./*.dsc ./*.changes ./*.buildinfo | tr '\n' ' ')pass"
