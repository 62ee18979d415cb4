#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the README's uninstall recipe, as written there, twice after an install into throwaway
# prefixes, one that already holds other files and an empty one, and checks that each run leaves
# each exactly as it was before the install.
# usage: uninstall_test.sh CMAKE BUILD_DIR README COMPONENT
# COMPONENT is the install rules' component, installed alone (the top CMakeLists.txt says why).
# The recipe runs in a folder of its own, with HOME in the throwaway folder: it reaches no user's
# file.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
[ $# -eq 4 ] || die "usage: uninstall_test.sh CMAKE BUILD_DIR README COMPONENT"
cmake=$1
build=$2
readme=$3
component=$4
make_work_folder

# The recipe: the lines of the first block of "### Into a prefix, with CMake" from its
# "# uninstall" comment to the block's end. It names the manifest of a build folder of the tree,
# which this test's own manifest stands in for, and the prefix $HOME/.local, which the cases below
# lay out under a throwaway HOME.
recipe=$(readme_block "$readme" "Into a prefix, with CMake" | sed -n '/^# uninstall/,$p')
[ -n "$recipe" ] || die "$readme has no \"# uninstall\" lines in the block of \"Into a prefix, with CMake\""
readarray -t named < <(grep -o '[^ <"]*/install_manifest\.txt' <<<"$recipe" | LC_ALL=C sort -u)
[ ${#named[@]} -gt 0 ] || die "the README's uninstall recipe names no install_manifest.txt"
for path in "${named[@]}"; do
    case $path in /* | *..*) die "the README's uninstall recipe names $path, outside the tree" ;; esac
done

# What a prefix holds before the install, one case a line: the files and the folders, empty ones
# included, that must be there, exactly so, after the uninstall. The install makes folders that
# the first case has (bin, share/man/man1), and that the second, empty, has not.
cases=(
    "bin/other share/doc/other/README share/man/man1/other.1 lib/empty/"
    ""
)

# Every folder and file under the throwaway HOME, so that nothing above the prefix may go either.
snapshot() {
    [ -d "$home" ] || die "$1 removed the throwaway HOME, above the prefix"
    (cd "$home" && find . -printf '%y %p\n' | LC_ALL=C sort) || die "cannot list $home"
}

for layout in "${cases[@]}"; do
    home=$work/home
    prefix=$home/.local
    rm -rf "$home" "$work/tree"
    mkdir -p "$prefix"
    for entry in $layout; do
        case $entry in
        */) mkdir -p "$prefix/$entry" ;;
        *) mkdir -p "$(dirname "$prefix/$entry")" && echo "$entry" >"$prefix/$entry" ;;
        esac
    done
    snapshot "the setup" >"$work/before"

    "$cmake" --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log" 2>&1 ||
        die "cmake --install failed: $(cat "$work/install.log")"
    manifest=$build/install_manifest_$component.txt
    [ -s "$manifest" ] || die "the install wrote no $manifest"
    while IFS= read -r file; do
        [ -e "$file" ] || die "$file, in the manifest, was not installed"
    done <"$manifest"
    for path in "${named[@]}"; do
        mkdir -p "$(dirname "$work/tree/$path")" && cp "$manifest" "$work/tree/$path"
    done

    # Run twice: the second run, on a prefix already uninstalled, must pass and remove nothing.
    for run in first second; do
        (cd "$work/tree" && HOME=$home bash -euo pipefail -c "$recipe") >"$work/recipe.log" 2>&1 ||
            die "the uninstall recipe's $run run failed in a prefix holding \"$layout\": $(cat "$work/recipe.log")"
        snapshot "the uninstall recipe's $run run" >"$work/after"
        diff -u "$work/before" "$work/after" ||
            die "the uninstall recipe's $run run left a prefix holding \"$layout\" otherwise than it was (- before, + after)"
    done
done
