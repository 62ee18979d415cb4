# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# What the checks of the README share, sourced by bash or dash: each takes a block as written there.
# readme_block FILE HEADING: the lines of the first fenced block after the heading HEADING (of any
# level) of the Markdown FILE and before the next heading; fails if there is none. A line inside a
# block is never a heading, whatever it starts with.
readme_block() {
    awk -v heading="$2" '
        /^```/ { if (fenced && section) { found = 1; exit } fenced = !fenced; next }
        fenced { if (section) print; next }
        /^#+ / { if (section) exit; section = (substr($0, index($0, " ") + 1) == heading) }
        END { exit !found }' "$1" || { echo "$0: $1 has no block under \"$2\"" >&2; return 1; }
}
