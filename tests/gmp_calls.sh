#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the program's object file calls exactly the GMP functions the
# search and the report are built from: a call added anywhere shows up here,
# and the call-trace test then covers every one of them.
# usage: gmp_calls.sh OBJECT
set -eu

expected='__gmp_printf
__gmpz_add_ui
__gmpz_clear
__gmpz_cmp
__gmpz_init2
__gmpz_mul_ui
__gmpz_scan1
__gmpz_set
__gmpz_set_str
__gmpz_tdiv_q_2exp'

# nm -u lists the undefined symbols; capture first so that an nm failure stops the script.
undefined=$(nm -u "$1")
actual=$(printf '%s\n' "$undefined" | awk '$2 ~ /^__gmp/ { print $2 }' | LC_ALL=C sort -u)
if [ "$actual" != "$expected" ]; then
    echo "gmp_calls: the program calls other GMP functions than expected" >&2
    printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
    exit 1
fi
