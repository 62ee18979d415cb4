// SPDX-License-Identifier: MIT
// collatz1_bench: times collatz against a naive rendering of its search, on starts of growing size.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <gmp.h>

#include "collatz1.h"
#include "naive.h"
#include "stdout_sink.h"

namespace {

// Both searches have collatz's signature; their benchmarks' names begin with these.
using Search = void (*)(mpz_ptr, mpz_ptr);
constexpr const char *fast_name = "collatz";
constexpr const char *naive_name = "naive";

constexpr const char *builtin_start = "23035537407";
constexpr int decimal_base = 10;
// 2^k - 1 rises for k - 1 iterations, each halving 3x + 1 once, before one
// can fall: a long search for its size, and the family whose growth the
// library fits.
const int all_ones_bits[] = {1000, 3000, 10000, 30000, 100000};
// Odd starts of exactly these sizes, drawn from a fixed seed so that every run
// times the same ones; their searches end after a few iterations, as most do.
const unsigned long random_bits[] = {1000, 10000};
constexpr unsigned long random_seed = 20240601;

[[noreturn]] void die(const std::string &what)
{
    (void)std::fprintf(stderr, "collatz1_bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

// A big integer with the room the program gives its own, cleared on leaving scope.
class Integer {
  public:
    Integer()
    {
        mpz_init2(value_, initial_room);
    }
    ~Integer()
    {
        mpz_clear(value_);
    }
    Integer(const Integer &) = delete;
    Integer &operator=(const Integer &) = delete;
    Integer(Integer &&) = delete;
    Integer &operator=(Integer &&) = delete;

    mpz_ptr get()
    {
        return value_;
    }

  private:
    mpz_t value_;
};

void make_all_ones(mpz_ptr start, unsigned long bits)
{
    mpz_set_ui(start, 0);
    mpz_setbit(start, bits);
    mpz_sub_ui(start, start, 1);
}

// Runs search and returns what it wrote to standard output: the cycle
// message is the only thing a search may write.
template <typename Call> std::string stdout_of(Call call)
{
    StdoutSink sink;
    if (!sink.ok()) {
        die(std::string("cannot send standard output to a temporary file: ") +
            std::strerror(errno));
    }
    call();
    return sink.fresh();
}

// Runs both searches on start and stops the program unless they leave the
// same values in both arguments and write the same text.
void check_agreement(mpz_srcptr start, const std::string &name)
{
    Integer fast_n;
    Integer fast_r;
    Integer naive_n;
    Integer naive_r;
    mpz_set(fast_n.get(), start);
    mpz_set(naive_n.get(), start);
    const std::string fast_out = stdout_of([&] { collatz(fast_n.get(), fast_r.get()); });
    const std::string naive_out = stdout_of([&] { naive_collatz(naive_n.get(), naive_r.get()); });
    const bool same_step = mpz_cmp(fast_n.get(), naive_n.get()) == 0;
    const bool same_peak = mpz_cmp(fast_r.get(), naive_r.get()) == 0;
    if (!same_step || !same_peak || fast_out != naive_out) {
        die("collatz and the naive search disagree on start " + name + ":" +
            (same_step ? "" : " step of the peak") + (same_peak ? "" : " peak") +
            (fast_out == naive_out ? "" : " cycle message"));
    }
}

// Times search on start. The search overwrites its first argument, so every
// call begins by copying the start back in. The copy stays inside the timing:
// it is one pass over the start's limbs, tiny beside a search that makes
// several such passes per iteration, and it is the same for both routines,
// whereas pausing the timer around it would cost more than the copy itself.
void time_search(benchmark::State &state, Search search, mpz_srcptr start)
{
    Integer n;
    Integer r;
    for ([[maybe_unused]] auto iteration : state) {
        mpz_set(n.get(), start);
        search(n.get(), r.get());
    }
    state.counters["bits"] = static_cast<double>(mpz_sizeinbase(start, 2));
}

// The 2^k - 1 family: k is the benchmark's argument and the N of the fit.
void time_all_ones(benchmark::State &state, Search search)
{
    Integer start;
    make_all_ones(start.get(), static_cast<unsigned long>(state.range(0)));
    time_search(state, search, start.get());
    state.SetComplexityN(state.range(0));
}

// The library's console report, then a table, in Markdown, that sets each
// start's collatz time beside its naive time: the median of the repetitions
// when there are several, else the one measurement. CPU time, so that time
// the machine gives other processes does not count.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // The growth fit's rows are aggregates too, named BigO and RMS.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool lone = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || lone) {
                kept_.push_back(run);
                repeated_ = repeated_ || median;
            }
        }
    }

    void Finalize() override
    {
        std::ostream &out = GetOutputStream();
        out << "\ncollatz against the naive search, " << (repeated_ ? "median " : "")
            << "CPU time per call:\n\n"
            << "| start | bits | collatz | naive | naive/collatz |\n"
            << "|---|--:|--:|--:|--:|\n";
        for (const Run &fast : kept_) {
            const std::string start = start_of(fast, fast_name);
            for (const Run &naive : kept_) {
                if (start_of(naive, naive_name) == start && !start.empty()) {
                    out << "| " << start << " | " << std::fixed << std::setprecision(0)
                        << fast.counters.at("bits").value << " | " << time_of(fast) << " | "
                        << time_of(naive) << " | " << std::setprecision(2)
                        << seconds_of(naive) / seconds_of(fast) << " |\n"
                        << std::defaultfloat;
                }
            }
        }
    }

  private:
    // The start a run of routine timed, the part of its name after the
    // routine's; "" for a run of the other routine.
    static std::string start_of(const Run &run, const std::string &routine)
    {
        const std::string name = run.run_name.str();
        return name.rfind(routine + "/", 0) == 0 ? name.substr(routine.size() + 1) : "";
    }

    static double seconds_of(const Run &run)
    {
        return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    // The time in the unit the benchmark was given, as the library prints it.
    static std::string time_of(const Run &run)
    {
        std::ostringstream text;
        text << std::setprecision(3) << run.GetAdjustedCPUTime() << ' '
             << benchmark::GetTimeUnitString(run.time_unit);
        return text.str();
    }

    std::vector<Run> kept_;
    bool repeated_ = false;
};

