#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks every block of the README as written, in a bare root (mmdebstrap's minbase) that holds the
# tree's tarball: each Quick start command stops a user without root, naming what it lacks, then
# passes as root. Then, as that user, with sudo: the install into ~/.local (the program on a login's
# PATH and its page found by man) and the uninstall (~/.local as it was), the Debian package's three
# lines (the program and its page from the package, which is then purged without a trace) and the
# build by hand. Each block is taken from the README, never retyped.
# usage: readme_walk_test.sh TARBALL, as root in the bare root, run from the tree unpacked from
#        TARBALL (git archive --prefix=collatz1/), as CONTRIBUTING.md's release walk does
set -euo pipefail

tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$tree/scripts/work-folder.sh"
. "$tree/tests/readme.sh"
[ $# -eq 1 ] && [ -r "$1" ] || die "usage: readme_walk_test.sh TARBALL"
tarball=$(realpath "$1")
# It makes a user and installs packages: never on a machine of its own.
[ "$(id -u)" -eq 0 ] && ischroot || die "run it as root in a root made for it (CONTRIBUTING.md)"
readme=$tree/README.md
user=newcomer
home=/home/$user
useradd --create-home --shell /bin/bash "$user"

# As the user, in a login shell (whose ~/.profile puts ~/.local/bin on the PATH once it exists):
# the commands $1 in the user's own tree, stopping at the first that fails.
as_user() {
    runuser -l "$user" -c "set -euo pipefail; cd collatz1; $1" </dev/null
}
# collatz1 on the user's PATH is $1 and writes the 43 bytes; man finds its page at $2 and renders it.
check_installed() {
    program=$(as_user 'command -v collatz1') && [ "$program" = "$1" ] ||
        die "collatz1 on the PATH is ${program:-none}, not $1"
    "$tree/tests/program_test.sh" "$1" report
    page=$(as_user 'man -w collatz1') && [ "$page" = "$2" ] || die "man finds ${page:-no page}, not $2"
    as_user 'man collatz1' >/tmp/page && grep -q 'follow one Collatz trajectory' /tmp/page ||
        die "man does not render $2"
}

echo "readme_walk: the Quick start"
while IFS= read -r command; do
    if (cd "$tree" && runuser -u "$user" -- bash -c "$command") >/tmp/user.log 2>&1 </dev/null; then
        die "$command passed for $user, who can install nothing"
    fi
    grep -q 'Unmet build dependencies' /tmp/user.log ||
        { cat /tmp/user.log; die "$command did not name what $user lacks"; }
    (cd "$tree" && bash -c "$command") || die "$command failed as root"
done < <(readme_block "$readme" "Quick start")

apt-get install --yes --no-install-recommends sudo man-db >/dev/null || die "cannot install sudo, man-db"
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >/etc/sudoers.d/$user && chmod 440 /etc/sudoers.d/$user
runuser -u "$user" -- tar -C "$home" -xf "$tarball"

echo "readme_walk: into a prefix"
block=$(readme_block "$readme" "Into a prefix, with CMake")
as_user 'mkdir -p ~/.local && find ~/.local | sort' >/tmp/before
as_user "$(sed '/^# uninstall/,$d' <<<"$block")" || die "the install into ~/.local failed"
check_installed "$home/.local/bin/collatz1" "$home/.local/share/man/man1/collatz1.1"
as_user "$(sed -n '/^# uninstall/,$p' <<<"$block")" || die "the uninstall failed"
as_user 'find ~/.local | sort' | diff -u /tmp/before - || die "the uninstall left ~/.local otherwise (+)"

echo "readme_walk: as a Debian package"
as_user "$(readme_block "$readme" "As a Debian package")" || die "the Debian package's lines failed"
check_installed /usr/bin/collatz1 /usr/share/man/man1/collatz1.1.gz
apt-get purge --yes collatz1 >/dev/null || die "apt-get purge collatz1 failed"
left=$(find / -xdev \( -path /srv -o -path /home -o -path /proc \) -prune -o -name '*collatz1*' -print)
[ -z "$left" ] && ! dpkg-query -W collatz1 2>/dev/null || die "the purge left: $left"

echo "readme_walk: by hand"
as_user "$(readme_block "$readme" "By hand")" || die "the build by hand failed"
"$tree/tests/program_test.sh" "$home/collatz1/collatz1" report
echo "readme_walk: every block of the README passes"
