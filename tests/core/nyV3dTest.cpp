/*
 * Checks nyV3d and nyV3dDouble: their raw twelve-byte layout, normalize, angleTo and the free
 * arithmetic helpers. normalize returns the length the vector had before and leaves a zero vector
 * at zero rather than dividing by zero. angleTo with any zero vector gives pi/2, as from acos(0).
 */
#include "core/nyV3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(V3d, IsAPlainTwelveByteRecord)
{
    // Records holding it are read and written as raw bytes.
    static_assert(std::is_trivial<nyV3d>::value, "no constructor of its own");
    const float raw[3] = {1.0f, -2.0f, 3.5f};
    nyV3d v;
    // The vector must be trivially copyable with exactly three floats and no padding, so twelve
    // raw bytes fill it.
    std::memcpy(&v, raw, sizeof v);
    EXPECT_EQ(v, (nyV3d{1.0f, -2.0f, 3.5f}));
}

TEST(V3d, NormalizeReturnsFormerLengthAndLeavesZeroVector)
{
    struct Case
    {
        nyV3d in;
        float length;
        nyV3d out;
    };
    const Case cases[] = {
        {{3, 4, 0}, 5.0f, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, 2.0f, {0, 0, -1}},
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        nyV3d v = c.in;
        // For (3,4,0) the length is sqrt(9+16) = 5, so the unit vector is (0.6, 0.8, 0).
        EXPECT_FLOAT_EQ(v.normalize(), c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
    }
    nyV3dDouble d{0, 3, 4};
    EXPECT_DOUBLE_EQ(d.normalize(), 5.0);
    EXPECT_DOUBLE_EQ(d.y, 0.6);
    nyV3dDouble zero{0, 0, 0};
    EXPECT_EQ(zero.normalize(), 0.0);
    EXPECT_EQ(zero, (nyV3dDouble{0, 0, 0}));
}

TEST(V3d, AngleTo)
{
    const float pi = static_cast<float>(M_PI);
    struct Case
    {
        nyV3d a, b;
        float angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, pi / 2}, // zero vector: acos(0)
        {{0, 0, 0}, {0, 0, 0}, pi / 2},
        {{1, 0, 0}, {0, 5, 0}, pi / 2},
        {{1, 0, 0}, {-2, 0, 0}, pi},
        {{1, 1, 0}, {0, 3, 0}, pi / 4},
        {{0.1f, 0.7f, 0.3f}, {0.3f, 2.1f, 0.9f}, 0.0f}, // parallel: no NaN from rounding
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.a.angleTo(c.b), c.angle, 1e-3f) << c.a.x << " " << c.b.x;
}

TEST(V3d, Arithmetic)
{
    const nyV3d a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(a + b, (nyV3d{5, 7, 9}));
    EXPECT_EQ(b - a, (nyV3d{3, 3, 3}));
    EXPECT_EQ(2.0f * a, (nyV3d{2, 4, 6}));
    EXPECT_EQ(-a, (nyV3d{-1, -2, -3}));
    // 1·4 + 2·5 + 3·6 = 32.
    EXPECT_EQ(dot(a, b), 32.0f);
    EXPECT_EQ(cross(nyV3d{1, 0, 0}, nyV3d{0, 1, 0}), (nyV3d{0, 0, 1}));
    // (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3).
    EXPECT_EQ(cross(a, b), (nyV3d{-3, 6, -3}));
    // unit of the zero vector stays zero and produces no NaN.
    EXPECT_EQ(unit(nyV3d{0, 0, 0}), (nyV3d{0, 0, 0}));
    EXPECT_EQ(cross(toDouble(a), toDouble(b)), (nyV3dDouble{-3, 6, -3}));
}
