// SPDX-License-Identifier: MIT
// The one declaration of collatz, the search of collatz1.cpp, and of the room it gives each value,
// for the tests and the benchmark.
#ifndef COLLATZ1_TESTS_COLLATZ1_H
#define COLLATZ1_TESTS_COLLATZ1_H

#include <gmp.h>

// What it leaves in n and r is said at its definition. collatz1.cpp keeps no
// header of its own, but the copy of it that the tests and the benchmark call
// is compiled with this declaration in view (CMakeLists.txt): were a
// parameter type to stray, this would name another C++ function, which no
// program that calls it could link.
void collatz(__mpz_struct *n, __mpz_struct *r);

// The room collatz1.cpp gives every big integer it creates, which this makes
// visible to the benchmark's naive search, so that both start from values of
// the same size.
extern const mp_bitcnt_t initial_room;

#endif
