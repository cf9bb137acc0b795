#include "platform/Random.h"

#include <random>

// std::mt19937_64's output is fixed by the standard, but the distributions are not: each standard
// library maps draws to a range its own way. The mapping below is ours, so a seed gives the same
// game on every build (the desktop's libstdc++ and the browser's libc++ alike).
namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 g(1);
    return g;
}

// A uniform draw from [0, n), n >= 1: draws below 2^64 mod n are thrown away, so that every
// remainder has the same number of draws behind it.
std::uint64_t below(std::uint64_t n) {
    const std::uint64_t reject = (0 - n) % n;
    for (;;) {
        std::uint64_t x = generator()();
        if (x >= reject) return x % n;
    }
}
}  // namespace

namespace Random {
void seed(std::uint64_t s) { generator().seed(s); }
int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - minInclusive);
    return int(std::int64_t(minInclusive) + std::int64_t(below(span)));
}
float range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Both ends included: draw on a fine integer grid over the closed interval.
    constexpr std::uint32_t steps = 1u << 24;
    float t = float(below(std::uint64_t(steps) + 1)) / float(steps);
    float v = minInclusive + (maxInclusive - minInclusive) * t;
    return v > maxInclusive ? maxInclusive : v;
}
}  // namespace Random
