#include "gaps/nyGapTextResult.h"
#include "gaps/nyRotationAngleSearch.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// D = (1, 0, 0) turned about z through the origin onto the plane y = sin(root): f(t) =
// sin(t) - sin(root).
struct nyTurnToPlane
{
    explicit nyTurnToPlane(float root) : q{0.0f, std::sin(root), 0.0f} {}
    float f(float t) const { return rotatedPlaneDistance(axis, centre, m, d, q, t); }
    bool bracket(float t0, bool forward, float& lower, float& upper) const
    {
        return findRotationAngleBracket(axis, centre, m, d, q, lower, upper, t0, f(t0), forward);
    }
    float refine(float t0) const { return refineRotationAngle(axis, centre, m, d, q, t0); }

    nyV3d axis{0, 0, 1};
    nyV3d centre{0, 0, 0};
    nyV3d m{0, 1, 0};
    nyV3d d{1, 0, 0};
    nyV3d q;
};

} // namespace

TEST(RotationAngleSearch, BracketsAndBisectsTheAngleOntoThePlane)
{
    const nyTurnToPlane turn(0.31f);
    EXPECT_NEAR(turn.f(0.31f), 0.0f, 1e-6f);
    float lower = 0;
    float upper = 0;
    // From below: the sign changes between 1.2 and 1.3 times 0.25.
    ASSERT_TRUE(turn.bracket(0.25f, true, lower, upper));
    EXPECT_NEAR(lower, 1.2f, 1e-6f);
    EXPECT_NEAR(upper, 1.3f, 1e-6f);
    const float t = bisectRotationAngle(turn.axis, turn.centre, turn.m, turn.d, turn.q, lower,
                                        upper, 0.25f, turn.f(0.25f));
    EXPECT_NEAR(t, 0.31f, 1e-5f);
    EXPECT_NEAR(lower * 0.25f, 0.31f, 1e-5f);
    EXPECT_NEAR(upper * 0.25f, 0.31f, 1e-5f);

    // From above, going forward moves away from the plane; backward finds it.
    EXPECT_FALSE(turn.bracket(0.35f, true, lower, upper));
    EXPECT_EQ(lower, 1.0f);
    EXPECT_EQ(upper, 1.0f);
    ASSERT_TRUE(turn.bracket(0.35f, false, lower, upper));
    EXPECT_NEAR(lower, 0.9f, 1e-6f);
    EXPECT_NEAR(upper, 0.8f, 1e-6f);
    EXPECT_NEAR(turn.refine(0.35f), 0.31f, 1e-5f);
    EXPECT_NEAR(turn.refine(0.25f), 0.31f, 1e-5f);
}

TEST(RotationAngleSearch, WithoutAChangeOfSignTheEstimateStays)
{
    // The plane y = 2 is never reached.
    nyTurnToPlane turn(0.0f);
    turn.q = nyV3d{0, 2, 0};
    float lower = 0;
    float upper = 0;
    EXPECT_FALSE(turn.bracket(0.25f, true, lower, upper));
    EXPECT_NEAR(lower, 2.9f, 1e-5f);
    EXPECT_NEAR(upper, 2.9f, 1e-5f);
    EXPECT_FALSE(turn.bracket(0.25f, false, lower, upper));
    EXPECT_EQ(turn.refine(0.25f), 0.25f);

    // A zero axis turns nothing.
    const nyMatrix4Float identity = rotationAboutAxis(0.7f, nyV3d{0, 0, 0});
    EXPECT_EQ(rotateVector(identity, nyV3d{1, 2, 3}), (nyV3d{1, 2, 3}));
}

namespace {

// Parts 0 (s0, on top), 1 (the pivot) and 2 (s1, below) stacked at the nine grid points
// x, y in {0, 10, 20}, normals +z; the gap above the pivot is a(x, y), below it b(x, y).
class GapReset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene.m_scene.m_project.partCount = 3;
        net = scene.net(0);
    }

    void buildGrid(const std::function<float(float, float)>& a,
                   const std::function<float(float, float)>& b)
    {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const nyV3d p{10.0f * i, 10.0f * j, 0.0f};
                const int top = scene.addNode(net, 0, next++, p);
                const int pivot = scene.addNode(net, 1, next++, p);
                const int bottom = scene.addNode(net, 2, next++, p);
                grid.append(
                    scene.addStack({net}, {top, pivot, bottom}, {a(p.x, p.y), b(p.x, p.y)}));
            }
        }
    }

    // A reset point of the pivot part measured against slotPart.
    nyGapResetPoint point(int slotPart, const nyV3d& p)
    {
        nyGapResetPoint r;
        r.node = scene.m_scene.nearestNetNodeOfPart(p, 1);
        r.pivotPart = 1;
        r.slotPart = slotPart;
        r.x = p.x;
        r.y = p.y;
        r.z = p.z;
        r.nz = 1.0f;
        return r;
    }

    void checkTurnOntoTheLowerPartner(bool alongY);

    nyLogCapture log;
    nyRecordingServices services;
    nyBestFitTestScene scene;
    nyCalcNet* net = nullptr;
    QVector<int> grid;
    int next = 1;
};

