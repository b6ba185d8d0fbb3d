#include "gaps/nyCubicSpline.h"
#include "nyBilinearReference.h"
#include "tests/gaps/nyStencilTestSupport.h"

#include <QPointF>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const nyV3d defaultTolerance{10.0f, 10.0f, 1.0f};

nyV3d v(float x, float y, float z)
{
    return nyV3d{x, y, z};
}

// Two quadrangles side by side in the plane z = 0, x from 0 to 20, y from 0 to 10:
//   4 (0,10) "B1"  5 (10,10) "B2"  6 (20,10) "B3"
//   1 (0,0)  "A1"  2 (10,0)  "A2"  3 (20,0)  "A3"
// quadrangle 0 = 1 2 5 4, quadrangle 1 = 2 3 6 5; every point a master.
class TwoCellStencil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillStencil(s,
                    {stgPoint(0, 0, 0, "A1", 1), stgPoint(10, 0, 0, "A2", 2),
                     stgPoint(20, 0, 0, "A3", 5), stgPoint(0, 10, 0, "B1", 3),
                     stgPoint(10, 10, 0, "B2", 4), stgPoint(20, 10, 0, "B3", 6)},
                    {true, true, true, true, true, true});
        s.addQuadrangle(stgQuadrangle(s, 1, 2, 5, 4, 0));
        s.addQuadrangle(stgQuadrangle(s, 2, 3, 6, 5, 1));
    }
    float at(const nyV3d& p, int type = 0) const
    {
        return s.interpolate(p, type, defaultTolerance, overHorizontalQuad);
    }

    nyGapStencil s;
};

} // namespace

TEST_F(TwoCellStencil, BilinearValueInsideACell)
{
    EXPECT_NEAR(at(v(5, 4, 0)), nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-4);
    EXPECT_NEAR(at(v(17.5f, 2.5f, 0)), nyBilinearReference(0.75f, 0.25f, 2, 5, 6, 4), 1e-4);
    // A shared corner gives its own gap.
    EXPECT_NEAR(at(v(10, 10, 0)), 4.0f, 1e-5);
    // Within the box tolerance off the plane: still the quadrangle's value.
    EXPECT_NEAR(at(v(5, 4, 0.5f)), nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-3);
}

TEST_F(TwoCellStencil, PointOnTheSharedEdgeLineTakesTheQuadrangleThatHoldsIt)
{
    // On the bottom line y = 0 (within the edge snap distance) inside the second quadrangle:
    // the first quadrangle's box holds it too, but it lies beyond that quadrangle's edge, so
    // the value is interpolated between A2 and A3, not taken from the first quadrangle's
    // corner A2.
    EXPECT_NEAR(at(v(15, 0.001f, 0)), 3.5f, 1e-3);
    EXPECT_NEAR(at(v(15, 9.999f, 0)), 5.0f, 1e-3);
    // Beyond the end of the region on that line: no value.
    EXPECT_EQ(at(v(25, 0.001f, 0)), nyNoStencilGap);
}

TEST_F(TwoCellStencil, OutsideEveryQuadrangleGivesNoValue)
{
    EXPECT_EQ(at(v(100, 100, 0)), nyNoStencilGap);
    // Inside the x-y box tolerance but beyond the region: no local coordinates, not over any
    // quadrangle.
    EXPECT_EQ(at(v(25, 5, 0)), nyNoStencilGap);
    nyGapStencil empty;
    EXPECT_EQ(empty.interpolate(v(0, 0, 0), 0, defaultTolerance, overHorizontalQuad),
              nyNoStencilGap);
}

