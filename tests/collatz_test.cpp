// SPDX-License-Identifier: MIT
// Checks what collatz leaves in its two arguments and whether it writes the cycle message.

#include <ostream>
#include <string>

#include <gmp.h>
#include <gtest/gtest.h>

#include "stdout_sink.h"

void collatz(__mpz_struct *n, __mpz_struct *r);

namespace {

const char *const cycle_message = "\n!!!loop found!!!";

// Runs action and returns what it wrote to standard output.
template <typename Action> std::string stdout_of(Action action)
{
    StdoutSink sink;
    // Were the redirection to fail, the output would escape and an empty
    // capture would pass every case that expects no cycle message.
    EXPECT_TRUE(sink.ok()) << "cannot send standard output to a temporary file";
    action();
    return sink.fresh();
}

std::string decimal(mpz_srcptr number)
{
    // Room for the digits, a sign and the terminating zero.
    std::string text(mpz_sizeinbase(number, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, number);
    text.resize(text.find('\0'));
    return text;
}

struct Search {
    const char *start;
    const char *peak_step; // left in the first argument
    const char *peak;      // left in the second argument
    bool cycle;
};

void PrintTo(const Search &search, std::ostream *out)
{
    *out << "start " << search.start;
}

// Expected values: the built-in start's peak and step were computed twice,
// independently of this program; 27 by a separate few-line script; the other
// small starts are traced by hand, e.g.
// 7 -> 22 -> 11 -> 34 -> 17 -> 52 (step 5, the peak) -> 26 -> 13 -> 40 -> 20 -> 10 -> 5
// (step 11, below 7). Between them they reach all three exits of the search.
const Search searches[] = {
    {"23035537407", "196", "68838156641548227040", false}, // the built-in start
    {"3", "3", "16", false},     // 10, 5, 16, 8, 4, 2, 1: ends below the start
    {"5", "1", "16", false},     // 16, then 1 at step 5
    {"7", "5", "52", false},     // three new peaks over four iterations
    {"15", "7", "160", false},   // peak 160 at step 7, ends on 5 at step 12
    {"27", "77", "9232", false}, // the classic long climb: 9232 at step 77, ends on 23 at step 96
    {"1", "1", "4", true},       // 4, then 1 at step 3: back on the start
    {"0", "2", "4", true},       // 1 (no halving), 4, 1, then 4 again: meets its peak
    {"2", "6", "52", false},     // even: 7 at step 1 with no halving, peak 52 at step 6
    {"-1", "0", "-1", true},     // -2, -1: back on the start, the peak never raised
    {"-5", "0", "-5", false},    // -14, -7: below the start after one iteration
    {"-7", "0", "-7", true},     // -20, -5, -14, -7: back on the start
    {"-3", "5", "-2", true},     // -8, -1, -2 (new peak at step 5), -1, -2: meets its peak
};

class CollatzSearch : public testing::TestWithParam<Search> {
  protected:
    void SetUp() override
    {
        mpz_init2(n, 256);
        mpz_init2(r, 256);
    }
    void TearDown() override
    {
        mpz_clear(n);
        mpz_clear(r);
    }
    mpz_t n;
    mpz_t r;
};

TEST_P(CollatzSearch, LeavesPeakStepAndPeak)
{
    const Search &search = GetParam();
    ASSERT_EQ(mpz_set_str(n, search.start, 10), 0);
    mpz_set_si(r, 12345); // a stale value must not survive

    const std::string out = stdout_of([&] { collatz(n, r); });

    EXPECT_EQ(decimal(n), search.peak_step);
    EXPECT_EQ(decimal(r), search.peak);
    EXPECT_EQ(out, search.cycle ? cycle_message : "");
}

TEST_P(CollatzSearch, OneIntegerAsBothArgumentsEndsHoldingThePeak)
{
    const Search &search = GetParam();
    ASSERT_EQ(mpz_set_str(n, search.start, 10), 0);

    // The start must be read unchanged to the end although it is also the
    // output; the step count is stored first and then overwritten.
    const std::string out = stdout_of([&] { collatz(n, n); });

    EXPECT_EQ(decimal(n), search.peak);
    EXPECT_EQ(out, search.cycle ? cycle_message : "");
}

std::string name_of(const testing::TestParamInfo<Search> &info)
{
    std::string name = info.param.start[0] == '-' ? "minus" : "";
    name += info.param.start[0] == '-' ? info.param.start + 1 : info.param.start;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Starts, CollatzSearch, testing::ValuesIn(searches), name_of);

} // namespace
