// Rearrangement of installed fasteners: the improvement test on the largest gap, the percentage
// and the exceedance area, the bound of the largest-gap mode, the by-gap decrease, and the
// entries' refusal and single undo step.

#include "arrange/nyRearrange.h"
#include "nyArrangeTestFixture.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class nyRearrangeTest : public nyArrangeTest
{
protected:
    // A task over every hole, as the entries build it for the rearrangement phase.
    nyArrangeTask taskOverAllHoles(float objectiveBound, float radius = 100.0f)
    {
        nyArrangeTask task;
        task.radius = radius;
        task.objectiveBound = objectiveBound;
        task.iterations = 2;
        task.algorithm = 2;
        collectSelectedHoles(false, m_scene.get(), task);
        task.preInstalled = m_scene->countInstalledFasteners(false);
        return task;
    }
    // Stage fixtures as "kind name hole forceN", in stage order.
    QStringList stageText() const
    {
        QStringList text;
        for (int i = 0; i < m_scene->stageFixtureCount(); ++i) {
            const auto* f = static_cast<const nyFixtureTerm*>(m_scene->stageFixture(i));
            text << QString("%1 %2 %3 %4")
                        .arg(f->type)
                        .arg(f->name)
                        .arg(f->holeIndex)
                        .arg(double(f->forceN));
        }
        return text;
    }
    // Puts a rivet with its own name and force into an empty hole.
    void installRivet(int hole, float force)
    {
        nyRivetTerm rivet;
        rivet.name = "UserRivet";
        rivet.diameter = 5.0f;
        rivet.forceN = force;
        ASSERT_TRUE(m_scene->installFixture(&rivet, hole));
        m_scene->attachStageFixturesToHoles();
    }
};

TEST_F(nyRearrangeTest, ExceedanceAreaIsHundredTimesTheMeanClippedGap)
{
    open({0.1, 0.1, 0.1, 0.1});
    // Gaps in the middle of the five steps of bound 0.2, above it and below zero: there the
    // trapezoidal sum is exact.
    const QVector<float> gaps = {0.02f, 0.06f, 0.10f, 0.14f, 0.18f, 0.5f, -0.05f, 0.3f};
    ASSERT_EQ(m_scene->m_complexNodes.size(), gaps.size());
    double clipped = 0.0;
    for (int i = 0; i < gaps.size(); ++i) {
        nyComplexNode c = m_scene->complexNode(i);
        for (nyNodePairGap& p : c.m_pairs)
            p.gap = gaps[i];
        m_scene->setComplexNode(i, c);
        clipped += std::clamp(double(gaps[i]), 0.0, 0.2);
    }
    EXPECT_NEAR(arrangeExceedanceArea(m_scene.get(), 0.2f), 100.0 * clipped / gaps.size(), 1e-4);
    // Everything at or above the bound: the whole area, 100 times the bound.
    for (int i = 0; i < gaps.size(); ++i) {
        nyComplexNode c = m_scene->complexNode(i);
        for (nyNodePairGap& p : c.m_pairs)
            p.gap = 1.0f;
        m_scene->setComplexNode(i, c);
    }
    EXPECT_NEAR(arrangeExceedanceArea(m_scene.get(), 0.5f), 50.0, 1e-4);
}