TEST_F(TwoCellStencil, FirstQuadrangleInListOrderWins)
{
    // A third quadrangle over the first cell whose corners carry other gaps (points 7..10).
    nyGapStencil t;
    QVector<nyStgPoint> points = s.m_points;
    points << stgPoint(0, 0, 0, "", 10) << stgPoint(10, 0, 0, "", 10) << stgPoint(10, 10, 0, "", 10)
           << stgPoint(0, 10, 0, "", 10);
    fillStencil(t, points, QVector<bool>(10, true));
    t.addQuadrangle(stgQuadrangle(t, 7, 8, 9, 10));
    t.addQuadrangle(stgQuadrangle(t, 1, 2, 5, 4));
    EXPECT_NEAR(t.interpolate(v(5, 4, 0), 0, defaultTolerance, overHorizontalQuad), 10.0f, 1e-5);
    t.m_quadrangles.swapItemsAt(0, 1);
    EXPECT_NEAR(t.interpolate(v(5, 4, 0), 0, defaultTolerance, overHorizontalQuad),
                nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-4);
}

TEST_F(TwoCellStencil, FallbackProjectsFromTheNormalSideOnly)
{
    // Above the second cell, beyond the z tolerance: projected onto the cell.
    EXPECT_NEAR(at(v(17.5f, 2.5f, 50)), nyBilinearReference(0.75f, 0.25f, 2, 5, 6, 4), 1e-3);
    // Below the plane the projections have a negative distance and do not count.
    EXPECT_EQ(at(v(17.5f, 2.5f, -50)), nyNoStencilGap);
    // A test that finds the position over no quadrangle leaves no value.
    EXPECT_EQ(s.interpolate(v(17.5f, 2.5f, 50), 0, defaultTolerance,
                            [](const nyV3d&, const nyV3d*) { return false; }),
              nyNoStencilGap);
}

TEST(nyStencilGrid, EveryNetNodeTakesTheQuadrangleThatHoldsIt)
{
    // A rectangular stencil of 4 x 3 points on the nodes of a 3 mm net: columns at x = 0, 18,
    // 36, 54, rows at y = 0, 6, 24, quadrangles row by row. The cells are wide and, in the
    // upper row, tall, so that nodes on a column line above a lower cell (y = 9, 12, 15) lie
    // in that cell's tolerance box on the line of its edge.
    const float xs[4] = {0, 18, 36, 54};
    const float ys[3] = {0, 6, 24};
    const float gaps[3][4] = {
        {0.10f, 0.35f, 0.05f, 0.22f}, {0.40f, 0.12f, 0.31f, 0.08f}, {0.27f, 0.15f, 0.45f, 0.02f}};
    nyGapStencil s;
    QVector<nyStgPoint> points;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            points << stgPoint(xs[c], ys[r], 0, QString("P%1").arg(points.size() + 1), gaps[r][c]);
    fillStencil(s, points, QVector<bool>(points.size(), true));
    const auto number = [](int c, int r) { return r * 4 + c + 1; };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            s.addQuadrangle(stgQuadrangle(s, number(c, r), number(c + 1, r), number(c + 1, r + 1),
                                          number(c, r + 1), r * 3 + c));

    // Independent reference: the cell whose x and y ranges hold the position (on a shared
    // edge or corner either cell gives the same value) and the bilinear value in it.
    const auto reference = [&](float x, float y) {
        int c = 0, r = 0;
        while (c < 2 && x >= xs[c + 1])
            ++c;
        while (r < 1 && y >= ys[r + 1])
            ++r;
        const float u = (x - xs[c]) / (xs[c + 1] - xs[c]);
        const float v = (y - ys[r]) / (ys[r + 1] - ys[r]);
        return nyBilinearReference(u, v, gaps[r][c], gaps[r][c + 1], gaps[r + 1][c + 1],
                                   gaps[r + 1][c]);
    };
    // Every net node over the stencil, with its edges and corners, and a few points between.
    QVector<QPointF> positions;
    for (int i = 0; i <= 18; ++i)
        for (int j = 0; j <= 8; ++j)
            positions << QPointF(3.0 * i, 3.0 * j);
    positions << QPointF(0.7, 23.3) << QPointF(53.9, 0.2) << QPointF(27.4, 5.9)
              << QPointF(18.0, 6.1) << QPointF(35.99, 13.7);
    for (const QPointF& q : positions) {
        const float x = float(q.x()), y = float(q.y());
        SCOPED_TRACE(testing::Message() << "position " << x << ", " << y);
        EXPECT_NEAR(s.interpolate(v(x, y, 0), 0, defaultTolerance, overHorizontalQuad),
                    reference(x, y), 1e-5f);
    }
}

