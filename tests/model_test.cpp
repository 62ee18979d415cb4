// SPDX-License-Identifier: MIT
// Compares collatz with a plain one-step-at-a-time model of the same search on many starts.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gmp.h>
#include <gmpxx.h>
#include <gtest/gtest.h>

#include "collatz1.h"
#include "hand_traces.h"
#include "model.h"
#include "stdout_sink.h"

namespace {

const char *const cycle_message = "\n!!!loop found!!!";

std::string describe(const Outcome &outcome)
{
    return "first " + outcome.first.get_str() + ", second " + outcome.second.get_str() +
           (outcome.cycle ? ", cycle message" : ", no cycle message");
}

// The model on its own, against the searches traced by hand: were it wrong
// the same way as collatz, the comparisons below would pass.
TEST(Model, FollowsHandTraces)
{
    for (const SearchCase &trace : hand_traces) {
        const Outcome got = model(mpz_class(trace.start));
        EXPECT_EQ(got.first, mpz_class(trace.peak_step)) << "start " << trace.start;
        EXPECT_EQ(got.second, mpz_class(trace.peak)) << "start " << trace.start;
        EXPECT_EQ(got.cycle, trace.cycle) << "start " << trace.start;
    }
}

// The steps the model shows, against the same hand traces: every value
// from the start at step 0 to the one its search stops on, through each exit.
struct Walk {
    long start;
    const char *values; // separated by spaces
};

const Walk walks[] = {
    {3, "3 10 5 16 8 4 2 1"},                 // below the start
    {7, "7 22 11 34 17 52 26 13 40 20 10 5"}, // below the start
    {0, "0 1 4 2 1 4"},                       // on the peak again
    {-7, "-7 -20 -10 -5 -14 -7"},             // back on the start
};

TEST(Model, ShowsEveryStepOfHandTraces)
{
    for (const Walk &walk : walks) {
        std::string seen;
        long next_step = 0;
        model(mpz_class(walk.start), [&](const mpz_class &step, const mpz_class &value) {
            EXPECT_EQ(step, next_step) << "start " << walk.start;
            ++next_step;
            seen += (seen.empty() ? "" : " ") + value.get_str();
        });
        EXPECT_EQ(seen, walk.values) << "start " << walk.start;
    }
}

// Runs collatz on starts one after another and keeps the first few
// disagreements with the model. Failures are reported only once standard
// output is back, since GoogleTest writes its messages there.
class Comparison {
  public:
    static constexpr size_t kept = 10;

    // collatz(n, r) with n and r two integers, against the model's outcome want.
    void separate(const mpz_class &start, const Outcome &want)
    {
        mpz_set(n_, start.get_mpz_t());
        mpz_set_si(r_, 12345); // a stale value must not survive
        collatz(n_, r_);
        Outcome got;
        got.first = mpz_class(n_);
        got.second = mpz_class(r_);
        got.cycle = cycle_seen(start);
        check(start, got, want);
    }

    // collatz(n, n): the start is read to the end and the peak stays.
    void same(const mpz_class &start)
    {
        mpz_set(n_, start.get_mpz_t());
        collatz(n_, n_);
        Outcome got;
        got.second = mpz_class(n_);
        got.cycle = cycle_seen(start);
        Outcome want = model(start);
        want.first = 0; // not observable: the peak overwrites it
        check(start, got, want);
    }

    [[nodiscard]] bool ready() const
    {
        return sink_.ok();
    }
    [[nodiscard]] bool bypassed() const
    {
        return sink_.bypassed();
    }
    // Ends the comparison: standard output is GoogleTest's again.
    void finish()
    {
        sink_.restore();
    }
    [[nodiscard]] bool full() const
    {
        return mismatches_.size() >= kept;
    }
    [[nodiscard]] size_t compared() const
    {
        return compared_;
    }
    [[nodiscard]] const std::vector<std::string> &mismatches() const
    {
        return mismatches_;
    }

