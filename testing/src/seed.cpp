/*
 * Takes a test run's seed from CAISSON_TEST_SEED, or a random one when that is unset, and prints
 * it in a form that can be set again.
 */
#include "testing/seed.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace caisson::testing {

std::uint32_t TestSeed() {
    std::uint32_t seed = 0;
    if (const char* given = std::getenv("CAISSON_TEST_SEED"); given != nullptr) {
        const char* end = given + std::strlen(given);
        const auto [stop, error] = std::from_chars(given, end, seed);
        // "12x" stops before end and 4294967296 overflows: both are refused.
        if (error != std::errc() || stop != end || stop == given)
            throw std::invalid_argument(std::string("CAISSON_TEST_SEED is not a seed: ") + given);
    } else {
        seed = std::random_device{}();
    }
    std::fprintf(stderr, "%s\n", SeedSetting(seed).c_str());
    return seed;
}

std::string SeedSetting(std::uint32_t seed) {
    return "CAISSON_TEST_SEED=" + std::to_string(seed);
}

}  // namespace caisson::testing
