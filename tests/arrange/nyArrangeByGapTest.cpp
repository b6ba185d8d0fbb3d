#include "nyArrangeTestFixture.h"

#include <QDir>
#include <QFile>

namespace {

using nyArrangeByGapTest = nyArrangeTest;

int byGap(nyNetScene* s, float required, int algorithm = 0, bool cloud = false,
          const QString& folder = QString())
{
    return s->startArrangeByGap(false, required, 100.0f, algorithm, 2, cloud, folder);
}

int rearrangeByGap(nyNetScene* s, float required, bool cloud = false,
                   const QString& folder = QString())
{
    return s->startRearrangeByGap(false, required, 100.0f, 0, 2, cloud, folder);
}

// Which codes the two by-gap entries give, with what box and what installed.
struct GapCase
{
    const char* name;
    bool greedyEntry;
    float required;
    int code;
    QString box;
    QVector<int> installed;
};

class nyArrangeByGapTableTest : public nyArrangeTest, public ::testing::WithParamInterface<GapCase>
{
};

TEST_P(nyArrangeByGapTableTest, CodesBoxesAndFasteners)
{
    const GapCase c = GetParam();
    // Each fastener takes 0.3 off its own hole: with every hole filled the largest gap is 0.2.
    open({0.3, 0.5, 0.4, 0.2});
    m_reach = 0.0f;

    const int code = c.greedyEntry ? rearrangeByGap(m_scene.get(), c.required)
                                   : byGap(m_scene.get(), c.required);

    EXPECT_EQ(code, c.code);
    EXPECT_EQ(boxes(), c.box.isEmpty() ? QStringList() : QStringList({c.box}));
    EXPECT_EQ(installedHoles(), c.installed);
    EXPECT_EQ(m_stack.count(), c.installed.isEmpty() ? 0 : 1);
}

const QString alreadyMet = "critical|Error log|Current gap is less then required";
const QString unreachable = "warning|AutoArrange log|Required gap is unreachable with provided "
                            "parameters \n       minimum possible gap is 0.2";

INSTANTIATE_TEST_SUITE_P(
    Entries, nyArrangeByGapTableTest,
    ::testing::Values(
        GapCase{"AlreadyMet", false, 0.5f, ARRANGE_GAP_ALREADY_MET, alreadyMet, {}},
        GapCase{
            "AlreadyMetWithinTolerance", false, 0.49995f, ARRANGE_GAP_ALREADY_MET, alreadyMet, {}},
        GapCase{"Unreachable", false, 0.1f, ARRANGE_GAP_UNREACHABLE, unreachable, {}},
        GapCase{"StepZeroUntilMet", false, 0.3f, ARRANGE_BY_GAP_DONE, "", {1, 2}},
        GapCase{"GreedyAlreadyMet", true, 0.5f, ARRANGE_GREEDY_GAP_ALREADY_MET, alreadyMet, {}},
        GapCase{"GreedyUnreachable", true, 0.1f, ARRANGE_GREEDY_GAP_UNREACHABLE, unreachable, {}},
        GapCase{"GreedyUntilMet", true, 0.3f, ARRANGE_GREEDY_DONE, "", {1, 2}}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

// The decrease phase: step 0 places two fasteners where one, well placed, meets the goal.
// Hole 0 has the largest gap, but one fastener at hole 1 (reaching both neighbours) does it.
TEST_F(nyArrangeByGapTest, DecreasePhaseFindsFewerFasteners)
{
    open({0.5, 0.45, 0.45});
    m_gapAt = [](int column, const QVector<int>& installed) {
        const float initial[3] = {0.5f, 0.45f, 0.45f};
        float g = initial[column];
        for (int h : installed)
            if (h == 1 || h == column)
                g = 0.0f;
        return g;
    };

    EXPECT_EQ(byGap(m_scene.get(), 0.1f, 1), ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1}));
    EXPECT_TRUE(logText().contains("\r\n    1 fasteners installed\r\n"));
}

// Algorithm 0 keeps the two fasteners of step 0.
TEST_F(nyArrangeByGapTest, InitialPositioningKeepsStepZero)
{
    open({0.5, 0.45, 0.45});
    m_gapAt = [](int column, const QVector<int>& installed) {
        const float initial[3] = {0.5f, 0.45f, 0.45f};
        float g = initial[column];
        for (int h : installed)
            if (h == 1 || h == column)
                g = 0.0f;
        return g;
    };

    EXPECT_EQ(byGap(m_scene.get(), 0.1f, 0), ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({0, 1}));
    EXPECT_TRUE(logText().contains("\r\n   elapsed time    0 sec"));
}

// A try of the decrease phase that fails keeps the arrangement of n + 1.
TEST_F(nyArrangeByGapTest, FailingTryKeepsOneMore)
{
    open({0.5, 0.45, 0.45});
    m_reach = 0.0f;

    EXPECT_EQ(byGap(m_scene.get(), 0.3f, 1), ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({0, 1, 2}));
}

// Stop during the decrease phase: the last arrangement that met the goal is installed.
TEST_F(nyArrangeByGapTest, StopInDecreasePhaseInstallsTheLastGoodArrangement)
{
    open({0.5, 0.45, 0.45});
    m_gapAt = [](int column, const QVector<int>& installed) {
        const float initial[3] = {0.5f, 0.45f, 0.45f};
        float g = initial[column];
        for (int h : installed)
            if (h == 1 || h == column)
                g = 0.0f;
        return g;
    };
    nyRecordingArrangeView view;
    // Shown: reachability, step 0, the try's step 0 and first iteration; then the first
    // progress call stops.
    view.m_stopAt = 5;

    EXPECT_EQ(byGap(m_scene.get(), 0.1f, 1), ARRANGE_BY_GAP_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({0, 1}));
    EXPECT_EQ(boxes(), QStringList());
}

// Greedy by number out of hole order: chosen holes and the log list come in candidate order,
// the elapsed time as a float.
TEST_F(nyArrangeByGapTest, GreedyByNumberListsInCandidateOrder)
{
    open({0.2, 0.3, 0.2, 0.4, 0.2, 0.25, 0.2, 0.1});
    m_reach = 0.0f;

    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 3, 10.0f, 0, 0, -1.0f, false, QString()),
              ARRANGE_GREEDY_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1, 3, 5}));
    const QString text = logText();
    EXPECT_TRUE(text.contains("\r\n Fasteners are installed in holes: \r\n 2 4 6\r\n"));
    EXPECT_TRUE(text.contains(QRegExp("elapsed time    [0-9.e-]+ sec\r\n   max gap    0.2\r\n")));
}

