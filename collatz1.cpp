// SPDX-License-Identifier: MIT
// collatz1: follow one Collatz (3x + 1) trajectory from a built-in start and report its peak.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gmp.h>

// Room given to every big integer when it is created. The built-in start's
// whole search fits in it (its peak needs 66 bits), so that search never
// enlarges a value; larger starts simply grow as GMP needs.
constexpr mp_bitcnt_t initial_room = 256;

static void report_loop()
{
    std::printf("\n!!!loop found!!!");
}

// x becomes 3x + 1, one step.
static void multiply_and_add(mpz_ptr value, mpz_ptr steps)
{
    mpz_mul_ui(value, value, 3);
    mpz_add_ui(value, value, 1);
    mpz_add_ui(steps, steps, 1);
}

// Every factor 2 leaves in one shift, each counted as a step. value is never
// 0 here (3x + 1 is not 0 for any integer x), so the scan finds a set bit;
// the division is exact, so rounding toward zero keeps the sign.
static void remove_twos(mpz_ptr value, mpz_ptr steps)
{
    const mp_bitcnt_t twos = mpz_scan1(value, 0);
    mpz_tdiv_q_2exp(value, value, twos);
    mpz_add_ui(steps, steps, twos);
}

// Follow the start's trajectory in n until an odd value falls below the start
// or a cycle closes, back on the start or on the peak again. Leaves in n the
// step at which the peak was first reached, and in r the peak (n may be r).
void collatz(__mpz_struct *n, __mpz_struct *r)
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
        multiply_and_add(value, steps);

        // Only a strictly larger value is a new peak, so peak_step keeps the
        // first step it was reached at; meeting the peak again is a cycle.
        const int against_peak = mpz_cmp(value, peak);
        if (against_peak == 0) {
            report_loop();
            break;
        }
        if (against_peak > 0) {
            mpz_set(peak, value);
            mpz_set(peak_step, steps);
        }

        remove_twos(value, steps);

        // n still holds the start: the results are stored only below.
        const int against_start = mpz_cmp(value, n);
        if (against_start > 0) {
            continue;
        }
        if (against_start == 0) {
            report_loop();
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

// Push the buffered report out and make sure it arrived: a report lost on a
// full disk or a closed stdout must not end with a success status. The flush
// catches a failure of the last write; the error flag one of an earlier write,
// which a line-buffered stdout (a terminal's) makes once per line, even when
// the last write succeeds.
static int finish_report()
{
    if (std::fflush(stdout) == 0) {
        if (std::ferror(stdout) == 0) {
            return 0;
        }
    }
    (void)std::fprintf(stderr, "collatz1: write error: %s\n", std::strerror(errno));
    return 1;
}

int main()
{
    static mpz_t n;
    static mpz_t r;
    mpz_init2(n, initial_room);
    mpz_init2(r, initial_room);

    mpz_set_str(n, "23035537407", 0);
    gmp_printf("\nn=%Zd", n);
    collatz(n, r);
    gmp_printf("\nr=%Zd", r);
    gmp_printf("\nc=%Zd", n);

    mpz_clear(n);
    mpz_clear(r);
    return finish_report();
}