TEST(nyStencilFallback, NearestCountingProjectionWinsAndTheFirstOnATie)
{
    // Three quadrangles over the same square (0..10 x 0..10): at z = 0 with gaps 1, and twice
    // at z = 20 with gaps 9 and 11.
    nyGapStencil s;
    QVector<nyStgPoint> points;
    for (const float level : {0.0f, 20.0f, 20.0f}) {
        const float gap = level == 0.0f ? 1.0f : (points.size() == 4 ? 9.0f : 11.0f);
        points << stgPoint(0, 0, level, "", gap) << stgPoint(10, 0, level, "", gap)
               << stgPoint(10, 10, level, "", gap) << stgPoint(0, 10, level, "", gap);
    }
    fillStencil(s, points, QVector<bool>(12, true));
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4));
    s.addQuadrangle(stgQuadrangle(s, 5, 6, 7, 8));
    s.addQuadrangle(stgQuadrangle(s, 9, 10, 11, 12));
    auto at = [&](float z) {
        return s.interpolate(v(5, 4, z), 0, defaultTolerance, overHorizontalQuad);
    };
    // From z = 50 the upper quadrangles are nearer; of the two, the first.
    EXPECT_NEAR(at(50), 9.0f, 1e-5);
    // From z = 10 the upper ones lie above (negative distance): the lower one.
    EXPECT_NEAR(at(10), 1.0f, 1e-5);
}

TEST_F(TwoCellStencil, QuadranglesNamingNoPointArePassedOver)
{
    nyStgQuadrangle broken;
    broken.corners[0] = 0;
    broken.corners[1] = 2;
    broken.corners[2] = 7;
    broken.corners[3] = 4;
    s.m_quadrangles.prepend(broken);
    EXPECT_NEAR(at(v(5, 4, 0)), nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-4);
    EXPECT_EQ(s.findDegenerateQuadrangle(), -1);
    s.recoverSlaveValues();
}

TEST_F(TwoCellStencil, DegenerateQuadrangleIsTheFirstWithTwoCoincidentCorners)
{
    EXPECT_EQ(s.findDegenerateQuadrangle(), -1);
    nyStgPoint p = s.point(5);
    p.x = 10.0000005f;
    p.y = 10;
    s.setPoint(5, p); // point 6 almost on point 5
    EXPECT_EQ(s.findDegenerateQuadrangle(), 1);
}

// Slave value recovery.

TEST(nyStencilRecovery, OneMasterGivesItsGapToTheOtherCorners)
{
    nyGapStencil s;
    fillStencil(s,
                {stgPoint(0, 0, 0, "", 0), stgPoint(1, 0, 0, "", 0), stgPoint(1, 1, 0, "", 7),
                 stgPoint(0, 1, 0, "", 0)},
                {false, false, true, false});
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4));
    s.recoverSlaveValues();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.point(i).gap, 7.0f) << i;
}

TEST(nyStencilRecovery, TwoMastersGiveTheUnclampedLineValue)
{
    // Masters 1 (0,0) gap 0 and 2 (5,0) gap 1; slaves 3 (10,10) and 4 (0,10).
    nyGapStencil s;
    fillStencil(s,
                {stgPoint(0, 0, 0, "", 0), stgPoint(5, 0, 0, "", 1), stgPoint(10, 10, 0, "", -1),
                 stgPoint(0, 10, 0, "", -1)},
                {true, true, false, false});
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4));
    s.recoverSlaveValues();
    // l = ((K2 - K1) . (X - K1)) / |K2 - K1|^2: 2 for point 3 (beyond K2), 0 for point 4.
    EXPECT_NEAR(s.point(2).gap, 2.0f, 1e-6);
    EXPECT_NEAR(s.point(3).gap, 0.0f, 1e-6);
    EXPECT_EQ(s.point(0).gap, 0.0f);
    EXPECT_EQ(s.point(1).gap, 1.0f);
}

