#pragma once
// The seed of a test's random choices, so that a failure can be replayed.

#include <cstdint>
#include <string>

namespace caisson::testing {

// CAISSON_TEST_SEED when it is set (a decimal number; anything else throws
// std::invalid_argument), else a fresh seed. Either way it is printed on
// standard error as "CAISSON_TEST_SEED=<n>".
std::uint32_t TestSeed();

// "CAISSON_TEST_SEED=<n>": what a failure's message names to replay it.
std::string SeedSetting(std::uint32_t seed);

}  // namespace caisson::testing
