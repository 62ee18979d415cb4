// SPDX-License-Identifier: MIT
// Checks what collatz leaves in its two arguments and whether it writes the cycle message.

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

#include "collatz1.h"
#include "hand_traces.h"
#include "stdout_sink.h"

// Beside SearchCase, in the global namespace, where GoogleTest looks for it.
void PrintTo(const SearchCase &search, std::ostream *out)
{
    *out << "start " << search.start;
}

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
    std::string out = sink.fresh();
    EXPECT_FALSE(sink.bypassed()) << "the call wrote to descriptor 1 past stdout";
    return out;
}

std::string decimal(mpz_srcptr number)
{
    // Room for the digits, a sign and the terminating zero.
    std::string text(mpz_sizeinbase(number, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, number);
    text.resize(text.find('\0'));
    return text;
}

// Starts whose values were not traced by hand: the built-in start's peak and
// step were computed twice, independently of this program; 27's by a
// separate few-line script.
const SearchCase computed[] = {
    {"23035537407", "196", "68838156641548227040", false}, // the built-in start
    {"27", "77", "9232", false}, // the classic long climb: 9232 at step 77, ends on 23 at step 96
};

// Every start of the table: those above and those traced by hand.
std::vector<SearchCase> all_searches()
{
    std::vector<SearchCase> all(std::begin(computed), std::end(computed));
    all.insert(all.end(), std::begin(hand_traces), std::end(hand_traces));
    return all;
}

class CollatzSearch : public testing::TestWithParam<SearchCase> {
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
    const SearchCase &search = GetParam();
    ASSERT_EQ(mpz_set_str(n, search.start, 10), 0);
    mpz_set_si(r, 12345); // a stale value must not survive

    const std::string out = stdout_of([&] { collatz(n, r); });

    EXPECT_EQ(decimal(n), search.peak_step);
    EXPECT_EQ(decimal(r), search.peak);
    EXPECT_EQ(out, search.cycle ? cycle_message : "");
}

TEST_P(CollatzSearch, OneIntegerAsBothArgumentsEndsHoldingThePeak)
{
    const SearchCase &search = GetParam();
    ASSERT_EQ(mpz_set_str(n, search.start, 10), 0);

    // The start must be read unchanged to the end although it is also the
    // output; the step count is stored first and then overwritten.
    const std::string out = stdout_of([&] { collatz(n, n); });

    EXPECT_EQ(decimal(n), search.peak);
    EXPECT_EQ(out, search.cycle ? cycle_message : "");
}

std::string name_of(const testing::TestParamInfo<SearchCase> &info)
{
    std::string name = info.param.start[0] == '-' ? "minus" : "";
    name += info.param.start[0] == '-' ? info.param.start + 1 : info.param.start;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Starts, CollatzSearch, testing::ValuesIn(all_searches()), name_of);

} // namespace
