#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's Quick start as a newcomer would, in a fresh minbase Debian root made by mmdebstrap.
# usage: scripts/try-quickstart.sh [--gate] RELEASE [TREE]
#   RELEASE  the Debian release of the root: bookworm, trixie or sid
#   TREE     the git work tree whose committed HEAD is cloned into the root (default: this one)
#   --gate   walk ./dev.sh gate too, after run and test
# Each command, in the root: as a user without root it must stop with a non-zero status, naming
# packages the root lacks; then as root it must pass and leave them all installed. Its status, time
# and the number and size of the packages it installed are printed, and the logs kept in a folder
# made in TMPDIR (default /var/tmp), which also holds the root while it lives. mmdebstrap makes the
# root in namespaces of its own, mounts what its hooks need, runs the walk as its customize hook and
# removes the root, however the run ends. Needs root, the mirror and minutes; runs may go at once.
set -euo pipefail
export LC_ALL=C # sort, comm and join agree on the order of names

die() {
    echo "try-quickstart: $*" >&2
    exit 1
}

project=/srv/collatz1

duration() {
    if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi
}

# The root's installed packages, "name size-in-KiB" a line.
installed_packages() {
    chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' |
        awk '$1 == "ii" { print $2, $3 }' | sort
}

# The names a dependency on the root's installed packages may use: theirs and those they provide.
installed_names() {
    chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package}, ${Provides}\n' |
        awk '$1 == "ii" { $1 = ""; gsub(/\([^)]*\)|,/, " "); gsub(/ +/, "\n"); print }' | sed '/^$/d' | sort -u
}

# Runs a command in the clone, as root or as the newcomer, in a login shell from a bare environment
# (/etc/profile sets PATH for who it is); runuser switches to the user with its groups.
in_root() {
    local who=$1 home=/root
    [ "$who" = root ] || home=/home/$who
    chroot "$root" runuser -u "$who" -- /usr/bin/env -i HOME="$home" USER="$who" LOGNAME="$who" \
        TERM=dumb /bin/bash --login -c "cd $project && $2" </dev/null
}

failures=()
fail() {
    echo "   FAILED: $*"
    failures+=("$*")
}

# The newcomer's stop is judged by what it says: the names after "missing packages:", up to a ";"
# or the line's end, versions and architectures left aside.
newcomer_stop() {
    local log=$WALK_LOGS/newcomer-$1.log status=0 present
    in_root newcomer "./dev.sh $1" >"$log" 2>&1 || status=$?
    named=$(sed -n 's/.*missing packages: \([^;]*\).*/\1/p' "$log" | tail -n 1 |
        sed 's/([^)]*)//g; s/[][|]/ /g' | tr ' ' '\n' | sed 's/:.*//; /^$/d' | sort -u)
    echo "== ./dev.sh $1 as newcomer: exit status $status"
    sed 's/^/   /' "$log"
    [ "$status" -ne 0 ] && [ -n "$named" ] || fail "./dev.sh $1 as newcomer did not stop naming missing packages"
    present=$(comm -12 <(echo "$named") <(installed_names) | paste -sd ' ')
    [ -z "$present" ] || fail "./dev.sh $1 as newcomer named packages the root has: $present"
}

root_run() {
    local log=$WALK_LOGS/root-$1.log list=$WALK_LOGS/root-$1.installed before start status=0 left
    before=$(installed_packages)
    start=$EPOCHSECONDS
    in_root root "./dev.sh $1" >"$log" 2>&1 || status=$?
    echo "== ./dev.sh $1 as root: exit status $status, $(duration $((EPOCHSECONDS - start)));" \
        "installed $(join -v 2 <(echo "$before") <(installed_packages) | tee "$list" | wc -l) packages," \
        "$(awk '{ kib += $2 } END { printf "%.0f", kib / 1024 }' "$list") MB (log: $log)"
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" | sed 's/^/   | /'
        fail "./dev.sh $1 as root exited with status $status"
    elif [ "$1" = run ]; then
        tail -n 3 "$log" | sed 's/^/   /'
    fi
    left=$(comm -23 <(echo "$named") <(installed_names) | paste -sd ' ')
    [ -z "$left" ] || fail "./dev.sh $1 as root left named packages uninstalled: $left"
}