float gridX(int k)
{
    return 10.0f * float(k / 3);
}

} // namespace

TEST_F(GapReset, ProjectionReadsThePairTowardsThePartner)
{
    nyNetScene& s = scene.m_scene;
    buildGrid([](float, float) { return 0.3f; }, [](float, float) { return 0.2f; });
    const int pivot = s.complexNode(grid[4]).m_nodes[1];
    const int top = s.complexNode(grid[4]).m_nodes[0];
    EXPECT_EQ(s.projectOnPartPair(pivot, 1, 0, 1.0f), (nyV3d{10, 10, 0.3f}));
    EXPECT_EQ(s.projectOnPartPair(pivot, 1, 2, -1.0f), (nyV3d{10, 10, -0.2f}));
    // A node of another part, a part that is no neighbour, a bad index.
    EXPECT_EQ(s.projectOnPartPair(top, 1, 0, 1.0f), (nyV3d{0, 0, 0}));
    EXPECT_EQ(s.projectOnPartPair(pivot, 1, 1, 1.0f), (nyV3d{0, 0, 0}));
    EXPECT_EQ(s.projectOnPartPair(-1, 1, 0, 1.0f), (nyV3d{0, 0, 0}));
}

TEST_F(GapReset, IdentityMoveKeepsTheGapsAndCountsTheReplacedValues)
{
    nyNetScene& s = scene.m_scene;
    const auto a = [](float x, float y) { return 0.3f + 0.01f * x; };
    const auto b = [](float x, float y) { return 0.2f + 0.01f * y; };
    buildGrid(a, b);
    // A stack in the reverse partner order, one of two nodes and one with the pivot on top.
    const int r0 = scene.addNode(net, 2, next++, nyV3d{30, 0, 0});
    const int r1 = scene.addNode(net, 1, next++, nyV3d{30, 0, 0});
    const int r2 = scene.addNode(net, 0, next++, nyV3d{30, 0, 0});
    const int reversed = scene.addStack({net}, {r0, r1, r2}, {0.25f, 0.35f});
    const int t1 = scene.addNode(net, 1, next++, nyV3d{40, 0, 0});
    const int t2 = scene.addNode(net, 2, next++, nyV3d{40, 0, 0});
    const int twoNodes = scene.addStack({net}, {t1, t2}, {0.45f});
    const int o1 = scene.addNode(net, 1, next++, nyV3d{50, 0, 0});
    const int o0 = scene.addNode(net, 0, next++, nyV3d{50, 0, 0});
    const int o2 = scene.addNode(net, 2, next++, nyV3d{50, 0, 0});
    const int pivotOnTop = scene.addStack({net}, {o1, o0, o2}, {0.55f, 0.65f});

    // The points lie where the move puts them already: p0 = C, p1 = T1, p2 = T2.
    s.m_gapResetPoints = {point(0, {0, 0, a(0, 0)}), point(0, {20, 0, a(20, 0)}),
                          point(2, {0, 20, -b(0, 20)})};
    s.m_needsComputation = false;
    s.resetGapBy3Points(1, 3);

    for (int k = 0; k < grid.size(); ++k) {
        SCOPED_TRACE(k);
        const float x = gridX(k);
        const float y = 10.0f * float(k % 3);
        EXPECT_NEAR(scene.initialGap(grid[k], 0), a(x, y), 1e-5f);
        EXPECT_NEAR(scene.initialGap(grid[k], 1), b(x, y), 1e-5f);
        EXPECT_EQ(scene.currentGap(grid[k], 0), nyNoCurrentGap);
        EXPECT_EQ(scene.currentGap(grid[k], 1), nyNoCurrentGap);
    }
    // Each pair of the reversed stack keeps the gap towards its own partner.
    EXPECT_NEAR(scene.initialGap(reversed, 0), 0.25f, 1e-5f);
    EXPECT_NEAR(scene.initialGap(reversed, 1), 0.35f, 1e-5f);
    EXPECT_EQ(scene.currentGap(reversed, 0), nyNoCurrentGap);
    // Stacks without the pivot between two partners are left alone.
    EXPECT_EQ(scene.initialGap(twoNodes, 0), 0.45f);
    EXPECT_EQ(scene.currentGap(twoNodes, 0), 0.5f);
    EXPECT_EQ(scene.initialGap(pivotOnTop, 0), 0.55f);
    EXPECT_EQ(scene.currentGap(pivotOnTop, 1), 0.5f);

    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains("Number of Replace Nodes = 20"));
    EXPECT_TRUE(lines.contains("Pivot part = 1, slotPartsInd: 0 .. 2"));
    EXPECT_TRUE(lines.contains("Center = [0, 0, 0.3]"));
    EXPECT_TRUE(lines.contains("Gap offset = [0, 0, 0]"));
    EXPECT_TRUE(lines.contains("Rotation axis 1 = [0, 0, 0]"));
    // One entry per reset point, whose nodes all lie on the pivot part.
    EXPECT_EQ(lines.filter("gapPrev = ").size(), 3);
    EXPECT_TRUE(lines.contains(QString("gapPrev = 0.3, gapNext = 0.2, gapFull = 0.5, ID = %1")
                                   .arg(s.complexNode(grid[0]).m_nodes[1])));
    EXPECT_EQ(lines.filter("gapFull = ").size(), 3 + 10);
    EXPECT_TRUE(s.m_needsComputation);
    EXPECT_EQ(services.m_lastCalcState, 1);
}

