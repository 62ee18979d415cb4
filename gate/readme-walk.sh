#!/bin/bash
# SPDX-License-Identifier: MIT
# The release walk: every block of the README as written, in a bare root (mmdebstrap's minbase)
# holding the tree's tarball. Each Quick start command stops a user without root, naming what it
# lacks, then passes as root, the second last of all. Before it, as that user, with sudo and the
# first command's packages: the install into ~/.local (the program on a login's PATH, writing what
# the README shows, its page found by man) and the uninstall (~/.local as it was), the Debian
# package's lines (then purged without a trace) and the build by hand. It leaves its user, packages
# and files in the root, which is thrown away whole.
# usage: gate/readme-walk.sh TARBALL, as root in the bare root, run from the tree unpacked from
#        TARBALL (git archive --prefix=collatz1/), as gate/README.md's release walk does
set -euo pipefail

tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$tree/scripts/library.sh"
[ $# -eq 1 ] && [ -r "$1" ] || die "usage: gate/readme-walk.sh TARBALL"
tarball=$(realpath "$1")
# It makes a user and installs packages: never on a machine of its own.
[ "$(id -u)" -eq 0 ] && ischroot || die "run it as root in a root made for it (gate/README.md)"
readme=$tree/README.md
user=newcomer
home=/home/$user
useradd --create-home --shell /bin/bash "$user"
# Standard input is empty: nothing waits for an answer (apt's is given below).
exec </dev/null

# As the user, in a login shell (whose ~/.profile puts ~/.local/bin on the PATH once it exists):
# the commands $1 in the user's own tree, stopping at the first that fails.
as_user() {
    runuser -l "$user" -c "set -euo pipefail; cd collatz1; $1"
}
# The README's first block: a command after "$ ", then what it writes.
transcript=$(readme_block "$readme" collatz1)
shown_command=$(sed -n 's/^\$ //p' <<<"$transcript")
shown_output=$(sed '/^\$ /d' <<<"$transcript")
# collatz1 on the user's PATH is $1 and writes the 43 bytes, as the README shows them; man finds its
# page at $2 and renders it.
check_installed() {
    program=$(as_user 'command -v collatz1') && [ "$program" = "$1" ] ||
        die "collatz1 on the PATH is ${program:-none}, not $1"
    "$tree/tests/program_test.sh" "$1" report
    [ "$(as_user "$shown_command")" = "$shown_output" ] ||
        die "$shown_command writes other than the README shows"
    page=$(as_user 'man -w collatz1') && [ "$page" = "$2" ] || die "man finds ${page:-none}, not $2"
    as_user 'man collatz1' >/tmp/page && grep -q 'follow one Collatz trajectory' /tmp/page ||
        die "man does not render $2"
}

# The Quick start's command $1 stops the user, naming what is missing; as_root runs it as root.
refused() {
    if (cd "$tree" && runuser -u "$user" -- bash -c "$1") >/tmp/user.log 2>&1; then
        die "$1 passed for $user, who can install nothing"
    fi
    grep -qi 'unmet build dependencies' /tmp/user.log ||
        { cat /tmp/user.log; die "$1 did not name what $user lacks"; }
}
as_root() {
    (cd "$tree" && bash -c "$1") || die "$1 failed as root"
}
quick=$(readme_block "$readme" "Quick start")
[ "$(wc -l <<<"$quick")" -eq 2 ] || die "the README's Quick start holds other than two commands"
run=$(sed -n 1p <<<"$quick")
test=$(sed -n 2p <<<"$quick")
# The Install blocks start from the packages of the first command: the Debian one installs what it
# needs with its own line.
echo "readme-walk: the Quick start: $run and $test refused to $user, $run as root"
refused "$run"
as_root "$run"
refused "$test"

apt-get install --yes --no-install-recommends sudo man-db >/dev/null ||
    die "cannot install sudo, man-db"
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >/etc/sudoers.d/$user && chmod 440 /etc/sudoers.d/$user
# The user's answer to apt's question whether to go on.
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90yes
runuser -u "$user" -- tar -C "$home" -xf "$tarball"

echo "readme-walk: into a prefix"
block=$(readme_block "$readme" "Into a prefix, with CMake")
as_user 'mkdir -p ~/.local && find ~/.local | sort' >/tmp/before
as_user "$(sed '/^# uninstall/,$d' <<<"$block")" || die "the install into ~/.local failed"
check_installed "$home/.local/bin/collatz1" "$home/.local/share/man/man1/collatz1.1"
as_user "$(sed -n '/^# uninstall/,$p' <<<"$block")" || die "the uninstall failed"
as_user 'find ~/.local | sort' | diff -u /tmp/before - ||
    die "the uninstall left ~/.local otherwise than it was (- before, + after)"

echo "readme-walk: as a Debian package"
block=$(readme_block "$readme" "As a Debian package")
as_user "$block" || die "the Debian package's lines failed"
check_installed /usr/bin/collatz1 /usr/share/man/man1/collatz1.1.gz
apt-get purge --yes collatz1 >/dev/null || die "apt-get purge collatz1 failed"
! dpkg-query -W collatz1 >/dev/null 2>&1 || die "dpkg still knows collatz1 after the purge"
left=$(find / -xdev \( -path /srv -o -path /home -o -path /proc \) -prune -o -name '*collatz1*' \
    -print)
[ -z "$left" ] || die "the purge left: $left"

echo "readme-walk: by hand"
block=$(readme_block "$readme" "By hand")
as_user "$block" || die "the build by hand failed"
"$tree/tests/program_test.sh" "$home/collatz1/collatz1" report

echo "readme-walk: the Quick start: $test as root"
as_root "$test"
echo "readme-walk: every block of the README passes"