TEST(nyStencilRecovery, ThreeMastersGiveTheInverseDistanceMean)
{
    nyGapStencil s;
    fillStencil(s,
                {stgPoint(0, 0, 0, "", 1), stgPoint(10, 0, 0, "", 2), stgPoint(10, 10, 0, "", 4),
                 stgPoint(0, 10, 3, "", -1)},
                {true, true, true, false});
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4));
    s.recoverSlaveValues();
    // The corner projects onto (0, 10, 0): distances 10, sqrt(200), 10.
    const double w1 = 1 / 10.0, w2 = 1 / std::sqrt(200.0), w3 = 1 / 10.0;
    EXPECT_NEAR(s.point(3).gap, (w1 * 1 + w2 * 2 + w3 * 4) / (w1 + w2 + w3), 1e-5);
}

TEST(nyStencilRecovery, CornerProjectingOntoAMasterTakesItsGap)
{
    // The slave lies straight above master 1: its projection is that master.
    nyGapStencil s;
    fillStencil(s,
                {stgPoint(0, 0, 0, "", 1.5f), stgPoint(10, 0, 0, "", 2), stgPoint(10, 10, 0, "", 4),
                 stgPoint(0, 0, 5, "", -1)},
                {true, true, true, false});
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4));
    s.recoverSlaveValues();
    EXPECT_EQ(s.point(3).gap, 1.5f);
}

TEST(nyStencilRecovery, RecoveredPointsSpreadToLaterQuadranglesOnly)
{
    //  5 ---- 6
    //  |  Q1  |       Q0 = 1 2 3 4 (master 1), Q1 = 4 3 6 5 (no master of its own)
    //  4 ---- 3
    //  |  Q0  |
    //  1 ---- 2
    nyGapStencil s;
    fillStencil(s,
                {stgPoint(0, 0, 0, "", 2), stgPoint(1, 0, 0, "", -1), stgPoint(1, 1, 0, "", -1),
                 stgPoint(0, 1, 0, "", -1), stgPoint(0, 2, 0, "", -1), stgPoint(1, 2, 0, "", -1)},
                {true, false, false, false, false, false});
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 3, 4, 0));
    s.addQuadrangle(stgQuadrangle(s, 4, 3, 6, 5, 1));
    nyLogCapture log;
    s.recoverSlaveValues();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.point(i).gap, 2.0f) << i;
    EXPECT_TRUE(log.lines().isEmpty());
    // The stencil's own known lists are not changed.
    EXPECT_TRUE(s.quadrangle(1).known.isEmpty());

    // Taken the other way round, the upper quadrangle comes first, has no known corner and is
    // reported; its two top corners keep their gaps.
    s.m_quadrangles.swapItemsAt(0, 1);
    for (int i = 1; i < 6; ++i) {
        nyStgPoint p = s.point(i);
        p.gap = -1;
        s.setPoint(i, p);
    }
    s.recoverSlaveValues();
    EXPECT_EQ(log.lines(),
              (QStringList{"The values in slave stg points cannot be recovered for quadrangle2. "
                           "There should be at least one master stg point in each quadrangle.",
                           QString()}));
    EXPECT_EQ(s.point(2).gap, 2.0f);
    EXPECT_EQ(s.point(4).gap, -1.0f);
    EXPECT_EQ(s.point(5).gap, -1.0f);
}

// Trigonometric mode.

