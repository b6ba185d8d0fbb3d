/*
 * Tests how the scene creates, deletes, copies and switches operation stages, checked through the
 * current-stage index, each stage's own current flag, the holes' installed fixtures, the
 * recomputation flag and the calls recorded by the services. SetUp builds three empty holes, each
 * through parts 0 and 1. addStage creates a stage, attaches stage fixtures to the holes, then
 * installs a fastener and adds a clamp, and the tests expect both to end up in that new stage.
 * expectCurrent checks that the scene index and the stage flags agree on one stage, or on none.
 */
#include "nyRecordingServices.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A scene of three parts and three empty holes; each stage made by addStage holds one fastener
// in hole (stage number mod 3) and a clamp.
class SceneStages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scene.m_project.partCount = 3;
        for (int i = 0; i < 3; ++i) {
            auto* h = new nyHoleTerm;
            h->partIndices = {0, 1};
            h->posStart = {{float(i), 0.0f, 0.0f}, {float(i), 0.0f, 1.0f}};
            h->posEnd = h->posStart;
            m_scene.m_holes.append(h);
        }
    }

    nyOperationStage* addStage(const QString& name)
    {
        nyOperationStage* stage = m_scene.createStage(name);
        m_scene.attachStageFixturesToHoles();
        nyFastenerTerm fastener;
        fastener.name = name + "-F";
        fastener.forceN = 3.0f;
        // The hole is (stage count - 1) mod 3, so the first stage's fastener goes in hole 0, the
        // second's in hole 1, and the fourth's back in hole 0.
        EXPECT_TRUE(m_scene.installFixture(&fastener, (m_scene.m_stages.size() - 1) % 3));
        nyClampTerm clamp;
        clamp.partIndices = {2};
        clamp.posStart = {{1.0f, 1.0f, 1.0f}};
        clamp.posEnd = {{1.0f, 1.0f, 2.0f}};
        EXPECT_TRUE(m_scene.addTerm(&clamp));
        return stage;
    }

    void expectCurrent(int current)
    {
        // Also holds for an index that names no stage: then every stage flag must be false.
        EXPECT_EQ(m_scene.m_currentStage, current);
        for (int k = 0; k < m_scene.m_stages.size(); ++k)
            EXPECT_EQ(m_scene.m_stages[k]->isCurrent(), k == current) << "stage " << k;
    }

    nyRecordingServices m_services;
    nyNetScene m_scene{nullptr};
};

} // namespace

TEST_F(SceneStages, SetCurrentStageMovesTheFlagAndMarksTheModel)
{
    for (int k = 0; k < 3; ++k)
        m_scene.appendStage(new nyOperationStage);
    // The order 2, 0 moves the flag between real stages; -1 and 7 name none, are stored as given
    // and leave no stage flagged. Every call, even these, marks the model for computation and
    // reports calc state 1 to the services.
    for (int i : {2, 0, -1, 7}) {
        m_scene.m_needsComputation = false;
        m_services.m_lastCalcState = -1;
        m_scene.setCurrentStage(i);
        expectCurrent(i);
        EXPECT_TRUE(m_scene.m_needsComputation);
        EXPECT_EQ(m_services.m_lastCalcState, 1);
    }
    // The holes are left to the caller.
    addStage("d");
    nyFixtureTerm* installed = m_scene.m_holes[0]->installedFixture;
    ASSERT_NE(installed, nullptr);
    // Switching to stage 0 again does not reattach the holes, so hole 0 keeps the fastener
    // installed by addStage.
    m_scene.setCurrentStage(0);
    EXPECT_EQ(m_scene.m_holes[0]->installedFixture, installed);
}

