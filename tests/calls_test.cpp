// SPDX-License-Identifier: MIT
// Records every GMP call of one search and compares it with the sequence written out by hand.
//
// This file is linked with -Wl,--wrap for each GMP function that
// tests/CMakeLists.txt lists as traced, so the program's calls reach the
// __wrap_ functions below, which note the call and then do the real work
// through __real_. Only calls made while a trace is open are noted; the
// test's own set-up goes through unseen.

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

#include "collatz1.h"
// __real_ of every traced function, made from the list in tests/CMakeLists.txt.
#include "gmp_traced.h"

namespace {

// What the program's GMP calls act on, named by the role of each big integer.
struct Trace {
    std::vector<std::string> calls;
    std::map<const void *, std::string> names;
    std::vector<std::string> unnamed; // handed out to values as they are created
};

Trace *trace = nullptr;

std::string name_of(mpz_srcptr number)
{
    const auto found = trace->names.find(number);
    return found == trace->names.end() ? "?" : found->second;
}

// A source operand: its name and the value it holds before the call.
std::string operand(mpz_srcptr number)
{
    char *digits = mpz_get_str(nullptr, 10, number);
    std::string text = name_of(number) + "=" + digits;
    void (*release)(void *, size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(digits, std::char_traits<char>::length(digits) + 1);
    return text;
}

void note(const std::string &call)
{
    trace->calls.push_back(call);
}

} // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): named by --wrap
extern "C" {

void __wrap___gmpz_init2(mpz_ptr number, mp_bitcnt_t bits)
{
    __real___gmpz_init2(number, bits);
    if (trace == nullptr) {
        return;
    }
    if (!trace->unnamed.empty()) {
        trace->names[number] = trace->unnamed.front();
        trace->unnamed.erase(trace->unnamed.begin());
    }
    note("init2(" + name_of(number) + ", " + std::to_string(bits) + ")");
}

void __wrap___gmpz_clear(mpz_ptr number)
{
    if (trace != nullptr) {
        note("clear(" + name_of(number) + ")");
    }
    __real___gmpz_clear(number);
}

void __wrap___gmpz_set(mpz_ptr dest, mpz_srcptr from)
{
    if (trace != nullptr) {
        note("set(" + name_of(dest) + ", " + operand(from) + ")");
    }
    __real___gmpz_set(dest, from);
}

void __wrap___gmpz_mul_ui(mpz_ptr dest, mpz_srcptr from, unsigned long times)
{
    if (trace != nullptr) {
        note("mul_ui(" + name_of(dest) + ", " + operand(from) + ", " + std::to_string(times) + ")");
    }
    __real___gmpz_mul_ui(dest, from, times);
}

void __wrap___gmpz_add_ui(mpz_ptr dest, mpz_srcptr from, unsigned long add)
{
    if (trace != nullptr) {
        note("add_ui(" + name_of(dest) + ", " + operand(from) + ", " + std::to_string(add) + ")");
    }
    __real___gmpz_add_ui(dest, from, add);
}

int __wrap___gmpz_cmp(mpz_srcptr left, mpz_srcptr right)
{
    const int result = __real___gmpz_cmp(left, right);
    if (trace != nullptr) {
        // Only the sign of the result has a meaning.
        const char *sign = result < 0 ? "<" : result > 0 ? ">" : "==";
        note("cmp(" + operand(left) + ", " + operand(right) + ") " + sign);
    }
    return result;
}

mp_bitcnt_t __wrap___gmpz_scan1(mpz_srcptr number, mp_bitcnt_t from)
{
    const mp_bitcnt_t bit = __real___gmpz_scan1(number, from);
    if (trace != nullptr) {
        note("scan1(" + operand(number) + ", " + std::to_string(from) +
             ") = " + std::to_string(bit));
    }
    return bit;
}

void __wrap___gmpz_tdiv_q_2exp(mpz_ptr dest, mpz_srcptr from, mp_bitcnt_t bits)
{
    if (trace != nullptr) {
        note("tdiv_q_2exp(" + name_of(dest) + ", " + operand(from) + ", " + std::to_string(bits) +
             ")");
    }
    __real___gmpz_tdiv_q_2exp(dest, from, bits);
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// The search of 7, written out by hand from the rules of the search:
// 7 -> 22 -> 11 -> 34 -> 17 -> 52 -> 13 -> 40 -> 5. Four iterations, a new
// peak in the first three, and an end below the start with no cycle message.
const char *const search_of_7[] = {
    "init2(peak_step, 256)",
    "init2(steps, 256)",
    "init2(peak, 256)",
    "init2(value, 256)",
    "set(peak, n=7)",
    "set(value, n=7)",

    "mul_ui(value, value=7, 3)",
    "add_ui(value, value=21, 1)",
    "add_ui(steps, steps=0, 1)",
    "cmp(value=22, peak=7) >",
    "set(peak, value=22)",
    "set(peak_step, steps=1)",
    "scan1(value=22, 0) = 1",
    "tdiv_q_2exp(value, value=22, 1)",
    "add_ui(steps, steps=1, 1)",
    "cmp(value=11, n=7) >",

    "mul_ui(value, value=11, 3)",
    "add_ui(value, value=33, 1)",
    "add_ui(steps, steps=2, 1)",
    "cmp(value=34, peak=22) >",
    "set(peak, value=34)",
    "set(peak_step, steps=3)",
    "scan1(value=34, 0) = 1",
    "tdiv_q_2exp(value, value=34, 1)",
    "add_ui(steps, steps=3, 1)",
    "cmp(value=17, n=7) >",

    "mul_ui(value, value=17, 3)",
    "add_ui(value, value=51, 1)",
    "add_ui(steps, steps=4, 1)",
    "cmp(value=52, peak=34) >",
    "set(peak, value=52)",
    "set(peak_step, steps=5)",
    "scan1(value=52, 0) = 2",
    "tdiv_q_2exp(value, value=52, 2)",
    "add_ui(steps, steps=5, 2)",
    "cmp(value=13, n=7) >",

    "mul_ui(value, value=13, 3)",
    "add_ui(value, value=39, 1)",
    "add_ui(steps, steps=7, 1)",
    "cmp(value=40, peak=52) <",
    "scan1(value=40, 0) = 3",
    "tdiv_q_2exp(value, value=40, 3)",
    "add_ui(steps, steps=8, 3)",
    "cmp(value=5, n=7) <",

    "set(n, peak_step=5)",
    "set(r, peak=52)",
    "clear(peak_step)",
    "clear(steps)",
    "clear(peak)",
    "clear(value)",
};

TEST(CollatzCalls, SearchOf7MakesExactlyTheseCallsInPlace)
{
    mpz_t n;
    mpz_t r;
    mpz_init_set_ui(n, 7);
    mpz_init(r);

    Trace seen;
    seen.names = {{n, "n"}, {r, "r"}};
    seen.unnamed = {"peak_step", "steps", "peak", "value"};
    trace = &seen;
    collatz(n, r);
    trace = nullptr;

    EXPECT_EQ(seen.calls, std::vector<std::string>(std::begin(search_of_7), std::end(search_of_7)));
    EXPECT_EQ(mpz_get_ui(n), 5U);
    EXPECT_EQ(mpz_get_ui(r), 52U);
    mpz_clear(n);
    mpz_clear(r);
}

} // namespace
