#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's Quick start as a newcomer would, in a fresh minbase Debian root.
# usage: scripts/try-quickstart.sh [--gate] RELEASE
#   RELEASE  the Debian release of the root, one of dev.sh's releases
#   --gate   walk ./dev.sh gate too, after run and test
# The root is mmdebstrap's (in namespaces of its own, removed however the run ends), holding a clone
# of this tree's HEAD. Each command there must first stop a user without root, naming packages the
# root lacks, then pass as root and leave those packages installed; its status and time are
# printed, its logs kept in a folder the script names. Needs root, the mirror and minutes.
set -euo pipefail

die() {
    echo "try-quickstart: $*" >&2
    exit 1
}

# The names that the packages installed in the root answer to: theirs and those they provide.
installed() {
    chroot "$1" dpkg-query -W -f='${db:Status-Abbrev} ${Package}, ${Provides}\n' |
        awk '$1 == "ii" { $1 = ""; gsub(/\([^)]*\)|,/, " "); gsub(/ +/, "\n"); print }' |
        LC_ALL=C sort -u
}

# mmdebstrap's customize hook, run with the root ($1) and its special file systems mounted.
walk() {
    local root=$1 command status named start log failed=
    exec >&3 2>&4 3>&- 4>&- # the caller's output; mmdebstrap's goes to its log
    # A command in the root ended by a Ctrl-C may exit 130 rather than die of it: the walk ends.
    trap 'exit 130' INT
    trap 'exit 143' TERM
    chroot "$root" useradd --create-home newcomer || die "cannot add the user newcomer"
    git clone --quiet --no-hardlinks "$WALK_TREE" "$root/srv/collatz1" || die "cannot clone"
    for command in $WALK_COMMANDS; do
        for who in newcomer root; do
            status=0
            start=$SECONDS
            chroot "$root" runuser -l "$who" -c "cd /srv/collatz1 && ./dev.sh $command" \
                </dev/null >"$WALK_LOGS/$who-$command.log" 2>&1 || status=$?
            echo "== ./dev.sh $command as $who: exit status $status, $((SECONDS - start)) s"
            log=$WALK_LOGS/$who-$command.log
            if [ "$who" = newcomer ]; then
                # The names after "missing packages:", without versions, architectures or "|".
                named=$(sed -n 's/.*missing packages: \([^;]*\).*/\1/p' "$log" |
                    sed 's/([^)]*)//g; s/[|,]/ /g' | tr ' ' '\n' | sed 's/:.*//; /^$/d' |
                    LC_ALL=C sort -u)
                sed 's/^/   /' "$log"
                [ "$status" -ne 0 ] && [ -n "$named" ] ||
                    failed+="$command did not stop the newcomer naming packages; "
                [ -z "$(comm -12 <(echo "$named") <(installed "$root"))" ] ||
                    failed+="$command named packages the root has; "
            elif [ "$status" -ne 0 ]; then
                tail -n 30 "$log" | sed 's/^/   | /'
                failed+="$command failed as root; "
            else
                tail -n 3 "$log" | sed 's/^/   /'
                [ -z "$(comm -23 <(echo "$named") <(installed "$root"))" ] ||
                    failed+="$command as root left named packages uninstalled; "
            fi
        done
    done
    [ -z "$failed" ] || { echo "$failed" >"$WALK_LOGS/failed"; exit 1; }
}

if [ "${1:-}" = --walk ]; then
    walk "$2"
    exit 0
fi
export WALK_COMMANDS="run test"
if [ "${1:-}" = --gate ]; then
    WALK_COMMANDS="run test gate"
    shift
fi
[ $# -eq 1 ] && [[ $1 != -* ]] || die "usage: scripts/try-quickstart.sh [--gate] RELEASE"
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap's namespaces, chroot): run it with sudo"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing: apt-get install mmdebstrap"
WALK_TREE=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel) ||
    die "not in a git checkout"
export WALK_TREE WALK_SELF WALK_LOGS
WALK_SELF=$(realpath "${BASH_SOURCE[0]}")
WALK_LOGS=$(mktemp -d -p "${TMPDIR:-/var/tmp}" "try-quickstart-$1.XXXXXX") ||
    die "cannot make the logs' folder"
chmod 755 "$WALK_LOGS"
# shellcheck source=scripts/work-folder.sh
. "$(dirname "$WALK_SELF")/work-folder.sh"
aptopt=$(valid_until "$1")

echo "== $1: the Quick start of $(git -C "$WALK_TREE" log -1 --format='%h %s' | cut -c 1-50)"
echo "   logs in $WALK_LOGS"
status=0
# shellcheck disable=SC2016 # $1 is the hook's own: the root
bounded 120 7200 mmdebstrap --mode=unshare --variant=minbase ${aptopt:+"$aptopt"} \
    --customize-hook='"$WALK_SELF" --walk "$1"' "$1" /dev/null \
    </dev/null 3>&1 4>&2 >"$WALK_LOGS/mmdebstrap.log" 2>&1 || status=$?
[ ! -s "$WALK_LOGS/failed" ] || die "$1: $(cat "$WALK_LOGS/failed")"
[ "$status" -eq 0 ] ||
    { tail -n 20 "$WALK_LOGS/mmdebstrap.log" >&2; die "$1: mmdebstrap failed (log above)"; }
echo "== $1: the Quick start passes"
