/*
 * Tests for readVerifyGapSettings, which reads boundsVerifyGap.txt and trialPointsVerifyGap.txt
 * from the data folder's gaps_TEST folder into the scene and appends a nearest-node log,
 * nearestCnodeTry.txt, to the current folder. The bounds file gives the gap bounds and, after a
 * gapQuadCorners line, the corners of a quadrangle. The trial points file gives points, optional
 * radii and ID skip lines. From these the scene's trial nodes are chosen, and m_useTrialNodes
 * tells whether they restrict the run. Each read starts from scratch, except that quadrangle
 * corners stay when the bounds file is gone.
 */
#include "arrange/nyVerifySettings.h"

#include "nyNetBuilder.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The default bounds as the batch tests define them, accumulated in single precision.
QVector<float> expectedDefaultBounds()
{
    QVector<float> bounds;
    // The step is added, not multiplied, so float rounding drifts as it does in the code under
    // test: the first loop yields 40 values, the last just below 0.4.
    float value = 0.01f;
    while (value < 0.4f) {
        bounds.append(value);
        value += 0.01f;
    }
    // Reset so the coarse run starts exactly at 0.4 rather than at the drifted sum; 40 + 16 + the
    // closing 2.0 give the 57 values checked below.
    value = 0.4f;
    while (value < 2.0f) {
        bounds.append(value);
        value += 0.1f;
    }
    bounds.append(2.0f);
    return bounds;
}

// A scene whose base net holds eight stacks c = 0 .. 7 of two nodes, at (10 c, 0, 0) (part 0)
// and (10 c, 0, 1) (part 1). The data folder is "data" inside the temporary current folder,
// so that the data files and the current-folder log are told apart.
class VerifySettings : public ::testing::Test
{
protected:
    VerifySettings()
    {
        // The test files go to data/gaps_TEST, while the log lands in the temporary folder itself.
        QDir(m_dir.path()).mkpath("data/gaps_TEST");
        m_services.m_dataPath = m_dir.file("data");
        // The stack number c is the id the tests expect in m_trialNodeIds, e.g. the stack at x =
        // 20 is id 2.
        nyCalcNet* net = nyTestNet(m_scene, 0);
        for (int c = 0; c < 8; ++c) {
            const int a = nyTestAddNode(m_scene, net, 0, 2 * c + 1, nyV3d{10.0f * c, 0, 0});
            const int b = nyTestAddNode(m_scene, net, 1, 2 * c + 2, nyV3d{10.0f * c, 0, 1});
            nyTestAddStack(m_scene, net, {a, b}, {0.1f}, {0.2f});
        }
    }

    void writeBounds(const QByteArray& text)
    {
        ASSERT_TRUE(m_dir.write("data/gaps_TEST/boundsVerifyGap.txt", text));
    }
    void writeTrialPoints(const QByteArray& text)
    {
        ASSERT_TRUE(m_dir.write("data/gaps_TEST/trialPointsVerifyGap.txt", text));
    }
    // Read from the current folder, not from "data".
    QByteArray nearestLog() const { return m_dir.read("nearestCnodeTry.txt"); }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyNetScene m_scene{nullptr};
};

using Ids = QVector<qint32>;

} // namespace

TEST_F(VerifySettings, WithoutFilesTheDefaultBoundsAndNoRestriction)
{
    const QVector<float> expected = expectedDefaultBounds();
    ASSERT_EQ(expected.size(), 57);
    EXPECT_LT(expected[39], 0.4f); // the 40th step falls just below 0.4
    // The scene already holds the defaults before any read.
    EXPECT_EQ(m_scene.m_boundGaps, expected);

    // Stale values are planted so the read must reset them, not just leave them.
    m_scene.m_boundGaps = {1.0f};
    m_scene.m_trialPoints = {nyTrialPoint{}};
    readVerifyGapSettings(&m_scene);
    EXPECT_EQ(m_scene.m_boundGaps, expected);
    EXPECT_TRUE(m_scene.m_gapQuadCorners.isEmpty());
    EXPECT_TRUE(m_scene.m_trialPoints.isEmpty());
    EXPECT_FALSE(m_scene.m_useTrialNodes);
    EXPECT_FALSE(QFile::exists(m_dir.file("nearestCnodeTry.txt")));
}

