#include "core/nyAppLog.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Calculate on generated projects with the steps that change the model between solutions:
// the friction rounds of the 3-D mode and the second pass with released stencil fasteners.
// The parts have diagonal stiffness, so every node moves independently and the answers have
// closed forms.

namespace {

class ClearanceCalculateTest : public ::testing::Test
{
protected:
    ClearanceCalculateTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ClearanceCalculateTest() override { nyAppLog::setFileName(m_previousLog); }

    // Writes and opens the project; false when either fails.
    bool open(const nyTestProjectLayout& layout)
    {
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        if (project.projectFile.isEmpty())
            return false;
        m_scene = std::make_unique<nyNetScene>(nullptr);
        return m_scene->openProject(project.projectFile) == 0;
    }

    // Opens two 3-D parts of stiffness 1000 fastened in one hole with the clearance between the
    // fastener and the hole, friction on; false when it does not open.
    bool openFastenedPair(float clearance)
    {
        nyTestProjectLayout layout;
        layout.threeD = true;
        layout.binaryStiffness = false;
        layout.stiffness = {1000, 1000};
        layout.holes = {QPoint(1, 1)};
        layout.fastenedHoles = {0};
        if (!open(layout) || !m_scene->m_holes.at(0)->installedFixture)
            return false;
        m_scene->m_threeD = true;
        m_scene->m_friction = true;
        m_scene->m_holes.at(0)->installedFixture->diameter =
            float(layout.holeDiameter) - clearance;
        return true;
    }

    nyOperationStage* stage() const { return m_scene->m_stages.value(m_scene->m_currentStage); }

    // The complex node of hole h on the base net.
    nyComplexNode holeStack(int h) const
    {
        return m_scene->complexNode(m_scene->m_holes.at(h)->netComplexNodes.value(0));
    }
    const nyNetNode& node(int index) const { return m_scene->m_netNodes.at(index); }