namespace {

// Side A along y = 0 with gaps 1, 3, 1 at x = 0, 10, 20 (so with one harmonic
// A(x) = 1 + 2 sin(pi x / 20)); side B along y = 10 with gap 6 everywhere.
void fillTrigStencil(nyGapStencil& s)
{
    fillStencil(s,
                {stgPoint(20, 0, 0, "A3", 1), stgPoint(0, 0, 0, "A1", 1),
                 stgPoint(10, 0, 0, "A2", 3), stgPoint(0, 10, 0, "B1", 6),
                 stgPoint(10, 10, 0, "B2", 6), stgPoint(20, 10, 0, "B3", 6)},
                QVector<bool>(6, true));
    s.addQuadrangle(stgQuadrangle(s, 2, 3, 5, 4));
    s.addQuadrangle(stgQuadrangle(s, 3, 1, 6, 5));
}

} // namespace

TEST(nyStencilTrig, SidePointsAreTheNamedMastersSortedByX)
{
    nyGapStencil s;
    fillTrigStencil(s);
    const QVector<nyStgPoint> side = s.sidePoints("A");
    ASSERT_EQ(side.size(), 3);
    EXPECT_EQ(side[0].name, "A1");
    EXPECT_EQ(side[1].name, "A2");
    EXPECT_EQ(side[2].name, "A3");
    EXPECT_TRUE(s.sidePoints("a").isEmpty());
}

TEST(nyStencilTrig, FittedSidesAreBlendedAcrossTheQuadrangle)
{
    nyGapStencil s;
    fillTrigStencil(s);
    ASSERT_TRUE(s.prepareTrigInterpolation(1));
    ASSERT_TRUE(s.m_trigSideA && s.m_trigSideB);
    EXPECT_EQ(s.m_trigSideA->m_coefficients.size(), 3);
    EXPECT_EQ(s.m_trigSideA->m_abscissas, QVector<float>({0, 10, 20}));
    const double a5 = 1 + 2 * std::sin(M_PI / 4);
    EXPECT_NEAR(s.m_trigSideA->value(5), a5, 1e-4);
    EXPECT_NEAR(s.m_trigSideB->value(5), 6.0, 1e-4);
    // (1 - v) A(x) + v B(x) at v = 0.5, where the linear value would be different.
    EXPECT_NEAR(s.interpolate(v(5, 5, 0), 1, defaultTolerance, overHorizontalQuad),
                0.5 * a5 + 0.5 * 6, 1e-4);
    EXPECT_NEAR(s.interpolate(v(5, 5, 0), 0, defaultTolerance, overHorizontalQuad),
                nyBilinearReference(0.5f, 0.5f, 1, 3, 6, 6), 1e-4);
}

TEST(nyStencilTrig, TooFewSidePointsFallBackToLinear)
{
    nyGapStencil s;
    fillTrigStencil(s);
    // Four harmonics need nine points per side.
    nyStgInterpolationSettings settings;
    settings.interpolationType = 1;
    s.prepareInterpolation(&settings);
    EXPECT_FALSE(s.m_trigSideA || s.m_trigSideB);
    EXPECT_NEAR(s.interpolate(v(5, 5, 0), 1, defaultTolerance, overHorizontalQuad),
                nyBilinearReference(0.5f, 0.5f, 1, 3, 6, 6), 1e-4);

    // Side A fits, side B does not: neither polynomial is kept.
    nyStgPoint b3 = s.point(5);
    b3.name = "X";
    s.setPoint(5, b3);
    EXPECT_FALSE(s.prepareTrigInterpolation(1));
    EXPECT_FALSE(s.m_trigSideA || s.m_trigSideB);
}