TEST_F(GapReset, TranslationShiftsGapFromOneSideToTheOther)
{
    nyNetScene& s = scene.m_scene;
    buildGrid([](float, float) { return 0.3f; }, [](float, float) { return 0.2f; });
    // The pivot measured 0.1 below its upper partner at all three points.
    s.m_gapResetPoints = {point(0, {0, 0, 0.1f}), point(0, {20, 0, 0.1f}),
                          point(2, {0, 20, -0.4f})};
    s.resetGapBy3Points(2, 3);
    for (const int c : grid) {
        EXPECT_NEAR(scene.initialGap(c, 0), 0.1f, 1e-5f);
        EXPECT_NEAR(scene.initialGap(c, 1), 0.4f, 1e-5f);
    }
    EXPECT_TRUE(log.lines().contains("Gap offset = [0, 0, 0.2]"));
}

TEST_F(GapReset, TiltFollowsTheSecondPoint)
{
    nyNetScene& s = scene.m_scene;
    buildGrid([](float, float) { return 0.5f; }, [](float, float) { return 0.5f; });
    // The pivot touches its upper partner at (0, 0) and lies 0.2 lower at x = 20: it is
    // tilted about the y axis, rising 0.01 per unit of x.
    s.m_gapResetPoints = {point(0, {0, 0, 0.5f}), point(0, {20, 0, 0.3f}),
                          point(2, {0, 20, -0.5f})};
    s.resetGapBy3Points(1, 3);
    for (int k = 0; k < grid.size(); ++k) {
        SCOPED_TRACE(k);
        const float x = gridX(k);
        EXPECT_NEAR(scene.initialGap(grid[k], 0), 0.5f - 0.01f * x, 1e-3f);
        EXPECT_NEAR(scene.initialGap(grid[k], 1), 0.5f + 0.01f * x, 1e-3f);
    }
    EXPECT_TRUE(log.lines().contains("Rotation axis 1 = [0, -1, 0]"));
    EXPECT_TRUE(log.lines().contains("Rotation axis 2 = [1, 0, 0]"));
}

// The upper gap is 0.4 everywhere, the lower one falls by 0.06 per unit along the third point's
// direction. The first two points touch the upper partner where they are; the third must come
// down by 1.4 onto the lower partner, a turn by asin(0.07) about the line of the first two. With
// the third point along +y the turn about +x is negative, along +x about +y positive: one case
// for each side of the axis. The exact rigid move leaves the gaps 0.07 w and
// 0.4 + 2.2 - 0.06 w - 0.07 w at distance w along the third point's direction (0.700 / 1.300 in the
// middle row).
void GapReset::checkTurnOntoTheLowerPartner(bool alongY)
{
    buildGrid([](float, float) { return 0.4f; },
              [alongY](float x, float y) { return 2.2f - 0.06f * (alongY ? y : x); });
    nyNetScene& s = scene.m_scene;
    const nyV3d second = alongY ? nyV3d{20, 0, 0} : nyV3d{0, 20, 0};
    const nyV3d third = alongY ? nyV3d{0, 20, 0} : nyV3d{20, 0, 0};
    s.m_gapResetPoints = {point(0, {0, 0, 0}), point(0, second), point(2, third)};
    s.resetGapBy3Points(1, 3);
    for (int c = 0; c < grid.size(); ++c) {
        SCOPED_TRACE(c);
        const float w = alongY ? 10.0f * float(c % 3) : gridX(c);
        EXPECT_NEAR(scene.initialGap(grid[c], 0), 0.07f * w, 1e-5f);
        EXPECT_NEAR(scene.initialGap(grid[c], 1), 2.6f - 0.13f * w, 1e-5f);
    }
}