TEST_F(VerifySettings, BoundsFile)
{
    const QVector<float> defaults = expectedDefaultBounds();
    struct Row
    {
        const char* name;
        QByteArray text;
        QVector<float> bounds;
        int corners;
    };
    const Row rows[] = {
        {"a single number keeps the defaults", "0.3\r\n", defaults, 0},
        {"numbers over two lines", "0.1 0.2\r\n0.3\r\n", {0.1f, 0.2f, 0.3f}, 0},
        {"words between the numbers", "bounds = 0.5, abc\t0.7\n", {0.5f, 0.7f}, 0},
        {"CR line ends; a zero byte ends the text",
         QByteArray("0.1 0.2\r0.3\0 0.4\n", 17),
         {0.1f, 0.2f, 0.3f},
         0},
        {"separators and five corner lines",
         "0.1;0.2\r\ngapQuadCorners\r\n0 0 0\r\n10;0;0\r\n"
         "10,10,0\r\n0 10 0 9\r\n5 5 5\r\n",
         {0.1f, 0.2f},
         4},
        {"a corner line that does not convert ends the reading",
         "0.1,0.2\nGAPQUADCORNERS\n0 0 0\n1 0\n1 0 0\nx y z\n1 1 0\n0 1 0\n",
         {0.1f, 0.2f},
         2},
        {"infinite and out-of-range numbers are no bounds",
         "0.1 inf 1e40 nan 0.2\n",
         {0.1f, 0.2f},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBounds(row.text);
        readVerifyGapSettings(&m_scene);
        EXPECT_EQ(m_scene.m_boundGaps, row.bounds);
        EXPECT_EQ(m_scene.m_gapQuadCorners.size(), row.corners);
        // Only exactly four corners restrict: five corner lines keep the first four, while a line
        // that does not convert stops the reading at two corners.
        EXPECT_EQ(m_scene.m_useTrialNodes, row.corners == 4);
    }
    // The first four corners, as read.
    writeBounds("0.1;0.2\r\ngapQuadCorners\r\n0 0 0\r\n10;0;0\r\n10,10,0\r\n0 10 0\r\n5 5 5\r\n");
    readVerifyGapSettings(&m_scene);
    ASSERT_EQ(m_scene.m_gapQuadCorners.size(), 4);
    EXPECT_EQ(m_scene.m_gapQuadCorners[1].x, 10.0f);
    EXPECT_EQ(m_scene.m_gapQuadCorners[2].y, 10.0f);
    EXPECT_EQ(m_scene.m_gapQuadCorners[3].x, 0.0f);

    // Without the file the bounds fall back, while the corners of the last read stay.
    ASSERT_TRUE(QFile::remove(m_dir.file("data/gaps_TEST/boundsVerifyGap.txt")));
    // The corners are not cleared here, so the restriction survives the missing file.
    readVerifyGapSettings(&m_scene);
    EXPECT_EQ(m_scene.m_boundGaps, defaults);
    EXPECT_EQ(m_scene.m_gapQuadCorners.size(), 4);
    EXPECT_TRUE(m_scene.m_useTrialNodes);
}

TEST_F(VerifySettings, TrialPointsFile)
{
    struct Row
    {
        const char* name;
        QByteArray text;
        int points;
        bool restricted;
        Ids trialNodes;
    };
    const Row rows[] = {
        {"one point does not restrict", "5 0 0\r\n", 1, false, {}},
        {"two points and a skipped nearest node; the header is ignored",
         "x y z radius\r\n21 0 0\r\n69 0 0\r\nID = 7\r\n",
         2,
         true,
         {2}},
        {"a line holding grid is a skip line, never a point",
         "1 0 0\ngrid 3 4 5\n31 0 0\n",
         2,
         true,
         {0}},
        {"an ID line without a number skips nothing",
         "1 0 0\nID abc\nid\n31 0 0\n",
         2,
         true,
         {0, 3}},
        {"skipping a node that is no trial node changes nothing",
         "1 0 0\n31 0 0\nid=6\n",
         2,
         true,
         {0, 3}},
        {"two points nearest to one node", "1 0 0\n-3 0 0.5\n", 2, true, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeTrialPoints(row.text);
        readVerifyGapSettings(&m_scene);
        EXPECT_EQ(m_scene.m_trialPoints.size(), row.points);
        EXPECT_EQ(m_scene.m_useTrialNodes, row.restricted);
        // The ids are compared only when they restrict the run.
        if (row.restricted)
            EXPECT_EQ(m_scene.m_trialNodeIds, row.trialNodes);
    }
    // The radius column.
    writeTrialPoints("1 2 3\n4 5 6 7.5\n");
    readVerifyGapSettings(&m_scene);
    ASSERT_EQ(m_scene.m_trialPoints.size(), 2);
    // Three columns give kind 1 with radius 0, and a fourth column gives kind -1 with that radius.
    EXPECT_EQ(m_scene.m_trialPoints[0].kind, 1);
    EXPECT_EQ(m_scene.m_trialPoints[0].radius, 0.0f);
    EXPECT_EQ(m_scene.m_trialPoints[1].kind, -1);
    EXPECT_EQ(m_scene.m_trialPoints[1].radius, 7.5f);
    EXPECT_EQ(m_scene.m_trialPoints[1].z, 6.0f);
}

TEST_F(VerifySettings, NearestNodeLogLinesByteForByte)
{
    // Point (21, 0, 0) is 1 from stack 2's (20, 0, 0) and sqrt(2) ≈ 1.41421 from its (20, 0, 1).
    // Point (69, 0, 0) is nearest stack 7, which the ID line skips, so only {2} remains.
    writeTrialPoints("21 0 0 2.5\r\n69 0 0\r\nID = 7\r\n");
    readVerifyGapSettings(&m_scene);
    EXPECT_EQ(m_scene.m_trialNodeIds, Ids{2});
    const QByteArray expected = " Point_0 = [21, 0, 0 ]  radius = 2.5\t ID = 2, posNear = [20, 0, "
                                "0 ]\t dist = 1\r\n"
                                "\t number nearest Nodes = 1\r\n"
                                "\t ID = 2\t dist = 1, pos = [20, 0, 0 ]\r\n"
                                "\t\t\t dist = 1.41421, pos = [20, 0, 1 ]\r\n"
                                "\t skip complexNode ID = 7\r\n"
                                " Point_1 = [69, 0, 0 ]  radius = 0\t ID = 7, posNear = [70, 0, "
                                "0 ]\t dist = 1\r\n"
                                "\t number nearest Nodes = 1\r\n";
    EXPECT_EQ(nearestLog(), expected);
    // The log is written only to the current folder.
    EXPECT_FALSE(QFile::exists(m_dir.file("data/nearestCnodeTry.txt")));

    // The log only grows; a radius reaching two stacks counts both.
    writeTrialPoints("15 0 0 6\n69 0 0\n");
    readVerifyGapSettings(&m_scene);
    // The second read appends; mid skips what the first wrote. From (15, 0, 0) the stacks at x =
    // 10 and x = 20 are both 5 away, inside radius 6, so two are counted and stack 1 is named
    // first.
    const QByteArray second = nearestLog().mid(expected.size());
    EXPECT_TRUE(nearestLog().startsWith(expected));
    EXPECT_TRUE(second.startsWith(" Point_0 = [15, 0, 0 ]  radius = 6\t ID = 1, posNear = [10, 0, "
                                  "0 ]\t dist = 5\r\n\t number nearest Nodes = 2\r\n\t ID = 1\t "
                                  "dist = 5, pos = [10, 0, 0 ]\r\n"))
        << second.constData();
}

TEST_F(VerifySettings, QuadrangleAndRadius)
{
    // The quadrangle holds the stacks 0 to 4 (x = 0 .. 40).
    writeBounds("0.1 0.2\ngapQuadCorners\n-5 -5 0\n45 -5 0\n45 5 0\n-5 5 0\n");
    readVerifyGapSettings(&m_scene);
    EXPECT_TRUE(m_scene.m_useTrialNodes);
    EXPECT_EQ(m_scene.m_trialNodeIds, (Ids{0, 1, 2, 3, 4}));

    // The trial points look only outside the quadrangle; of its nodes those within the radius
    // of a point with a radius join: stack 4 is 5 from (45, 0, 0), stack 3 is 15 away.
    writeTrialPoints("45 0 0 12\n75 0 0\nID 0\n");
    readVerifyGapSettings(&m_scene);
    // Nearest outside the quadrangle: (45, 0, 0) finds stack 5 at 5 and (75, 0, 0) finds stack 7
    // at 5. Radius 12 then adds stack 4 after them. ID 0 skips nothing, since stack 0 is not
    // chosen here.
    EXPECT_EQ(m_scene.m_trialNodeIds, (Ids{5, 7, 4}));

    // The skip applies to the quadrangle nodes as well.
    writeTrialPoints("ID 2\n");
    readVerifyGapSettings(&m_scene);
    // The quadrangle comes from the unchanged bounds file; with no points, only the skip of stack
    // 2 applies.
    EXPECT_EQ(m_scene.m_trialNodeIds, (Ids{0, 1, 3, 4}));
}

TEST_F(VerifySettings, EveryNodeOnTheQuadrangleLeavesTheTrialPointsWithoutCandidate)
{
    // The quadrangle covers all eight stacks, so no point has a candidate: the log shows ID -1 and
    // the 3.4e+38 distance, and no id is chosen.
    writeBounds("0.1 0.2\ngapQuadCorners\n-5 -5 0\n75 -5 0\n75 5 0\n-5 5 0\n");
    writeTrialPoints("1 0 0\n31 0 0\n");
    readVerifyGapSettings(&m_scene);
    EXPECT_TRUE(m_scene.m_useTrialNodes);
    EXPECT_TRUE(m_scene.m_trialNodeIds.isEmpty());
    EXPECT_TRUE(nearestLog().startsWith(" Point_0 = [1, 0, 0 ]  radius = 0\t ID = -1, posNear = "
                                        "[0, 0, 0 ]\t dist = 3.4e+38\r\n"));
}
