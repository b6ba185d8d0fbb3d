#include "nyArrangeTestFixture.h"

#include <QDir>
#include <QTimer>

#include <cmath>

namespace {

using nyArrangeByNumberTest = nyArrangeTest;

// The entry with the dialog's usual arguments.
int byNumber(nyNetScene* s, int count, int algorithm = 0, int iterations = 0, float radius = 100.0f,
             float bound = -1.0f, bool cloud = false, const QString& folder = QString())
{
    return s->startArrangeByNumber(false, count, radius, algorithm, iterations, bound, cloud,
                                   folder);
}

// A symmetric bump peaking at the middle hole: the first fastener goes there, and the result
// reaches the model as one undo step that one Undo takes back.
TEST_F(nyArrangeByNumberTest, FirstFastenerGoesToThePeakAsOneUndoStep)
{
    open({0.1, 0.2, 0.5, 0.2, 0.1}, {0});
    ASSERT_EQ(m_preInstalled, 1);

    EXPECT_EQ(byNumber(m_scene.get(), 1), ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({0, 2}));
    EXPECT_EQ(m_scene->stageFixtureCount(), 2);
    EXPECT_EQ(m_stack.count(), 1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    m_stack.undo();
    EXPECT_EQ(installedHoles(), QVector<int>({0}));
    EXPECT_EQ(m_scene->stageFixtureCount(), 1);
}

// Greedy placement picks the larger hole gap first and ties to the earlier candidate; the
// chosen holes and the log's list come in candidate order.
TEST_F(nyArrangeByNumberTest, StepZeroFollowsTheLargestGapInCandidateOrder)
{
    open({0.2, 0.3, 0.2, 0.4, 0.2});
    m_reach = 0.0f; // a fastener closes its own hole only

    EXPECT_EQ(byNumber(m_scene.get(), 3), ARRANGE_BY_NUMBER_DONE);

    // 3 first, then 1, then the tie of 0, 2 and 4 goes to 0.
    EXPECT_EQ(installedHoles(), QVector<int>({0, 1, 3}));
    EXPECT_TRUE(logText().contains("\r\n Fasteners are installed in holes: \r\n 1 2 4\r\n"));
}

TEST_F(nyArrangeByNumberTest, TooFewCandidatesInstallsNothing)
{
    open({0.1, 0.5, 0.1}, {1});

    EXPECT_EQ(byNumber(m_scene.get(), 3), ARRANGE_TOO_FEW_CANDIDATES);

    EXPECT_TRUE(logText().contains("\r\n ! Arrangement failed - too less empty positions "));
    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Too less empty free positions with "
                                    "apropriate size"}));
    EXPECT_EQ(installedHoles(), QVector<int>({1}));
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_EQ(m_solves, 0);
}

TEST_F(nyArrangeByNumberTest, CandidateWithoutLibraryFastenerRefusesBeforeAnySolve)
{
    open({0.1, 0.5, 0.1});
    m_scene->m_holes[2]->defaultFastenerName = "no such fastener";

    EXPECT_EQ(byNumber(m_scene.get(), 1), ARRANGE_NO_DEFAULT_FASTENER);

    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Not enough defaut fasteners"}));
    EXPECT_EQ(m_solves, 0);
    EXPECT_EQ(m_stack.count(), 0);
}

// The log of the entry and the run, byte for byte.
TEST_F(nyArrangeByNumberTest, LogHoldsTheOptionsAndTheRun)
{
    open({0.1, 0.5, 0.1}, {0});

    EXPECT_EQ(byNumber(m_scene.get(), 1, 0, 2, 12.5f), ARRANGE_BY_NUMBER_DONE);

    const QString options = "Arrange: +++ ARRANGE BY NUMBER +++ ==> \r\n"
                            "  number of fasteners to set = 1\r\n"
                            "  number of pre-installed    = 1\r\n"
                            "  algorithm number           = 0(0 - Initial positioning, 1 - "
                            "geodesic positioning, 2 - const. radius, 3 - desc. radius, 4 - "
                            "local opt.) \r\n"
                            "  number of iterations       = 2\r\n"
                            "  localization radius        = 12.5\r\n"
                            "  minimizing maximum gap \r\n"
                            "  optimization for initial gap \r\n";
    const QString text = logText();
    const int start = text.indexOf("Arrange: +++");
    ASSERT_GE(start, 0);
    EXPECT_EQ(text.mid(start, options.size() + 2), options + "\r\n");
    EXPECT_TRUE(text.contains("Arrange: \r\n\r\n---- Arrange fasteners by number ==> \r\n"
                              "  number of valid holes  = 2\r\n"
                              "  number of new elements = 1\r\n"));
    EXPECT_TRUE(text.contains("Arrange: \r\n   initial max gap  = 0.5\r\n"));
    EXPECT_TRUE(text.contains("Arrange: \r\n Step 0 - Initial positioning \r\n"));
    EXPECT_TRUE(text.contains("\r\n   max gap    0.2\r\n\r\n Fasteners are installed in "
                              "holes: \r\n 1\r\n"));
    EXPECT_TRUE(text.contains("Arrange: \r\n Auto arrangement by number is complete \r\n"));
}

