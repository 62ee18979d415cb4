// SPDX-License-Identifier: MIT
// collatz1_bench: times collatz against a naive rendering of its search, on starts of growing size.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gmp.h>

#include "naive.h"
#include "stdout_sink.h"

void collatz(__mpz_struct *n, __mpz_struct *r);

namespace {

constexpr mp_bitcnt_t initial_room = 256;

// Any fixed seed will do: it only has to give the same starts on every run.
constexpr unsigned long random_seed = 20240601;

enum class Kind { decimal, all_ones, random_odd };

// One start of the benchmark. all_ones is 2^bits - 1, whose trajectory climbs
// for bits iterations before it falls; random_odd has exactly bits bits.
struct Case {
    const char *name;
    Kind kind;
    const char *text;
    unsigned long bits;
};

const Case cases[] = {
    {"builtin", Kind::decimal, "23035537407", 0},
    {"2^1000-1", Kind::all_ones, nullptr, 1000},
    {"2^10000-1", Kind::all_ones, nullptr, 10000},
    {"2^100000-1", Kind::all_ones, nullptr, 100000},
    {"random1000", Kind::random_odd, nullptr, 1000},
    {"random10000", Kind::random_odd, nullptr, 10000},
};
constexpr std::size_t case_count = sizeof cases / sizeof cases[0];

// The routine names in the benchmark names, which the ratio table pairs up.
constexpr const char *fast_name = "collatz";
constexpr const char *naive_name = "naive";

constexpr int decimal_base = 10;

[[noreturn]] void die(const std::string &what)
{
    (void)std::fprintf(stderr, "collatz1_bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void die_errno(const char *what)
{
    die(std::string(what) + ": " + std::strerror(errno));
}

void make_start(mpz_ptr start, const Case &c, gmp_randstate_t random)
{
    switch (c.kind) {
    case Kind::decimal:
        if (mpz_set_str(start, c.text, decimal_base) != 0) {
            die(std::string("not a decimal number: ") + c.text);
        }
        break;
    case Kind::all_ones:
        mpz_set_ui(start, 0);
        mpz_setbit(start, c.bits);
        mpz_sub_ui(start, start, 1);
        break;
    case Kind::random_odd:
        // Forcing the top bit fixes the size, forcing the low bit makes it odd.
        mpz_urandomb(start, random, c.bits);
        mpz_setbit(start, c.bits - 1);
        mpz_setbit(start, 0);
        break;
    }
}

// Runs search and returns what it wrote to standard output: the cycle
// message is the only thing a search may write.
template <typename Search> std::string stdout_of(Search search)
{
    StdoutSink sink;
    if (!sink.ok()) {
        die_errno("cannot send standard output to a temporary file");
    }
    search();
    return sink.fresh();
}

// Runs both searches on start and stops the program unless they leave the
// same values in both arguments and write the same text. Returns the number
// of steps of the whole search, as the naive search counts it.
double check_agreement(mpz_srcptr start, const char *name)
{
    mpz_t fast_n;
    mpz_t fast_r;
    mpz_t naive_n;
    mpz_t naive_r;
    mpz_t total_steps;
    mpz_init2(fast_n, initial_room);
    mpz_init2(fast_r, initial_room);
    mpz_init2(naive_n, initial_room);
    mpz_init2(naive_r, initial_room);
    mpz_init2(total_steps, initial_room);

    mpz_set(fast_n, start);
    mpz_set(naive_n, start);
    const std::string fast_out = stdout_of([&] { collatz(fast_n, fast_r); });
    const std::string naive_out = stdout_of([&] { naive_collatz(naive_n, naive_r, total_steps); });
    const bool same_step = mpz_cmp(fast_n, naive_n) == 0;
    const bool same_peak = mpz_cmp(fast_r, naive_r) == 0;
    const bool same_out = fast_out == naive_out;
    const double steps = mpz_get_d(total_steps);

    mpz_clear(fast_n);
    mpz_clear(fast_r);
    mpz_clear(naive_n);
    mpz_clear(naive_r);
    mpz_clear(total_steps);

    if (!same_step || !same_peak || !same_out) {
        die(std::string("collatz and the naive search disagree on start ") + name + ":" +
            (same_step ? "" : " step of the peak") + (same_peak ? "" : " peak") +
            (same_out ? "" : " cycle message"));
    }
    return steps;
}

// Both routines under one signature; collatz does not report the whole
// search's length, so its third argument is left alone.
using Search = void (*)(mpz_ptr, mpz_ptr, mpz_ptr);

void fast_search(mpz_ptr n, mpz_ptr r, mpz_ptr /*total_steps*/)
{
    collatz(n, r);
}

// Times search on start. The search overwrites its first argument, so every
// call begins by copying the start back in. The copy stays inside the timing:
// it is one pass over the start's limbs, tiny beside a search that makes
// several such passes per iteration, and it is the same for both routines,
// whereas pausing the timer around it would cost more than the copy itself.
void time_search(benchmark::State &state, Search search, mpz_srcptr start, double steps)
{
    mpz_t n;
    mpz_t r;
    mpz_t total_steps;
    mpz_init2(n, initial_room);
    mpz_init2(r, initial_room);
    mpz_init2(total_steps, initial_room);

    for ([[maybe_unused]] auto iteration : state) {
        mpz_set(n, start);
        search(n, r, total_steps);
    }
    state.counters["bits"] = benchmark::Counter(static_cast<double>(mpz_sizeinbase(start, 2)));
    state.counters["steps/s"] =
        benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate);

    mpz_clear(n);
    mpz_clear(r);
    mpz_clear(total_steps);
}

std::string format_seconds(double seconds)
{
    constexpr double milli = 1e-3;
    constexpr double micro = 1e-6;
    constexpr double nano = 1e-9;
    std::ostringstream text;
    text << std::setprecision(3);
    if (seconds >= 1) {
        text << seconds << " s";
    } else if (seconds >= milli) {
        text << seconds / milli << " ms";
    } else if (seconds >= micro) {
        text << seconds / micro << " us";
    } else {
        text << seconds / nano << " ns";
    }
    return text.str();
}

// The console report, followed by a table, in Markdown, that pairs every
// start's collatz time with its naive time: the median of the repetitions
// when there are several, else the one measurement. CPU time, so that time
// the machine spends on other processes does not count.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &reports) override
    {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (single || median)) {
                Measure &measure = measures_[run.run_name.function_name];
                measure.seconds =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                measure.bits = counter_of(run, "bits");
                measure.steps_per_second = counter_of(run, "steps/s");
                repeated_ = repeated_ || median;
            }
        }
    }

    void Finalize() override
    {
        std::ostream &out = GetOutputStream();
        out << "\ncollatz against the naive search, " << (repeated_ ? "median " : "")
            << "CPU time per call:\n\n"
            << "| start | bits | collatz | naive | naive/collatz | collatz steps/s |\n"
            << "|---|--:|--:|--:|--:|--:|\n";
        for (const Case &c : cases) {
            const Measure fast = measure_of(fast_name, c.name);
            const Measure naive = measure_of(naive_name, c.name);
            if (fast.seconds <= 0 || naive.seconds <= 0) {
                continue;
            }
            const double ratio = naive.seconds / fast.seconds;
            out << "| " << c.name << " | " << fast.bits << " | " << format_seconds(fast.seconds)
                << " | " << format_seconds(naive.seconds) << " | " << std::fixed
                << std::setprecision(2) << ratio << (ratio > 1 ? "" : " (collatz not faster)")
                << " | " << std::setprecision(1) << fast.steps_per_second / mega << " M |"
                << std::defaultfloat << std::setprecision(default_precision) << '\n';
        }
        report_growth(out);
    }

  private:
    struct Measure {
        double seconds = 0;
        double bits = 0;
        double steps_per_second = 0;
    };

    static constexpr double mega = 1e6;
    static constexpr int default_precision = 6;

    static double counter_of(const Run &run, const char *name)
    {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0 : found->second.value;
    }

    Measure measure_of(const char *routine, const char *start) const
    {
        const auto found = measures_.find(std::string(routine) + "/" + start);
        return found == measures_.end() ? Measure{} : found->second;
    }

    // How collatz's time grows from one 2^k - 1 to the next, ten times longer:
    // the exponent e in time ~ k^e.
    void report_growth(std::ostream &out) const
    {
        const char *const all_ones[] = {"2^1000-1", "2^10000-1", "2^100000-1"};
        out << '\n';
        for (std::size_t i = 1; i < sizeof all_ones / sizeof all_ones[0]; ++i) {
            const double before = measure_of(fast_name, all_ones[i - 1]).seconds;
            const double after = measure_of(fast_name, all_ones[i]).seconds;
            if (before > 0 && after > 0) {
                out << "collatz time from " << all_ones[i - 1] << " to " << all_ones[i] << ": x"
                    << std::setprecision(3) << after / before << ", time ~ k^"
                    << std::log10(after / before) << std::setprecision(default_precision) << '\n';
            }
        }
    }

    std::map<std::string, Measure> measures_;
    bool repeated_ = false;
};

