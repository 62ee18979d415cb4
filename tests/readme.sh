# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# What the checks of the README share, sourced by bash or dash: each takes a block as written there.
# readme_block FILE HEADING: the lines of the first fenced block in the section of the Markdown FILE
# headed HEADING (at any level), as written; fails if the section has none. A "# " line inside a
# block is the block's own comment, not a heading.
readme_block() {
    awk -v heading="$2" '
        fenced && /^```/ { found = 1; exit }
        fenced { print; next }
        /^#+ / { if (section) exit; section = (substr($0, index($0, " ") + 1) == heading) }
        section && /^```/ { fenced = 1 }
        END { exit !found }' "$1" || { echo "$0: $1 has no block under \"$2\"" >&2; return 1; }
}