// The objective table: a fastener at hole 0 leaves gap `stay`, moved to hole 1 gap 0.
class nyArrangeAcceptanceTest : public nyArrangeTest
{
protected:
    int run(float stay)
    {
        open({0.5, 0.4});
        m_gapAt = [stay](int column, const QVector<int>& installed) {
            if (installed.isEmpty())
                return column == 0 ? 0.5f : 0.4f;
            return installed == QVector<int>({0}) && column == 1 ? stay : 0.0f;
        };
        return byNumber(m_scene.get(), 1, 2, 1);
    }
};

TEST_F(nyArrangeAcceptanceTest, ImprovementOfExactlyTheToleranceIsRejected)
{
    EXPECT_EQ(run(1e-4f), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(installedHoles(), QVector<int>({0}));
}

TEST_F(nyArrangeAcceptanceTest, ImprovementJustAboveTheToleranceIsAccepted)
{
    EXPECT_EQ(run(std::nextafter(1e-4f, 1.0f)), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(installedHoles(), QVector<int>({1}));
}

// A staircase: the fastener starts at hole 4 (largest initial gap) and every step to the left
// lowers the largest gap. Each iteration moves it one hole, so the iteration count, the
// radius and the algorithm decide where it ends.
struct StaircaseCase
{
    const char* name;
    int algorithm;
    int iterations;
    float radius;
    int expectedHole;
    int iterationLogs;
};

class nyArrangeStaircaseTest : public nyArrangeTest,
                               public ::testing::WithParamInterface<StaircaseCase>
{
};

TEST_P(nyArrangeStaircaseTest, EndsWhereTheAlgorithmAllows)
{
    const StaircaseCase c = GetParam();
    open({0.1, 0.2, 0.3, 0.4, 0.5});
    m_gapAt = [](int column, const QVector<int>& installed) {
        if (installed.isEmpty())
            return 0.1f * float(column + 1);
        return column == 0 ? 0.1f * float(installed[0] + 1) : 0.0f;
    };

    EXPECT_EQ(byNumber(m_scene.get(), 1, c.algorithm, c.iterations, c.radius),
              ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({c.expectedHole}));
    const QString text = logText();
    for (int t = 1; t <= 6; ++t)
        EXPECT_EQ(text.contains(QString("\r\n Iteration %1 by number is complete").arg(t)),
                  t <= c.iterationLogs)
            << t;
}

INSTANTIATE_TEST_SUITE_P(
    Algorithms, nyArrangeStaircaseTest,
    ::testing::Values(StaircaseCase{"InitialOnly", 0, 5, 10.0f, 4, 0},
                      StaircaseCase{"ConstantRadius", 2, 2, 10.0f, 2, 2},
                      StaircaseCase{"DescendingRadius", 3, 2, 10.0f, 3, 2},
                      StaircaseCase{"LocalOptimumIgnoresIterations", 4, 1, 10.0f, 0, 5},
                      StaircaseCase{"RadiusBelowEveryDistance", 2, 5, 9.0f, 4, 1}),
    [](const ::testing::TestParamInfo<StaircaseCase>& info) { return info.param.name; });

TEST_F(nyArrangeByNumberTest, StopInTheImprovementPhaseInstallsNothing)
{
    open({0.1, 0.2, 0.3, 0.4, 0.5}, {});
    m_gapAt = [](int column, const QVector<int>& installed) {
        if (installed.isEmpty())
            return 0.1f * float(column + 1);
        return column == 0 ? 0.1f * float(installed[0] + 1) : 0.0f;
    };
    nyRecordingArrangeView view;
    view.m_stopAt = 3; // step 0 and iteration 1 are shown, then the first progress call stops

    EXPECT_EQ(byNumber(m_scene.get(), 1, 2, 5, 10.0f), ARRANGE_STOPPED);

    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Auto arrange is interrupted by user"}));
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_stack.count(), 0);
}

// Stop pressed in the window: the event runs inside the progress call's event processing.
TEST_F(nyArrangeByNumberTest, StopEventIsSeenAtTheNextProgressCall)
{
    open({0.1, 0.2, 0.3, 0.4, 0.5});
    QTimer::singleShot(0, [] { arrangeStopRequested = true; });

    EXPECT_EQ(byNumber(m_scene.get(), 2, 2, 5, 10.0f), ARRANGE_STOPPED);
    EXPECT_TRUE(installedHoles().isEmpty());
}

// A cloud folder: one vote per ".bin" file (other files and folders ignored); equal counts keep
// the candidate that reached the count first.
TEST_F(nyArrangeByNumberTest, CloudVotesDecideAndTiesKeepTheEarlierLeader)
{
    open({0.1, 0.1, 0.1, 0.1, 0.1});
    const QString folder = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(folder + "/z.bin"));
    writeCloudFile(folder + "/A.bin", {0.1f, 0.1f, 0.1f, 0.6f, 0.1f});
    writeCloudFile(folder + "/b.bin", {0.1f, 0.6f, 0.1f, 0.1f, 0.1f});
    writeCloudFile(folder + "/c.bin", {0.7f, 0.1f, 0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(QDir(folder).rename("c.bin", "c.txt"));
    ASSERT_TRUE(m_dir.write("cloud/d.txt", "not a gap file"));

    EXPECT_EQ(byNumber(m_scene.get(), 1, 0, 0, 100.0f, -1.0f, true, folder),
              ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({3}));
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(nyArrangeByNumberTest, CloudWithoutGapFilesGivesSixteen)
{
    open({0.1, 0.5, 0.1});
    const QString folder = m_dir.file("empty");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub.bin"));
    ASSERT_TRUE(m_dir.write("empty/a.txt", "x"));

    EXPECT_EQ(byNumber(m_scene.get(), 1, 0, 0, 100.0f, -1.0f, true, folder),
              ARRANGE_GAP_CLOUD_FAILED);

    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Error with cloud of gaps: check folder "
                                    "and files"}));
    EXPECT_EQ(m_stack.count(), 0);
}

