#include "platform/random/Random.h"

#include <random>

namespace pf::random {
namespace {
std::uint64_t gSeed = 1;
std::mt19937_64& gen() {
    static std::mt19937_64 g(gSeed);
    return g;
}
}  // namespace

void seed(std::uint64_t s) {
    gSeed = s;
    gen().seed(s);
}
std::uint64_t currentSeed() { return gSeed; }

int range(int a, int b) {
    if (b <= a) return a;
    // Own mapping instead of std::uniform_int_distribution: its output differs between standard
    // libraries, and recorded sessions must replay identically everywhere.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(gen()() % span));
}

float range(float a, float b) {
    const double unit = static_cast<double>(gen()() >> 11) / static_cast<double>((1ULL << 53) - 1);
    return static_cast<float>(a + (static_cast<double>(b) - a) * unit);
}

}  // namespace pf::random
