#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that nothing lands under a released changelog entry: while debian/changelog's top entry
# is released (not UNRELEASED) and unchanged, the checkout holds its release commit, the last that
# changed the changelog, as it is, and no later commit.
# usage: changelog_test.sh GIT (run in the tree's top folder, a git checkout)
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 1 ] || die "usage: changelog_test.sh GIT"
git=$1
distribution=$(dpkg-parsechangelog -SDistribution) ||
    die "dpkg-parsechangelog cannot read debian/changelog"
# Between releases, or a release being made (its entry edited, not yet committed).
[ "$distribution" != UNRELEASED ] || exit 0
"$git" diff --quiet HEAD -- debian/changelog || exit 0
release=$("$git" log -1 --format=%h -- debian/changelog) && head=$("$git" log -1 --format=%h) ||
    die "git cannot read this checkout's history"
version=$(dpkg-parsechangelog -SVersion)
[ "$release" = "$head" ] ||
    die "$version was released in $release, and $head came after it: open the next entry (dch -v)"
"$git" diff --quiet HEAD ||
    die "$version was released in $head, which the checkout changes: open the next entry (dch -v)"
echo "changelog_test: $version, released in $head, which the checkout holds as it is"