TEST_F(SceneStages, CreatedStageIsEmptyCurrentAndCoversEveryPart)
{
    addStage("first");
    m_scene.m_needsComputation = false;
    m_services.m_lastCalcState = -1;

    // The new stage covers all three parts of the project and becomes current at index 1, after
    // the stage made by addStage.
    nyOperationStage* stage = m_scene.createStage("second");
    ASSERT_EQ(m_scene.m_stages.size(), 2);
    EXPECT_EQ(m_scene.m_stages[1], stage);
    EXPECT_EQ(stage->name(), "second");
    EXPECT_EQ(stage->fixtureCount(), 0);
    EXPECT_EQ(stage->stageParts(), QVector<int>({0, 1, 2}));
    expectCurrent(1);
    EXPECT_TRUE(m_scene.m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
}

TEST_F(SceneStages, DeletingAStageMakesTheFirstOneCurrent)
{
    for (const char* name : {"s0", "s1", "s2", "s3"})
        addStage(name);
    m_scene.setCurrentStage(2);
    // Holes are attached to stage 2 before the delete, so the assertions below show that
    // deleteStage reattaches them to the new current stage 0.
    m_scene.attachStageFixturesToHoles();
    nyOperationStage* first = m_scene.m_stages[0];
    nyOperationStage* second = m_scene.m_stages[1];

    m_scene.deleteStage(2);
    ASSERT_EQ(m_scene.m_stages.size(), 3);
    EXPECT_EQ(m_scene.m_stages[0], first);
    EXPECT_EQ(m_scene.m_stages[1], second);
    EXPECT_EQ(m_scene.m_stages[2]->name(), "s3");
    expectCurrent(0);
    // The holes now show stage 0: its fastener in hole 0, the others empty.
    EXPECT_EQ(m_scene.m_holes[0]->installedFixture, first->fixture(0));
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, nullptr);
    EXPECT_EQ(m_scene.m_holes[2]->installedFixture, nullptr);

    // A stage other than the current one: the first stage is current afterwards all the same.
    m_scene.setCurrentStage(1);
    m_scene.deleteStage(0);
    expectCurrent(0);
    EXPECT_EQ(m_scene.m_stages[0], second);
    EXPECT_EQ(m_scene.m_holes[1]->installedFixture, second->fixture(0));

    // Indices outside the list are refused.
    m_services.m_calls.clear();
    m_scene.deleteStage(2);
    m_scene.deleteStage(-1);
    EXPECT_EQ(m_scene.m_stages.size(), 2);
    EXPECT_TRUE(m_services.m_calls.isEmpty());
}

TEST_F(SceneStages, DeletingTheOnlyStageLeavesNone)
{
    addStage("only");
    ASSERT_NE(m_scene.m_holes[0]->installedFixture, nullptr);
    m_scene.m_needsComputation = false;

    // With no stage left the current index is -1 and every hole is emptied, yet the model is still
    // marked for computation.
    m_scene.deleteStage(0);
    EXPECT_TRUE(m_scene.m_stages.isEmpty());
    EXPECT_EQ(m_scene.m_currentStage, -1);
    EXPECT_TRUE(m_scene.m_needsComputation);
    for (const nyHoleTerm* h : m_scene.m_holes)
        EXPECT_EQ(h->installedFixture, nullptr);
    EXPECT_EQ(m_scene.stageFixtureCount(), 0);
}

TEST_F(SceneStages, CopyStageAppendsAnEqualStageWithNewFixtures)
{
    nyOperationStage* source = addStage("base");
    addStage("other");
    m_scene.setCurrentStage(0);
    m_scene.attachStageFixturesToHoles();
    source->setStageParts({2, 0});
    source->setGravityLoadFile("g.txt");
    source->setGravity({0.0f, 0.0f, -9.81f});
    m_scene.m_needsComputation = false;
    m_services.m_calls.clear();

    // The copy is appended at the end, not after its source. It keeps the source's name, parts,
    // gravity and load file, is not current, and does not mark the model for computation.
    m_scene.copyStage(0);
    ASSERT_EQ(m_scene.m_stages.size(), 3);
    const nyOperationStage* copy = m_scene.m_stages[2];
    EXPECT_EQ(copy->name(), "base");
    EXPECT_FALSE(copy->isCurrent());
    EXPECT_EQ(copy->stageParts(), QVector<int>({2, 0}));
    EXPECT_EQ(copy->gravityLoadFile(), "g.txt");
    EXPECT_EQ(copy->gravity(), (nyV3d{0.0f, 0.0f, -9.81f}));
    ASSERT_EQ(copy->fixtureCount(), source->fixtureCount());
    for (int i = 0; i < copy->fixtureCount(); ++i) {
        EXPECT_NE(copy->fixture(i), source->fixture(i));
        EXPECT_TRUE(copy->fixture(i)->isEqual(source->fixture(i))) << "fixture " << i;
    }
    // The copy has its own hole records, fresh ones.
    ASSERT_EQ(copy->holeClearances().size(), 1);
    ASSERT_EQ(source->holeClearances().size(), 1);
    EXPECT_NE(copy->holeClearances()[0], source->holeClearances()[0]);

    // Nothing else changes: the current stage, the holes, the flag.
    expectCurrent(0);
    EXPECT_EQ(m_scene.m_holes[0]->installedFixture, source->fixture(0));
    EXPECT_FALSE(m_scene.m_needsComputation);
    EXPECT_TRUE(m_services.m_calls.isEmpty());

    // With three stages, 3 is one past the end and -1 is before the start; both are refused and
    // nothing is appended.
    m_scene.copyStage(3);
    m_scene.copyStage(-1);
    EXPECT_EQ(m_scene.m_stages.size(), 3);
}
