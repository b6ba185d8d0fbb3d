#include "core/nyMatrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

template <typename M> void expectMatrixNear(const M& actual, const M& expected, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "index " << i;
}

nyMatrix4Double fromRows(const double rows[4][4])
{
    nyMatrix4Double m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.at(r, c) = rows[r][c];
    return m;
}

nyMatrix4Float toFloat(const nyMatrix4Double& d)
{
    nyMatrix4Float f;
    for (int i = 0; i < 16; ++i)
        f[i] = static_cast<float>(d[i]);
    return f;
}

nyMatrix4Double diagonal(double a, double b, double c, double d)
{
    nyMatrix4Double m;
    m[0] = a;
    m[5] = b;
    m[10] = c;
    m[15] = d;
    return m;
}

// A general matrix without special structure (row by row).
const double kGeneral[4][4] = {{2, -1, 0, 3}, {1, 3, -2, 0}, {0, 1, 4, -1}, {0.5, 0, 1, 2}};

nyMatrix4Float filled(float value)
{
    nyMatrix4Float m;
    for (float& v : m.m)
        v = value;
    return m;
}

} // namespace

TEST(Matrix4, LayoutIsColumnMajor)
{
    nyMatrix4Double m = fromRows(kGeneral);
    EXPECT_EQ(m[1], 1.0);  // row 1, column 0
    EXPECT_EQ(m[4], -1.0); // row 0, column 1
    EXPECT_EQ(m[12], 3.0); // translation column
    nyMatrix4Float identity;
    EXPECT_EQ(identity[0], 1.0f);
    EXPECT_EQ(identity[15], 1.0f);
    EXPECT_EQ(identity[4], 0.0f);
}

TEST(Matrix4, ProductAppliesRightFactorFirst)
{
    // a translates by (1, 2, 3), b scales by 2: (a b) p = 2 p + t.
    nyMatrix4Double a, b, out;
    a[12] = 1;
    a[13] = 2;
    a[14] = 3;
    b = diagonal(2, 2, 2, 1);
    multiplyMatrix4Double(out, a, b);
    nyV3dDouble p{1, 1, 1};
    EXPECT_EQ(out.transformPoint(p), 1.0);
    EXPECT_EQ(p, (nyV3dDouble{3, 4, 5}));

    // The general product against the row-by-column sum, and the in-place forms.
    const nyMatrix4Double g = fromRows(kGeneral);
    nyMatrix4Double gg;
    multiplyMatrix4Double(gg, g, g);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += kGeneral[r][k] * kGeneral[k][c];
            EXPECT_DOUBLE_EQ(gg.at(r, c), sum);
        }
    nyMatrix4Double inPlace = g;
    multiplyMatrix4DoubleInPlace(inPlace, g);
    expectMatrixNear(inPlace, gg, 0.0);

    const nyMatrix4Float gf = toFloat(g);
    nyMatrix4Float ggf, inPlaceF = gf;
    multiplyMatrix4Float(ggf, gf, gf);
    multiplyMatrix4FloatInPlace(inPlaceF, gf);
    expectMatrixNear(ggf, toFloat(gg), 1e-5);
    expectMatrixNear(inPlaceF, ggf, 0.0);
    nyMatrix4Float copy = filled(7);
    copyMatrix4Float(copy, gf);
    expectMatrixNear(copy, gf, 0.0);
}

