#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the Debian packages are reproducible as reproducible-builds.org checks it: reprotest
# builds them twice from a copy of the tree, the second time varied in every way a plain machine
# allows, and must say "Reproduction successful"; otherwise it shows diffoscope's report.
# usage: reproducible_test.sh [SOURCE_DIR]
set -eu

fail() {
    echo "reproducible_test: $*" >&2
    exit 1
}

source=$(cd "${1:-$(dirname "$0")/..}" 2>/dev/null && pwd) || fail "no source tree ${1:-}"
[ -f "$source/debian/control" ] || fail "$source holds no debian/control"
for tool in reprotest diffoscope disorderfs faketime; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing; install it with: apt-get install reprotest diffoscope-minimal disorderfs faketime"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's own files only: reprotest copies the whole folder it is given, build folders included.
"$source/scripts/copy-tree.sh" "$source" "$work/collatz1" || exit 1 # it said why

# reprotest guesses the build from debian/: dpkg-buildpackage -b, comparing ../*.deb. The tests
# are left out (nocheck): they ran in the ordinary build, and under the time variation's
# libfaketime, which opens a file on the descriptor that program.closed has just closed, they
# would see the program's report land there. Every variation runs but user_group, which needs a
# second user that reprotest may switch to with sudo (user_group.available), set up by hand, and
# those this machine cannot make, each said when left out: fileordering where /dev/fuse is closed
# to the user (disorderfs is a FUSE file system), and domain_host where no user namespace can be
# made to set the host and domain names in (unshare -r, which a chroot refuses). The control
# build runs on one CPU, the varied one on all of them.
vary=-user_group
if [ ! -w /dev/fuse ]; then
    vary=$vary,-fileordering
    echo "reproducible_test: /dev/fuse is not open to $(id -un): the file order is not varied"
fi
if ! unshare -r --uts true 2>/dev/null; then
    vary=$vary,-domain_host
    echo "reproducible_test: no user namespace can be made here (unshare -r): the host and domain names are not varied"
fi
status=0
(cd "$work" && DEB_BUILD_OPTIONS=nocheck reprotest --min-cpus=1 --vary="$vary" collatz1) \
    >"$work/reprotest.log" 2>&1 || status=$?
# The builds' logs only when something failed; reprotest's verdict, or diffoscope's report, always.
if [ "$status" -ne 0 ] || ! grep -q '^Reproduction successful' "$work/reprotest.log"; then
    cat "$work/reprotest.log"
    fail "reprotest did not say \"Reproduction successful\" (exit status $status; its output above)"
fi
sed -n '/^=\{3,\}$/,$p' "$work/reprotest.log"
