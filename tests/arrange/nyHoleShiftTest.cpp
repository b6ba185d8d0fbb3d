/*
 * Checks generateHoleShifts against hand computations. The fixture opens four holes and stamps
 * each shift with 9s so an untouched hole shows. It gives every hole's first net node a normal and
 * tangent and pins the random seed clock to a fixed time. The constant mode is compared with the
 * frame's cross product. The uniform and normal modes are compared with a generator seeded from
 * the same time and drawn in the same order. The tests also cover holes without a usable complex
 * node and a project without holes, through the returned count, kept shifts and recorded progress
 * calls.
 */
#include "arrange/nyHoleShift.h"

#include "core/nyRandom.h"
#include "nyArrangeTestFixture.h"
#include "scene/nyHoleTerm.h"

#include <cmath>

namespace {

// Four holes on row 0 of the test project, each on its own complex node; the frames of those
// nodes are set by the test.
class HoleShiftTest : public nyArrangeTest
{
protected:
    void SetUp() override
    {
        open({0.1, 0.1, 0.1, 0.1});
        ASSERT_EQ(m_scene->m_holes.size(), 4);
        for (nyHoleTerm* hole : m_scene->m_holes) {
            ASSERT_FALSE(hole->netComplexNodes.isEmpty());
            // Nine on each axis marks a hole the run did not touch, as the invalid-node test
            // checks.
            hole->shift = nyV3d{9.0f, 9.0f, 9.0f};
        }
        setFrames(nyV3d{0.0f, 0.0f, 1.0f}, nyV3d{1.0f, 0.0f, 0.0f});
        // A fixed clock makes the seed repeatable so the random test can replay the draws;
        // TearDown clears it so it does not reach other tests.
        setRandomSeedClock([] { return QTime(0, 0, 0, 5); });
    }
    void TearDown() override { setRandomSeedClock(nullptr); }

    // The first net node of every hole's complex node gets normal n and tangent t.
    void setFrames(const nyV3d& n, const nyV3d& t)
    {
        for (const nyHoleTerm* hole : m_scene->m_holes) {
            // Only the first net node of the hole's first complex node gets the frame.
            const int node = m_scene->complexNode(hole->netComplexNodes.first()).m_nodes.first();
            nyNetNode record = m_scene->m_netNodes.at(node);
            record.m_normal = n;
            record.m_tangent = t;
            m_scene->setNetNode(node, record);
        }
    }
    nyV3d shift(int i) const { return m_scene->m_holes.at(i)->shift; }
};

TEST_F(HoleShiftTest, ConstantShiftAgainstAHandComputation)
{
    // With n = z and t = x, n x t = y, so diameter 1 gives -1/sqrt 2 (about -0.7071) along x and y
    // and nothing along z.
    const float s = float(1.0 / std::sqrt(2.0));
    EXPECT_EQ(generateHoleShifts(*m_scene, HOLE_SHIFT_CONSTANT, 1.0), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shift(i).x, -s);
        EXPECT_EQ(shift(i).y, -s);
        EXPECT_EQ(shift(i).z, 0.0f);
    }

    // n = y, t = z: n x t = x, so the shift is (w, 0, u) with u = w = -2 / sqrt(2).
    setFrames(nyV3d{0.0f, 1.0f, 0.0f}, nyV3d{0.0f, 0.0f, 1.0f});
    const float r = float(2.0 / std::sqrt(2.0));
    generateHoleShifts(*m_scene, HOLE_SHIFT_CONSTANT, 2.0);
    EXPECT_EQ(shift(2).x, -r);
    EXPECT_EQ(shift(2).y, 0.0f);
    EXPECT_EQ(shift(2).z, -r);

    // Diameter 0 overwrites the earlier shifts with zeros.
    generateHoleShifts(*m_scene, HOLE_SHIFT_CONSTANT, 0.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shift(i).x, 0.0f);
        EXPECT_EQ(shift(i).y, 0.0f);
        EXPECT_EQ(shift(i).z, 0.0f);
    }
    // Even a plain constant run marks the scene for recomputation and sets calc state 1 through
    // the services.
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
}

