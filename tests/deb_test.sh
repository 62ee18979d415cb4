#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages as a Debian build machine does, from the source package: dpkg-source -b
# on the tree's own files, dpkg-source -x into a fresh folder, dpkg-buildpackage -b there (its
# suite included), and checks them with Debian's tools: lintian, pedantic, every tag shown and the
# errors and warnings failing, on the source package and every binary; hardening-check on the
# program; and the autopkgtest's own script on the unpacked program. Besides, what no Debian tool
# checks, since only this package knows it: that each .deb holds exactly its files (lintian judges
# the files a package has, not the ones it lacks or should not have), that the -dbgsym's file is
# the program's build-id, that Depends names GMP's library, and one version in the changelog and
# the manual page. The label against the program's CPU is lintian's binary-from-other-architecture
# (an error), which lets one mix pass: an i386 program in an amd64 package, which amd64 runs.
# usage: deb_test.sh [-a ARCH] [SOURCE_DIR]
#   -a ARCH  cross-build for ARCH with its suite: needs crossbuild-essential-ARCH and ARCH's build
#            dependencies (apt-get build-dep -a ARCH ./), and a machine that runs ARCH's programs
#            (exits 77, saying so, where it cannot); DEB_BUILD_OPTIONS=nocheck leaves the suite out
#            (then apt-get build-dep -a ARCH -Pnocheck ./ is enough), not the unpacked program's run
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
for tool in dpkg-source dpkg-buildpackage dpkg-parsechangelog dpkg-architecture readelf lintian hardening-check; do
    command -v "$tool" >/dev/null || fail "$tool is missing; install it with: apt-get install dpkg-dev binutils lintian devscripts"
done
work=$(mktemp -d) || fail "cannot make a temporary folder"
# dash runs the EXIT trap on exit alone: a signal leaves through exit too.
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion) ||
    fail "dpkg-parsechangelog cannot read $source/debian/changelog"
[ -n "$arch" ] || arch=$(dpkg-architecture -qDEB_HOST_ARCH) || fail "dpkg-architecture failed"

# The source package, from the tree's own files as a clone or tarball holds them: from the tree
# itself, it would carry its build folders (lintian: source-contains-cmake-cache-file).
"$source/scripts/copy-tree.sh" "$source" "$work/collatz1-$version" || exit 1 # it said why
(cd "$work" && dpkg-source -b "collatz1-$version") >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; fail "dpkg-source -b failed (log above)"; }
dsc=$work/collatz1_$version.dsc
[ -f "$dsc" ] || fail "dpkg-source -b made no $(basename "$dsc")"

# The build sees only what the source package holds: a file it needs that the source package
# leaves out fails the build here, not on a build machine.
mkdir "$work/build" || fail "cannot make $work/build"
tree=$work/build/collatz1-$version
dpkg-source -x "$dsc" "$tree" >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; fail "dpkg-source -x $(basename "$dsc") failed (log above)"; }

