/*
 * Checks scaleColor, which maps a value to an opaque colour along the blue, cyan, green, yellow
 * and red stops and clamps to the ends outside 0..1. It also checks compareInts as a qsort
 * comparator.
 */
#include "core/nyColorScale.h"
#include "core/nyCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Alpha is always 0xff, and red, green and blue go to bits 16, 8 and 0.
quint32 argb(int r, int g, int b)
{
    return 0xff000000u | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}
} // namespace

TEST(ColorScale, StopsAndBlends)
{
    // Stops are 0.25 apart and each segment ramps one channel by 255; 0.3 lies 0.05 into the
    // cyan-to-green segment, so blue is 255 - 0.2 * 255 = 204 in exact terms, just under it in
    // float, and truncates to 203.
    const struct
    {
        float x;
        quint32 color;
    } table[] = {
        {0.0f, argb(0, 0, 255)},                                  // blue
        {0.125f, argb(0, 127, 255)},                              // 127.5 truncated
        {0.25f, argb(0, 255, 255)},                               // cyan
        {0.3f, argb(0, 255, 203)},                                // 203.99 truncated
        {0.5f, argb(0, 255, 0)},                                  // green
        {0.625f, argb(127, 255, 0)},  {0.75f, argb(255, 255, 0)}, // yellow
        {0.875f, argb(255, 127, 0)},  {1.0f, argb(255, 0, 0)},    // red
        {0.2499f, argb(0, 254, 255)}, // just below a stop stays in the segment below
    };
    for (const auto& row : table)
        EXPECT_EQ(scaleColor(row.x), row.color) << row.x;
}

TEST(ColorScale, OutsideTheRangeTakesTheNearerEnd)
{
    EXPECT_EQ(scaleColor(-0.5f), argb(0, 0, 255));
    EXPECT_EQ(scaleColor(7.0f), argb(255, 0, 0));
    EXPECT_EQ(scaleColor(std::numeric_limits<float>::infinity()), argb(255, 0, 0));
    // NaN gets the blue end, like a value below zero.
    EXPECT_EQ(scaleColor(std::numeric_limits<float>::quiet_NaN()), argb(0, 0, 255));
}

TEST(CompareInts, SortsAscending)
{
    const int a = 3, b = 5, c = 3;
    EXPECT_EQ(compareInts(&a, &b), -1);
    EXPECT_EQ(compareInts(&b, &a), 1);
    EXPECT_EQ(compareInts(&a, &c), 0);
    // No overflow at the extremes, where a difference of the two would wrap.
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    EXPECT_EQ(compareInts(&lo, &hi), -1);
    EXPECT_EQ(compareInts(&hi, &lo), 1);

    int values[] = {7, -2, 7, 0, hi, lo, 3};
    // Duplicates and both extremes go through qsort, so the comparator must order them without a
    // subtraction.
    std::qsort(values, 7, sizeof(int), compareInts);
    const int sorted[] = {lo, -2, 0, 3, 7, 7, hi};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], sorted[i]);
}
