#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's Quick start as a newcomer would, in a fresh minbase Debian root made by mmdebstrap.
# usage: scripts/try-quickstart.sh [--gate] [-d DIR] [-m MIRROR] RELEASE [TREE]
#   RELEASE    the Debian release of the root: bookworm, trixie or sid
#   TREE       the git work tree whose committed HEAD is cloned into the root (default: this one)
#   --gate     walk ./dev.sh gate too, after run and test
#   -d DIR     where to make the folder that keeps the logs (default: /var/tmp)
#   -m MIRROR  the Debian archive, in any form mmdebstrap takes (default: mmdebstrap's own)
# For each command, in the root: as a user without root it must stop with a non-zero status and name
# packages that the root lacks; then as root it must pass, and leave every named package installed.
# Its time, status and the number and size of the packages it installed are printed. mmdebstrap
# makes the root in namespaces of its own, mounts what its hooks need, runs the walk as its
# customize hook and removes the root, whatever the end. Needs root, the mirror and some minutes;
# several runs may go at once.
set -euo pipefail
# sort, comm and join must agree on the order of package names.
export LC_ALL=C

die() {
    echo "try-quickstart: $*" >&2
    exit 1
}

usage="usage: scripts/try-quickstart.sh [--gate] [-d DIR] [-m MIRROR] RELEASE [TREE]"
project=/srv/collatz1

# Prints "M min S s" for a number of seconds.
duration() {
    if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi
}

# The installed packages of the root, "name size-in-KiB" a line, sorted by name.
installed_packages() {
    chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' |
        awk '$1 == "ii" { print $2, $3 }' | sort
}

# What the root has installed, by the names a dependency may use: each installed package and
# each name it provides, one a line.
installed_names() {
    chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package}, ${Provides}\n' |
        awk '$1 == "ii" { sub(/^ii +/, ""); gsub(/\([^)]*\)/, ""); gsub(/[ ,]+/, "\n"); printf "%s", $0 "\n" }' |
        sed '/^$/d' | sort -u
}

# Runs a shell command in the clone in the root, as root or as the newcomer, through a login shell
# from a bare environment, as a new login would: /etc/profile sets PATH for who it is.
in_root() {
    local who=$1 userspec=() home=/root
    if [ "$who" != root ]; then
        userspec=(--userspec="$who:$who")
        home=/home/$who
    fi
    chroot "${userspec[@]}" "$root" /usr/bin/env -i HOME="$home" USER="$who" LOGNAME="$who" TERM=dumb \
        /bin/bash --login -c "cd $project && $2" </dev/null
}

failures=()
declare -A named

fail() {
    echo "   FAILED: $*"
    failures+=("$*")
}

# Runs dev.sh's command as the newcomer: it must stop, naming what it misses (the names up to the
# first ";" after "missing packages:", versions and architectures left aside), none of it installed.
newcomer_stop() {
    local command=$1 log=$WALK_WORK/newcomer-$1.log status=0 present
    in_root newcomer "./dev.sh $command" >"$log" 2>&1 || status=$?
    named[$command]=$(sed -n 's/.*missing packages: \([^;]*\);.*/\1/p' "$log" | tail -n 1 |
        sed 's/([^)]*)//g; s/[][|]/ /g' | tr ' ' '\n' | sed 's/:.*//; /^$/d' | sort -u)
    echo "== ./dev.sh $command as newcomer: exit status $status"
    sed 's/^/   /' "$log"
    if [ "$status" -eq 0 ] || [ -z "${named[$command]}" ]; then
        fail "./dev.sh $command as newcomer did not stop naming missing packages"
    fi
    present=$(comm -12 <(echo "${named[$command]}") <(installed_names) | paste -sd ' ')
    [ -z "$present" ] || fail "./dev.sh $command as newcomer named packages the root has: $present"
}

# Runs dev.sh's command as root: it must pass and install what the newcomer's stop named.
root_run() {
    local command=$1 log=$WALK_WORK/root-$1.log list=$WALK_WORK/root-$1.installed before start
    local status=0 seconds left
    before=$(installed_packages)
    start=$EPOCHSECONDS
    in_root root "./dev.sh $command" >"$log" 2>&1 || status=$?
    seconds=$((EPOCHSECONDS - start))
    join -v 2 <(echo "$before") <(installed_packages) >"$list"
    echo "== ./dev.sh $command as root: exit status $status, $(duration "$seconds"); installed" \
        "$(wc -l <"$list") packages, $(awk '{ kib += $2 } END { printf "%.0f", kib / 1024 }' "$list") MB"
    echo "   log: $log; packages: $list"
    if [ "$status" -ne 0 ]; then
        echo "   last lines of the log:"
        tail -n 30 "$log" | sed 's/^/   | /'
        fail "./dev.sh $command as root exited with status $status"
    elif [ "$command" = run ]; then
        tail -n 4 "$log" | sed 's/^/   /'
    fi
    left=$(comm -23 <(echo "${named[$command]}") <(installed_names) | paste -sd ' ')
    [ -z "$left" ] || fail "./dev.sh $command as root left named packages uninstalled: $left"
}

