#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the Debian package that "cpack -G DEB" made in a build folder: its name and control
# fields, an architecture that is the packaged program's own, dependencies computed from the
# binary, exactly the expected files, a stripped program hardened as far as its compiler allows
# that writes its report from the unpacked tree, one version everywhere, and no lintian tag but
# the allowed ones.
# usage: deb_test.sh BUILD_DIR
set -eu

fail() {
    echo "deb_test: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: deb_test.sh BUILD_DIR"
build=$1
[ -f "$build/CMakeCache.txt" ] ||
    fail "$build is not a configured build folder; make the package first: cmake --workflow --preset package"
for tool in dpkg dpkg-deb dpkg-query dpkg-architecture readelf lintian; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing; install it with: apt-get install dpkg dpkg-dev binutils lintian"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version of project(), as CMake recorded it when it configured this folder.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
# The one package of this version, whatever architecture it claims: the claim is checked below
# against the program inside, not against the machine that runs this test.
set -- "$build/collatz1_${version}_"*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package $build/collatz1_${version}_<arch>.deb, found: $*"
deb=$1
arch=${deb##*_}
arch=${arch%.deb}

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

# The label is the program's own architecture: dpkg-architecture says what word size, byte order
# and CPU the label stands for, and the ELF header says what the program was built for. readelf
# names the machines as below; a CPU missing from this table fails rather than pass unchecked.
readelf -hW "$program" >"$work/header" || fail "readelf cannot read $program"
header_field() {
    sed -n "s/^ *$1: *//p" "$work/header"
}
bits=$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null) ||
    fail "dpkg-architecture does not know the architecture '$arch'"
endian=$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_ENDIAN 2>/dev/null)
cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_CPU 2>/dev/null)
case $cpu in
amd64) machine='Advanced Micro Devices X86-64' ;;
i386) machine='Intel 80386' ;;
arm64) machine='AArch64' ;;
arm) machine='ARM' ;;
mips64el) machine='MIPS R3000' ;;
ppc64el) machine='PowerPC64' ;;
riscv64) machine='RISC-V' ;;
s390x) machine='IBM S/390' ;;
*) fail "no ELF machine known for the Debian CPU '$cpu' of '$arch'" ;;
esac
[ "$(header_field Class)" = "ELF$bits" ] && [ "$(header_field Data)" = "2's complement, $endian endian" ] &&
    [ "$(header_field Machine)" = "$machine" ] ||
    fail "the package says $arch ($bits-bit $endian-endian $machine), the program is" \
        "$(header_field Class) $(header_field Data) $(header_field Machine)"

# Stripped: no symbol table, no debug information and no compiler comment left.
readelf -SW "$program" >"$work/sections" || fail "readelf cannot read $program"
! grep -Eq '\.symtab|\.debug_|\.comment' "$work/sections" || fail "the packaged program is not stripped"

# What the compiler and C library could give, told from the build rather than guessed: the
# unstripped program of the build folder, the same link as the packaged one (same GNU build-id),
# keeps the compilers' .comment, where clang writes "clang version" (gcc's "GCC:" is there for
# any compiler, from the C runtime's objects).
built=$build/collatz1
[ -f "$built" ] || fail "no program $built in the build folder"
build_id() {
    readelf -nW "$1" | sed -n 's/.*Build ID: *//p'
}
id=$(build_id "$program")
[ -n "$id" ] || fail "the packaged program has no GNU build-id"
[ "$(build_id "$built")" = "$id" ] || fail "$built is not the packaged program (other build-id)"
# The C library of the package's architecture, which the program runs with below; Debian keeps
# it at one version with the headers it was built with (libc6-dev, or the cross compiler's copy).
glibc=$(dpkg-query -W -f='${Version}' "libc6:$arch") || fail "libc6:$arch is not installed"
# glibc before 2.40 fortifies printf and its kin through gcc's __va_arg_pack, which clang lacks, so
# a clang build there has no fortified call in this program.
fortify=yes
if readelf -p .comment "$built" | grep -q 'clang version' && dpkg --compare-versions "$glibc" lt 2.40; then
    fortify=no
fi

# Hardened as dpkg-buildflags asks: a position-independent executable; full RELRO is a read-only
# relocation segment plus immediate binding; the stack protector and _FORTIFY_SOURCE show as calls
# into their libc helpers.
grep -q '^ *Type: *DYN ' "$work/header" || fail "not a position-independent executable (-pie missing)"
readelf -dW "$program" >"$work/dynamic" || fail "readelf cannot read $program"
grep -Eq '\(FLAGS_1\) +Flags:.* PIE' "$work/dynamic" || fail "no PIE flag (-pie missing)"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "no GNU_RELRO segment (-z relro missing)"
grep -Eq '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' "$work/dynamic" ||
    fail "no immediate binding (-z now missing)"
readelf --dyn-syms -W "$program" >"$work/symbols" || fail "readelf cannot read $program"
grep -q ' __stack_chk_fail' "$work/symbols" || fail "no stack protector (__stack_chk_fail)"
if [ "$fortify" = yes ]; then
    grep -Eq ' __[a-z]+_chk(@| |$)' "$work/symbols" || fail "no fortified calls (__*_chk)"
fi

# One version everywhere: the package, the changelog's top entry and the manual page's footer.
"$(dirname "$0")/version_test.sh" "$version" "$root/usr/share/doc/collatz1/changelog.gz" \
    "$root/usr/share/man/man1/collatz1.1.gz"

# Every tag fails, down to the informational and pedantic ones, but these, each for its reason:
# - hardening-no-fortify-functions, when fortified calls cannot be had (see above).
allowed=
if [ "$fortify" = no ]; then
    allowed=hardening-no-fortify-functions
    echo "deb_test: clang with glibc $glibc: no fortified calls required, lintian's $allowed allowed"
fi
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    ${allowed:+--suppress-tags "$allowed"} "$deb" >"$work/lintian" 2>&1 || status=$?
# Its advice against running as root (as the test command does on a bare system) is no finding.
sed '/^running with root privileges is not recommended!$/d' "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports tags (exit status $status)"
