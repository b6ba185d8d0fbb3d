/*
 * Checks the box types' empty state, growth by points, sweep by a vector and transform by a 4x4
 * matrix. The transform tests compare against a reference box built by transforming the eight
 * corners and extending an empty box with them, so rotation, shear and translation must all give
 * that box up to rounding.
 */
#include "core/nyBoundingBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Compares all six bounds in one call; a tolerance of 0.0 demands exact equality.
void expectBoxNear(const nyBoundingBoxDouble& a, const nyBoundingBoxDouble& b, double tolerance)
{
    EXPECT_NEAR(a.minX, b.minX, tolerance);
    EXPECT_NEAR(a.minY, b.minY, tolerance);
    EXPECT_NEAR(a.minZ, b.minZ, tolerance);
    EXPECT_NEAR(a.maxX, b.maxX, tolerance);
    EXPECT_NEAR(a.maxY, b.maxY, tolerance);
    EXPECT_NEAR(a.maxZ, b.maxZ, tolerance);
}

// The box of the eight corners of box, each transformed by m.
nyBoundingBoxDouble boxOfCorners(const nyBoundingBoxDouble& box, const nyMatrix4Double& m)
{
    // Starts empty, so the first extend sets both min and max to the first corner.
    nyBoundingBoxDouble result;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max or min on x, y and z, so i = 0..7 gives every corner once;
        // i = 5 (binary 101) gives (maxX, minY, maxZ).
        nyV3dDouble corner{(i & 1) ? box.maxX : box.minX, (i & 2) ? box.maxY : box.minY,
                           (i & 4) ? box.maxZ : box.minZ};
        m.transformPoint(corner);
        result.extend(corner);
    }
    return result;
}

} // namespace

TEST(BoundingBox, EmptyBoxAndExtend)
{
    // A default box is empty, with min at 3.4e38f and max at -3.4e38f, so the first extend
    // overwrites every bound.
    nyBoundingBox box;
    EXPECT_EQ(box.minX, 3.4e38f);
    EXPECT_EQ(box.minZ, 3.4e38f);
    EXPECT_EQ(box.maxY, -3.4e38f);
    EXPECT_TRUE(box.isEmpty());

    box.extend({1, -2, 3});
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.maxX, 1);
    box.extend({-4, 5, 3});
    box.extend({0, 0, 7});
    EXPECT_EQ(box.minX, -4);
    EXPECT_EQ(box.maxX, 1);
    EXPECT_EQ(box.minY, -2);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(box.minZ, 3);
    EXPECT_EQ(box.maxZ, 7);

    box.setEmpty();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.maxX, -3.4e38f);
}

TEST(BoundingBox, SweepContainsMovedBox)
{
    nyBoundingBoxDouble box{0, 0, 0, 1, 1, 1};
    // Each bound grows only toward the motion: maxX becomes 1 + 5 = 6, minY becomes 0 - 2 = -2,
    // and z is unchanged.
    box.sweep({5, -2, 0});
    expectBoxNear(box, {0, -2, 0, 6, 1, 1}, 0.0);

    nyBoundingBoxDouble empty;
    empty.sweep({5, 5, 5});
    EXPECT_TRUE(empty.isEmpty());
    // Empty on one axis only is still empty and unchanged.
    nyBoundingBoxDouble flat{0, 2, 0, 1, 1, 1};
    flat.sweep({1, 1, 1});
    expectBoxNear(flat, {0, 2, 0, 1, 1, 1}, 0.0);
}

TEST(BoundingBox, TransformEqualsBoxOfTransformedCorners)
{
    nyMatrix4Double rotation, scale, affine, tmp;
    ASSERT_TRUE(rotationMatrix4Double(rotation, 0.8, 1, 2, -1));
    scale[0] = 2;
    scale[5] = -0.5;
    scale[10] = 3;
    scale[4] = 0.3; // shear
    multiplyMatrix4Double(tmp, rotation, scale);
    affine = tmp;
    affine[12] = 10;
    affine[13] = -4;
    affine[14] = 1;

    const nyBoundingBoxDouble boxes[] = {
        {0, 0, 0, 1, 1, 1}, {-3, 2, 5, 4, 2.5, 9}, {-1, -1, 0, 1, 1, 0}, // flat in z
    };
    const nyMatrix4Double* matrices[] = {&rotation, &scale, &affine};
    for (const nyBoundingBoxDouble& b : boxes)
        for (const nyMatrix4Double* m : matrices) {
            nyBoundingBoxDouble box = b;
            box.transform(*m);
            // 1e-12 allows for rounding, since transform may combine terms in a different order
            // than the corner loop.
            expectBoxNear(box, boxOfCorners(b, *m), 1e-12);
        }
}

TEST(BoundingBox, TransformOfEmptyAndPointBoxes)
{
    nyMatrix4Double m;
    ASSERT_TRUE(rotationMatrix4Double(m, 1.0, 0, 0, 1));
    m[12] = 3;

    nyBoundingBoxDouble empty;
    empty.transform(m);
    EXPECT_TRUE(empty.isEmpty());
    // The transform leaves the sentinel values as they are, rather than moving them.
    EXPECT_EQ(empty.minX, 3.4e38);

    nyBoundingBoxDouble point{1, 2, 3, 1, 2, 3};
    point.transform(m);
    nyV3dDouble image{1, 2, 3};
    m.transformPoint(image);
    expectBoxNear(point, {image.x, image.y, image.z, image.x, image.y, image.z}, 0.0);
}

TEST(BoundingBox, ProjectiveTransformDividesOnlyMinimumCorner)
{
    nyMatrix4Double m;
    m[15] = 2; // w = 2 everywhere
    // A true projective image would divide the maximum corner too, giving (2, 2, 2) rather than
    // (3, 3, 3).
    nyBoundingBoxDouble box{2, 2, 2, 4, 4, 4};
    box.transform(m);
    // The minimum corner goes to (1, 1, 1); the edges are swept undivided (extent 2).
    expectBoxNear(box, {1, 1, 1, 3, 3, 3}, 0.0);
}
