#!/bin/bash
# SPDX-License-Identifier: MIT
# Draws one picture with a gnuplot script and puts it in place only when gnuplot said nothing.
# usage: scripts/draw.sh GNUPLOT SCRIPT.gp PICTURE [ARGUMENT...]
#   Runs "GNUPLOT -c SCRIPT.gp DRAWING ARGUMENT...", DRAWING a file in a folder made beside
#   PICTURE, moved over it once drawn, so that a picture is never seen half written.
set -euo pipefail

die() {
    echo "scripts/draw.sh: $*" >&2
    exit 1
}

[ $# -ge 3 ] || die "usage: scripts/draw.sh GNUPLOT SCRIPT.gp PICTURE [ARGUMENT...]"
gnuplot=$1
script=$2
picture=$3
shift 3

# shellcheck source=scripts/work-folder.sh
. "$(dirname "${BASH_SOURCE[0]}")/work-folder.sh"
make_work_folder -p "$(dirname "$picture")" .draw.XXXXXX
drawing=$work/drawing
# gnuplot goes on past most problems with a warning; any word from it is taken as a failure.
# It draws in C.UTF-8, which every Debian system has, whatever the caller's locale: in the C
# locale of a bare system it warns that it cannot convert its own symbols.
status=0
LC_ALL=C.UTF-8 "$gnuplot" -c "$script" "$drawing" "$@" 2>"$work/errors" || status=$?
[ ! -s "$work/errors" ] || die "gnuplot: $(cat "$work/errors")"
[ "$status" -eq 0 ] || die "gnuplot failed with status $status"
[ -s "$drawing" ] || die "gnuplot drew nothing"
chmod 644 "$drawing"
mv -f "$drawing" "$picture"
