#!/bin/bash
# SPDX-License-Identifier: MIT
# The package step: builds the Debian packages where Debian builds them and runs on them the jobs
# of Debian's package CI that one build allows (Salsa CI's build, autopkgtest, piuparts, lintian,
# blhc; reprotest and the build twice are steps of their own). sbuild builds the source package of
# the tree's own files in a clean root (unshare mode, from gate/clean-root.sh's tarballs, which hold
# the build dependencies and nothing else), its suite included, then runs autopkgtest (debian/tests,
# on its unshare back end) and, as root, piuparts (install, remove, purge), each in a root without
# the build dependencies; lintian (pedantic, every tag shown, errors and warnings failing, but
# unreleased-changes for an UNRELEASED changelog) runs in a root of its own. A cross build (-a)
# runs its suite through qemu-user where the kernel does not run ARCH's programs, and lintian alone
# of the three, which would install ARCH's package in a root of ARCH. Then blhc reads the log for
# flags the build lost, and hardening-check the program for what it lacks. Last, what only this
# package knows: each .deb holds exactly its files, the -dbgsym's file is the program's build-id,
# Depends names GMP's library, and the changelog and the page carry one version.
# usage: gate/package.sh -r RELEASE [-a ARCH]
#   -r RELEASE  the Debian release of the clean roots (gate/releases)
#   -a ARCH     cross-build for ARCH (default: this machine's architecture, natively)
# Runs wherever its user may make a user namespace with its subordinate IDs (/etc/subuid and
# /etc/subgid, which useradd fills for new users but not for root); else exits 77, saying how. As a
# user, a native build runs all but piuparts, then exits 77; a cross build for an architecture that
# the kernel does not run exits 77 at once, since its emulator is registered with binfmt_misc in a
# user namespace of the build alone (Linux 6.7 and later) as root. The build takes Debian's default
# compiler, whatever CXX says.
set -euo pipefail

. "$(dirname "$0")/../scripts/library.sh"
usage="usage: gate/package.sh -r RELEASE [-a ARCH]"

build_arch=$(dpkg --print-architecture) || die "dpkg --print-architecture failed"
arch=$build_arch
release=
while [ $# -gt 0 ]; do
    case $1 in
    -a) [ $# -ge 2 ] || die "$usage"; arch=$2; shift 2 ;;
    -r) [ $# -ge 2 ] || die "$usage"; release=$2; shift 2 ;;
    *) break ;;
    esac