TEST(nyStencilTrig, SidesWithoutAnXRangeOrASolvableFitGiveNoPolynomial)
{
    // All on one x: nothing to map the abscissas over.
    const QVector<nyStgPoint> column = {stgPoint(4, 0, 0, "A", 1), stgPoint(4, 1, 0, "A", 2),
                                        stgPoint(4, 2, 0, "A", 3)};
    EXPECT_EQ(nyTrigPolynom::fit(column, 1), nullptr);
    // Two points share x = 0: the sine column is zero at t = 0 and t = pi, the normal
    // equations are singular.
    const QVector<nyStgPoint> singular = {stgPoint(0, 0, 0, "A", 1), stgPoint(0, 1, 0, "A", 2),
                                          stgPoint(10, 0, 0, "A", 3)};
    EXPECT_EQ(nyTrigPolynom::fit(singular, 1), nullptr);
    EXPECT_EQ(nyTrigPolynom::fit(singular, -1), nullptr);
    // Degree 0 is the mean.
    const std::unique_ptr<nyTrigPolynom> mean = nyTrigPolynom::fit(
        {stgPoint(0, 0, 0, "A", 1), stgPoint(10, 1, 0, "A", 2), stgPoint(20, 2, 0, "A", 6)}, 0);
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->value(7), 3.0f, 1e-5);
}

// Splines.

TEST(nyStencilSpline, CoefficientsOfThreePointsMatchTheEndConditions)
{
    // Points at distances 0, 1, 2 with values 0, 1, 0.
    const QVector<nyV3d> points = {v(0, 0, 0), v(1, 0, 0), v(2, 0, 0)};
    const QVector<float> values = {0, 1, 0};
    QVector<float> a, b, c, d;
    // Natural: c_1 = -1.5, so segment 0 is 1.5 w - 0.5 w^3.
    ASSERT_TRUE(buildNaturalCubicSpline(points, values, a, b, c, d));
    EXPECT_EQ(a, QVector<float>({0, 1}));
    EXPECT_NEAR(b[0], 1.5f, 1e-6);
    EXPECT_NEAR(c[0], 0.0f, 1e-6);
    EXPECT_NEAR(d[0], -0.5f, 1e-6);
    EXPECT_NEAR(b[1], 0.0f, 1e-6);
    EXPECT_NEAR(c[1], -1.5f, 1e-6);
    // Zero end slopes: s_1 = 0, so segment 0 is 3 w^2 - 2 w^3.
    ASSERT_TRUE(buildCubicSpline(points, values, a, b, c, d));
    EXPECT_NEAR(b[0], 0.0f, 1e-6);
    EXPECT_NEAR(c[0], 3.0f, 1e-6);
    EXPECT_NEAR(d[0], -2.0f, 1e-6);
    EXPECT_NEAR(c[1], -3.0f, 1e-6);
    EXPECT_NEAR(d[1], 2.0f, 1e-6);
}

TEST(nyStencilSpline, NaturalSplineThroughCollinearPointsReproducesTheLine)
{
    // Gaps 2x + 1 on uneven spacing; both end conditions checked on the samples.
    const QVector<nyV3d> points = {v(0, 0, 0), v(1, 0, 0), v(3, 0, 0), v(6, 0, 0)};
    const QVector<float> gaps = {1, 3, 7, 13};
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 4;
    nyStgSideCurve curve;
    curve.build(points, gaps, settings);
    ASSERT_EQ(curve.samples.size(), 3 * 4 + 1);
    for (int j = 0; j < curve.samples.size(); ++j)
        EXPECT_NEAR(curve.values[j], 2 * curve.samples[j].x + 1, 1e-4) << j;
    EXPECT_EQ(curve.samples.last(), v(6, 0, 0));
    EXPECT_EQ(curve.samples[5], v(1.5f, 0, 0));
}

