#include "nyArrangeTestFixture.h"

namespace {

using nyArrangeEntriesTest = nyArrangeTest;

TEST_F(nyArrangeEntriesTest, SelectedOnlyWithoutSelectedHolesHasTooFewCandidates)
{
    open({0.1, 0.5, 0.1});
    EXPECT_EQ(m_scene->startArrangeByNumber(true, 1, 10.0f, 0, 1, -1.0f, false, QString()),
              ARRANGE_TOO_FEW_CANDIDATES);
    m_scene->m_holes[2]->selected = true;
    EXPECT_EQ(m_scene->startArrangeByNumber(true, 1, 10.0f, 0, 1, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(installedHoles(), QVector<int>({2}));
}

TEST_F(nyArrangeEntriesTest, RemoveLastStageFixturesKeepsThePreInstalled)
{
    open({0.1, 0.5, 0.1, 0.2}, {3});
    m_scene->setHoleFastened(0, true);
    m_scene->setHoleFastened(2, true);
    m_scene->removeLastStageFixtures(1, 0);
    EXPECT_EQ(m_scene->stageFixtureCount(), 3);
    m_scene->removeLastStageFixtures(1, 5); // positions beyond the stage are skipped
    EXPECT_EQ(installedHoles(), QVector<int>({3}));
    EXPECT_TRUE(m_scene->m_needsComputation);
}

// End to end with the real solver on the diagonal-stiffness project: each fastener closes its
// own hole only, so two fasteners go to the two holes of largest initial gap.
TEST_F(nyArrangeEntriesTest, RealSolveByNumberPicksTheTwoLargestGaps)
{
    nyMultinet::setSolveHook(nullptr);
    open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);

    EXPECT_EQ(m_scene->startArrangeByNumber(false, 2, 15.0f, 2, 1, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1, 3}));
    EXPECT_EQ(m_stack.count(), 1);
    const QString text = logText();
    EXPECT_TRUE(text.contains("  number of fasteners to set = 2\r\n"));
    EXPECT_TRUE(text.contains("  localization radius        = 15\r\n"));
    EXPECT_TRUE(text.contains("\r\n Fasteners are installed in holes: \r\n 2 4\r\n"));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

// By gap with the real solver: a required gap between two hole gaps installs exactly the
// fasteners of the holes above it, as one undo step.
TEST_F(nyArrangeEntriesTest, RealSolveByGapInstallsTheHolesAboveTheRequiredGap)
{
    nyMultinet::setSolveHook(nullptr);
    open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);

    EXPECT_EQ(m_scene->startArrangeByGap(false, 0.2f, 15.0f, 1, 1, false, QString()),
              ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1, 3}));
    EXPECT_EQ(m_stack.count(), 1);
    m_stack.undo();
    EXPECT_TRUE(installedHoles().isEmpty());
}

} // namespace