done
[ -n "$release" ] && [ $# -eq 0 ] || die "$usage"
source=$(cd "$(dirname "$0")/.." && pwd)
(cd "$source" && dpkg-checkbuilddeps -P pkg.collatz1.gate) ||
    die "install the gate's packages as root with: apt-get build-dep -P pkg.collatz1.gate $source"
dpkg-architecture -a"$arch" >/dev/null 2>&1 || die "dpkg does not know the architecture '$arch'"

# sbuild, autopkgtest and mmdebstrap use the roots in a user namespace mapped to the user's
# subordinate IDs. A chroot gets none, and there unshare's helper for the ID maps stays blocked:
# a chroot is told first, and the probe is bounded (timeout ends its whole process group).
if ischroot; then
    cannot_run_here "a chroot, where the kernel makes no user namespace"
fi
if ! error=$(timeout -k 5 60 unshare --map-auto --map-root-user true 2>&1); then
    range=$(free_subids /etc/subuid /etc/subgid)
    cannot_run_here "$(id -un) cannot make a user namespace with its subordinate IDs (unshare --map-auto --map-root-user: ${error:-failed}); give it a range of its own, as root: usermod --add-subuids $range --add-subgids $range $(id -un)"
fi

emulated=() # what a cross build runs in, when the kernel does not run ARCH's programs
if [ "$arch" != "$build_arch" ] && ! arch-test "$arch" >/dev/null 2>&1; then
    # The suite runs ARCH's programs through qemu-user-static, each registration of which goes into
    # a binfmt_misc of a user namespace that sbuild's own nest in (mapping root and its subordinate
    # IDs to themselves, as sbuild maps its roots). qemu-user-static leaves out the family of the
    # machine it is built for (i386 on amd64): that one is i386's header, as qemu-i386's gives it.
    i386=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
    uids=$(awk -F: '$1 == "root" { print $2 "," $2 "," $3; exit }' /etc/subuid)
    gids=$(awk -F: '$1 == "root" { print $2 "," $2 "," $3; exit }' /etc/subgid)
    if [ "$(id -u)" -ne 0 ]; then
        cannot_run_here "this kernel does not run $arch programs, and the emulator for the suite is registered as root only"
    fi
    # (A registration that the kernel refuses, its emulator missing, is left out: arch-test judges.)
    emulated=(unshare --map-user=0 --map-group=0 --map-users="$uids" --map-groups="$gids" --mount
        sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 1
            for registration in /usr/lib/binfmt.d/qemu-*.conf; do
                [ ! -f "$registration" ] || cat "$registration" >/proc/sys/fs/binfmt_misc/register
            done 2>/dev/null
            printf %s "$1" >/proc/sys/fs/binfmt_misc/register 2>/dev/null
            shift
            exec "$@"' sh "$i386")
    if ! "${emulated[@]}" arch-test "$arch" >/dev/null 2>&1; then
        cannot_run_here "this kernel does not run $arch programs, nor qemu-user-static's emulator registered in a user namespace (apt-get install qemu-user-static; Linux 6.7 or later)"
    fi
    echo "package: this kernel does not run $arch programs: the suite runs them through qemu-user-static"
fi
# What piuparts mounted under the folder is unmounted first, should it be stopped; then the folder
# goes, with what the roots' namespaces wrote there.
unmount_and_remove() {
    unmount_below "$1"
    remove_as_namespace_root "$1" || warn "cannot remove $1"
}
work_cleanup=unmount_and_remove
make_work_folder
# The unshare back ends map the root's root to a subordinate ID, which must reach the source
# package and the roots: the tree's files are no secret.
chmod 755 "$work" && mkdir -m 1777 "$work/tmp" && mkdir "$work/out" || die "cannot fill $work"
# So must every folder above it, which is TMPDIR's choice.
folder=$(dirname "$work")
while [ "$folder" != / ]; do
    [[ $(stat -c %A "$folder") == *[xt] ]] || # (t: sticky, and open to others)
        die "the roots' subordinate IDs cannot pass through $folder, closed to other users: set TMPDIR"
    folder=$(dirname "$folder")
done

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion) ||
    die "dpkg-parsechangelog cannot read $source/debian/changelog"
distribution=$(dpkg-parsechangelog -l "$source/debian/changelog" -SDistribution)
# The roots are the build machine's architecture's, also for a cross build, as on Debian's build
# machines; each tool is given its tarball by name (autopkgtest's unshare back end looks for its
# own in /sbuild when XDG_CACHE_HOME is set), in clean-root.sh's order.
if [ "$arch" = "$build_arch" ]; then
    roots=$("$source/gate/clean-root.sh" "$release" "$build_arch") || exit 1 # it said why
    { read -r build_root && read -r piuparts_root && read -r autopkgtest_root &&
        read -r lintian_root; } <<<"$roots"
else
    roots=$("$source/gate/clean-root.sh" -a "$arch" "$release" "$build_arch") || exit 1
    { read -r build_root && read -r lintian_root; } <<<"$roots"
fi

# The source package, from the tree's own files as a clone or tarball holds them: from the tree
# itself, it would carry its build folders.
copy_tree "$source" "$work/collatz1-$version" || exit 1 # it said why
(cd "$work" && dpkg-source -b "collatz1-$version") >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; die "dpkg-source -b failed (log above)"; }
dsc=$work/collatz1_$version.dsc

# sbuild's status carries each check's failure when told to (*_require_success). Its root holds the
# build dependencies (no resolver runs; the build's dpkg-checkbuilddeps still fails on one missing).
# It runs autopkgtest and piuparts outside the root with no PATH (piuparts calls chroot, from
# /usr/sbin) and no TMPDIR (their roots go into $work/tmp).
not_run=() # what could not run here, and why
piuparts=yes
if [ "$arch" != "$build_arch" ]; then
    piuparts=no