TEST_F(nyArrangeByGapTest, GreedyStopBeforeTheFirstStep)
{
    open({0.2, 0.3, 0.4});
    nyRecordingArrangeView view;
    view.m_stopAt = 2; // the first progress call, after the initial display

    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 2, 10.0f, 0, 0, -1.0f, false, QString()),
              ARRANGE_GREEDY_STOPPED);

    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Auto arrange is interrupted by user"}));
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_TRUE(logText().contains("\r\n Fasteners are installed in holes: \r\n\r\n"));
}

// Over a cloud each greedy step is decided by the votes of the files.
TEST_F(nyArrangeByGapTest, CloudVotesDecideEachGreedyStep)
{
    open({0.1, 0.1, 0.1, 0.1});
    m_reach = 0.0f;
    const QString folder = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeCloudFile(folder + "/a.bin", {0.5f, 0.1f, 0.4f, 0.6f});
    writeCloudFile(folder + "/b.bin", {0.5f, 0.1f, 0.6f, 0.4f});
    writeCloudFile(folder + "/c.bin", {0.5f, 0.1f, 0.6f, 0.4f});

    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 1, 10.0f, 0, 0, -1.0f, true, folder),
              ARRANGE_GREEDY_DONE);

    // a votes 3, b and c vote 2: c takes the lead from 3.
    EXPECT_EQ(installedHoles(), QVector<int>({2}));
}

// A cloud emptied of its gap files after the first greedy step: the next step has no vote, so
// nothing goes to candidate 0 (the bar stops at the first step); the run gives 16 and takes the
// first fastener out again.
TEST_F(nyArrangeByGapTest, CloudEmptiedDuringTheRunGivesSixteenAndPlacesNothing)
{
    open({0.1, 0.1, 0.1});
    m_reach = 0.0f;
    nyRecordingArrangeView view;
    const QString folder = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeCloudFile(folder + "/a.bin", {0.1f, 0.1f, 0.5f});
    writeCloudFile(folder + "/b.bin", {0.1f, 0.1f, 0.5f});
    // Solves 1-2: initial maximum over the cloud; 3-4: first vote. Then both files go.
    m_onSolve = [folder](int solve) {
        if (solve == 4) {
            QFile::remove(folder + "/a.bin");
            QFile::remove(folder + "/b.bin");
        }
    };

    EXPECT_EQ(m_scene->startRearrangeByNumber(false, 2, 10.0f, 0, 0, -1.0f, true, folder),
              ARRANGE_GAP_CLOUD_FAILED);

    EXPECT_EQ(view.m_bar, QVector<int>({0, 50}));
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_scene->stageFixtureCount(), 0);
    EXPECT_EQ(m_stack.count(), 0);
}

TEST_F(nyArrangeByGapTest, UnreadableCloudMemberLeavesNothingInstalled)
{
    open({0.1, 0.1, 0.1});
    m_reach = 0.0f;
    const QString folder = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeCloudFile(folder + "/a.bin", {0.5f, 0.4f, 0.3f});
    m_onSolve = [this](int solve) {
        if (solve == 3)
            m_dir.write("cloud/a.bin", "broken");
    };

    EXPECT_EQ(byGap(m_scene.get(), 0.25f, 0, true, folder), ARRANGE_GAP_CLOUD_FAILED);

    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_scene->stageFixtureCount(), 0);
    EXPECT_EQ(m_stack.count(), 0);
}

} // namespace
