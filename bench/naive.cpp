// SPDX-License-Identifier: MIT
// A naive trajectory search: the same loop as collatz, with a fresh big integer for every result.

#include "naive.h"
#include "collatz1.h"

#include <cstdio>

// x becomes 3x + 1 through a temporary that lives for this step only.
static void naive_multiply_and_add(mpz_ptr value, mpz_ptr steps)
{
    mpz_t next;
    mpz_init2(next, initial_room);
    mpz_mul_ui(next, value, 3);
    mpz_add_ui(next, next, 1);
    mpz_swap(value, next);
    mpz_clear(next);
    mpz_add_ui(steps, steps, 1);
}

// One factor 2 at a time: each halving tests the low bit, shifts by one bit
// into a fresh big integer and counts one step.
static void naive_remove_twos(mpz_ptr value, mpz_ptr steps)
{
    while (mpz_even_p(value)) {
        mpz_t half;
        mpz_init2(half, initial_room);
        mpz_tdiv_q_2exp(half, value, 1);
        mpz_swap(value, half);
        mpz_clear(half);
        mpz_add_ui(steps, steps, 1);
    }
}

void naive_collatz(mpz_ptr n, mpz_ptr r)
{
    mpz_t peak_step;
    mpz_t steps;
    mpz_t peak;
    mpz_t value;
    mpz_init2(peak_step, initial_room);
    mpz_init2(steps, initial_room);
    mpz_init2(peak, initial_room);
    mpz_init2(value, initial_room);

    mpz_set(peak, n);
    mpz_set(value, n);
    for (;;) {
        naive_multiply_and_add(value, steps);

        const int against_peak = mpz_cmp(value, peak);
        if (against_peak == 0) {
            std::printf("\n!!!loop found!!!");
            break;
        }
        if (against_peak > 0) {
            mpz_set(peak, value);
            mpz_set(peak_step, steps);
        }

        naive_remove_twos(value, steps);

        const int against_start = mpz_cmp(value, n);
        if (against_start > 0) {
            continue;
        }
        if (against_start == 0) {
            std::printf("\n!!!loop found!!!");
        }
        break;
    }

    // The step count goes first, so that with n == r the peak is what stays.
    mpz_set(n, peak_step);
    mpz_set(r, peak);

    mpz_clear(peak_step);
    mpz_clear(steps);
    mpz_clear(peak);
    mpz_clear(value);
}
