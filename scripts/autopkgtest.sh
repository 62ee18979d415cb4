#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the package's autopkgtest (debian/tests) with autopkgtest itself, on its unshare back end, in
# a throwaway Debian root that mmdebstrap makes as a tarball: the package is built from the source
# package of the tree's own files, installed there with what it depends on, and tested as
# installed; everything is removed at the end, whatever way the script ends.
# usage: scripts/autopkgtest.sh [-d DIR] [-m MIRROR] [RELEASE]
#   RELEASE    the Debian release of the root (default: this machine's)
#   -d DIR     where to work (default: /var/tmp; the root's tarball and its copy take some 300 MB)
#   -m MIRROR  the Debian archive to use (default: mmdebstrap's)
# Runs as a user or as root, wherever that user may make a user namespace with its subordinate IDs
# (unshare --map-auto, which the back end calls: /etc/subuid and /etc/subgid give the user a range,
# as useradd does for new users but not for root). Exits 77, saying why, where it cannot; 1 on a
# failure. Needs mmdebstrap, autopkgtest, uidmap, dpkg-dev and the package's build dependencies.
set -euo pipefail

die() {
    echo "autopkgtest.sh: $*" >&2
    exit 1
}
usage="usage: scripts/autopkgtest.sh [-d DIR] [-m MIRROR] [RELEASE]"

dir=/var/tmp
mirror=()
while [ $# -gt 0 ]; do
    case $1 in
    -d) [ $# -ge 2 ] || die "-d needs a directory"; dir=$2; shift 2 ;;
    -m) [ $# -ge 2 ] || die "-m needs a mirror"; mirror=("$2"); shift 2 ;;
    -*) die "$usage" ;;
    *) break ;;
    esac
done
[ $# -le 1 ] || die "$usage"
release=${1:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
[ -n "$release" ] || die "cannot tell this machine's release from /etc/os-release; name the release"
for tool in mmdebstrap autopkgtest autopkgtest-virt-unshare newuidmap dpkg-source dpkg-buildpackage; do
    command -v "$tool" >/dev/null ||
        die "$tool is missing; install it with: apt-get install mmdebstrap autopkgtest uidmap dpkg-dev"
done
[ -d "$dir" ] || die "no directory $dir"
# Bounded, with a kill if need be: in some containers the probe never returns, rather than fail.
if ! error=$(timeout --kill-after=10 60 unshare --map-auto --map-root-user true 2>&1); then
    echo "autopkgtest.sh: cannot run here: $(id -un) cannot make a user namespace with its subordinate IDs (unshare --map-auto --map-root-user: ${error:-failed}); give it a range in /etc/subuid and /etc/subgid (usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $(id -un)), and allow user namespaces" >&2
    exit 77
fi
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

work=$(mktemp -d "$(realpath "$dir")/collatz1-autopkgtest.XXXXXX") || die "cannot make a folder in $dir"
# mmdebstrap and autopkgtest run in a session of their own (in_session): whatever way the script
# ends, the session is stopped, and the folder removed, with the subordinate IDs when a user's
# namespace wrote files there as another of its IDs.
session=
cleanup() {
    if [ -n "$session" ]; then
        kill -TERM -- "-$session" 2>/dev/null || true
        wait "$session" 2>/dev/null || true
    fi
    rm -rf "$work" 2>/dev/null || unshare --map-auto --map-root-user rm -rf "$work" ||
        echo "autopkgtest.sh: cannot remove $work" >&2
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# mmdebstrap, run by a user, maps the root's root to a subordinate ID, which must reach its
# folder: the tree's files and the root's are no secret.
chmod 755 "$work" && mkdir -m 755 "$work/tmp" || die "cannot make $work/tmp"
export TMPDIR=$work/tmp

# Runs a command in a session of its own, which cleanup stops, and waits for it.
in_session() {
    setsid "$@" &
    session=$!
    local status=0
    wait "$session" || status=$?
    session=
    return "$status"
}

# The package, from the source package of the tree's own files; its tests ran in the test
# command's build.
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion) ||
    die "dpkg-parsechangelog cannot read $source/debian/changelog"
"$source/scripts/copy-tree.sh" "$source" "$work/collatz1-$version" || exit 1 # it said why
echo "autopkgtest.sh: building the package"
{ (cd "$work" && dpkg-source -b "collatz1-$version") && rm -rf "${work:?}/collatz1-$version" &&
    mkdir "$work/build" && dpkg-source -x "$work/collatz1_$version.dsc" "$work/build/collatz1-$version" &&
    (cd "$work/build/collatz1-$version" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -Pnocheck); } \
    >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; die "building the package failed (log above)"; }

# A root with apt, and apt-utils, whose apt-ftparchive autopkgtest indexes the package with, to
# install the package and what it depends on. The mirror's unstable may serve a Release file past
# its Valid-Until date: that root alone takes it.
options=()
[ "$release" != sid ] && [ "$release" != unstable ] || options+=(--aptopt='Acquire::Check-Valid-Until "false"')
echo "autopkgtest.sh: making a $release root"
in_session mmdebstrap --variant=apt --include=apt-utils "${options[@]}" "$release" "$work/root.tar" \
    "${mirror[@]}" >"$work/mmdebstrap.log" 2>&1 ||
    { cat "$work/mmdebstrap.log" >&2; die "mmdebstrap $release failed (log above)"; }

status=0
in_session autopkgtest "$work"/build/collatz1_*.deb "$work/build/collatz1-$version" -- \
    unshare --tarball "$work/root.tar" || status=$?
[ "$status" -eq 0 ] || die "autopkgtest failed (exit status $status)"
echo "autopkgtest.sh: the autopkgtest passes on $release"
