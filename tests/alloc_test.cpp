// SPDX-License-Identifier: MIT
// Counts GMP's allocations during one call of collatz: four blocks of 256 bits, then no other
// block, only those four grown (by reallocation, which may move them) and at last released.

#include <array>
#include <cstddef>
#include <string>

#include <gmp.h>
#include <gtest/gtest.h>

#include "collatz1.h"

namespace {

// One allocation event as GMP's memory functions see it.
struct Event {
    enum Kind { allocate, reallocate, release } kind;
    void *block;    // the block allocated, grown, or released
    void *previous; // for a reallocation, the block before it moved
    size_t size;    // the new size (the released size for a release)
    size_t old_size;
};

// Fixed storage: the hooks below must not allocate through anything that
// could itself be counted or fail.
struct Log {
    std::array<Event, 4096> events{};
    size_t count = 0;
    bool overflow = false;
};

Log log_of_call;

void *(*real_allocate)(size_t) = nullptr;
void *(*real_reallocate)(void *, size_t, size_t) = nullptr;
void (*real_release)(void *, size_t) = nullptr;

void note(const Event &event)
{
    if (log_of_call.count == log_of_call.events.size()) {
        log_of_call.overflow = true;
        return;
    }
    log_of_call.events.at(log_of_call.count) = event;
    ++log_of_call.count;
}

void *counted_allocate(size_t size)
{
    void *block = real_allocate(size);
    note({Event::allocate, block, nullptr, size, 0});
    return block;
}

void *counted_reallocate(void *previous, size_t old_size, size_t size)
{
    void *block = real_reallocate(previous, old_size, size);
    note({Event::reallocate, block, previous, size, old_size});
    return block;
}

void counted_release(void *block, size_t size)
{
    note({Event::release, block, nullptr, size, 0});
    real_release(block, size);
}

// collatz(n, r) with GMP's memory functions counting. The counters go in
// right before the call and come out right after, so that nothing else is
// counted; n and r are prepared by the caller beforehand.
void counted_collatz(mpz_ptr n, mpz_ptr r)
{
    log_of_call = Log{};
    mp_get_memory_functions(&real_allocate, &real_reallocate, &real_release);
    mp_set_memory_functions(counted_allocate, counted_reallocate, counted_release);
    collatz(n, r);
    mp_set_memory_functions(real_allocate, real_reallocate, real_release);
}

std::string describe(const Event &event)
{
    switch (event.kind) {
    case Event::allocate:
        return "allocate " + std::to_string(event.size);
    case Event::reallocate:
        return "reallocate " + std::to_string(event.old_size) + " to " + std::to_string(event.size);
    case Event::release:
        return "release " + std::to_string(event.size);
    }
    return "?";
}

std::string describe_log()
{
    std::string text;
    for (size_t i = 0; i < log_of_call.count; ++i) {
        text += "\n  " + describe(log_of_call.events.at(i));
    }
    return text;
}

// 256 bits: the room every working value is created with.
constexpr size_t initial_bytes = 256 / 8;

// The four blocks of one call, followed from creation to release.
class Blocks {
  public:
    // The four working values are created first, each as one block of 256
    // bits. Returns what is wrong with the event, or "".
    std::string create(size_t index, const Event &event)
    {
        if (event.kind != Event::allocate || event.size != initial_bytes) {
            return "expected allocate " + std::to_string(initial_bytes);
        }
        blocks_.at(index) = event.block;
        sizes_.at(index) = event.size;
        return "";
    }

    // In between, only those blocks may grow, each from the size it had.
    std::string grow(const Event &event)
    {
        if (event.kind != Event::reallocate) {
            return "expected a reallocation";
        }
        const size_t which = find(event.previous);
        if (which == blocks_.size()) {
            return "grows a block the call did not create";
        }
        if (event.old_size != sizes_.at(which) || event.size <= event.old_size) {
            return "does not grow the block from the size it had";
        }
        blocks_.at(which) = event.block;
        sizes_.at(which) = event.size;
        return "";
    }

    // Last, each block is released once, with its current size.
    std::string release(const Event &event)
    {
        if (event.kind != Event::release) {
            return "expected a release";
        }
        const size_t which = find(event.block);
        if (which == blocks_.size() || event.size != sizes_.at(which)) {
            return "releases a block the call does not hold, or with a wrong size";
        }
        blocks_.at(which) = nullptr;
        return "";
    }

  private:
    size_t find(const void *block) const
    {
        size_t which = 0;
        while (which < blocks_.size() && (block == nullptr || blocks_.at(which) != block)) {
            ++which;
        }
        return which;
    }

    std::array<void *, 4> blocks_{};
    std::array<size_t, 4> sizes_{};
};

// Checks the whole log of the call: four blocks of 256 bits created first,
// released last, only grown in between. Returns the first problem, or "".
std::string problem_in_log()
{
    const size_t count = log_of_call.count;
    if (log_of_call.overflow || count < 8) {
        return "not four allocations and four releases";
    }
    Blocks blocks;
    for (size_t i = 0; i < count; ++i) {
        const Event &event = log_of_call.events.at(i);
        std::string problem;
        if (i < 4) {
            problem = blocks.create(i, event);
        } else if (i < count - 4) {
            problem = blocks.grow(event);
        } else {
            problem = blocks.release(event);
        }
        if (!problem.empty()) {
            return "event " + std::to_string(i) + ": " + problem;
        }
    }
    return "";
}

size_t reallocations()
{
    size_t found = 0;
    for (size_t i = 0; i < log_of_call.count; ++i) {
        if (log_of_call.events.at(i).kind == Event::reallocate) {
            ++found;
        }
    }
    return found;
}

class Allocations : public testing::Test {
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

// The built-in start's peak needs 66 bits, so 256 bits hold the whole
// search: four blocks of 32 bytes, and not one reallocation.
TEST_F(Allocations, BuiltInStartNeedsOnlyTheFourInitialBlocks)
{
    ASSERT_EQ(mpz_set_str(n, "23035537407", 10), 0);

    counted_collatz(n, r);

    EXPECT_EQ(problem_in_log(), "") << describe_log();
    EXPECT_EQ(log_of_call.count, 8U) << describe_log();
    EXPECT_EQ(reallocations(), 0U) << describe_log();
    EXPECT_EQ(mpz_cmp_ui(n, 196), 0); // the search really ran to its end
}

// A start of 5000 bits outgrows 256 bits at once: the four blocks are still
// the only ones created, and they grow by reallocation, never by a fresh
// value made and dropped inside the loop.
TEST_F(Allocations, BigStartGrowsTheFourBlocksByReallocationOnly)
{
    // 2^5000 - 1 climbs through 5000 multiply-and-adds before it can fall,
    // so its values reach about 7900 bits.
    mpz_setbit(n, 5000);
    mpz_sub_ui(n, n, 1);
    mpz_t start;
    mpz_init_set(start, n);
    // Room for the peak beforehand, so that storing it grows nothing of ours.
    mpz_realloc2(r, 16384);

    counted_collatz(n, r);

    EXPECT_EQ(problem_in_log(), "") << describe_log();
    EXPECT_GT(reallocations(), 0U) << describe_log();
    EXPECT_GT(mpz_sizeinbase(r, 2), 7000U); // the peak did climb
    EXPECT_GT(mpz_cmp(r, start), 0);
    mpz_clear(start);
}

} // namespace
