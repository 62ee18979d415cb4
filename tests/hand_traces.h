// SPDX-License-Identifier: MIT
// Starts whose searches were traced by hand, for the search's table test and the model's own check.
#ifndef COLLATZ1_TESTS_HAND_TRACES_H
#define COLLATZ1_TESTS_HAND_TRACES_H

// A start and what its search leaves behind.
struct SearchCase {
    const char *start;
    const char *peak_step; // left in the first argument
    const char *peak;      // left in the second argument
    bool cycle;            // whether the cycle message is written
};

// Each row's source is its trace, written out by hand one step at a time with
// the search's map: the start goes to 3x + 1 whatever its parity (so the even
// starts 2 and 0 are tripled), then an odd value x goes to 3x + 1 and an even
// one is halved. The search stops at the first odd value not larger than the start;
// only a value larger than the peak so far raises it. Between them the rows
// reach every exit: below the start, back on the start, and on the peak again.
const SearchCase hand_traces[] = {
    // 10 (step 1, peak), 5, 16 (step 3, peak), 8, 4, 2, 1: below the start at step 7
    {"3", "3", "16", false},
    // 16 (step 1, peak), 8, 4, 2, 1: below the start at step 5
    {"5", "1", "16", false},
    // 22 (step 1), 11, 34 (step 3), 17, 52 (step 5, peak), 26, 13, 40, 20, 10, 5: below at step 11
    {"7", "5", "52", false},
    // 46, 23, 70, 35, 106, 53, 160 (step 7, peak), 80, 40, 20, 10, 5: below at step 12
    {"15", "7", "160", false},
    // 7 (step 1, odd: no halving), 22, 11, 34, 17, 52 (step 6, peak), 26, 13, 40, 20, 10, 5,
    // 16, 8, 4, 2, 1: below the start at step 17
    {"2", "6", "52", false},
    // 4 (step 1, peak), 2, 1: back on the start at step 3
    {"1", "1", "4", true},
    // 1 (step 1, odd: no halving), 4 (step 2, peak), 2, 1, 4 (step 5): the peak again
    {"0", "2", "4", true},
    // -2 (below the peak -1), -1: back on the start at step 2; the peak never raised
    {"-1", "0", "-1", true},
    // -14 (below the peak -5), -7: below the start at step 2
    {"-5", "0", "-5", false},
    // -20, -10, -5, -14, -7: back on the start at step 5
    {"-7", "0", "-7", true},
    // -8, -4, -2, -1, -2 (step 5, above -3: peak), -1, -2 (step 7): the peak again
    {"-3", "5", "-2", true},
};

#endif