    int logCount(const QString& line) const
    {
        return QString::fromLatin1(m_dir.read("app.log")).count(line);
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST_F(ClearanceCalculateTest, FrictionRoundHoldsTheSlidingFastenerAtTheHoleWall)
{
    // Two 3-D parts of stiffness 1000 with a fastener of clearance 0.2 in its hole. A clamp
    // pushes the top part along the node tangent with 50 daN (a node load is the force the
    // part exerts, so it moves against the load): free, it would slide by 10 x 50 / 1000 = 0.5
    // over the bottom part.
    ASSERT_TRUE(openFastenedPair(0.2f));
    nyNetScene& s = *m_scene;
    s.m_recordHoleDisplacement = true;

    const nyHoleClearance* record = stage()->holeClearance(0);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->free);

    const nyComplexNode stack = holeStack(0);
    ASSERT_EQ(stack.m_nodes.size(), 2);
    const nyNetNode& top = node(stack.m_nodes[0]);
    ASSERT_TRUE(top.m_is3D);
    const nyV3d t = top.m_tangent;
    ASSERT_NEAR(length(t), 1.0f, 1e-6f);

    // The clamp loads the top part only, along its force: its axis runs from the second
    // part's start to the first's, against the node normal.
    auto* clamp = new nyClampTerm;
    clamp->partIndices = {0, 1};
    clamp->posStart = {top.m_position, top.m_position + top.m_normal};
    clamp->posEnd = clamp->posStart;
    clamp->forces = {t * -50.0f, nyV3d{0.0f, 0.0f, 0.0f}};
    clamp->subAreaIndex = top.m_subArea;
    stage()->addFixture(clamp);

    s.m_needsComputation = true;
    ASSERT_TRUE(s.m_multinet->solveAllNets());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // Round 1 slides 0.5, past the wall: the fastener locks with its shift at the clearance;
    // round 2 holds the slip there; the state no longer changes.
    EXPECT_EQ(logCount("2 iteration completed"), 1);
    EXPECT_FALSE(record->free);
    EXPECT_EQ(record->clearance, 0.0);
    EXPECT_NEAR(record->shift1, 0.2, 1e-5);
    EXPECT_NEAR(record->shift2, 0.0, 1e-6);

    const nyV3d slip = node(stack.m_nodes[0]).tangentialDisplacement() -
                       node(stack.m_nodes[1]).tangentialDisplacement();
    EXPECT_NEAR(dot(slip, t), 0.2, 1e-4);
    // The fastener drags the bottom part along: with x0 - x1 = 0.2 the least energy puts the
    // top part at (500 + 1000 x 0.2) / 2000 and the bottom one 0.2 behind it.
    EXPECT_NEAR(dot(node(stack.m_nodes[0]).m_displacement, t), 0.35, 1e-4);
    EXPECT_NEAR(dot(node(stack.m_nodes[1]).m_displacement, t), 0.15, 1e-4);

    // The last fixture with a hole record is the fastener: its displacement record holds the
    // final slip.
    ASSERT_FALSE(stage()->holeDisplacements().isEmpty());
    EXPECT_NEAR(stage()->lastHoleDisplacement()->tangent1, 0.2, 1e-4);
    EXPECT_NEAR(stage()->lastHoleDisplacement()->tangent2, 0.0, 1e-5);

    // Without friction the default tangential gap 0.2 / sqrt 2 bounds the slip instead.
    s.m_friction = false;
    s.m_needsComputation = true;
    ASSERT_TRUE(s.m_multinet->solveAllNets());
    EXPECT_EQ(logCount("1 iteration completed"), 1);
    const nyV3d unbound = node(stack.m_nodes[0]).tangentialDisplacement() -
                          node(stack.m_nodes[1]).tangentialDisplacement();
    EXPECT_NEAR(dot(unbound, t), 0.2 / std::sqrt(2.0), 1e-4);
}

TEST_F(ClearanceCalculateTest, FastenerWithinItsClearanceLocksWithoutChangingTheAnswer)
{
    // The clamp's 10 daN slide the top part by 0.1, within the clearance 0.2: the fastener
    // takes the slip as its shift and, with no tangential force to keep it sliding, locks
    // there; the second round finds the same answer and ends the loop.
    ASSERT_TRUE(openFastenedPair(0.2f));
    nyNetScene& s = *m_scene;

    const nyComplexNode stack = holeStack(0);
    const nyNetNode& top = node(stack.m_nodes[0]);
    const nyV3d t = top.m_tangent;
    auto* clamp = new nyClampTerm;
    clamp->partIndices = {0, 1};
    clamp->posStart = {top.m_position, top.m_position + top.m_normal};
    clamp->posEnd = clamp->posStart;
    clamp->forces = {t * -10.0f, nyV3d{0.0f, 0.0f, 0.0f}};
    stage()->addFixture(clamp);

    s.m_needsComputation = true;
    ASSERT_TRUE(s.m_multinet->solveAllNets());
    EXPECT_EQ(logCount("2 iteration completed"), 1);
    const nyHoleClearance* record = stage()->holeClearance(0);
    EXPECT_FALSE(record->free);
    EXPECT_EQ(record->clearance, 0.0);
    EXPECT_NEAR(record->shift1, 0.1, 1e-4);
    EXPECT_NEAR(dot(node(stack.m_nodes[0]).m_displacement, t), 0.1, 1e-4);
    EXPECT_NEAR(dot(node(stack.m_nodes[1]).m_displacement, t), 0.0, 1e-4);
}

TEST_F(ClearanceCalculateTest, SecondPassSolvesWithTheReleasedFastenerAndItsStencilGap)
{
    // Three parts of stiffness 1000, 2-D, initial gap 0.1, a 140 daN fastener through all
    // three at the middle of a 3 x 3 grid, and a stencil between parts 1 and 2 with one stg
    // point per node: 0.1 everywhere, the point named like the hole still to be found.
    nyTestProjectLayout layout;
    layout.partCount = 3;
    layout.stiffness = {1000, 1000, 1000};
    layout.holes = {QPoint(1, 1)};
    layout.fastenedHoles = {0};
    ASSERT_TRUE(open(layout));
    nyNetScene& s = *m_scene;
    s.m_stiffness = 7000.0f;
    nyHoleTerm* hole = s.m_holes.at(0);
    nyFixtureTerm* fastener = hole->installedFixture;
    ASSERT_TRUE(fastener);
    ASSERT_FLOAT_EQ(fastener->forceN, 140.0f);

    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 1;
    stencil->m_part2 = 2;
    stencil->setPointCount(9);
    for (int i = 0; i < 9; ++i) {
        nyStgPoint p;
        p.x = float((i % 3) * layout.spacing);
        p.y = float((i / 3) * layout.spacing);
        p.name = i == 4 ? hole->typeName() : QString("P%1").arg(i);
        p.gap = i == 4 ? 10000.0f : 0.1f;
        stencil->setPoint(i, p);
        stencil->addMasterPoint(i + 1);
    }
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            nyStgQuadrangle q;
            const int first = row * 3 + column + 1;
            q.corners[0] = first;
            q.corners[1] = first + 1;
            q.corners[2] = first + 4;
            q.corners[3] = first + 3;
            q.known = {q.corners[0], q.corners[1], q.corners[2], q.corners[3]};
            stencil->addQuadrangle(q);
        }
    s.addStencil(stencil);
    s.addStencilFlag();
    s.interpolateStencilGap();

