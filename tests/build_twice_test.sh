#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's own builds in a contributor's git checkout of the tree's files: the Debian
# package's dpkg-buildpackage twice in a row (the second must pass in the tree the first left),
# then debian/rules clean, which must leave the tree as git has it, not a file more; then the build
# "By hand". After each, git status shows nothing (what they leave is in .gitignore), so git's
# listing of the tree's files, which the tree's checks and its source package take, never takes in
# a build's leftovers. The commands are taken from the README as written.
# usage: build_twice_test.sh [SOURCE_DIR]
# Needs the package's build dependencies (apt-get build-dep ./), git and a C++ compiler.
set -euo pipefail

fail() {
    echo "build_twice_test: $*" >&2
    exit 1
}

[ $# -le 1 ] || fail "usage: build_twice_test.sh [SOURCE_DIR]"
source=$(cd "${1:-$(dirname "$0")/..}" 2>/dev/null && pwd) || fail "no source tree ${1:-}"
for tool in git dpkg-buildpackage dpkg-checkbuilddeps; do
    command -v "$tool" >/dev/null || fail "$tool is missing; install it with: apt-get install git dpkg-dev"
done
unmet=$(cd "$source" && dpkg-checkbuilddeps 2>&1) ||
    fail "the build dependencies are not all installed: $unmet; install them with: apt-get build-dep ./"

. "$source/scripts/work-folder.sh"
. "$source/tests/readme.sh"
# The line of the README's block under $1 that starts with $2.
readme_command() {
    readme_block "$source/README.md" "$1" | awk -v start="$2" '
        index($0, start) == 1 { print; found = 1; exit }
        END { exit !found }' || fail "README.md has no line starting with '$2' under '$1'"
}
debian_build=$(readme_command "As a Debian package" "dpkg-buildpackage ")
by_hand=$(readme_command "By hand" "g++ ")

make_work_folder

# A checkout holding the tree's files, committed; dpkg-buildpackage writes its packages beside it.
tree=$work/collatz1
copy_tree "$source" "$tree" || exit 1 # it said why
git -C "$tree" init -q && git -C "$tree" add -A &&
    git -C "$tree" -c user.name=build_twice_test -c user.email=build_twice_test@localhost \
        commit -q -m "the tree's files" || fail "cannot commit the tree's files in $tree"

# Nothing new, changed or gone for git after the step $1: its listing is then the tree's files.
unchanged() {
    local status
    status=$(git -C "$tree" status --porcelain) || fail "git status failed in $tree"
    [ -z "$status" ] || fail "after $1, git sees new or changed files: $status"
}

for build in first second; do
    echo "build_twice_test: the $build $debian_build"
    (cd "$tree" && bash -c "$debian_build") >"$work/$build.log" 2>&1 ||
        { tail -n 60 "$work/$build.log" >&2; fail "the $build $debian_build failed (the log's end above)"; }
    grep -E '^[0-9]+% tests passed' "$work/$build.log" || fail "the $build build ran no suite"
    unchanged "the $build build"
done

echo "build_twice_test: debian/rules clean"
(cd "$tree" && debian/rules clean) >"$work/clean.log" 2>&1 ||
    { cat "$work/clean.log" >&2; fail "debian/rules clean failed"; }
left=$(git -C "$tree" status --porcelain --ignored) || fail "git status failed in $tree"
[ -z "$left" ] || fail "debian/rules clean leaves files git does not have: $left"

echo "build_twice_test: $by_hand"
(cd "$tree" && bash -c "$by_hand") || fail "$by_hand failed"
unchanged "the build by hand"
echo "build_twice_test: pass"