TEST(Matrix4, Determinant)
{
    EXPECT_DOUBLE_EQ(determinantMatrix4Double(diagonal(2, 3, 4, 5)), 120.0);
    // Swapping two rows of the identity flips the sign.
    const double swapped[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_DOUBLE_EQ(determinantMatrix4Double(fromRows(swapped)), -1.0);
    // kGeneral, expanded along its first row in exact rational arithmetic.
    EXPECT_DOUBLE_EQ(determinantMatrix4Double(fromRows(kGeneral)), 48.0);
    EXPECT_FLOAT_EQ(determinantMatrix4Float(toFloat(fromRows(kGeneral))), 48.0f);
}

TEST(Matrix4, InverseTimesMatrixIsIdentity)
{
    const nyMatrix4Double g = fromRows(kGeneral);
    nyMatrix4Double inv, product;
    ASSERT_TRUE(invertMatrix4Double(inv, g));
    multiplyMatrix4Double(product, g, inv);
    expectMatrixNear(product, nyMatrix4Double(), 1e-12);

    nyMatrix4Float invF, productF;
    ASSERT_TRUE(invertMatrix4Float(invF, toFloat(g)));
    multiplyMatrix4Float(productF, toFloat(g), invF);
    expectMatrixNear(productF, nyMatrix4Float(), 1e-5);

    // The output may be the input itself.
    nyMatrix4Double self = g;
    ASSERT_TRUE(invertMatrix4Double(self, self));
    expectMatrixNear(self, inv, 0.0);
}

TEST(Matrix4, InverseThresholds)
{
    struct Case
    {
        const char* name;
        nyMatrix4Double m;
        bool doubleInverts;
        bool floatInverts;
    };
    const double singularRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    const Case cases[] = {
        // det 1e-41: below the double threshold; a float determinant that is subnormal but not 0.
        {"det 1e-41", diagonal(1e-11, 1e-10, 1e-10, 1e-10), false, true},
        {"det 1e-39", diagonal(1e-9, 1e-10, 1e-10, 1e-10), true, true},
        // det 1e-80: the float determinant underflows to exactly 0.
        {"det 1e-80", diagonal(1e-20, 1e-20, 1e-20, 1e-20), false, false},
        {"singular", fromRows(singularRows), false, false},
    };
    for (const Case& c : cases) {
        nyMatrix4Double outD = diagonal(7, 7, 7, 7);
        const nyMatrix4Double beforeD = outD;
        EXPECT_EQ(invertMatrix4Double(outD, c.m), c.doubleInverts) << c.name;
        if (!c.doubleInverts)
            expectMatrixNear(outD, beforeD, 0.0);

        nyMatrix4Float outF = filled(7);
        EXPECT_EQ(invertMatrix4Float(outF, toFloat(c.m)), c.floatInverts) << c.name;
        if (!c.floatInverts)
            expectMatrixNear(outF, filled(7), 0.0);
    }
}

TEST(Matrix4, RotationAboutScaledAxis)
{
    const double halfPi = M_PI / 2;
    nyMatrix4Float scaled, unitAxis;
    ASSERT_TRUE(rotationMatrix4Float(scaled, halfPi, 0, 0, 2));
    ASSERT_TRUE(rotationMatrix4Float(unitAxis, halfPi, 0, 0, 1));
    expectMatrixNear(scaled, unitAxis, 1e-7);
    EXPECT_NEAR(scaled[1], 1.0, 1e-6);
    EXPECT_NEAR(scaled[4], -1.0, 1e-6);
    EXPECT_NEAR(scaled[0], 0.0, 1e-6);
    EXPECT_EQ(scaled[15], 1.0f);

    // Counter-clockwise about x: y goes to z; the double version is the same matrix.
    nyMatrix4Double rx;
    ASSERT_TRUE(rotationMatrix4Double(rx, halfPi, 3, 0, 0));
    nyV3dDouble y{0, 1, 0};
    rx.transformPoint(y);
    EXPECT_NEAR(y.x, 0, 1e-12);
    EXPECT_NEAR(y.y, 0, 1e-12);
    EXPECT_NEAR(y.z, 1, 1e-12);

    // A general axis and angle in both precisions.
    nyMatrix4Float rf;
    nyMatrix4Double rd;
    ASSERT_TRUE(rotationMatrix4Float(rf, 0.7f, 1, -2, 0.5f));
    ASSERT_TRUE(rotationMatrix4Double(rd, 0.7, 1, -2, 0.5));
    expectMatrixNear(rf, toFloat(rd), 1e-6);
    EXPECT_NEAR(determinantMatrix4Double(rd), 1.0, 1e-12);
}

TEST(Matrix4, RotationAboutTooShortAxisLeavesOutputUntouched)
{
    nyMatrix4Float outF = filled(3);
    EXPECT_FALSE(rotationMatrix4Float(outF, 1.0f, 5e-5f, 0, 0));
    expectMatrixNear(outF, filled(3), 0.0);
    EXPECT_TRUE(rotationMatrix4Float(outF, 1.0f, 2e-4f, 0, 0));

    nyMatrix4Double outD = diagonal(3, 3, 3, 3);
    EXPECT_FALSE(rotationMatrix4Double(outD, 1.0, 0, 5e-11, 0));
    expectMatrixNear(outD, diagonal(3, 3, 3, 3), 0.0);
    // The double threshold is far below the float one.
    EXPECT_TRUE(rotationMatrix4Double(outD, 1.0, 0, 5e-5, 0));
}

TEST(Matrix4, LookAt)
{
    nyMatrix4Float m = filled(9);
    lookAtMatrix4Float(m, {0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    nyMatrix4Float expected;
    expected[14] = -5;
    expectMatrixNear(m, expected, 1e-7);

    // From an oblique eye: the eye goes to the origin, the target onto the -z axis, and the up
    // vector stays in the upper half of the y-z plane.
    const nyV3d eye{3, -2, 4}, target{1, 1, 1}, up{0, 0, 1};
    lookAtMatrix4Float(m, eye, target, up);
    auto apply = [&](const nyV3d& p) {
        return nyV3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                     m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                     m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    };
    const nyV3d e = apply(eye), t = apply(target), u = apply(eye + up) - e;
    EXPECT_NEAR(length(e), 0, 1e-5);
    EXPECT_NEAR(t.x, 0, 1e-5);
    EXPECT_NEAR(t.y, 0, 1e-5);
    EXPECT_NEAR(t.z, -length(eye - target), 1e-5);
    EXPECT_NEAR(u.x, 0, 1e-5);
    EXPECT_GT(u.y, 0);
}

TEST(Matrix4, OrientationSwitchesUpVectorNearYAxis)
{
    struct Case
    {
        nyV3d direction;
        nyV3d localX; // unit(up x -direction)
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, -1}},    // up (1, 0, 0)
        {{0, -3, 0}, {0, 0, 1}},    // up (1, 0, 0)
        {{0.01f, 1, 0}, {0, 0, 1}}, // 0.01^2 = 1e-4 >= 1e-6: up (0, 1, 0)
        {{0, 0, -2}, {1, 0, 0}},    // up (0, 1, 0)
        {{1, 0, 0}, {0, 0, 1}},
    };
    const nyV3d position{4, 5, -6};
    for (const Case& c : cases) {
        nyMatrix4Float m;
        ASSERT_TRUE(orientationMatrix4Float(m, position, c.direction));
        // Local origin at position, local -z along the direction, local x as chosen.
        EXPECT_NEAR(m[12], position.x, 1e-5);
        EXPECT_NEAR(m[13], position.y, 1e-5);
        EXPECT_NEAR(m[14], position.z, 1e-5);
        const nyV3d dir = unit(c.direction);
        EXPECT_NEAR(-m[8], dir.x, 1e-5);
        EXPECT_NEAR(-m[9], dir.y, 1e-5);
        EXPECT_NEAR(-m[10], dir.z, 1e-5);
        EXPECT_NEAR(m[0], c.localX.x, 1e-5) << c.direction.x << " " << c.direction.y;
        EXPECT_NEAR(m[1], c.localX.y, 1e-5);
        EXPECT_NEAR(m[2], c.localX.z, 1e-5);
        // A right-handed frame: det +1.
        EXPECT_NEAR(determinantMatrix4Float(m), 1.0f, 1e-5);
    }
}

TEST(Matrix4, ViewportMappings)
{
    struct Case
    {
        nyViewport viewport;
        int windowHeight;
        double ndcX, ndcY, pixelX, pixelY;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, 600, -1, 1, 0, 0},
        {{0, 0, 800, 600}, 600, 1, -1, 800, 600},
        {{0, 0, 800, 600}, 600, 0, 0, 400, 300},
        // A viewport in the lower part of a taller window: its top edge is at 700 - 20 - 300.
        {{10, 20, 400, 300}, 700, -1, 1, 10, 380},
        {{10, 20, 400, 300}, 700, 1, -1, 410, 680},
    };
    for (const Case& c : cases) {
        double px = -1, py = -1;
        ndcToWindow(c.ndcX, c.ndcY, px, py, c.windowHeight, c.viewport);
        EXPECT_DOUBLE_EQ(px, c.pixelX);
        EXPECT_DOUBLE_EQ(py, c.pixelY);

        nyMatrix4Double toPixels, toNdc;
        viewportMatrixPixels(toPixels, c.windowHeight, c.viewport);
        viewportMatrixNdc(toNdc, c.windowHeight, c.viewport);
        nyV3dDouble p{c.ndcX, c.ndcY, 0.25};
        toPixels.transformPoint(p);
        EXPECT_DOUBLE_EQ(p.x, c.pixelX);
        EXPECT_DOUBLE_EQ(p.y, c.pixelY);
        EXPECT_DOUBLE_EQ(p.z, 0.25);
        toNdc.transformPoint(p);
        EXPECT_NEAR(p.x, c.ndcX, 1e-12);
        EXPECT_NEAR(p.y, c.ndcY, 1e-12);
    }
}

TEST(Matrix4, TransformPointDividesByW)
{
    nyMatrix4Double m;
    m[3] = 1; // w = x + 1
    m[12] = 2;
    nyV3dDouble p{1, 4, 6};
    EXPECT_EQ(m.transformPoint(p), 2.0);
    EXPECT_EQ(p, (nyV3dDouble{1.5, 2, 3}));

    // w = 0 has no finite image: the point stays.
    nyV3dDouble q{-1, 4, 6};
    EXPECT_EQ(m.transformPoint(q), 0.0);
    EXPECT_EQ(q, (nyV3dDouble{-1, 4, 6}));
}
