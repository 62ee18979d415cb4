#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the clean Debian roots that the package is built and tested in, as tarballs in
# ~/.cache/sbuild, or in $XDG_CACHE_HOME/sbuild when that is set:
#   RELEASE-ARCH-build.tar       sbuild builds in it: mmdebstrap's buildd variant with the build
#                                dependencies of the tree's debian/control installed as sbuild
#                                resolves them (apt-get satisfy, no build profile) and lintian's
#                                packages downloaded but not installed, so that sbuild only brings
#                                it up to date and unpacks lintian, and the root holds nothing that
#                                the build could use but what debian/control names
#   RELEASE-ARCH-HOST-build.tar  the same for a cross build for HOST (-a HOST): HOST a foreign
#                                architecture, crossbuild-essential-HOST and the build dependencies
#                                for HOST with the profile cross, as sbuild --host resolves them
#   RELEASE-ARCH-minbase.tar.gz  a minbase root, which piuparts installs and removes the package
#                                in (it reads gzip alone) and autopkgtest tests it in, so that a
#                                dependency the package lacks is not hidden by a build dependency
# Without -a, the two roots of a native build; with it, the cross build's one. A root is made
# when there is none, when -f asks, or, for a build root, when debian/control's build dependencies
# or the options below are not those it was made from (RELEASE-ARCH[-HOST]-build.tar.recipe), which
# is said on standard error. Prints each root's tarball, in the order above, made or found, so that
# its callers look for none themselves. Package lists are kept in the tarballs. No root is remade
# for its age: sbuild, autopkgtest (--apt-upgrade) and piuparts bring theirs up to date before use.
# usage: scripts/clean-root.sh [-f] [-a HOST] RELEASE [ARCH]
#   RELEASE  a Debian release (bookworm, sid, ...); ARCH defaults to this machine's
#   -f       make the roots anew
#   -a HOST  the root of a cross build for HOST, instead of a native build's two
# Needs mmdebstrap, and a user namespace with subordinate IDs for a user other than root.
set -euo pipefail

die() {
    echo "clean-root: $*" >&2
    exit 1
}
usage="usage: scripts/clean-root.sh [-f] [-a HOST] RELEASE [ARCH]"