TEST_F(HoleShiftTest, RandomShiftsFollowTheSeededDrawsAndStayWithinTheDiameter)
{
    const double diameter = 0.5;
    // Here d = 0.25 / sqrt 2, about 0.1768, rounded through float; it is the half range of a
    // uniform draw and three sigmas of a normal one.
    const float d = float(double(float(diameter) * 0.5f) / std::sqrt(2.0));
    for (const nyHoleShiftMode mode : {HOLE_SHIFT_UNIFORM, HOLE_SHIFT_NORMAL}) {
        m_services.m_calls.clear();
        generateHoleShifts(*m_scene, mode, diameter);
        // Four draws per hole, taken in the order e, f, c, g, replay the run's sequence.
        nyRandomGenerator reference(quint32(seedRandomFromTime(QTime(0, 0, 0, 5))));
        const auto draw = [&]() {
            if (mode == HOLE_SHIFT_NORMAL)
                return gaussianRandom(0.0f, d / 3.0f, [&] { return reference.draw(); });
            // A uniform draw maps reference.draw() - 1 from 0..32767 onto [-d, d]; a draw of 1
            // gives -d.
            return float(reference.draw() - 1) / 32767.0f * (d - -d) + -d;
        };
        for (int i = 0; i < 4; ++i) {
            const float e = draw(), f = draw(), c = draw(), g = draw();
            // n = z, t = x: u along x, w along y.
            EXPECT_EQ(shift(i).x, c - e);
            EXPECT_EQ(shift(i).y, g - f);
            EXPECT_EQ(shift(i).z, 0.0f);
            // A difference of two draws in [-d, d] is at most 2d = diameter / sqrt 2; the 1e-6
            // slack covers float rounding.
            const float bound = float(diameter / std::sqrt(2.0)) * (1.0f + 1e-6f);
            EXPECT_LE(std::fabs(shift(i).x), bound);
            EXPECT_LE(std::fabs(shift(i).y), bound);
        }
        // Progress opens with 0, reports 2 with 0, 64, 128 and 192 for the four holes, and closes
        // with 1.
        EXPECT_EQ(m_services.callsStartingWith("progress"),
                  (QStringList{"progress 0 0", "progress 2 0", "progress 2 64", "progress 2 128",
                               "progress 2 192", "progress 1 0"}));
    }
}

TEST_F(HoleShiftTest, AHoleWithoutAValidComplexNodeKeepsItsShift)
{
    // Three ways to lose the complex node: none, index -1 and one past the last; only hole 3 is
    // shifted, so the count is 1.
    m_scene->m_holes[0]->netComplexNodes.clear();
    m_scene->m_holes[1]->netComplexNodes = {-1};
    m_scene->m_holes[2]->netComplexNodes = {m_scene->m_complexNodes.size()};
    EXPECT_EQ(generateHoleShifts(*m_scene, HOLE_SHIFT_CONSTANT, 1.0), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shift(i).x, 9.0f);
        EXPECT_EQ(shift(i).z, 9.0f);
    }
    EXPECT_NE(shift(3).x, 9.0f);
}

TEST_F(HoleShiftTest, AComplexNodeWithoutNetNodesTakesTheFirstNetNodesFrame)
{
    setFrames(nyV3d{0.0f, 1.0f, 0.0f}, nyV3d{0.0f, 0.0f, 1.0f});
    nyNetNode first = m_scene->m_netNodes.at(0);
    first.m_normal = nyV3d{1.0f, 0.0f, 0.0f};
    first.m_tangent = nyV3d{0.0f, 1.0f, 0.0f};
    m_scene->setNetNode(0, first);
    const int index = m_scene->m_holes[3]->netComplexNodes.first();
    nyComplexNode c = m_scene->complexNode(index);
    ASSERT_NE(c.m_nodes.first(), 0);
    // With -1 as the only net node, hole 3's frame must come from net node 0 (n = x, t = y),
    // unlike the other holes (n = y, t = z).
    c.m_nodes = {-1};
    m_scene->setComplexNode(index, c);
    const nyV3d n = first.m_normal, t = first.m_tangent;
    generateHoleShifts(*m_scene, HOLE_SHIFT_CONSTANT, 1.0);
    const float u = -float(1.0 / std::sqrt(2.0));
    // The expected shift u t + u (n x t), written out per axis; with n x t = z it is (0, u, u).
    EXPECT_FLOAT_EQ(shift(3).x, u * (n.y * t.z - n.z * t.y) + u * t.x);
    EXPECT_FLOAT_EQ(shift(3).y, u * t.y + u * (n.z * t.x - n.x * t.z));
    EXPECT_FLOAT_EQ(shift(3).z, u * t.z + u * (n.x * t.y - n.y * t.x));
}

TEST_F(HoleShiftTest, AProjectWithoutHolesIsOnlyMarkedChanged)
{
    // Without holes the run returns 0, still marks the scene changed and reports only the opening
    // and closing progress.
    qDeleteAll(m_scene->m_holes);
    m_scene->m_holes.clear();
    m_scene->m_needsComputation = false;
    EXPECT_EQ(generateHoleShifts(*m_scene, HOLE_SHIFT_UNIFORM, 1.0), 0);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.callsStartingWith("progress"),
              (QStringList{"progress 0 0", "progress 1 0"}));
}

} // namespace
