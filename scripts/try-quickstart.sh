#!/bin/bash
# SPDX-License-Identifier: MIT
# Walks the README's Quick start as a newcomer would, in a fresh minbase Debian root made by debootstrap.
# usage: scripts/try-quickstart.sh [-d DIR] [-m MIRROR] [--remove] RELEASE [TREE]
#   RELEASE    the Debian release to make the root of: bookworm, trixie or sid
#   TREE       the git work tree whose committed HEAD is cloned into the root (default: this one)
#   -d DIR     where to make the root (default: /var/tmp); it is kept unless --remove is given
#   -m MIRROR  the Debian archive to use (default: the one in this machine's apt sources)
#   --remove   remove the root (not the logs beside it) at the end if every step passed, once
#              nothing is mounted under it any more
# In the root, as an unprivileged user, `./dev.sh run` and `./dev.sh test` must stop and name exactly
# the packages they miss; then, as root, they must pass. Each command's time, status and the
# packages it installed are printed. Needs root, debootstrap, minutes and the mirror.
set -euo pipefail
# sort and join must agree on the order of package names.
export LC_ALL=C

die() {
    echo "try-quickstart: $*" >&2
    exit 1
}

# Where the project lives in the root, and who plays the newcomer without root's rights.
project=/srv/collatz1
newcomer=newcomer

