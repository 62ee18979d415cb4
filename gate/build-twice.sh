#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's own builds in a contributor's git checkout of the tree's files: the Debian
# package's dpkg-buildpackage twice in a row (the second must pass in the tree the first left),
# then debian/rules clean, which must leave the tree as git has it, not a file more; then the build
# "By hand". After each, git status shows nothing (what they leave is in .gitignore), so git's
# listing of the tree's files, which the tree's checks and its source package take, never takes in
# a build's leftovers. The commands are taken from the README as written.
# usage: gate/build-twice.sh
# Needs the package's build dependencies, which dpkg-buildpackage checks, git and a C++ compiler.
set -euo pipefail

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 0 ] || die "usage: gate/build-twice.sh"
source=$(cd "$(dirname "$0")/.." && pwd)
# The line of the README's block under $1 that starts with $2.
readme_command() {
    readme_block "$source/README.md" "$1" | awk -v start="$2" '
        index($0, start) == 1 { print; found = 1; exit }
        END { exit !found }' || die "README.md has no line starting with '$2' under '$1'"
}
debian_build=$(readme_command "As a Debian package" "dpkg-buildpackage ")
by_hand=$(readme_command "By hand" "g++ ")

make_work_folder

# A checkout holding the tree's files, committed; dpkg-buildpackage writes its packages beside it.
tree=$work/collatz1
copy_tree "$source" "$tree" || exit 1 # it said why
git -C "$tree" init -q && git -C "$tree" add -A &&
    git -C "$tree" -c user.name=build-twice -c user.email=build-twice@localhost \
        commit -q -m "the tree's files" || die "cannot commit the tree's files in $tree"

# Nothing new, changed or gone for git after the step $1: its listing is then the tree's files.
unchanged() {
    local status
    status=$(git -C "$tree" status --porcelain) || die "git status failed in $tree"
    [ -z "$status" ] || die "after $1, git sees new or changed files: $status"
}

for build in first second; do
    echo "build-twice: the $build $debian_build"
    (cd "$tree" && bash -c "$debian_build") >"$work/$build.log" 2>&1 ||
        { tail -n 60 "$work/$build.log" >&2; die "the $build $debian_build failed (the log's end above)"; }
    grep -E '^[0-9]+% tests passed' "$work/$build.log" || die "the $build build ran no suite"
    unchanged "the $build build"
done

echo "build-twice: debian/rules clean"
(cd "$tree" && debian/rules clean) >"$work/clean.log" 2>&1 ||
    { cat "$work/clean.log" >&2; die "debian/rules clean failed"; }
left=$(git -C "$tree" status --porcelain --ignored) || die "git status failed in $tree"
[ -z "$left" ] || die "debian/rules clean leaves files git does not have: $left"

echo "build-twice: $by_hand"
(cd "$tree" && bash -c "$by_hand") || die "$by_hand failed"
unchanged "the build by hand"
echo "build-twice: pass"
