#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks that gate/clean-root.sh makes each root once and keeps it, and makes anew, saying so and
# why, one that may not be whole: cut short before a member (which tar lists without a word), a
# gzip one cut short, and one made before sizes were kept.
# mmdebstrap is a stand-in that writes a small tarball, in gzip for a .tar.gz name, and names it.
# usage: clean_root_test.sh
set -euo pipefail

clean_root=$(dirname "$0")/../gate/clean-root.sh
. "$(dirname "$0")/../scripts/library.sh"
make_work_folder

mkdir "$work/bin" "$work/content"
# Members of 512 bytes of header and 3072 of data, which holds no zeros (tar takes a block of zeros
# for the archive's end).
for i in 0 1 2 3 4 5 6 7 8 9; do
    awk -v i="$i" 'BEGIN { for (n = 0; n < 3072; n += 2) printf "m%d", i }' >"$work/content/$i"
done
cat >"$work/bin/mmdebstrap" <<'FAKE'
#!/bin/sh
for tarball; do :; done
echo "${tarball##*/}" >>"$MADE"
case $tarball in *.gz) exec tar -czf "$tarball" -C "$CONTENT" . ;; esac
exec tar -cf "$tarball" -C "$CONTENT" .
FAKE
chmod +x "$work/bin/mmdebstrap"
export PATH=$work/bin:$PATH XDG_CACHE_HOME=$work/cache MADE=$work/made CONTENT=$work/content
cache=$work/cache/sbuild
# The roots as clean-root.sh prints them, and by name, sorted, as the stand-in's are compared.
printed_roots=$(printf "$cache/trixie-amd64-%s\n" build.tar minbase.tar.gz autopkgtest.tar \
    lintian.tar)
all=$(sed 's|.*/||' <<<"$printed_roots" | LC_ALL=C sort | paste -sd ' ')

# roots MADE [REASON]: clean-root.sh prints the four roots, having made those in MADE (sorted) and
# no other, and said REASON of the one it made.
roots() {
    local printed made
    : >"$MADE"
    printed=$("$clean_root" trixie amd64 2>"$work/err") ||
        die "clean-root.sh failed: $(cat "$work/err")"
    [ "$printed" = "$printed_roots" ] || die "clean-root.sh printed: $printed"
    made=$(LC_ALL=C sort "$MADE" | paste -sd ' ')
    [ "$made" = "$1" ] || die "clean-root.sh made '$made', not '$1': $(cat "$work/err")"
    [ $# -eq 1 ] || grep -qF "clean-root: making $cache/$1 ($2" "$work/err" ||
        die "clean-root.sh did not say '$2' of $1: $(cat "$work/err")"
}
# size_kept ROOT: ROOT.size holds the root's size.
size_kept() {
    [ "$(cat "$cache/$1.size" 2>/dev/null)" = "$(stat -c %s "$cache/$1")" ] ||
        die "the size of $1 is not kept in $1.size"
}
roots "$all"
for root in $all; do size_kept "$root"; done
roots ""

# Each case: the root, the bytes it keeps, whether its size is kept, what clean-root.sh says. The
# tarball holds the folder's header (512 bytes), then each file's (512) and its data (3072): cut at
# 7680, before the third file's header, tar would list it whole without a word. A root made
# before sizes were kept has none.
cases=(
    "trixie-amd64-build.tar 7680 kept unreadable or cut short: 7680 bytes, made with"
    "trixie-amd64-minbase.tar.gz 100 kept unreadable or cut short: 100 bytes, made with"
    "trixie-amd64-lintian.tar whole none unreadable or cut short: 40960 bytes, made with none"
)
for case in "${cases[@]}"; do
    read -r root bytes record reason <<<"$case"
    [ "$bytes" = whole ] || truncate -s "$bytes" "$cache/$root"
    [ "$record" = kept ] || rm "$cache/$root.size"
    roots "$root" "$reason"
    size_kept "$root"
done
echo "clean_root_test: each root made once, and made anew when cut short"
