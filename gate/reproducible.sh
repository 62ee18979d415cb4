#!/bin/sh
# SPDX-License-Identifier: MIT
# The reproducible step: reprotest builds the Debian packages twice from the source package
# (dpkg-source -b on the tree's own files), the second time varied in every way a plain machine
# allows; its status is the verdict, and it shows diffoscope's report of what differs.
# usage: gate/reproducible.sh
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 0 ] || die "usage: gate/reproducible.sh"
source=$(cd "$(dirname "$0")/.." && pwd)
(cd "$source" && dpkg-checkbuilddeps -P pkg.collatz1.gate) ||
    die "install the gate's packages as root with: apt-get build-dep -P pkg.collatz1.gate $source"
# reprotest removes its folders and unmounts its disorderfs when its builds end, but not when a
# signal stops it (a live disorderfs mount stays behind): it runs bounded with all it starts, with
# its temporary folders in $work, and however this script ends, what it mounted there is unmounted
# (its disorderfs process ends then) before the folder goes.
work_cleanup=unmount_below
make_work_folder

# The source package, from the tree's own files as a clone or tarball holds them.
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion) ||
    die "dpkg-parsechangelog cannot read $source/debian/changelog"
copy_tree "$source" "$work/collatz1-$version" || exit 1 # it said why
(cd "$work" && dpkg-source -b "collatz1-$version") >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; die "dpkg-source -b failed (log above)"; }
rm -rf "${work:?}/collatz1-$version"

# reprotest guesses the build from the .dsc: dpkg-source -x, then dpkg-buildpackage -b, comparing
# the .debs. The tests are left out (nocheck): they ran in the ordinary build, and under the time
# variation's libfaketime, which opens a file on the descriptor that program.closed has just
# closed, they would see the program's report land there. Every variation runs but user_group,
# which needs a second user that reprotest may switch to with sudo (user_group.available), set up
# by hand, and those this machine cannot make, each said when left out: fileordering where
# /dev/fuse is closed to the user (disorderfs is a FUSE file system), and domain_host where no user
# namespace can be made to set the host and domain names in (unshare -r, which a chroot refuses).
# The control build runs on one CPU, the varied one on a number that reprotest draws between two
# and all of them (on two CPUs, both).
vary=-user_group
if [ ! -w /dev/fuse ]; then
    vary=$vary,-fileordering
    echo "reproducible: /dev/fuse is not open to $(id -un): the file order is not varied"
fi
if ! unshare -r --uts true 2>/dev/null; then
    vary=$vary,-domain_host
    echo "reproducible: no user namespace can be made here (unshare -r): the host and domain names are not varied"
fi
mkdir "$work/tmp" || die "cannot make $work/tmp"
status=0
# Half an hour, and a minute more for reprotest to remove its folders when stopped.
cd "$work"
bounded 60 1800 env DEB_BUILD_OPTIONS=nocheck TMPDIR="$work/tmp" \
    reprotest --min-cpus=1 --vary="$vary" "collatz1_$version.dsc" >"$work/reprotest.log" 2>&1 || status=$?
# The builds' logs only when something failed; reprotest's verdict, or diffoscope's report, always.
if [ "$status" -ne 0 ]; then
    cat "$work/reprotest.log"
    die "reprotest failed with status $status (its output above)"
fi
sed -n '/^=\{3,\}$/,$p' "$work/reprotest.log"
