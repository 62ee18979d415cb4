#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build into a throwaway prefix with "cmake --install" and checks that exactly the
# program and its manual page land there, and that the installed program writes its report.
# usage: install_test.sh CMAKE BUILD_DIR COMPONENT
# COMPONENT is the install rules' component, installed alone (the top CMakeLists.txt says why).
# The manual page is the one the build configured, BUILD_DIR/doc/collatz1.1.
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -eq 3 ] || die "usage: install_test.sh CMAKE BUILD_DIR COMPONENT"
cmake=$1
build=$2
component=$3
make_work_folder
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" --component "$component" >"$work/install.log" 2>&1 ||
    die "cmake --install failed: $(cat "$work/install.log")"

# Everything the install may put down, and nothing more: any other file (a test, a library, a
# header pulled in by a dependency) shows up as a difference.
LC_ALL=C sort >"$work/expected" <<LIST
$prefix/bin/collatz1
$prefix/share/man/man1/collatz1.1
LIST
LC_ALL=C sort "$build/install_manifest_$component.txt" >"$work/manifest"
diff -u "$work/expected" "$work/manifest" ||
    die "install_manifest_$component.txt differs from the expected list of files"
find "$prefix" ! -type d | LC_ALL=C sort >"$work/found"
diff -u "$work/expected" "$work/found" || die "the prefix holds other files than the expected ones"
cmp "$prefix/share/man/man1/collatz1.1" "$build/doc/collatz1.1" ||
    die "the installed manual page differs from the one the build configured"
[ -x "$prefix/bin/collatz1" ] || die "bin/collatz1 is not executable"

# The same checks as for the built program: the 43-byte report, status 0, nothing on standard error.
"$(dirname "$0")/program_test.sh" "$prefix/bin/collatz1" report || die "the installed program's report is not the expected one"