    Comparison()
    {
        mpz_init2(n_, 256);
        mpz_init2(r_, 256);
    }
    ~Comparison()
    {
        mpz_clear(n_);
        mpz_clear(r_);
    }
    Comparison(const Comparison &) = delete;
    Comparison &operator=(const Comparison &) = delete;
    Comparison(Comparison &&) = delete;
    Comparison &operator=(Comparison &&) = delete;

  private:
    // Anything but nothing or exactly one cycle message is itself a mismatch.
    bool cycle_seen(const mpz_class &start)
    {
        const std::string out = sink_.fresh();
        if (!out.empty() && out != cycle_message && !full()) {
            mismatches_.push_back("start " + start.get_str() + ": collatz wrote \"" + out + "\"");
        }
        return !out.empty();
    }

    void check(const mpz_class &start, const Outcome &got, const Outcome &want)
    {
        ++compared_;
        if (!(got == want) && !full()) {
            mismatches_.push_back("start " + start.get_str() + ": collatz gave " + describe(got) +
                                  "; the model gave " + describe(want));
        }
    }

    StdoutSink sink_;
    mpz_t n_;
    mpz_t r_;
    size_t compared_ = 0;
    std::vector<std::string> mismatches_;
};

void report(Comparison &comparison, size_t expected_count)
{
    const bool bypassed = comparison.bypassed();
    comparison.finish();
    EXPECT_FALSE(bypassed) << "collatz wrote to descriptor 1 past stdout";
    for (const std::string &mismatch : comparison.mismatches()) {
        ADD_FAILURE() << mismatch;
    }
    if (comparison.full()) {
        ADD_FAILURE() << "stopped after the first " << Comparison::kept << " mismatches";
    } else {
        EXPECT_EQ(comparison.compared(), expected_count);
    }
}

// Every start of a range of machine integers.
struct Range {
    long first;
    long last;
};

void PrintTo(const Range &range, std::ostream *out)
{
    *out << "[" << range.first << ", " << range.last << "]";
}

class ModelRange : public testing::TestWithParam<Range> {};

TEST_P(ModelRange, AgreesOnEveryStart)
{
    const Range range = GetParam();
    Comparison comparison;
    ASSERT_TRUE(comparison.ready()) << "cannot send standard output to a temporary file";
    mpz_class start;
    for (long each = range.first; each <= range.last && !comparison.full(); ++each) {
        start = each;
        comparison.separate(start, model(std::int64_t{each}));
    }
    report(comparison, static_cast<size_t>(range.last - range.first + 1));
}

// [-100000, 1000000] in pieces that CTest can spread over the cores.
const Range ranges[] = {
    {-100000, -1},    {0, 199999},      {200000, 399999},
    {400000, 599999}, {600000, 799999}, {800000, 1000000},
};

std::string range_name(const testing::TestParamInfo<Range> &info)
{
    const auto bound = [](long value) {
        return value < 0 ? "minus" + std::to_string(-value) : std::to_string(value);
    };
    return bound(info.param.first) + "_to_" + bound(info.param.last);
}

INSTANTIATE_TEST_SUITE_P(Starts, ModelRange, testing::ValuesIn(ranges), range_name);

// Pseudo-random big starts. GMP's own generator with a fixed seed gives the
// same starts on every platform, so a failure can be replayed.
class RandomStarts {
  public:
    explicit RandomStarts(unsigned long seed)
    {
        gmp_randinit_default(state_);
        gmp_randseed_ui(state_, seed);
    }
    ~RandomStarts()
    {
        gmp_randclear(state_);
    }
    RandomStarts(const RandomStarts &) = delete;
    RandomStarts &operator=(const RandomStarts &) = delete;
    RandomStarts(RandomStarts &&) = delete;
    RandomStarts &operator=(RandomStarts &&) = delete;

    // A number in [low, high].
    unsigned long between(unsigned long low, unsigned long high)
    {
        return low + gmp_urandomm_ui(state_, high - low + 1);
    }

