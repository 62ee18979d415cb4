#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the program's object file calls exactly the given GMP functions: a call added
# anywhere shows up here, and so does one that the list keeps but the program no longer makes.
# What gmp.h defines itself is seen only as far as it leaves a call: its macros (mpz_sgn,
# mpz_odd_p) never do, and its inline functions (mpz_neg, mpz_get_ui) only where the compiler does
# not inline them, as in an unoptimised build: a Debug preset's (dev, which ./dev.sh test runs, and
# audit) or one with no build type.
# usage: gmp_calls.sh NM OBJECT SYMBOL...
set -eu

. "$(dirname "$0")/../scripts/library.sh"
[ $# -ge 3 ] || die "usage: gmp_calls.sh NM OBJECT SYMBOL..."
nm=$1
object=$2
shift 2
expected=$(printf '%s\n' "$@" | LC_ALL=C sort -u)

# nm -u lists the undefined symbols; capture first so that an nm failure stops the script.
undefined=$("$nm" -u "$object")
actual=$(printf '%s\n' "$undefined" | awk '$2 ~ /^__gmp/ { print $2 }' | LC_ALL=C sort -u)
if [ "$actual" != "$expected" ]; then
    printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
    die "the program calls other GMP functions than expected (above)"
fi
