// Random ranges. This file also runs on the browser build under Node.js (web/CMakeLists.txt), so
// the known draws below hold for the desktop's and the browser's standard library alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/Random.h"

TEST(RandomRanges, IntegersExcludeTheUpperBoundAndFloatsIncludeBothEnds) {
    Random::seed(7);
    int lo = 1000, hi = -1000;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::range(-80, 80);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -80);
    EXPECT_EQ(hi, 79);
    int ones = 0;
    for (int i = 0; i < 1000; ++i) ones += Random::range(0, 2);
    EXPECT_GT(ones, 400);
    EXPECT_LT(ones, 600);
    for (int i = 0; i < 20000; ++i) {
        float f = Random::range(0.5f, 1.0f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(Random::range(0.5f, 0.5f), 0.5f);
    Random::seed(3);
    int a = Random::range(0, 1000000);
    Random::seed(3);
    EXPECT_EQ(Random::range(0, 1000000), a);
}

// A seed is the same game on every build: these are the draws of the coins' own ranges (position,
// flight time, ping) and of the widest ranges, after a seed.
TEST(RandomRanges, ASeedGivesTheSameDrawsOnEveryBuild) {
    Random::seed(1);
    std::vector<int> positions, pings;
    for (int i = 0; i < 8; ++i) positions.push_back(Random::range(-80, 80));
    EXPECT_EQ(positions, (std::vector<int>{-72, 62, 10, -34, -56, -71, 68, 25}));
    const float times[] = {0.727046847f, 0.878468513f, 0.795842528f, 0.986778498f};
    for (float t : times) EXPECT_EQ(Random::range(0.5f, 1.0f), t);
    for (int i = 0; i < 12; ++i) pings.push_back(Random::range(0, 2));
    EXPECT_EQ(pings, (std::vector<int>{1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1}));

    Random::seed(20260102);
    std::vector<int> wide, million;
    for (int i = 0; i < 3; ++i) wide.push_back(Random::range(INT_MIN, INT_MAX));
    EXPECT_EQ(wide, (std::vector<int>{1316620796, 880844415, -1373648416}));
    for (int i = 0; i < 3; ++i) million.push_back(Random::range(0, 1000000));
    EXPECT_EQ(million, (std::vector<int>{145548, 85076, 755552}));
    const float spread[] = {2.57031202f, -1.42073441f, 5.23818016f};
    for (float f : spread) EXPECT_EQ(Random::range(-3.0f, 7.0f), f);
}

TEST(RandomRanges, EveryValueOfASmallRangeComesUpAboutEquallyOften) {
    Random::seed(11);
    for (int n : {2, 3, 7, 160}) {
        std::vector<int> counts(n, 0);
        const int perValue = 2000;
        for (int i = 0; i < n * perValue; ++i) ++counts[Random::range(0, n)];
        for (int v = 0; v < n; ++v) {
            EXPECT_GT(counts[v], perValue * 85 / 100) << "range 0.." << n << " value " << v;
            EXPECT_LT(counts[v], perValue * 115 / 100) << "range 0.." << n << " value " << v;
        }
    }
}
