#pragma once
// Seedable random numbers. Integer ranges exclude their upper bound; float ranges include both.
#include <cstdint>

namespace Random {
void seed(std::uint64_t seed);
int range(int minInclusive, int maxExclusive);  // returns min when max <= min
float range(float minInclusive, float maxInclusive);
}  // namespace Random