// Registers both routines on every start, collatz first, so that each pair
// runs under the same conditions one right after the other.
void register_searches(mpz_t *starts, const double *steps)
{
    for (std::size_t i = 0; i < case_count; ++i) {
        const benchmark::TimeUnit unit =
            cases[i].kind == Kind::all_ones ? benchmark::kMillisecond : benchmark::kMicrosecond;
        benchmark::RegisterBenchmark((std::string(fast_name) + "/" + cases[i].name).c_str(),
                                     time_search, fast_search, starts[i], steps[i])
            ->Unit(unit);
        benchmark::RegisterBenchmark((std::string(naive_name) + "/" + cases[i].name).c_str(),
                                     time_search, naive_collatz, starts[i], steps[i])
            ->Unit(unit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }

    mpz_t starts[case_count];
    double steps[case_count];
    gmp_randstate_t random;
    gmp_randinit_mt(random);
    gmp_randseed_ui(random, random_seed);
    for (std::size_t i = 0; i < case_count; ++i) {
        mpz_init2(starts[i], initial_room);
        make_start(starts[i], cases[i], random);
    }
    gmp_randclear(random);

    // No timing before both searches are known to agree on every start.
    for (std::size_t i = 0; i < case_count; ++i) {
        steps[i] = check_agreement(starts[i], cases[i].name);
    }

    register_searches(starts, steps);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (mpz_t &start : starts) {
        mpz_clear(start);
    }
    return EXIT_SUCCESS;
}