TEST_F(GapReset, SecondRotationTurnsNegativeTowardsThePartnerPlane)
{
    checkTurnOntoTheLowerPartner(true);
}

TEST_F(GapReset, SecondRotationTurnsPositiveTowardsThePartnerPlane)
{
    checkTurnOntoTheLowerPartner(false);
}

TEST_F(GapReset, PreconditionsAndRefusals)
{
    nyNetScene& s = scene.m_scene;
    buildGrid([](float, float) { return 0.3f; }, [](float, float) { return 0.2f; });
    s.m_needsComputation = false;
    const QVector<nyGapResetPoint> three = {point(0, {0, 0, 0.1f}), point(0, {20, 0, 0.1f}),
                                            point(2, {0, 20, -0.4f})};
    const auto unchanged = [&] {
        for (const int c : grid) {
            EXPECT_EQ(scene.initialGap(c, 0), 0.3f);
            EXPECT_EQ(scene.initialGap(c, 1), 0.2f);
            EXPECT_EQ(scene.currentGap(c, 0), 0.5f);
        }
        EXPECT_FALSE(s.m_needsComputation);
    };

    // Silent: two reset points, a method of 0, a point count other than 3.
    s.m_gapResetPoints = three.mid(0, 2);
    s.resetGapBy3Points(1, 2);
    s.resetGapBy3Points(1, 3);
    s.m_gapResetPoints = three;
    s.resetGapBy3Points(0, 3);
    s.resetGapBy3Points(1, 4);
    unchanged();
    EXPECT_TRUE(log.lines().isEmpty());

    // Refused with a reason: one slot part only; a point without a net node.
    s.m_gapResetPoints[2].slotPart = 0;
    s.resetGapBy3Points(1, 3);
    s.m_gapResetPoints = three;
    s.m_gapResetPoints[1].node = -1;
    s.resetGapBy3Points(1, 3);
    unchanged();
    EXPECT_EQ(log.lines(),
              QStringList({"Reset gap by 3 points: the points name fewer than two slot parts; "
                           "the gap is not changed",
                           "Reset gap by 3 points: point 2 has no net node of its pivot part; the "
                           "gap is not changed"}));
}

TEST_F(GapReset, StencilFileWithAPositiveMethodResetsAfterTheSlot)
{
    nyNetScene& s = scene.m_scene;
    buildGrid([](float, float) { return 0.3f; }, [](float, float) { return 0.2f; });
    nyTestDir dir;
    nyScriptedDialogs dialogs;
    const QStringList lines = {
        " method = 1",
        " numSlots = 1",
        " numPoints = 3 : pivotPart slotPart x y z Nx Ny Nz",
        " point = 1 0 0 0 0.1 0 0 1",
        " point = 1 0 20 0 0.1",
        " point = 1 2 0 20 -0.4 0 0 1",
        " slotParts1 = 0 1",
        " numStencilNodes = 4 : n nodeID x y z GAP point_name",
        " 1 0 0 0 0 0.1 A1",
        " 2 0 20 0 0 0.1 A2",
        " 3 0 20 20 0 0.1 B2",
        " 4 0 0 20 0 0.1 B1",
        " NumQuadrangles = 1",
        " 1 2 3 4",
    };
    dir.write("reset.stg", lines.join("\r\n").toLatin1());
    ASSERT_EQ(s.readGapStencil(dir.file("reset.stg")), nyTextReadDone);
    ASSERT_EQ(s.m_gapResetPoints.size(), 3);
    for (const int c : grid) {
        EXPECT_NEAR(scene.initialGap(c, 0), 0.1f, 1e-5f);
        EXPECT_NEAR(scene.initialGap(c, 1), 0.4f, 1e-5f);
    }
    EXPECT_TRUE(log.lines().contains("Number of Replace Nodes = 18"));
}