TEST(nyStencilSpline, ExcludedBoundPointsAreExtrapolatedFromTheInnerSpline)
{
    // Five points with gaps 2x + 1; the spline runs through x = 1..3 only, and the line is
    // continued over [0, 1] and [3, 4].
    const QVector<nyV3d> points = {v(0, 0, 0), v(1, 0, 0), v(2, 0, 0), v(3, 0, 0), v(4, 0, 0)};
    QVector<float> gaps = {1, 3, 5, 7, 9};
    gaps[0] = 100; // ignored: only the inner points are fitted
    gaps[4] = -100;
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 2;
    settings.excludeBoundPoints = 1;
    nyStgSideCurve curve;
    curve.build(points, gaps, settings);
    ASSERT_EQ(curve.samples.size(), 4 * 2 + 1);
    for (int j = 0; j < curve.samples.size(); ++j)
        EXPECT_NEAR(curve.values[j], 2 * curve.samples[j].x + 1, 1e-4) << j;
}

TEST(nyStencilSpline, TwoPointSideIsLinearThroughItsMidpoint)
{
    nyLogCapture log;
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 5;
    nyStgSideCurve curve;
    curve.build({v(0, 0, 0), v(10, 0, 0)}, {2, 4}, settings);
    EXPECT_EQ(log.lines(), QStringList({"There is two stg points on the side of subarea. Linear "
                                        "interpolation is used between this two points."}));
    ASSERT_EQ(curve.samples.size(), 2 * 5 + 1);
    EXPECT_EQ(curve.samples[5], v(5, 0, 0));
    EXPECT_NEAR(curve.values[5], 3.0f, 1e-6);
    EXPECT_NEAR(curve.values[7], 3.4f, 1e-6);
    EXPECT_EQ(curve.samples.last(), v(10, 0, 0));
    EXPECT_EQ(curve.values.last(), 4.0f);
}

TEST(nyStencilSpline, FailuresLogTheirTextsAndLeaveNoSamples)
{
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 3;
    const struct
    {
        const char* what;
        QVector<nyV3d> points;
        bool exclude;
        QStringList log;
    } cases[] = {
        {"three points without their bounds",
         {v(0, 0, 0), v(1, 0, 0), v(2, 0, 0)},
         true,
         {"Spline requers at least 3 points.", "Error occurs during spline interpolation"}},
        {"four points without their bounds",
         {v(0, 0, 0), v(1, 0, 0), v(2, 0, 0), v(3, 0, 0)},
         true,
         {"Spline requers at least 3 points.", "Error occurs during spline interpolation"}},
        {"two coincident points",
         {v(0, 0, 0), v(1, 0, 0), v(1, 0, 0.000001f)},
         false,
         {"During spline interpolatin: two points have the same coordinates, cannot build the "
          "spline.",
          "Error occurs during spline interpolation"}},
        {"a single point", {v(0, 0, 0)}, false, {}},
    };
    for (const auto& c : cases) {
        nyLogCapture log;
        settings.excludeBoundPoints = c.exclude ? 1 : 0;
        nyStgSideCurve curve;
        curve.build(c.points, QVector<float>(c.points.size(), 1.0f), settings);
        EXPECT_TRUE(curve.samples.isEmpty()) << c.what;
        EXPECT_TRUE(curve.values.isEmpty()) << c.what;
        EXPECT_EQ(log.lines(), c.log) << c.what;
    }
    // Three points with their bounds: a spline of two segments.
    settings.excludeBoundPoints = 0;
    nyStgSideCurve curve;
    curve.build({v(0, 0, 0), v(1, 0, 0), v(2, 0, 0)}, {0, 1, 0}, settings);
    EXPECT_EQ(curve.samples.size(), 2 * 3 + 1);
    EXPECT_NEAR(curve.values[3], 1.0f, 1e-6);
}

namespace {

// A square region 10 x 10: side one along y = 0 ("A1", "C2") with gap 0, side two along y = 10
// ("B1", "D2") with gap 10, both running towards +x in master order, and a master "X" on
// neither side.
void fillSplineStencil(nyGapStencil& s)
{
    fillStencil(s,
                {stgPoint(0, 0, 0, "A1", 0), stgPoint(10, 0, 0, "C2", 0),
                 stgPoint(0, 10, 0, "B1", 10), stgPoint(10, 10, 0, "D2", 10),
                 stgPoint(5, 5, 0, "X", 100)},
                QVector<bool>(5, true));
    s.addQuadrangle(stgQuadrangle(s, 1, 2, 4, 3));
}

} // namespace