# The walk itself, which mmdebstrap runs as its customize hook on the root it made: the special
# file systems are mounted, and mmdebstrap's cleanup is still to come.
walk() {
    root=$1
    # Report to the caller's own output; mmdebstrap's goes to its log.
    exec >&3 2>&4 3>&- 4>&-
    echo "== $WALK_RELEASE minbase root made in $(duration $((EPOCHSECONDS - WALK_START))):" \
        "$(installed_packages | wc -l) packages, $(du -sxm "$root" | cut -f1) MB"
    # The root as mmdebstrap hands it over, which its cleanup would make of it after this hook: no
    # package lists, no packages kept, no apt settings of mmdebstrap's own. The settings are put
    # back for that cleanup, which removes them itself.
    local settings=$root/etc/apt/apt.conf.d/00mmdebstrap
    mv "$settings" "$WALK_WORK/tmp/" || die "cannot set mmdebstrap's apt settings aside"
    # shellcheck disable=SC2064 # the path is known now
    trap "mv '$WALK_WORK/tmp/00mmdebstrap' '$settings'" EXIT
    chroot "$root" apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/dev/null update &&
        chroot "$root" apt-get clean || die "cannot empty the package lists of the root"
    chroot "$root" useradd --create-home --shell /bin/bash newcomer || die "cannot add the user newcomer"
    git clone --quiet --no-hardlinks "$WALK_TREE" "$root$project" &&
        git -C "$root$project" checkout --quiet --detach "$WALK_COMMIT" || die "cannot clone $WALK_TREE"
    echo "== clone of $WALK_TREE at $(git -C "$root$project" log -1 --format='%h %s')"

    local command
    for command in $WALK_COMMANDS; do
        newcomer_stop "$command"
        root_run "$command"
    done
    echo "== root now $(du -sxm "$root" | cut -f1) MB"
    if [ ${#failures[@]} -gt 0 ]; then
        printf '%s\n' "${failures[@]}" >"$WALK_WORK/failures"
        exit 1
    fi
}

if [ "${1:-}" = --walk ]; then
    walk "$2"
    exit 0
fi

commands="run test"
dir=/var/tmp
mirror=()
while [ $# -gt 0 ]; do
    case $1 in
    --gate) commands="run test gate"; shift ;;
    -d) [ $# -ge 2 ] || die "-d needs a directory"; dir=$2; shift 2 ;;
    -m) [ $# -ge 2 ] || die "-m needs a mirror"; mirror+=("$2"); shift 2 ;;
    -*) die "unknown option $1; $usage" ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || die "$usage"
release=$1
tree=${2:-$(dirname "${BASH_SOURCE[0]}")/..}

[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap's namespaces, chroot): run it with sudo"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing; install it with: apt-get install mmdebstrap"
tree=$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null) || die "$tree is not a git work tree"
commit=$(git -C "$tree" rev-parse HEAD) || die "$tree has no commit"
[ -d "$dir" ] || die "no directory $dir"
work=$(mktemp -d "$(realpath "$dir")/try-quickstart-$release.XXXXXX") || die "cannot make a folder in $dir"
chmod 755 "$work"
mkdir "$work/tmp"

# mmdebstrap makes its root and other temporary files in TMPDIR: here, where they go at the end
# even when mmdebstrap could not remove them.
finish() {
    local status=$?
    rm -rf --one-file-system "$work/tmp"
    echo "logs in $work"
    exit "$status"
}
# mmdebstrap runs in a process group of its own: a signal to this script reaches it only through
# stop, which sends it to the whole group and waits for mmdebstrap's own cleanup.
stop() {
    if [ -n "${pid:-}" ]; then
        kill -TERM -- "-$pid" 2>/dev/null || true
        wait "$pid" || true
    fi
    exit "$1"
}
trap finish EXIT
trap 'stop 130' INT
trap 'stop 143' TERM

# Unstable's Release file may be served past its Valid-Until date (a mirror that is a snapshot of
# the archive keeps the date it was taken on), and apt then refuses the whole suite. That root
# alone is told to accept it, for good; the stable releases keep apt's check.
aptopt=()
case $release in
sid | unstable) aptopt=(--aptopt='Acquire::Check-Valid-Until "false"') ;;
esac

echo "== $release: the Quick start of $tree ($commit); logs in $work"
[ -z "$(git -C "$tree" status --porcelain)" ] || echo "   (its uncommitted changes are left out)"
export WALK_SELF WALK_WORK=$work WALK_TREE=$tree WALK_COMMIT=$commit WALK_COMMANDS=$commands
export WALK_RELEASE=$release WALK_START=$EPOCHSECONDS
WALK_SELF=$(realpath "${BASH_SOURCE[0]}")
set -m
# shellcheck disable=SC2016 # $1 is the hook's: the root
TMPDIR=$work/tmp mmdebstrap --mode=unshare --variant=minbase "${aptopt[@]}" \
    --customize-hook='"$WALK_SELF" --walk "$1"' "$release" /dev/null "${mirror[@]}" \
    </dev/null 3>&1 4>&2 >"$work/mmdebstrap.log" 2>&1 &
pid=$!
set +m
status=0
wait "$pid" || status=$?
pid=

if [ -s "$work/failures" ]; then
    die "$release: failed: $(paste -sd ';' "$work/failures" | sed 's/;/; /g')"
fi
if [ "$status" -ne 0 ]; then
    tail -n 20 "$work/mmdebstrap.log" >&2
    die "$release: mmdebstrap failed (log: $work/mmdebstrap.log)"
fi
echo "== $release: the Quick start passes"