elif [ "$(id -u)" -ne 0 ]; then
    piuparts=no
    not_run+=("piuparts needs root")
fi
cat >"$work/sbuild.conf" <<EOF
\$autopkgtest_require_success = 1;
\$piuparts_require_success = 1;
\$unshare_tmpdir_template = '$work/tmp/sbuild.XXXXXXXXXX';
\$autopkgtest_root_args = ['env', 'TMPDIR=$work/tmp'];
\$piuparts_root_args = ['env', 'PATH=/usr/sbin:/usr/bin:/sbin:/bin', 'TMPDIR=$work/tmp'];
1;
EOF
# The root is the release's whatever the changelog says; the .changes takes the changelog's
# distribution, as an upload's does (lintian: distribution-and-changes-mismatch otherwise). lintian
# shows every tag and fails on errors and warnings; between releases (UNRELEASED) it leaves out
# unreleased-changes, which says just that. (It runs as root in its root, which it warns of.)
lintian="--pedantic --display-info --display-experimental --show-overrides --fail-on error,warning"
if [ "$distribution" = UNRELEASED ]; then
    lintian="$lintian --suppress-tags unreleased-changes"
    echo "package: the changelog's top entry is UNRELEASED: lintian leaves out unreleased-changes"
fi
sbuild=(sbuild --chroot-mode=unshare --chroot="$build_root" --dist="$distribution"
    --no-clean-source --build-dir="$work/out" --build-dep-resolver=null --no-run-lintian)
# The build and its suite (debian/rules hands the count on to ctest) on every CPU, with what the
# caller asks for besides. For a cross build, a DEB_BUILD_OPTIONS that is set also keeps the suite
# in: sbuild leaves it out (nocheck) only when the variable is unset.
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)"
export DEB_BUILD_OPTIONS
if [ "$arch" = "$build_arch" ]; then
    # autopkgtest brings its root's package lists and packages up to date first (--apt-upgrade).
    sbuild+=(--run-autopkgtest --autopkgtest-opts="--apt-upgrade -- unshare --arch $arch --tarball $autopkgtest_root")
    # piuparts runs outside the root (this machine's piuparts, whatever the release): from Debian 13
    # on, debconf keeps its own folder /var/cache/debconf/tmp.ci/, which a piuparts older than the
    # release takes for a file the purge left behind. That folder alone is ignored (until the
    # gate's machine runs the newest release's piuparts).
    [ "$piuparts" = no ] || sbuild+=(--run-piuparts
        --piuparts-opts="--no-eatmydata --ignore=/var/cache/debconf/tmp.ci/ -d $release -b $piuparts_root")
    echo "package: sbuild in a clean $release root, with autopkgtest$([ "$piuparts" = no ] || echo " and piuparts"), then lintian"
else
    sbuild+=(--host="$arch" --profiles=cross)
    echo "package: sbuild in a clean $release root, cross-building for $arch, then lintian"
fi
# Bounded with all it starts, so that neither a hung check nor a Ctrl-C leaves a process behind: an
# hour for the build and its checks, and, when stopped, two minutes for sbuild to remove its root.
status=0
cd "$work"
bounded 120 3600 "${emulated[@]}" env -u CXX SBUILD_CONFIG="$work/sbuild.conf" "${sbuild[@]}" "$dsc" \
    >"$work/sbuild.out" 2>&1 || status=$?

log=$work/out/collatz1_${version}_$arch.build
[ -f "$log" ] || { cat "$work/sbuild.out" >&2; die "sbuild wrote no build log (its output above)"; }
# From the log: the suite's summary, autopkgtest's cases and verdict, piuparts' verdict.
grep -E '^[0-9]+% tests passed|tests failed out of|^The following tests (FAILED|did not run)' "$log" || :
grep -E '^program_test: .* passed$|^installed +[A-Z]+|INFO: PASS: All tests\.$' "$log" || :
autopkgtest=$(sed -n 's/^Autopkgtest: //p' "$log" | tail -n 1)
# sbuild's status carries the build's and each check's failure, but passes a package without
# autopkgtests ("no tests").
echo "package: sbuild exit status $status$([ "$arch" != "$build_arch" ] || echo "; Autopkgtest: $autopkgtest")"
if [ "$status" -ne 0 ] || { [ "$arch" = "$build_arch" ] && [ "$autopkgtest" != pass ]; }; then
    tail -n 80 "$log" >&2
    die "the build or one of its checks failed (the log's end above)"