TEST(nyStencilSpline, PreparedSidesInterpolateAlongTheNearestRung)
{
    nyGapStencil s;
    fillSplineStencil(s);
    nyStgInterpolationSettings settings;
    settings.interpolationType = 2;
    settings.splineGridFactor = 10;
    s.prepareInterpolation(&settings);
    ASSERT_TRUE(s.m_sideCurves && s.m_sideCurves->hasCurves());
    EXPECT_EQ(s.m_sideCurves->first->samples.size(), 21);
    EXPECT_EQ(s.m_sideCurves->second->samples.first(), v(0, 10, 0));

    auto at = [&](const nyV3d& p) {
        return s.interpolate(p, 2, defaultTolerance, overHorizontalQuad);
    };
    EXPECT_NEAR(at(v(5, 2.5f, 0)), 2.5f, 1e-4);
    EXPECT_NEAR(at(v(3, 7, 0)), 7.0f, 1e-4);
    // Beyond side two: t above 1, extrapolated along the rung, even outside the quadrangles.
    EXPECT_NEAR(at(v(5, 15, 0)), 15.0f, 1e-4);
    // Linear interpolation still uses the quadrangles.
    EXPECT_EQ(s.interpolate(v(5, 15, 0), 0, defaultTolerance, overHorizontalQuad), nyNoStencilGap);
}

TEST(nyStencilSpline, RungsPairSamplesUpToTheShorterCurve)
{
    nyStgSideCurvePair pair;
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 2;
    pair.build({v(0, 0, 0), v(10, 0, 0)}, {0, 0},
               {v(0, 10, 0), v(10, 10, 0), v(20, 10, 0), v(30, 10, 0)}, {10, 10, 10, 10}, settings);
    ASSERT_TRUE(pair.hasCurves());
    EXPECT_EQ(pair.first->samples.size(), 5);
    EXPECT_EQ(pair.second->samples.size(), 7);
    // Rung 4 joins (10, 0) and (20, 10); the midpoint lies on it.
    EXPECT_NEAR(pair.interpolate(v(15, 5, 0)), 5.0f, 1e-4);
}

TEST(nyStencilSpline, PreparationFailsWhenASideIsMissingOrCannotBeBuilt)
{
    nyGapStencil s;
    fillSplineStencil(s);
    nyStgInterpolationSettings settings;
    settings.splineGridFactor = 4;
    // Side two loses its points: no curves, and the spline type uses the quadrangles.
    s.m_masterPoints = {1, 2, 5};
    EXPECT_FALSE(s.prepareSplineInterpolation(settings));
    EXPECT_FALSE(s.m_sideCurves);
    EXPECT_NEAR(s.interpolate(v(5, 2.5f, 0), 2, defaultTolerance, overHorizontalQuad),
                nyBilinearReference(0.5f, 0.25f, 0, 0, 10, 10), 1e-4);

    // A side of one point gives no curves.
    s.m_masterPoints = {1, 2, 3};
    EXPECT_FALSE(s.prepareSplineInterpolation(settings));
    EXPECT_FALSE(s.m_sideCurves);

    // Preparing for the spline leaves trigonometric data as they were, and without settings
    // only the slave values are recovered.
    s.m_masterPoints = {1, 2, 3, 4};
    s.m_trigSideA = std::make_unique<nyTrigPolynom>();
    EXPECT_TRUE(s.prepareSplineInterpolation(settings));
    EXPECT_TRUE(s.m_trigSideA != nullptr);
    s.m_sideCurves.reset();
    s.prepareInterpolation(nullptr);
    EXPECT_FALSE(s.m_sideCurves);
}