// A member that becomes unreadable after the first fastener was placed: 16, and the placed
// fastener is taken out again.
TEST_F(nyArrangeByNumberTest, UnreadableCloudMemberRemovesPlacedFasteners)
{
    open({0.1, 0.1, 0.1});
    const QString folder = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeCloudFile(folder + "/a.bin", {0.1f, 0.5f, 0.1f});
    writeCloudFile(folder + "/b.bin", {0.1f, 0.5f, 0.1f});
    // Solves 1-2: initial evaluation; 3-4: first vote. Then b.bin is spoilt.
    m_onSolve = [this, folder](int solve) {
        if (solve == 4)
            m_dir.write("cloud/b.bin", "broken");
    };

    EXPECT_EQ(byNumber(m_scene.get(), 2, 0, 0, 100.0f, -1.0f, true, folder),
              ARRANGE_GAP_CLOUD_FAILED);

    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_scene->stageFixtureCount(), 0);
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[0].text, "Cannot read gap from file:\r\n" + folder + "/b.bin");
    EXPECT_EQ(m_stack.count(), 0);
}

// With the percentage objective over the current gap: the improvement phase is skipped when
// no point reaches the bound after step 0.
TEST_F(nyArrangeByNumberTest, PercentageObjectiveOfZeroSkipsImprovement)
{
    open({0.1, 0.5, 0.1});

    EXPECT_EQ(byNumber(m_scene.get(), 1, 2, 3, 100.0f, 0.45f), ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(installedHoles(), QVector<int>({1}));
    EXPECT_FALSE(logText().contains("Iterative arrangement by number"));
    EXPECT_TRUE(logText().contains("\r\n    % points where gap >= 0.45 mm    0\r\n"));
}

TEST(nyArrangeHelpers, MasksAndHoleLists)
{
    nyArrangeTask task;
    task.candidates = {2, 5, 7, 9};
    candidateMask mask;
    EXPECT_EQ(holeListToMask({9, 5}, task, mask), 2);
    EXPECT_EQ(mask, candidateMask({-1, 5, -1, 9}));
    QVector<qint32> holes;
    EXPECT_EQ(maskToHoleList(holes, task, mask), 2);
    EXPECT_EQ(holes, QVector<qint32>({5, 9}));
    EXPECT_EQ(holeListToMask({5, 3}, task, mask), -1);
    EXPECT_EQ(arrangeOccupiedPositions(candidateMask({-1, 5, -1, 9})), " 2 4");
}

} // namespace
