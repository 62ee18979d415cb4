#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the clean Debian roots that the package is built and tested in, as tarballs where sbuild's
# unshare back end looks for them by default: RELEASE-ARCH.tar (mmdebstrap's buildd variant: sbuild
# builds in it, autopkgtest tests in it) and RELEASE-ARCH-minbase.tar.gz (a minbase root, which
# piuparts installs and removes the package in; it reads gzip alone), both in ~/.cache/sbuild, or
# in $XDG_CACHE_HOME/sbuild when that is set. A root is made once per machine and release, and
# again when it is older than a week (its packages have had updates since) or when -f asks; each is
# said. Prints nothing else.
# usage: scripts/clean-root.sh [-f] RELEASE [ARCH]
#   RELEASE  bookworm, trixie, sid, ...; ARCH defaults to this machine's
#   -f       make the roots anew, however young they are
# Needs mmdebstrap, and a user namespace with subordinate IDs for a user other than root.
set -euo pipefail

die() {
    echo "clean-root: $*" >&2
    exit 1
}
usage="usage: scripts/clean-root.sh [-f] RELEASE [ARCH]"

fresh=no
if [ "${1:-}" = -f ]; then
    fresh=yes
    shift
fi
[ $# -ge 1 ] && [ $# -le 2 ] && [[ $1 != -* ]] || die "$usage"
release=$1
arch=${2:-$(dpkg --print-architecture)} || die "dpkg --print-architecture failed"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing; install it with: apt-get install mmdebstrap"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sbuild
mkdir -p "$cache" || die "cannot make $cache"

# A snapshot mirror serves unstable's Release file past its Valid-Until date, and apt then refuses
# the whole suite: that root alone, and the apt inside it, accept it.
aptopt=()
[[ ! $release =~ ^(sid|unstable)$ ]] || aptopt=(--aptopt='Acquire::Check-Valid-Until "false"')

# The root being made, removed on any exit until it has taken its place.
partial=
# As scripts/work-folder.sh does, and for its reasons.
trap 'trap "" INT TERM; rm -f ${partial:+"$partial"}' EXIT
trap 'rm -f ${partial:+"$partial"}; exit 130' INT
trap 'rm -f ${partial:+"$partial"}; exit 143' TERM

# make VARIANT TARBALL: the tarball, unless it is there and young enough.
make_root() {
    local variant=$1 name=$2 tarball=$cache/$2 why
    if [ "$fresh" = yes ]; then
        why="asked for"
    elif [ ! -f "$tarball" ]; then
        why="none yet"
    elif [ -n "$(find "$tarball" -mtime +6)" ]; then
        why="older than a week"
    else
        return 0
    fi
    echo "clean-root: making $tarball ($why)"
    # Beside its place, so that the move is one rename and a build reading the old one is not torn;
    # under a name that sbuild's lookup (RELEASE-ARCH.t*) never takes, with the extension that
    # tells mmdebstrap the format.
    # mktemp ignores INT and TERM, so that it never dies between making the file and naming it.
    partial=$(trap '' INT TERM && exec mktemp -p "$cache" --suffix=".${name#*.}" .partial.XXXXXX) ||
        die "cannot write in $cache"
    # Bounded with all it starts, in a session of its own: mmdebstrap sends HUP to its whole
    # process group when it fails to write the tarball. Stopped, it removes the root it was
    # making, and is given two minutes for that.
    "$(dirname "${BASH_SOURCE[0]}")/bounded.sh" -k 120 3600 mmdebstrap --quiet --variant="$variant" \
        --architectures="$arch" "${aptopt[@]}" "$release" "$partial" ||
        die "mmdebstrap --variant=$variant $release failed"
    chmod 644 "$partial" && mv -f "$partial" "$tarball" || die "cannot move the root to $tarball"
    partial=
}

# One maker at a time per machine and user: a second run waits for the first's roots.
exec 9>"$cache/.collatz1.lock" || die "cannot open $cache/.collatz1.lock"
flock 9 || die "cannot lock $cache/.collatz1.lock"
make_root buildd "$release-$arch.tar"
make_root minbase "$release-$arch-minbase.tar.gz"
