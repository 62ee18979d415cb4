// SPDX-License-Identifier: MIT
// The one declaration of collatz, the search of collatz1.cpp, for the tests and the benchmark.
#ifndef COLLATZ1_TESTS_COLLATZ1_H
#define COLLATZ1_TESTS_COLLATZ1_H

#include <gmp.h>

// What it leaves in n and r is said at its definition. collatz1.cpp keeps no
// header of its own: were this declaration to stray from the definition, it
// would name another C++ function, and every test would fail to link.
void collatz(__mpz_struct *n, __mpz_struct *r);

#endif
