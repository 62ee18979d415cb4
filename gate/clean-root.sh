#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the clean roots of RELEASE for ARCH (default: this machine's) that the package is built and
# checked in, as tarballs in ${XDG_CACHE_HOME:-~/.cache}/sbuild, and prints their paths in order:
#   RELEASE-ARCH-build.tar       sbuild's, with debian/control's build dependencies installed
#   RELEASE-ARCH-minbase.tar.gz  piuparts'
#   RELEASE-ARCH-autopkgtest.tar autopkgtest's
#   RELEASE-ARCH-HOST-build.tar  with -a HOST, instead of the three: a cross build's for HOST
#   RELEASE-ARCH-lintian.tar     lintian's, last in either case
# A root is made when its tarball is missing, unreadable, cut short (its size is not TARBALL.size)
# or made from other packages or options (TARBALL.recipe). A user other than root needs subordinate
# IDs.
# usage: gate/clean-root.sh [-a HOST] RELEASE [ARCH]
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
usage="usage: gate/clean-root.sh [-a HOST] RELEASE [ARCH]"

host=
while getopts a: option; do
    case $option in
    a) host=$OPTARG ;;
    *) die "$usage" ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] && [ $# -le 2 ] || die "$usage"
release=$1
arch=${2:-$(dpkg --print-architecture)} || die "dpkg --print-architecture failed"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing: apt-get install mmdebstrap"
control=$(dirname "${BASH_SOURCE[0]}")/../debian/control
# The build dependencies as sbuild's resolver reads them for the architecture-dependent package,
# without comments or any build profile but cross: what only dev.sh installs never remakes a root.
deps=$(perl -MDpkg::Control::Info -MDpkg::Deps -e '
    my ($control, @profiles) = @ARGV;
    my $source = Dpkg::Control::Info->new($control)->get_source;
    my $all = join(", ", grep { defined && /\S/ } @$source{qw(Build-Depends Build-Depends-Arch)});
    print deps_parse($all, build_dep => 1, reduce_profiles => 1, build_profiles => [@profiles]);
' "$control" ${host:+cross}) && [ -n "$deps" ] || die "cannot read $control's build dependencies"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sbuild
mkdir -p "$cache" || die "cannot make $cache"

# Made beside their place, so that each move is one rename, in a folder that sbuild's lookup
# (RELEASE-ARCH.t*) never takes.
make_work_folder -p "$cache" .partial.XXXXXX
# mmdebstrap unpacks there too (TMPDIR), as a subordinate ID.
chmod 755 "$work" || die "cannot open $work to the subordinate IDs"
work_cleanup=remove_as_namespace_root
# A snapshot mirror serves unstable's Release file past its Valid-Until date, which apt refuses;
# no root fetches translations, which nothing there reads.
aptopt=(--aptopt='Acquire::Languages "none"')
case $release in sid | unstable) aptopt+=(--aptopt='Acquire::Check-Valid-Until "false"') ;; esac

# make_root NAME MMDEBSTRAP_OPTION...: the tarball NAME, unless it is there, made with these
# options; never for its age, since every tool upgrades its root before use. One maker at a time
# per user and root: a second waits for the first, then finds the root made.
make_root() {
    local name=$1 tarball=$cache/$1 recipe why size kept
    shift
    recipe=$(printf '%s\n' "${aptopt[@]}" "$@")
    exec 9>>"$cache/.collatz1-$name.lock" && flock 9 || die "cannot lock $cache for $name"
    # A tarball cut short (a copy stopped part way) has another size than the one it was made with,
    # which TARBALL.size keeps; one made before sizes were kept has none, and is made anew once.
    size=$(stat -c %s "$tarball" 2>/dev/null) || size=none
    kept=$(cat "$tarball.size" 2>/dev/null) || kept=none
    if [ ! -f "$tarball" ]; then
        why="none yet"
    elif [ "$(cat "$tarball.recipe" 2>/dev/null)" != "$recipe" ]; then
        why="made from other packages or options"
    elif [ ! -r "$tarball" ] || [ "$size" != "$kept" ]; then
        why="unreadable or cut short: $size bytes, made with $kept"
    else
        echo "$tarball"
        return 0
    fi
    warn "making $tarball ($why)"
    rm -f "$tarball.recipe" "$tarball.size"
    # Bounded in a process group of its own (mmdebstrap sends HUP to its group when it fails),
    # with two minutes to remove its root; in unshare mode, so that its mounts always go with it.
    bounded 120 3600 env TMPDIR="$work" mmdebstrap --quiet --mode=unshare --skip=cleanup/apt/lists \
        --architectures="$arch" "${aptopt[@]}" "$@" "$release" "$work/$name" >&2 ||
        die "mmdebstrap $* $release failed"
    chmod 644 "$work/$name" && mv -f "$work/$name" "$tarball" ||
        die "cannot move the root to $tarball"
    printf '%s\n' "$recipe" >"$tarball.recipe" && stat -c %s "$tarball" >"$tarball.size" ||
        die "cannot write $tarball.recipe or .size"
    echo "$tarball"
}

# A build root holds the build dependencies as sbuild installs them (a native build's without
# :native, which would take gnuplot-qt; a cross build's with the C and C++ libraries of HOST, which
# sbuild adds; fakeroot besides): nothing else the build could use, so that sbuild needs no
# resolver. It skips what no build reads: dpkg's syncs, documents, manuals, translations, man-db's
# index.
if [ -n "$host" ]; then
    satisfy="--host-architecture=$host -Pcross $(printf %q "$deps")"
    satisfy+=" libc-dev:$host libstdc++-dev:$host"
else
    satisfy=$(printf %q "${deps//:native/}")
fi
build_root_options=(
    --dpkgopt=force-unsafe-io
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*'
    --dpkgopt='path-exclude=/usr/share/info/*' --dpkgopt='path-exclude=/usr/share/locale/*'
    --include=fakeroot
    --customize-hook="chroot \"\$1\" apt-get satisfy --yes --no-install-recommends $satisfy"
    --customize-hook='rm -f "$1/var/lib/man-db/auto-update"'
)
if [ -n "$host" ]; then
    make_root "$release-$arch-$host-build.tar" --variant=buildd --architectures="$host" \
        --include="crossbuild-essential-$host" "${build_root_options[@]}"
else
    make_root "$release-$arch-build.tar" --variant=buildd "${build_root_options[@]}"
    # The checks' roots hold no build dependency that could hide one the package lacks; piuparts' is
    # bare, in gzip, which piuparts reads: it sees what the package pulls in.
    make_root "$release-$arch-minbase.tar.gz" --variant=minbase
    # autopkgtest's holds what autopkgtest installs in every run.
    make_root "$release-$arch-autopkgtest.tar" --variant=minbase --include=dpkg-dev,apt-utils
fi
make_root "$release-$arch-lintian.tar" --variant=minbase --include=lintian