set -- -us -uc -b
if [ "$arch" != "$(dpkg-architecture -qDEB_BUILD_ARCH)" ]; then
    set -- "$@" -a"$arch"
    # The suite and the checks below run ARCH's programs: a machine that cannot is told apart
    # from a failure, by a program of ARCH's own compiler.
    triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null) ||
        fail "dpkg-architecture does not know '$arch'"
    printf 'int main(void) { return 0; }\n' >"$work/probe.c"
    "$triplet-gcc" -o "$work/probe" "$work/probe.c" ||
        fail "$triplet-gcc cannot build a program for $arch; install it with: apt-get install crossbuild-essential-$arch"
    if ! "$work/probe" 2>/dev/null; then
        # A kernel without ARCH's programs runs them through qemu-user, registered with binfmt_misc
        # in a user namespace of this check alone (Linux 6.7 and later): the machine's own
        # binfmt_misc setup is left as it is. qemu-user-static ships the registration of most CPUs
        # in binfmt.d; not i386's, which amd64 kernels mostly run themselves: that one is i386's
        # ELF header, as every binfmt_misc registration of qemu-i386 gives it.
        cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)
        case $cpu in i?86) cpu=i386 ;; esac
        emulator=/usr/bin/qemu-$cpu-static
        registration=
        if [ -f "/usr/lib/binfmt.d/qemu-$cpu.conf" ]; then
            registration=$(cat "/usr/lib/binfmt.d/qemu-$cpu.conf")
        elif [ "$cpu" = i386 ]; then
            registration=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
        fi
        # Runs a command in a user and mount namespace of its own, with the registration in place.
        with_emulator() {
            unshare --user --map-root-user --mount sh -c \
                'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
                    printf %s "$1" >/proc/sys/fs/binfmt_misc/register && shift && exec "$@"' \
                sh "$registration" "$@"
        }
        if [ -z "${COLLATZ1_PRIVATE_BINFMT:-}" ] && [ -x "$emulator" ] && [ -n "$registration" ] &&
            with_emulator "$work/probe" 2>/dev/null; then
            echo "deb_test: this kernel does not run $arch programs: they run through $emulator, registered in a user namespace of this check alone"
            status=0
            with_emulator env COLLATZ1_PRIVATE_BINFMT=1 "$0" -a "$arch" "$source" || status=$?
            exit "$status"
        fi
        echo "deb_test: cannot run here: this machine does not run $arch programs, nor qemu-user-static's emulator in a user namespace (apt-get install qemu-user-static; Linux 6.7 or later)" >&2
        exit 77
    fi
fi
# Without the suite, the build dependencies only the suite needs are not asked for either.
case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*) set -- "$@" -Pnocheck ;;
esac
echo "deb_test: dpkg-buildpackage $* in $tree"
(cd "$tree" && dpkg-buildpackage "$@") >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "dpkg-buildpackage $* failed (log above)"; }
# The suite's summary, where it ran.
grep -E '^[0-9]+% tests passed|tests failed out of|^The following tests did not run' "$work/build.log" || true

deb=$work/build/collatz1_${version}_$arch.deb
dbgsym=$work/build/collatz1-dbgsym_${version}_$arch.deb
changes=$work/build/collatz1_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
    [ -f "$file" ] || fail "no $(basename "$file") among: $(cd "$work/build" && ls)"
done

# lintian as Debian runs it on an upload: every tag shown, down to the informational and pedantic
# ones, and the errors and warnings failing; on the source package and, through the .changes,
# both .debs and the .buildinfo. Its temporary files go into $work: Debian 12's leaves some behind.
status=0
TMPDIR=$work lintian --pedantic --display-info --fail-on error,warning "$dsc" "$changes" >"$work/lintian" 2>&1 ||
    status=$?
# Its advice against running as root (as the test command does on a bare system) is no finding.
sed '/^running with root privileges is not recommended!$/d' "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit status $status)"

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

# The autopkgtest's own script, on the unpacked program; then one version everywhere.
"$source/debian/tests/installed" "$program" || fail "the autopkgtest's checks fail on the packaged program"
"$source/tests/version_test.sh" "$version" "$root/usr/share/doc/collatz1/changelog.gz" \
    "$root/usr/share/man/man1/collatz1.1.gz"

# Every hardening feature but control flow integrity and branch protection (which Debian 12's
# hardening-check does not know): hardening-check finds neither in this program as Debian 12, 13
# and unstable build it with hardening=+all, although 13 and unstable compile it with
# -fcf-protection. clang with a glibc older than 2.40 cannot fortify printf and its kin (they go
# through gcc's __va_arg_pack), so a clang build of this program has no fortified call there.
options=--nocfprotection
hardening-check --help 2>&1 | grep -q -- --nobranchprotection && options="$options --nobranchprotection"
glibc=$(dpkg-query -W -f='${Version}' "libc6:$arch") || fail "libc6:$arch is not installed"
if "${CXX:-c++}" --version 2>/dev/null | grep -q clang && dpkg --compare-versions "$glibc" lt 2.40; then
    options="$options --nofortify"
    echo "deb_test: clang with glibc $glibc: fortified calls not required"
fi
hardening-check $options "$program" || fail "hardening-check finds a feature missing"

echo "deb_test: $(cd "$work" && ls ./*.dsc ./build/*.deb ./build/*.changes | tr '\n' ' ')pass"