// A start timed on its own, by the part of its benchmarks' names after the routine's.
using NamedStart = std::pair<std::string, mpz_srcptr>;

// Registers both routines on every start, one right after the other, so that
// the two of a pair run under the same conditions; the 2^k - 1 family last.
void register_searches(const std::vector<NamedStart> &starts)
{
    const std::pair<const char *, Search> routines[] = {{fast_name, collatz},
                                                        {naive_name, naive_collatz}};
    for (const auto &[start_name, start] : starts) {
        for (const auto &[name, search] : routines) {
            const std::string full_name = std::string(name) + "/" + start_name;
            // A named pointer: RegisterBenchmark takes a const char * in Google Benchmark 1.7
            // and a std::string from 1.8 on, and this compiles against both (1.7 is Debian
            // 12's: goes once the gate's machine runs 13).
            const char *const benchmark_name = full_name.c_str();
            benchmark::RegisterBenchmark(benchmark_name, time_search, search, start)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const auto &[name, search] : routines) {
        const std::string full_name = std::string(name) + "/2^k-1";
        const char *const benchmark_name = full_name.c_str();
        auto *family = benchmark::RegisterBenchmark(benchmark_name, time_all_ones, search);
        for (const int bits : all_ones_bits) {
            family->Arg(bits);
        }
        family->Complexity()->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }

    Integer builtin;
    if (mpz_set_str(builtin.get(), builtin_start, decimal_base) != 0) {
        die(std::string("not a decimal number: ") + builtin_start);
    }
    std::vector<NamedStart> starts = {{"builtin", builtin.get()}};
    Integer randoms[std::size(random_bits)];
    gmp_randstate_t random;
    gmp_randinit_mt(random);
    gmp_randseed_ui(random, random_seed);
    for (std::size_t i = 0; i < std::size(random_bits); ++i) {
        // Forcing the top bit fixes the size, forcing the low bit makes it odd.
        mpz_urandomb(randoms[i].get(), random, random_bits[i]);
        mpz_setbit(randoms[i].get(), random_bits[i] - 1);
        mpz_setbit(randoms[i].get(), 0);
        starts.emplace_back("random/" + std::to_string(random_bits[i]), randoms[i].get());
    }
    gmp_randclear(random);

    // No timing before both searches are known to agree on every start.
    for (const auto &[name, start] : starts) {
        check_agreement(start, name);
    }
    for (const int bits : all_ones_bits) {
        Integer start;
        make_all_ones(start.get(), static_cast<unsigned long>(bits));
        check_agreement(start.get(), "2^k-1/" + std::to_string(bits));
    }

    register_searches(starts);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