    // Exactly bits bits, uniform below the top one.
    mpz_class uniform(mp_bitcnt_t bits)
    {
        mpz_class value;
        mpz_urandomb(value.get_mpz_t(), state_, bits - 1);
        mpz_setbit(value.get_mpz_t(), bits - 1);
        return value;
    }

    // Long runs of ones and zeros, the shape that makes trajectories climb.
    mpz_class runs(mp_bitcnt_t bits)
    {
        mpz_class value;
        mpz_rrandomb(value.get_mpz_t(), state_, bits);
        return value;
    }

  private:
    gmp_randstate_t state_;
};

// How a start reaches collatz: as two integers, or as one passed twice.
enum class Passing { separate, same };

// Compares collatz with the model on count starts, the i-th drawn by
// draw(random, i) from a generator seeded with seed.
template <typename Draw>
void compare_drawn(unsigned long seed, size_t count, Passing passing, Draw draw)
{
    RandomStarts random(seed);
    Comparison comparison;
    ASSERT_TRUE(comparison.ready()) << "cannot send standard output to a temporary file";
    for (size_t i = 0; i < count && !comparison.full(); ++i) {
        const mpz_class start = draw(random, i);
        if (passing == Passing::same) {
            comparison.same(start);
        } else {
            comparison.separate(start, model(start));
        }
    }
    report(comparison, count);
}

// Odd and even starts of 64 to 4096 bits, half uniform, half with long runs.
TEST(ModelRandom, AgreesOnBigStartsOfEitherParity)
{
    compare_drawn(20240601, 2000, Passing::separate, [](RandomStarts &random, size_t index) {
        const mp_bitcnt_t bits = random.between(64, 4096);
        mpz_class start = index % 4 < 2 ? random.uniform(bits) : random.runs(bits);
        if (index % 2 == 0) {
            mpz_setbit(start.get_mpz_t(), 0);
        } else {
            mpz_clrbit(start.get_mpz_t(), 0);
        }
        return start;
    });
}

// A start whose low k bits are all 1 climbs through k multiply-and-adds, each
// but the last followed by a single halving, before it can fall: the longest
// searches per bit.
TEST(ModelRandom, AgreesOnLongClimbs)
{
    compare_drawn(7, 300, Passing::separate, [](RandomStarts &random, size_t /*index*/) {
        const mp_bitcnt_t bits = random.between(64, 4096);
        const mp_bitcnt_t ones = random.between(bits / 8, bits);
        mpz_class start = random.uniform(bits);
        start |= (mpz_class(1) << ones) - 1;
        return start;
    });
}

// Negative starts of 2 to 2000 bits, half uniform, half with long runs; the
// small ones, and the negative cycles through -1, -5 and -17, are ModelRange's.
TEST(ModelRandom, AgreesOnNegativeStarts)
{
    compare_drawn(1999, 1500, Passing::separate, [](RandomStarts &random, size_t index) {
        const mp_bitcnt_t bits = random.between(2, 2000);
        const mpz_class start = index % 2 == 0 ? random.uniform(bits) : random.runs(bits);
        return mpz_class(-start);
    });
}

// One integer as both arguments: first every start in [-300, 300], which
// reach each of the three exits, then big starts of every kind above.
TEST(ModelRandom, AgreesWithOneIntegerAsBothArguments)
{
    constexpr long small = 300;
    constexpr size_t small_count = 2 * small + 1;
    compare_drawn(42, small_count + 1000, Passing::same, [](RandomStarts &random, size_t index) {
        if (index < small_count) {
            return mpz_class(static_cast<long>(index) - small);
        }
        const mp_bitcnt_t bits = random.between(64, index % 3 == 2 ? 2000 : 4096);
        mpz_class start = index % 2 == 0 ? random.uniform(bits) : random.runs(bits);
        if (index % 3 == 2) {
            start = -start;
        }
        return start;
    });
}

} // namespace
