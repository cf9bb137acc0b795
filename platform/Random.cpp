/*
 * Draws both integers and floats from one shared generator, so repeating a run takes the same seed
 * and the same order of calls.
 */
#include "platform/Random.h"

#include <random>

namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 g(1);
    return g;
}
}  // namespace

namespace Random {
void seed(std::uint64_t s) { generator().seed(s); }
int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes its upper bound, hence the - 1: range(0, 6) draws 0 to 5.
    std::uniform_int_distribution<long long> d(minInclusive, (long long)maxExclusive - 1);
    return int(d(generator()));
}
float range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Both ends included: draw on a fine integer grid over the closed interval.
    constexpr std::uint32_t steps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> d(0, steps);
    float t = float(d(generator())) / float(steps);
    float v = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding in the sum can land just above the maximum.
    return v > maxInclusive ? maxInclusive : v;
}
}  // namespace Random
