#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the package's autopkgtest (debian/tests) with autopkgtest itself, in a throwaway Debian root
# that mmdebstrap makes: the package is built from the tree's files, installed there with what it
# depends on, and tested as installed; the root is removed at the end.
# usage: scripts/autopkgtest.sh [-d DIR] [-m MIRROR] [RELEASE]
#   RELEASE    the Debian release of the root (default: this machine's)
#   -d DIR     where to make the root (default: /var/tmp)
#   -m MIRROR  the Debian archive to use (default: mmdebstrap's)
# Needs root (mmdebstrap and autopkgtest's chroot back end), mmdebstrap, autopkgtest, the package's
# build dependencies and the mirror; about a minute.
set -euo pipefail

die() {
    echo "autopkgtest.sh: $*" >&2
    exit 1
}

dir=/var/tmp
mirror=()
while [ $# -gt 0 ]; do
    case $1 in
    -d) [ $# -ge 2 ] || die "-d needs a directory"; dir=$2; shift 2 ;;
    -m) [ $# -ge 2 ] || die "-m needs a mirror"; mirror=("$2"); shift 2 ;;
    -*) die "usage: scripts/autopkgtest.sh [-d DIR] [-m MIRROR] [RELEASE]" ;;
    *) break ;;
    esac
done
[ $# -le 1 ] || die "usage: scripts/autopkgtest.sh [-d DIR] [-m MIRROR] [RELEASE]"
release=${1:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
[ -n "$release" ] || die "cannot tell this machine's release from /etc/os-release; name the release"
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap and autopkgtest's chroot back end): run it with sudo"
for tool in mmdebstrap autopkgtest dpkg-buildpackage; do
    command -v "$tool" >/dev/null || die "$tool is missing; install it with: apt-get install mmdebstrap autopkgtest dpkg-dev"
done
[ -d "$dir" ] || die "no directory $dir"
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

work=$(mktemp -d "$(realpath "$dir")/collatz1-autopkgtest.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package, from the tree's own files; its tests ran in the test command's build.
tree=$work/collatz1
"$source/scripts/copy-tree.sh" "$source" "$tree" || exit 1 # it said why
echo "autopkgtest.sh: building the package"
(cd "$tree" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; die "dpkg-buildpackage failed (log above)"; }

# A root with apt, and apt-utils, whose apt-ftparchive autopkgtest indexes the package with, to
# install the package and what it depends on. The mirror's unstable may serve a Release file past
# its Valid-Until date: that root alone takes it.
options=()
[ "$release" != sid ] && [ "$release" != unstable ] || options+=(--aptopt='Acquire::Check-Valid-Until "false"')
echo "autopkgtest.sh: making a $release root in $work/root"
mmdebstrap --variant=apt --include=apt-utils "${options[@]}" "$release" "$work/root" "${mirror[@]}" \
    >"$work/mmdebstrap.log" 2>&1 ||
    { cat "$work/mmdebstrap.log" >&2; die "mmdebstrap $release failed (log above)"; }

status=0
autopkgtest "$work"/collatz1_*.deb "$tree" -- chroot "$work/root" || status=$?
[ "$status" -eq 0 ] || die "autopkgtest failed (exit status $status)"
echo "autopkgtest.sh: the autopkgtest passes on $release"