fresh=no
host=
while [ $# -gt 0 ]; do
    case $1 in
    -f) fresh=yes; shift ;;
    -a) [ $# -ge 2 ] || die "$usage"; host=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] && [[ $1 != -* ]] || die "$usage"
release=$1
arch=${2:-$(dpkg --print-architecture)} || die "dpkg --print-architecture failed"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing; install it with: apt-get install mmdebstrap"
control=$(dirname "${BASH_SOURCE[0]}")/../debian/control
# The build dependencies as one line, as sbuild's resolver reads them for a build of the
# architecture-dependent package: comments left out, and those of a build profile but cross (which
# a cross build has) too, so that what only dev.sh installs is neither in a root nor remakes one.
deps=$(perl -MDpkg::Control::Info -MDpkg::Deps -e '
    my ($control, @profiles) = @ARGV;
    my $source = Dpkg::Control::Info->new($control)->get_source;
    my $all = join(", ", grep { defined && /\S/ } @$source{qw(Build-Depends Build-Depends-Arch)});
    print deps_parse($all, build_dep => 1, reduce_profiles => 1, build_profiles => [@profiles]);
' "$control" ${host:+cross}) && [ -n "$deps" ] || die "cannot read the build dependencies in $control"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sbuild
mkdir -p "$cache" || die "cannot make $cache"

# One maker at a time per machine, user and set of roots: a second run waits for the first's.
lock=$cache/.collatz1-$release-$arch${host:+-$host}.lock
exec 9>>"$lock" || die "cannot open $lock"
flock 9 || die "cannot lock $lock"

# The roots are made in a folder beside their place, so that each move is one rename and a build
# reading the old one is not torn, under a name that sbuild's lookup (RELEASE-ARCH.t*) never
# takes; the folder goes however the script ends.
# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/work-folder.sh"
make_work_folder -p "$cache" .partial.XXXXXX
aptopt=$(valid_until "$release")
# mmdebstrap unpacks each root in it too (TMPDIR), as the namespace's root, mapped to a subordinate
# ID, which must reach it; what it leaves when stopped goes with the folder.
chmod 755 "$work" || die "cannot open $work to the subordinate IDs"
remove_as_namespace_root() {
    rm -rf "$1" 2>/dev/null || unshare --map-auto --map-root-user rm -rf "$1" || :
}
work_cleanup=remove_as_namespace_root

# make_root NAME MMDEBSTRAP_OPTION...: the tarball NAME, unless it is there (made from these build
# dependencies, for a build root).
make_root() {
    local name=$1 tarball=$cache/$1 why
    shift
    if [ "$fresh" = yes ]; then
        why="asked for"
    elif [ ! -f "$tarball" ]; then
        why="none yet"
    elif [[ $name == *-build.tar ]] && [ "$(cat "$tarball.recipe" 2>/dev/null)" != "$recipe" ]; then
        why="made from other build dependencies or options"
    else
        echo "$tarball"
        return 0
    fi
    echo "clean-root: making $tarball ($why)" >&2
    rm -f "$tarball.recipe"
    # Bounded with all it starts, in a process group of its own (mmdebstrap sends HUP to its whole
    # group when it fails to write the tarball); stopped, it removes the root it was making, and is
    # given two minutes for that.
    # In a user namespace (unshare) whoever runs it, root too: the namespace takes its mounts along,
    # however it ends.
    bounded 120 3600 env TMPDIR="$work" mmdebstrap --quiet --mode=unshare --skip=cleanup/apt/lists \
        --architectures="$arch${host:+,$host}" ${aptopt:+"$aptopt"} "$@" "$release" "$work/$name" >&2 ||
        die "mmdebstrap $* $release failed"
    chmod 644 "$work/$name" && mv -f "$work/$name" "$tarball" || die "cannot move the root to $tarball"
    [[ $name != *-build.tar ]] || printf '%s\n' "$recipe" >"$tarball.recipe" || die "cannot write $tarball.recipe"
    echo "$tarball"
}

# lintian's packages stay in apt's cache, which its cleanup (skipped) would empty. A build root is
# unpacked, filled and removed for every build, and then thrown away: dpkg writes without syncing
# (force-unsafe-io), and leaves out the documentation, manual pages and translations of the
# packages it installs, which neither the build nor lintian reads (lintian reads the package's
# own), but it would unpack and remove.
# sbuild drops :native from a native build's dependencies (where gnuplot-nox:native would take
# gnuplot-qt, which provides gnuplot-nox), and installs fakeroot besides. man-db's index, which
# nothing reads there, is not rebuilt after each install (no /var/lib/man-db/auto-update).
if [ -n "$host" ]; then
    satisfy="--host-architecture=$host -Pcross $(printf %q "$deps")"
else
    satisfy=$(printf %q "${deps//:native/}")
fi
build_root_options=(
    --dpkgopt=force-unsafe-io
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*'
    --dpkgopt='path-exclude=/usr/share/info/*' --dpkgopt='path-exclude=/usr/share/locale/*'
    --include=fakeroot
    --customize-hook="chroot \"\$1\" apt-get satisfy --yes --no-install-recommends $satisfy"
    --customize-hook='chroot "$1" apt-get clean && chroot "$1" apt-get install --yes --no-install-recommends --download-only lintian'
    --customize-hook='rm -f "$1/var/lib/man-db/auto-update"'
    --skip=cleanup/apt/cache
)
# What a build root is made from, which it is made anew when it changes.
recipe=$(printf '%s\n' "$deps" "${build_root_options[@]}")
if [ -n "$host" ]; then
    make_root "$release-$arch-$host-build.tar" --variant=buildd --include="crossbuild-essential-$host" \
        "${build_root_options[@]}"
else
    make_root "$release-$arch-build.tar" --variant=buildd "${build_root_options[@]}"
    make_root "$release-$arch-minbase.tar.gz" --variant=minbase
fi
