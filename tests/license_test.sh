#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks that every file of the tree, as git lists it, but LICENSE and those below names MIT in its
# first two lines (its SPDX line, after the shebang in scripts; debian/copyright by its "Files: *",
# read as DEP-5), and that LICENSE, read whole, is the MIT text. licensecheck leaves out, silently,
# a file it cannot read: its report must name every file.
# usage: license_test.sh LICENSECHECK (run in the tree's top folder)
set -euf -o pipefail

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 1 ] || die "usage: license_test.sh LICENSECHECK"
licensecheck=$1
# Left out, having no SPDX line:
no_spdx_line=(
    CMakePresets.json # JSON has no comments
    debian/changelog debian/source/format # dpkg's formats have none
    # Markdown and SVG take one in <!-- -->, which these do not carry: the pictures are gnuplot's
    # output, redrawn whole by doc/trajectory.sh and bench/plot.sh; the documents have none yet.
    doc/trajectory.svg bench/collatz1_bench.svg README.md CONTRIBUTING.md bench/README.md
    gate/README.md
)

IFS=$'\n'
files=$(git ls-files --cached --others --exclude-standard |
    grep -vxF "$(printf '%s\n' LICENSE "${no_spdx_line[@]}"; git ls-files --deleted)")
export LC_ALL=C
# ($files is split at newlines alone: IFS.)
diff -u --label expected --label licensecheck <(printf '%s\tMIT\n' LICENSE $files | sort) <({
    "$licensecheck" --machine --shortname-scheme=spdx --check '.*' --ignore '^$' --lines 2 -- $files
    "$licensecheck" --machine --shortname-scheme=spdx --lines 0 -- LICENSE
} | sort) || die "the files marked + lack their SPDX line (MIT)"
echo "licensecheck: MIT in $(printf '%s\n' LICENSE "$files" | wc -l) files"
