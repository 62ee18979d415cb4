// SPDX-License-Identifier: MIT
// The tests' independent model of the search, the plain 3x + 1 map one step at a time on gmpxx;
// model_test holds collatz against it, and the README's picture is drawn from its steps.
#ifndef COLLATZ1_TESTS_MODEL_H
#define COLLATZ1_TESTS_MODEL_H

#include <gmp.h>
#include <gmpxx.h>

// What one search leaves behind: both arguments and whether it met a cycle.
struct Outcome {
    mpz_class first;
    mpz_class second;
    bool cycle = false;
};

inline bool operator==(const Outcome &left, const Outcome &right)
{
    return left.first == right.first && left.second == right.second && left.cycle == right.cycle;
}

// The model: the plain 3x + 1 map, one step per turn of the loop, each
// halving removing a single factor 2. It shares the search's rules (the
// first step multiplies and adds whatever the start is, each such result is
// measured against the peak, each odd value against the start) but not its
// shape: the search removes all factors 2 of an iteration in one shift.
// see(step, value) is shown every value of the trajectory in turn: the start
// at step 0, then each step's result up to the one the search stops on.
template <typename See> Outcome model(const mpz_class &start, See see)
{
    Outcome out;
    out.second = start; // the peak; its step stays 0 until it is raised
    mpz_class value = start;
    mpz_class step = 0;
    see(step, value);
    bool triple = true;
    for (;;) {
        ++step;
        if (triple) {
            value = 3 * value + 1;
            see(step, value);
            if (value == out.second) {
                out.cycle = true;
                return out;
            }
            if (value > out.second) {
                out.second = value;
                out.first = step;
            }
        } else {
            value /= 2; // value is even here, so the division is exact for either sign
            see(step, value);
        }
        triple = mpz_odd_p(value.get_mpz_t()) != 0;
        if (triple && value <= start) {
            out.cycle = value == start;
            return out;
        }
    }
}

// The model when only the outcome matters.
inline Outcome model(const mpz_class &start)
{
    return model(start, [](const mpz_class & /*step*/, const mpz_class & /*value*/) {});
}

#endif