fi

# lintian of the release in a root of its own, brought up to date as sbuild brings its own: none
# of lintian's packages is in the build's view, where a missing build dependency could pass unseen.
# (mmdebstrap makes the root's /dev itself.) The source package goes with the .changes, as sbuild
# gave it, so that lintian checks it too.
changes=collatz1_${version}_$arch.changes
source_package=("$dsc" "$work/collatz1_$version".tar.*)
status=0
bounded 120 1800 env TMPDIR="$work/tmp" mmdebstrap --quiet --mode=unshare --variant=custom --skip=update \
    --setup-hook="mmtarfilter --path-exclude='/dev/*' <'$lintian_root' | tar -C \"\$1\" -x" \
    --customize-hook="copy-in $work/out ${source_package[*]} /tmp" \
    --customize-hook='chroot "$1" apt-get -qq update && chroot "$1" apt-get -qqy dist-upgrade' \
    --customize-hook="chroot \"\$1\" lintian $lintian /tmp/out/$changes /tmp/${dsc##*/}" \
    "$release" /dev/null >"$work/lintian.log" 2>&1 || status=$?
sed '/^running with root privileges is not recommended!$/d' "$work/lintian.log"
[ "$status" -eq 0 ] || die "lintian fails $changes or the source package, or could not run (its output above)"
echo "package: lintian finds no error or warning in $changes and the source package"

# The flags the build lost on the way, by the compile and link lines of the log.
blhc --debian --all "$log" || die "blhc finds compiler or linker flags missing from the build (above)"
echo "package: blhc finds no flag missing"

deb=$work/out/collatz1_${version}_$arch.deb
dbgsym=$work/out/collatz1-dbgsym_${version}_$arch.deb
for file in "$deb" "$dbgsym"; do
    [ -f "$file" ] || die "no $(basename "$file") among: $(cd "$work/out" && ls)"
done
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libgmp10( |,|$)' || die "Depends does not name libgmp10"

root=$work/root
dpkg -x "$deb" "$root" || die "dpkg -x $deb failed"
program=$root/usr/bin/collatz1

# Exactly these files; the dbgsym's one file is named by the program's GNU build-id.
id=$(readelf -nW "$program" | sed -n 's/.*Build ID: *//p')
[ -n "$id" ] || die "the packaged program has no GNU build-id"
listing() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort
}
printf '%s\n' ./usr/bin/collatz1 ./usr/share/doc/collatz1/changelog.gz \
    ./usr/share/doc/collatz1/copyright ./usr/share/man/man1/collatz1.1.gz >"$work/expected"
listing "$deb" | diff -u "$work/expected" - || die "$(basename "$deb") holds other files than these"
printf '%s\n' "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ./usr/share/doc/collatz1-dbgsym |
    LC_ALL=C sort >"$work/expected"
listing "$dbgsym" | diff -u "$work/expected" - || die "$(basename "$dbgsym") holds other files than these"
"$source/tests/version_test.sh" "$version" "$root/usr/share/doc/collatz1/changelog.gz" \
    "$root/usr/share/man/man1/collatz1.1.gz"

# Every hardening feature but control flow integrity and branch protection: hardening-check finds
# neither in this program as every release builds it with hardening=+all, although 13 and later
# compile it with -fcf-protection. (Debian 12's hardening-check knows no --nobranchprotection: the
# test for it goes once the gate's machine runs Debian 13.)
options=(--nocfprotection)
! hardening-check --help 2>&1 | grep -q -- --nobranchprotection || options+=(--nobranchprotection)
hardening-check "${options[@]}" "$program" || die "hardening-check finds a feature missing"

echo "package: $(cd "$work/out" && ls ./*.deb | tr '\n' ' ')pass"
if [ ${#not_run[@]} -gt 0 ]; then
    cannot_run_here "$(printf '%s; ' "${not_run[@]}")everything else passed"
fi
