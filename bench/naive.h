// SPDX-License-Identifier: MIT
// The naive rendering of the trajectory search that the benchmark measures collatz against.
#ifndef COLLATZ1_BENCH_NAIVE_H
#define COLLATZ1_BENCH_NAIVE_H

#include <gmp.h>

// The search of collatz, loop for loop and comparison for comparison, but with
// 3x + 1 built in a big integer made and cleared each iteration and every
// factor 2 removed by its own one-bit shift into a fresh big integer. Leaves
// the same results in n and r and writes the same cycle message.
void naive_collatz(mpz_ptr n, mpz_ptr r);

#endif
