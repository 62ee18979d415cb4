// SPDX-License-Identifier: MIT
// The tests' independent model of the search, the plain 3x + 1 map one step at a time on gmpxx;
// model_test holds collatz against it, and the README's picture is drawn from its steps.
#ifndef COLLATZ1_TESTS_MODEL_H
#define COLLATZ1_TESTS_MODEL_H

#include <cstdint>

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

// A machine integer as an mpz_class, exactly (gmpxx takes a long, 32 bits wide on some machines).
inline const mpz_class &wide(const mpz_class &value)
{
    return value;
}
inline mpz_class wide(std::int64_t value)
{
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    mpz_class result;
    mpz_import(result.get_mpz_t(), 1, 1, sizeof magnitude, 0, 0, &magnitude);
    return value < 0 ? mpz_class(-result) : result;
}

inline bool odd(const mpz_class &value)
{
    return mpz_odd_p(value.get_mpz_t()) != 0;
}
inline bool odd(std::int64_t value)
{
    return value % 2 != 0;
}

// The model: the plain 3x + 1 map, one step per turn of the loop, each
// halving removing a single factor 2. It shares the search's rules (the
// first step multiplies and adds whatever the start is, each such result is
// measured against the peak, each odd value against the start) but not its
// shape: the search removes all factors 2 of an iteration in one shift.
// It runs on mpz_class, or on std::int64_t where every value of the
// trajectory fits in one, several times faster: below 2^39 for the starts in
// [-100000, 1000000].
// see(step, value) is shown every value of the trajectory in turn: the start
// at step 0, then each step's result up to the one the search stops on.
template <typename Integer, typename See> Outcome model(const Integer &start, See see)
{
    Integer peak = start; // its step stays 0 until it is raised
    Integer peak_step = 0;
    Integer value = start;
    Integer step = 0;
    see(step, value);
    bool triple = true;
    for (;;) {
        ++step;
        if (triple) {
            value = 3 * value + 1;
            see(step, value);
            if (value == peak) {
                return {wide(peak_step), wide(peak), true};
            }
            if (value > peak) {
                peak = value;
                peak_step = step;
            }
        } else {
            value /= 2; // value is even here, so the division is exact for either sign
            see(step, value);
        }
        triple = odd(value);
        if (triple && value <= start) {
            return {wide(peak_step), wide(peak), value == start};
        }
    }
}

// The model when only the outcome matters.
template <typename Integer> Outcome model(const Integer &start)
{
    return model(start, [](const Integer & /*step*/, const Integer & /*value*/) {});
}

#endif