// One fastener at hole 0 of three; a move to hole 1 lowers the largest gap in both cases, but
// only in the second does it also lower the share of points at or above 0.2 and the area.
TEST_F(nyRearrangeTest, MoveIsKeptOnlyWhenGapPercentageAndAreaAllImprove)
{
    struct Case
    {
        const char* name;
        QVector<float> afterMoveToOne;
        QVector<qint32> chosen;
    };
    const Case cases[] = {
        {"largest gap only", {0.25f, 0.0f, 0.25f}, {0}},
        {"all three", {0.1f, 0.0f, 0.1f}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({0.5, 0.5, 0.5}, {0});
        const QVector<float> afterMove = c.afterMoveToOne;
        m_gapAt = [afterMove](int column, const QVector<int>& installed) {
            if (installed == QVector<int>{1})
                return afterMove.value(column);
            if (installed == QVector<int>{2})
                return QVector<float>{0.3f, 0.3f, 0.0f}.value(column);
            return QVector<float>{0.0f, 0.5f, 0.3f}.value(column);
        };
        nyArrangeTask task = taskOverAllHoles(-1.0f);
        QVector<qint32> chosen;
        EXPECT_EQ(m_scene->rearrangeByNumber(task, chosen, false), ARRANGE_BY_NUMBER_DONE);
        EXPECT_EQ(chosen, c.chosen);
        // The normal end empties every candidate hole: the entry installs the result.
        EXPECT_TRUE(installedHoles().isEmpty());
        m_gapAt = nullptr;
    }
}

TEST_F(nyRearrangeTest, LargestGapModeJudgesThePercentageAtTwoTenths)
{
    struct Case
    {
        float bound;
        const char* logged;
    };
    const Case cases[] = {{-1.0f, "% points where gap >= 0.2 mm"},
                          {0.3f, "% points where gap >= 0.3 mm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        open({0.1, 0.5, 0.5, 0.1}, {0});
        nyArrangeTask task = taskOverAllHoles(c.bound);
        QVector<qint32> chosen;
        EXPECT_EQ(m_scene->rearrangeByNumber(task, chosen, false), ARRANGE_BY_NUMBER_DONE);
        EXPECT_TRUE(logText().contains(c.logged)) << qPrintable(logText());
        EXPECT_TRUE(logText().contains("Auto arrangement by number is complete"));
    }
}

TEST_F(nyRearrangeTest, ByGapWithOneFastenerKeepsTheArrangement)
{
    open({0.5, 0.5, 0.5}, {1});
    nyArrangeTask task = taskOverAllHoles(-1.0f);
    task.requiredGap = 0.1f;
    ASSERT_EQ(task.preInstalled, 1);
    QVector<qint32> chosen = {1};
    EXPECT_EQ(m_scene->rearrangeByGap(task, chosen, false), ARRANGE_BY_GAP_DONE);
    EXPECT_EQ(chosen, QVector<qint32>{1});
    EXPECT_EQ(m_solves, 0);
    EXPECT_TRUE(logText().contains("\r\n    1 fasteners")) << qPrintable(logText());
}

TEST_F(nyRearrangeTest, ByGapKeepsTheSmallestArrangementThatHoldsTheGap)
{
    // Two fasteners at the ends of five holes; one in the middle holds the required gap.
    open({0.4, 0.4, 0.4, 0.4, 0.4}, {0, 4});
    m_gapAt = [](int column, const QVector<int>& installed) {
        if (installed.contains(2))
            return 0.05f;
        return installed.contains(column) ? 0.0f : 0.4f;
    };
    nyArrangeTask task = taskOverAllHoles(-1.0f);
    task.requiredGap = 0.1f;
    QVector<qint32> chosen = {0, 4};
    EXPECT_EQ(m_scene->rearrangeByGap(task, chosen, false), ARRANGE_BY_GAP_DONE);
    EXPECT_EQ(chosen, QVector<qint32>{2});
    EXPECT_TRUE(installedHoles().isEmpty());
}

// The user's two fasteners already hold the gap and no single one does: the rearrangement
// keeps both, not only the (here none) fasteners that its greedy first phase added.
TEST_F(nyRearrangeTest, ByGapEntryKeepsTheUsersArrangementWhenNoSmallerOneHolds)
{
    open({0.4, 0.4, 0.4, 0.4, 0.4}, {0, 4});
    m_gapAt = [](int, const QVector<int>& installed) {
        return installed.contains(0) && installed.contains(4) ? 0.05f : 0.4f;
    };
    EXPECT_EQ(m_scene->startRearrangeByGap(false, 0.1f, 100.0f, 1, 2, false, QString()),
              ARRANGE_BY_GAP_DONE);
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 4}));
    // The fasteners kept are the user's own: nothing changed, so there is nothing to undo.
    EXPECT_EQ(m_stack.count(), 0);
}

TEST_F(nyRearrangeTest, RefusesBeforeAnyChangeWhenAHoleHasNoLibraryDefault)
{
    for (bool byGap : {false, true}) {
        SCOPED_TRACE(byGap);
        open({0.5, 0.5, 0.5, 0.5}, {0});
        installRivet(3, 7.0f);
        m_scene->m_holes[2]->defaultFastenerName = "NoSuchFastener";
        const QStringList before = stageText();
        m_dialogs.m_shown.clear();
        const int code =
            byGap
                ? m_scene->startRearrangeByGap(false, 0.1f, 100.0f, 1, 2, false, QString())
                : m_scene->startRearrangeByNumber(false, 0, 100.0f, 2, 2, -1.0f, false, QString());
        EXPECT_EQ(code, ARRANGE_NO_DEFAULT_FASTENER);
        EXPECT_EQ(boxes(), QStringList{"critical|Error log|Not enough defaut fasteners"});
        EXPECT_EQ(stageText(), before);
        EXPECT_EQ(m_solves, 0);
        EXPECT_EQ(m_stack.count(), 0);
    }
}

TEST_F(nyRearrangeTest, OneUndoGivesBackTheUsersFixtures)
{
    open({0.1, 0.5, 0.4, 0.05}, {0});
    m_amount = 0.5f;
    installRivet(3, 7.0f);
    const QStringList before = stageText();
    ASSERT_EQ(before.size(), 2);

    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 0, 100.0f, 2, 2, -1.0f, false, QString()),
              ARRANGE_BY_NUMBER_DONE);
    ASSERT_EQ(m_stack.count(), 1);
    EXPECT_EQ(installedHoles(), (QVector<int>{1, 2}));
    EXPECT_FALSE(stageText().join("\n").contains("UserRivet"));

    m_stack.undo();
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 3}));
    QStringList restored = stageText();
    QStringList expected = before;
    restored.sort();
    expected.sort();
    EXPECT_EQ(restored, expected);

    m_stack.redo();
    EXPECT_EQ(installedHoles(), (QVector<int>{1, 2}));
}

TEST_F(nyRearrangeTest, StoppedRearrangementLeavesTheUsersFixtures)
{
    open({0.1, 0.5, 0.4, 0.05}, {0});
    m_amount = 0.5f;
    installRivet(3, 7.0f);
    const QStringList before = stageText();
    m_onSolve = [](int solve) {
        if (solve == 2)
            arrangeStopRequested = true;
    };
    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 0, 100.0f, 2, 2, -1.0f, false, QString()),
              ARRANGE_STOPPED);
    EXPECT_EQ(boxes(), QStringList{"critical|Error log|Auto arrange is interrupted by user"});
    EXPECT_EQ(stageText(), before);
    EXPECT_EQ(m_stack.count(), 0);
}

} // namespace