# Prints the URI of the first entry of the apt sources that serves the given suite, from the
# one-line files and from the deb822 ones alike. Entries of other suites (-updates, -security,
# other vendors' archives) and disabled ones are passed over.
mirror_for_suite() {
    local suite=$1 lists=() deb822=() file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$file" ]; then lists+=("$file"); fi
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ]; then deb822+=("$file"); fi
    done
    {
        [ ${#lists[@]} -eq 0 ] || awk -v suite="$suite" '
            { sub(/#.*/, "") }
            $1 == "deb" {
                entry = $0
                sub(/^[ \t]*deb[ \t]+/, "", entry)
                sub(/^\[[^]]*\][ \t]*/, "", entry) # options such as [signed-by=...]
                split(entry, field, /[ \t]+/)
                if (field[2] == suite) print field[1]
            }' "${lists[@]}"
        [ ${#deb822[@]} -eq 0 ] || awk -v suite="$suite" '
            function stanza_end() {
                if ((" " value["types"] " ") ~ / deb / && (" " value["suites"] " ") ~ (" " suite " ") &&
                    tolower(value["enabled"]) !~ /^no/) {
                    split(value["uris"], uri, " ")
                    print uri[1]
                }
                delete value
                key = ""
            }
            FNR == 1 && NR > 1 { stanza_end() } # a file ends a stanza too
            /^#/ { next }
            /^[ \t]*$/ { stanza_end(); next }
            /^[ \t]/ { if (key != "") value[key] = value[key] " " $0; next } # a continued field
            {
                key = tolower(substr($0, 1, index($0, ":") - 1))
                value[key] = substr($0, index($0, ":") + 1)
                gsub(/[ \t]+/, " ", value[key])
                sub(/^ /, "", value[key])
            }
            END { stanza_end() }' "${deb822[@]}"
    } | head -n 1
}

# The Debian archive: that of this machine's own release, whose suite has the release's bare name.
find_mirror() {
    local codename mirror
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || die "cannot tell this machine's release from /etc/os-release; give the mirror with -m"
    mirror=$(mirror_for_suite "$codename")
    [ -n "$mirror" ] || die "no apt source serves the suite $codename here; give the Debian mirror with -m"
    echo "$mirror"
}

# Prints "M min S s" for a number of seconds.
duration() {
    if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi
}

# Everything under the root that is still mounted, innermost first.
mounts_under_root() {
    findmnt -rn -o TARGET | awk -v root="$root" 'index($0, root "/") == 1 || $0 == root' | sort -r
}

# Undoes every mount under the root, ours and any that an interrupted debootstrap left, then keeps
# the root (always after a failure, to look into) or removes it. A bind-mounted /dev under the root
# is the host's own /dev: the root is removed only once no mount is left under it, and never across
# a file system boundary.
clean_up() {
    local status=$? target left
    trap - EXIT
    [ -n "${root:-}" ] || exit "$status"
    while read -r target; do
        [ -z "$target" ] || umount "$target" || umount --lazy "$target" || true
    done < <(mounts_under_root)
    left=$(mounts_under_root)
    if [ -n "$left" ]; then
        echo "try-quickstart: still mounted under $root, unmount by hand before removing it: $left" >&2
        exit 1
    fi
    if [ "$status" -eq 0 ] && [ "$remove" = yes ] && ! mountpoint -q "$root/dev" &&
        ! mountpoint -q "$root/proc"; then
        rm -rf --one-file-system "$root"
        echo "root removed; logs kept in $work"
    else
        echo "root kept: $root (logs in $work; remove with: rm -rf --one-file-system $work)"
    fi
    exit "$status"
}

# Runs a shell command in the project's clone in the root, as root or as the newcomer, with the
# bare environment a new login would have; further arguments are the command's $1, $2...
in_root() {
    local who=$1 home=/root
    shift
    local userspec=()
    if [ "$who" = "$newcomer" ]; then
        userspec=(--userspec="$newcomer_ids")
        home=/home/$newcomer
    fi
    chroot "${userspec[@]}" "$root" /usr/bin/env -i HOME="$home" USER="$who" TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "cd $project && $1" bash "${@:2}"
}

# The installed packages of the root, "name size-in-KiB" a line, sorted by name.
installed_packages() {
    chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' |
        awk '$1 == "ii" { print $2, $3 }' | sort
}

# Prints what the dev.sh of the clone misses, among the packages it lists for the given command
# (run or test), read from dev.sh itself so that the list is written in one place only, and, for
# test, the build dependencies that apt-get build-dep would install for debian/control.
missing_for() {
    in_root "$newcomer" 'eval "$(awk "/^(run|test)_packages=\\(/ { on = 1 } on { print } on && /\\)[ \\t]*$/ { on = 0 }" dev.sh)"
        list=${1}_packages[@]
        packages=("${!list}")
        [ ${#packages[@]} -gt 0 ] || { echo "dev.sh lists no ${1}_packages" >&2; exit 1; }
        {
            for pkg in "${packages[@]}"; do
                dpkg-query -W -f="\${db:Status-Abbrev}\n" "$pkg" 2>/dev/null | grep -q "^ii" || echo "$pkg"
            done
            if [ "$1" = test ]; then
                deps=$(apt-get -s -q --no-install-recommends build-dep ./) || exit 1
                awk "\$1 == \"Inst\" { print \$2 }" <<<"$deps"
            fi
        } | sort -u; exit "${PIPESTATUS[0]}"' "$1" </dev/null
}

failures=()

# Runs dev.sh's command as the newcomer and checks that it stops, naming exactly what it misses.
check_names_missing() {
    local command=$1 log=$work/newcomer-$1.log expected named status=0
    expected=$(missing_for "$command") ||
        die "cannot read the $command packages of dev.sh"
    in_root "$newcomer" "./dev.sh $command" </dev/null >"$log" 2>&1 || status=$?
    named=$(sed -n 's/.*missing packages: \([^;]*\);.*/\1/p' "$log" | tail -n 1 | tr ' ' '\n' | sed '/^$/d' | sort -u)
    echo "== ./dev.sh $command as $newcomer: exit status $status"
    sed 's/^/   /' "$log"
    if [ "$status" -eq 0 ] || [ "$named" != "$expected" ]; then
        echo "   expected a stop naming: $(paste -sd ' ' <<<"$expected")"
        failures+=("./dev.sh $command as $newcomer")
    fi
}

# Runs dev.sh's command as root and prints its time, status and the packages it installed.
run_as_root() {
    local command=$1 log=$work/root-$1.log before after added start end status=0
    before=$(installed_packages)
    start=${EPOCHREALTIME%.*}
    in_root root "./dev.sh $command" </dev/null >"$log" 2>&1 || status=$?
    end=${EPOCHREALTIME%.*}
    after=$(installed_packages)
    added=$(join -v 2 <(echo "$before") <(echo "$after"))
    echo "== ./dev.sh $command as root: exit status $status, $(duration $((end - start))) (log: $log)"
    if [ -z "$added" ]; then
        echo "   installed no package"
    else
        echo "   installed $(echo "$added" | wc -l) packages, $(echo "$added" | awk '{ kib += $2 } END { printf "%.0f", kib / 1024 }') MB:"
        echo "$added" | awk '{ print $1 }' | fmt -w 96 | sed 's/^/   /'
    fi
    if [ "$status" -eq 0 ]; then
        [ "$command" != run ] || sed 's/^/   /' "$log" | tail -n 4
    else
        echo "   last lines of the log:"
        tail -n 30 "$log" | sed 's/^/   | /'
        failures+=("./dev.sh $command as root")
    fi
}

dir=/var/tmp
mirror=
remove=no
while [ $# -gt 0 ]; do
    case $1 in
    -d) [ $# -ge 2 ] || die "-d needs a directory"; dir=$2; shift 2 ;;
    -m) [ $# -ge 2 ] || die "-m needs a mirror URI"; mirror=$2; shift 2 ;;
    --remove) remove=yes; shift ;;
    -*) die "unknown option $1; usage: scripts/try-quickstart.sh [-d DIR] [-m MIRROR] [--remove] RELEASE [TREE]" ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || die "usage: scripts/try-quickstart.sh [-d DIR] [-m MIRROR] [--remove] RELEASE [TREE]"
release=$1
tree=${2:-$(dirname "${BASH_SOURCE[0]}")/..}

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts): run it with sudo"
command -v debootstrap >/dev/null || die "debootstrap is missing; install it with: apt-get install debootstrap"
[ -d "$dir" ] || die "no directory $dir"
# Mounts are found by their path under the root: keep that path plain.
case $(realpath "$dir") in *[[:space:]\\]*) die "the directory $dir must not contain blanks or backslashes" ;; esac
tree=$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null) || die "$tree is not a git work tree"
commit=$(git -C "$tree" rev-parse HEAD)
[ -n "$mirror" ] || mirror=$(find_mirror)

work=$(mktemp -d "$(realpath "$dir")/collatz1-$release.XXXXXX")
root=$work/root
trap clean_up EXIT
trap 'exit 130' INT TERM

echo "== $release minbase root in $root, from $mirror"
start=${EPOCHREALTIME%.*}
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; die "debootstrap failed (log: $work/debootstrap.log)"; }
# Unstable's Release file may be served past its Valid-Until date (a mirror that is a snapshot of
# the archive keeps the date it was taken on), and apt then refuses the whole suite. That root
# alone is told to accept it; the stable releases keep apt's check.
if [ "$release" = sid ] || [ "$release" = unstable ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99collatz1-valid-until" ||
        die "cannot write the apt configuration of the root"
fi
echo "   made in $(duration $((${EPOCHREALTIME%.*} - start))): $(installed_packages | wc -l) packages, $(du -sxm "$root" | cut -f1) MB"

echo "== clone of $tree at $(git -C "$tree" log -1 --format='%h %s' "$commit")"
[ -z "$(git -C "$tree" status --porcelain)" ] || echo "   (its uncommitted changes are left out)"
git clone --quiet --no-hardlinks "$tree" "$root$project" || die "cannot clone $tree"
git -C "$root$project" checkout --quiet --detach "$commit" || die "cannot check out $commit in the clone"

mount --bind /dev "$root/dev" || die "cannot bind-mount /dev in the root"
mount -t proc proc "$root/proc" || die "cannot mount /proc in the root"
chroot "$root" useradd --create-home --shell /bin/bash "$newcomer" || die "cannot add the user $newcomer in the root"
newcomer_ids=$(chroot "$root" id -u "$newcomer"):$(chroot "$root" id -g "$newcomer")

check_names_missing run
run_as_root run
check_names_missing test
run_as_root test
echo "== root now $(du -sxm "$root" | cut -f1) MB"

[ ${#failures[@]} -eq 0 ] || die "$release: failed: $(printf '%s; ' "${failures[@]}" | sed 's/; $//')"
echo "== $release: the Quick start passes"
