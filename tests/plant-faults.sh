#!/bin/bash
# SPDX-License-Identifier: MIT
# Plants the faults a careless edit of collatz1.cpp makes, one at a time in a copy of the tree,
# and prints which the dev preset's suite caught; fails when one is missed, does not apply or does
# not build.
# usage: tests/plant-faults.sh [NAME...]   (the faults to plant; all, in minutes, when none)
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/library.sh"
make_work_folder

# Each fault: a name, a description, and a perl substitution over the whole file (-0777: patterns
# may span lines).
faults=(
    'multiplier|multiplies by 5 instead of 3|s/mpz_mul_ui\(value, value, 3\)/mpz_mul_ui(value, value, 5)/'
    'addend|adds 3 instead of 1|s/mpz_add_ui\(value, value, 1\)/mpz_add_ui(value, value, 3)/'
    'add-then-multiply|adds 1 before multiplying (3x + 3)|s/(mpz_mul_ui\(value, value, 3\);)(\n\s*)(mpz_add_ui\(value, value, 1\);)/$3$2$1/'
    'halving-too-few|shifts by twos - 1|s/mpz_tdiv_q_2exp\(value, value, twos\)/mpz_tdiv_q_2exp(value, value, twos - 1)/'
    'halving-too-many|shifts by twos + 1|s/mpz_tdiv_q_2exp\(value, value, twos\)/mpz_tdiv_q_2exp(value, value, twos + 1)/'
    'scan-from-bit-1|seeks the lowest set bit from bit 1|s/mpz_scan1\(value, 0\)/mpz_scan1(value, 1)/'
    'step-per-multiply|counts 2 steps per multiply-and-add|s/mpz_add_ui\(steps, steps, 1\)/mpz_add_ui(steps, steps, 2)/'
    'twos-miscounted|counts twos + 1 steps per shift|s/mpz_add_ui\(steps, steps, twos\)/mpz_add_ui(steps, steps, twos + 1)/'
    'shift-one-step|counts a shift as one step|s/mpz_add_ui\(steps, steps, twos\)/mpz_add_ui(steps, steps, 1)/'
    'peak-step-late|copies peak_step after the halvings are counted|s/\n\s*mpz_set\(peak_step, steps\);//; s/(\n([ ]*)remove_twos\(value, steps\);)/$1\n$2if (against_peak > 0) {\n$2    mpz_set(peak_step, steps);\n$2}/'
    'peak-copies-swapped|copies peak_step before peak when raising the peak|s/(mpz_set\(peak, value\);)(\n\s*)(mpz_set\(peak_step, steps\);)/$3$2$1/'
    'peak-step-early|copies peak_step before the comparison, every time|s/\n\s*mpz_set\(peak_step, steps\);//; s/(\n([ ]*)const int against_peak)/\n$2mpz_set(peak_step, steps);$1/'
    'peak-sign|raises the peak on a smaller value|s/against_peak > 0/against_peak < 0/'
    'peak-exit-lost|treats meeting the peak as no cycle|s/if \(against_peak == 0\) \{\n\s*report_loop\(\);\n\s*break;\n\s*\}//'
    'end-test-ge|goes on when back on the start|s/against_start > 0/against_start >= 0/'
    'end-against-peak|compares with the peak instead of the start|s/mpz_cmp\(value, n\)/mpz_cmp(value, peak)/'
    'message-lost|never writes the cycle message|s/std::printf\("\\n!!!loop found!!!"\);//'
    'message-lost-at-start|no cycle message when back on the start|s/(if \(against_start == 0\) \{\n\s*)report_loop\(\);/$1/'
    'message-lost-at-peak|no cycle message when meeting the peak|s/(if \(against_peak == 0\) \{\n\s*)report_loop\(\);/$1/'
    'message-altered|writes "!!!Loop found!!!"|s/!!!loop found!!!/!!!Loop found!!!/'
    'message-newline|ends the cycle message with a newline|s/"\\n!!!loop found!!!"/"\\n!!!loop found!!!\\n"/'
    'report-newline-lost|drops the newline before r=|s/"\\nr=%Zd"/"r=%Zd"/'
    'report-label|labels the step count s= instead of c=|s/"\\nc=%Zd"/"\\ns=%Zd"/'
    'report-final-newline|ends the report with a newline|s/"\\nc=%Zd"/"\\nc=%Zd\\n"/'
    'report-order|prints the step count before the peak|s/(gmp_printf\("\\nr=%Zd", r\);)(\n\s*)(gmp_printf\("\\nc=%Zd", n\);)/$3$2$1/'
    'results-swapped|stores the peak before the step count|s/(mpz_set\(n, peak_step\);)(\n\s*)(mpz_set\(r, peak\);)/$3$2$1/'
    'value-stored|stores the last value instead of the peak|s/mpz_set\(r, peak\)/mpz_set(r, value)/'
    'room-64|creates big integers with 64 bits of room|s/initial_room = 256/initial_room = 64/'
    'room-192|creates big integers with 192 bits of room|s/initial_room = 256/initial_room = 192/'
    'value-not-released|never releases value|s/\n\s*mpz_clear\(value\);//'
    'integer-in-loop|makes and drops a big integer in each multiply-and-add|s/(\n[ ]*)mpz_mul_ui\(value, value, 3\);/${1}mpz_t tripled;${1}mpz_init2(tripled, initial_room);${1}mpz_mul_ui(tripled, value, 3);${1}mpz_set(value, tripled);${1}mpz_clear(tripled);/'
    'start-text|built-in text 23035537409|s/"23035537407"/"23035537409"/'
    'start-octal|built-in text 023035537407 (read as octal)|s/"23035537407"/"023035537407"/'
)

for name in "$@"; do
    printf '%s\n' "${faults[@]}" | grep -q "^$name|" || die "no fault named $name"
done

# A copy of the tree as git lists it, without its builds and history.
tree=$work/tree
copy_tree "$(dirname "${BASH_SOURCE[0]}")/.." "$tree" || exit 1
cd "$tree"
cp collatz1.cpp "$work/pristine.cpp"
warn "building the unchanged copy"
{ cmake --preset dev && cmake --build --preset dev && ctest --preset dev -j "$(nproc)"; } \
    >"$work/log" 2>&1 || { cat "$work/log" >&2; die "the unchanged copy fails to build or pass"; }

missed=0
errors=0
echo "| Fault | Planted change | Suite | First failing tests |"
echo "|---|---|---|---|"
for fault in "${faults[@]}"; do
    IFS='|' read -r name description substitution <<<"$fault"
    [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$name" || continue
    perl -0777 -pe "$substitution" "$work/pristine.cpp" >collatz1.cpp
    if cmp -s "$work/pristine.cpp" collatz1.cpp; then
        verdict="NOT PLANTED (pattern did not match)" errors=$((errors + 1))
    elif ! cmake --build --preset dev >"$work/log" 2>&1; then
        verdict="DOES NOT BUILD" errors=$((errors + 1))
    # The first failure settles it; a search that never ends fails on its TIMEOUT.
    elif ctest --preset dev -j "$(nproc)" --stop-on-failure >"$work/log" 2>&1; then
        verdict=MISSED missed=$((missed + 1))
    else
        verdict="caught | $(awk '/^[ \t]*[0-9]+ - / && n++ < 2 { printf "%s ", $3 }' "$work/log")"
    fi
    echo "| $name | $description | $verdict |"
done
[ "$errors" -eq 0 ] && [ "$missed" -eq 0 ] ||
    die "$missed missed, $errors not planted or not built"
warn "every planted fault was caught"
