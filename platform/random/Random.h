// Seeded random numbers for the whole run. One generator so that a seed reproduces a session.
#pragma once
#include <cstdint>

namespace pf::random {

void seed(std::uint64_t seed);
std::uint64_t currentSeed();
// Whole number in [a, b); returns a when b <= a.
int range(int a, int b);
// Real number in [a, b], both ends included.
float range(float a, float b);

}  // namespace pf::random
