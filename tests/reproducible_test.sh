#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the Debian package is reproducible, the same .deb bytes from builds that differ.
# "cmake --workflow --preset package" runs in two copies of the source tree that differ in path,
# umask, time zone, locale and clock, and once more in a build folder outside the tree, with
# SOURCE_DATE_EPOCH left unset; on a difference diffoscope says what differs. Also checks that
# "cmake --install" of either build gives the same tree, modes included, and that cpack leaves
# alone the install_manifest.txt of an earlier "cmake --install". The source tree is only read:
# the copies live in a temporary folder.
# usage: reproducible_test.sh [SOURCE_DIR]
set -eu

fail() {
    echo "reproducible_test: $*" >&2
    exit 1
}

source=$(cd "${1:-$(dirname "$0")/..}" 2>/dev/null && pwd) || fail "no source tree ${1:-}"
[ -f "$source/CMakePresets.json" ] || fail "$source holds no CMakePresets.json"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in cmake cpack faketime; do
    command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install cmake faketime)"
done

# A copy of the tree as a fresh checkout or an unpacked tarball would give it: no build folders,
# no git metadata, files created now under the given umask rather than with the tree's own modes.
# The files are those scripts/tree-files.sh lists, which leaves out build folders of any name.
copy_tree() {
    mkdir -p "$2"
    files=$("$source/scripts/tree-files.sh" "$source") || exit 1 # it said why
    printf '%s\n' "$files" | tar -C "$source" -cf - -T - |
        (umask "$1" && tar -C "$2" --no-same-permissions --touch -xf -) ||
        fail "cannot copy $source to $2"
}

# build LOG UMASK TZ LOCALE COMMAND...: runs the command with the builder's settings, keeping
# its output to show only when it fails.
build() {
    log=$1 mask=$2 zone=$3 locale=$4
    shift 4
    (umask "$mask" && env -u SOURCE_DATE_EPOCH TZ="$zone" LC_ALL="$locale" "$@") >"$log" 2>&1 ||
        { cat "$log" >&2; fail "a build failed: $*"; }
}

# The first build: umask 022, UTC, the C locale, now.
first=$work/1/collatz1
copy_tree 022 "$first"
(cd "$first" && build "$work/first.log" 022 UTC C cmake --workflow --preset package)

# The second: a longer path, umask 002, fourteen hours ahead of UTC, another locale, and a clock
# more than a year ahead (faketime), so that no date can pass for the same one.
second=$work/second-build/collatz1-1.0.0
copy_tree 002 "$second"
(cd "$second" && build "$work/second.log" 002 '<+14>-14' C.UTF-8 \
    faketime -f +400d cmake --workflow --preset package)

# The third: the second copy's source, built in a folder outside the tree, twelve hours behind.
outside=$work/outside/build
build "$work/third.log" 002 '<-12>+12' C.UTF-8 cmake -S "$second" --preset package -B "$outside"
build "$work/third.log" 002 '<-12>+12' C.UTF-8 cmake --build "$outside"
(cd "$outside" && build "$work/third.log" 002 '<-12>+12' C.UTF-8 cpack -G DEB)

the_deb() {
    set -- "$1"/collatz1_*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package in $(dirname "$1")"
    echo "$1"
}
reference=$(the_deb "$first/build/package")
for build_dir in "$second/build/package" "$outside"; do
    deb=$(the_deb "$build_dir")
    cmp -s "$reference" "$deb" && continue
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "$reference" "$deb" || true
        fail "the package built in $build_dir differs from the first (diffoscope above)"
    fi
    cmp "$reference" "$deb" || true
    fail "the package built in $build_dir differs from the first" \
        "(apt-get install diffoscope-minimal to see what differs)"
done

# "cmake --install" under either umask gives the same names, sizes and modes, folders included.
install_listing() {
    (umask "$1" && cmake --install "$2" --prefix "$3" >"$work/install.log" 2>&1) ||
        { cat "$work/install.log" >&2; fail "cmake --install $2 failed"; }
    (cd "$3" && find . -printf '%M %s %p\n' | LC_ALL=C sort)
}
install_listing 022 "$first/build/package" "$work/prefix-022" >"$work/tree-022"
install_listing 002 "$second/build/package" "$work/prefix-002" >"$work/tree-002"
diff -u "$work/tree-022" "$work/tree-002" ||
    fail "cmake --install gives other modes under umask 002 than under 022"

# The second build's install_manifest.txt lists what "cmake --install" just put under its prefix,
# which a user removes the install with; a later cpack in that folder must leave it as it is.
manifest=$second/build/package/install_manifest.txt
cp "$manifest" "$work/manifest" || fail "cmake --install wrote no $manifest"
(cd "$second/build/package" && build "$work/cpack.log" 002 UTC C cpack -G DEB)
cmp "$work/manifest" "$manifest" || fail "cpack rewrote $manifest"