# mmdebstrap's customize hook, on the root it made, with the special file systems mounted.
walk() {
    root=$1
    exec >&3 2>&4 3>&- 4>&- # to the caller's output; mmdebstrap's goes to its log
    # Start from the root that mmdebstrap's cleanup, after this hook, hands over: no package lists,
    # no packages kept, none of mmdebstrap's apt settings (put back for that cleanup to remove).
    mv "$root/etc/apt/apt.conf.d/00mmdebstrap" "$root.settings" || die "cannot set mmdebstrap's apt settings aside"
    trap 'mv "$root.settings" "$root/etc/apt/apt.conf.d/00mmdebstrap"' EXIT
    # A Ctrl-C reaches the command in the root too, which may end with 130 rather than die of it,
    # and bash would then go on to the next command: the walk ends there.
    trap 'exit 130' INT
    trap 'exit 143' TERM
    chroot "$root" apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/dev/null update ||
        die "cannot empty the package lists of the root"
    chroot "$root" apt-get clean || die "cannot empty the package cache of the root"
    echo "== $WALK_RELEASE minbase root made in $(duration $((EPOCHSECONDS - WALK_START))):" \
        "$(installed_packages | wc -l) packages, $(du -sxm "$root" | cut -f1) MB"
    chroot "$root" useradd --create-home --shell /bin/bash newcomer || die "cannot add the user newcomer"
    git clone --quiet --no-hardlinks --no-checkout "$WALK_TREE" "$root$project" || die "cannot clone $WALK_TREE"
    git -C "$root$project" checkout --quiet --detach "$WALK_COMMIT" || die "cannot check out $WALK_COMMIT"

    local command named
    for command in $WALK_COMMANDS; do
        newcomer_stop "$command"
        root_run "$command"
    done
    echo "== root now $(du -sxm "$root" | cut -f1) MB"
    [ ${#failures[@]} -eq 0 ] || { printf '%s\n' "${failures[@]}" >"$WALK_LOGS/failures"; exit 1; }
}

# mmdebstrap's hook calls this script back, with the root.
if [ "${1:-}" = --walk ]; then
    walk "$2"
    exit 0
fi

commands="run test"
if [ "${1:-}" = --gate ]; then
    commands="run test gate"
    shift
fi
[ $# -ge 1 ] && [ $# -le 2 ] && [[ $1 != -* ]] || die "usage: scripts/try-quickstart.sh [--gate] RELEASE [TREE]"
release=$1
tree=$(git -C "${2:-$(dirname "${BASH_SOURCE[0]}")}" rev-parse --show-toplevel) || die "${2:-.} is not a git work tree"
commit=$(git -C "$tree" rev-parse HEAD) || die "$tree has no commit"
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap's namespaces, chroot): run it with sudo"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing; install it with: apt-get install mmdebstrap"
# mmdebstrap runs bounded with all it starts (scripts/bounded.sh: two hours), which passes a signal
# on and gives mmdebstrap two minutes to clean up. Its TMPDIR goes at the end, with whatever it
# could not remove; the logs stay. The folder is made as scripts/work-folder.sh makes its own
# (which says why): the traps first, then mktemp with INT and TERM ignored, and the INT and TERM
# traps remove what the EXIT trap would.
logs=
finish() {
    [ -n "$logs" ] || return 0
    rm -rf --one-file-system "$logs/tmp"
    echo "logs in $logs"
    logs=
}
stop() {
    echo "try-quickstart: interrupted" >&2
    finish
    exit "$1"
}
trap 'status=$?; trap "" INT TERM; finish; exit $status' EXIT
trap 'stop 130' INT
trap 'stop 143' TERM
logs=$(trap '' INT TERM && exec mktemp -d -p "${TMPDIR:-/var/tmp}" "try-quickstart-$release.XXXXXX") ||
    die "cannot make the folder of the logs"
chmod 755 "$logs"
mkdir "$logs/tmp"

# Unstable's Release file may be served past its Valid-Until date (a mirror that is a snapshot of
# the archive keeps the date it was taken on), and apt then refuses the whole suite. That root
# alone is told to accept it, for good; the stable releases keep apt's check.
aptopt=()
[[ ! $release =~ ^(sid|unstable)$ ]] || aptopt=(--aptopt='Acquire::Check-Valid-Until "false"')

echo "== $release: the Quick start of $tree at $(git -C "$tree" log -1 --format='%h %s' | cut -c 1-60)"
[ -z "$(git -C "$tree" status --porcelain)" ] || echo "   (its uncommitted changes are left out)"
export WALK_SELF WALK_LOGS=$logs WALK_TREE=$tree WALK_COMMIT=$commit WALK_COMMANDS=$commands
export WALK_RELEASE=$release WALK_START=$EPOCHSECONDS
WALK_SELF=$(realpath "${BASH_SOURCE[0]}")
status=0
# shellcheck disable=SC2016 # $1 is the hook's own: the root
TMPDIR=$logs/tmp "$(dirname "$WALK_SELF")/bounded.sh" -k 120 7200 mmdebstrap --mode=unshare --variant=minbase \
    "${aptopt[@]}" --customize-hook='"$WALK_SELF" --walk "$1"' "$release" /dev/null \
    </dev/null 3>&1 4>&2 >"$logs/mmdebstrap.log" 2>&1 || status=$?

[ ! -s "$logs/failures" ] || die "$release: failed: $(paste -sd ';' "$logs/failures" | sed 's/;/; /g')"
[ "$status" -eq 0 ] || { tail -n 20 "$logs/mmdebstrap.log" >&2; die "$release: mmdebstrap failed (log above and in $logs)"; }
echo "== $release: the Quick start passes"
