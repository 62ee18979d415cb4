#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the program's object file calls exactly the given GMP functions: a call added
# anywhere shows up here, and so does one that the list keeps but the program no longer makes.
# What gmp.h defines itself is seen only as far as it leaves a call: its macros (mpz_sgn,
# mpz_odd_p) never do, and its inline functions (mpz_neg, mpz_get_ui) only where the compiler does
# not inline them, as in an unoptimised build: a Debug preset's (dev, which ./dev.sh test runs, and
# ci) or one with no build type.
# usage: gmp_calls.sh OBJECT SYMBOL...
set -eu

if [ $# -lt 2 ]; then
    echo "gmp_calls: usage: gmp_calls.sh OBJECT SYMBOL..." >&2
    exit 1
fi
object=$1
shift
expected=$(printf '%s\n' "$@" | LC_ALL=C sort -u)

# nm -u lists the undefined symbols; capture first so that an nm failure stops the script.
undefined=$(nm -u "$object")
actual=$(printf '%s\n' "$undefined" | awk '$2 ~ /^__gmp/ { print $2 }' | LC_ALL=C sort -u)
if [ "$actual" != "$expected" ]; then
    echo "gmp_calls: the program calls other GMP functions than expected" >&2
    printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
    exit 1
fi
