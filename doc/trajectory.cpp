// SPDX-License-Identifier: MIT
// Prints every step of one start's trajectory by the tests' model, for doc/trajectory.sh to draw.
// usage: collatz1_trajectory START
// Prints "# peak PEAK at step STEP" and "# end at step LAST", then a line "STEP VALUE" per step.

#include <cstdio>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "model.h"

int main(int argc, char **argv)
{
    constexpr int decimal = 10;
    mpz_class start;
    if (argc != 2 || start.set_str(argv[1], decimal) != 0) {
        (void)std::fputs("usage: collatz1_trajectory START\n", stderr);
        return 1;
    }
    // Gathered first, so that the outcome can head the steps.
    std::vector<std::string> lines;
    mpz_class last;
    const Outcome outcome = model(start, [&](const mpz_class &step, const mpz_class &value) {
        lines.push_back(step.get_str() + " " + value.get_str() + "\n");
        last = step;
    });
    std::string out = "# peak " + outcome.second.get_str() + " at step " + outcome.first.get_str() +
                      "\n# end at step " + last.get_str() + "\n";
    for (const std::string &line : lines) {
        out += line;
    }
    // A lost write must not pass for a whole trajectory.
    if (std::fputs(out.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::perror("collatz1_trajectory: write error");
        return 1;
    }
    return 0;
}