    const nyComplexNode stack = holeStack(0);
    ASSERT_EQ(stack.m_pairs.size(), 2);
    ASSERT_FLOAT_EQ(stack.m_pairs[1].initialGap, 10000.0f);

    s.m_needsComputation = true;
    ASSERT_TRUE(s.m_multinet->solveAllNets());
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // The first pass closes the gap 0.1 of parts 0 and 1 under the fastener (v = 0), so the
    // point takes 0 - 0.1 - 1400 / 7000 = -0.3 and the fastener is released.
    EXPECT_NEAR(stencil->masterPoint(4).gap, -0.3, 1e-5);
    EXPECT_EQ(fastener->forceN, 0.0f);
    EXPECT_EQ(fastener->forceZ, 0.0f);
    EXPECT_FLOAT_EQ(fastener->forceAbs, 1400.0f);
    EXPECT_NEAR(fastener->rigidity, 0.0, 1e-6);
    EXPECT_EQ(m_services.callsStartingWith("tree fillInitGapTree").size(), 1);

    // The second pass sees the interference -0.3 between parts 1 and 2 and no fastener: both
    // pairs at the hole close, x0 - x1 = -0.1 and x1 - x2 = 0.3 with the least energy give
    // x1 = 0.4 / 3; every other pair keeps its gap 0.1.
    const nyComplexNode after = holeStack(0);
    EXPECT_NEAR(after.m_pairs[1].initialGap, -0.3f, 1e-6);
    EXPECT_NEAR(after.m_pairs[0].gap, 0.0f, 1e-4);
    EXPECT_NEAR(after.m_pairs[1].gap, 0.0f, 1e-4);
    const double x1 = 0.4 / 3.0;
    const double u[3] = {x1 - 0.1, x1, x1 - 0.3};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::fabs(dot(node(after.m_nodes[k]).m_displacement,
                                  node(after.m_nodes[k]).m_normal)),
                    std::fabs(u[k]), 1e-4)
            << k;
    for (const nyComplexNode& c : s.m_complexNodes) {
        if (c.m_index == after.m_index)
            continue;
        for (const nyNodePairGap& pair : c.m_pairs)
            EXPECT_NEAR(pair.gap, 0.1f, 1e-5) << c.m_index;
    }
}
