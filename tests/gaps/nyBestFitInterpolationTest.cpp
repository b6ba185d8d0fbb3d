#include "gaps/nyBestFitQuad.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Q = nyBestFitTestScene;

// Two unit squares side by side sharing the edge x = 10: on the left the gap is x / 100, on the
// right it is 1 everywhere.
void twoSquares(nyNetScene& s)
{
    s.m_bestFitPoints = {Q::point(1, 0, 0, 0, 0.0f),   Q::point(2, 10, 0, 0, 0.1f),
                         Q::point(3, 10, 10, 0, 0.1f), Q::point(4, 0, 10, 0, 0.0f),
                         Q::point(5, 10, 0, 0, 1.0f),  Q::point(6, 20, 0, 0, 1.0f),
                         Q::point(7, 20, 10, 0, 1.0f), Q::point(8, 10, 10, 0, 1.0f)};
    s.m_bestFitQuads = {Q::quad(1, 2, 3, 4), Q::quad(5, 6, 7, 8)};
}

} // namespace

TEST(BestFitGapAt, QuadrangleInListOrderElseNearestCentroid)
{
    nyBestFitTestScene scene;
    nyNetScene& s = scene.m_scene;
    twoSquares(s);
    struct Case
    {
        const char* what;
        nyV3d p;
        float gap;
    };
    const QVector<Case> cases = {
        {"inside the first", {4, 5, 0}, 0.04f},
        {"inside the second", {15, 5, 0}, 1.0f},
        {"on the shared edge", {10, 5, 0}, 0.1f},
        {"just across the shared edge, within the tolerance", {10.00005f, 5, 0}, 0.1000005f},
        {"above the first: nearest centroid, extrapolated", {5, 30, 0}, 0.05f},
        {"equally near both centroids: the first", {10, -20, 0}, 0.1f},
        {"nearer the second centroid", {11, -20, 0}, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_NEAR(s.bestFitGapAt(k.p), k.gap, 1e-6f);
    }
}

TEST(BestFitGapAt, NoValueWithoutAUsableFit)
{
    nyBestFitTestScene scene;
    nyNetScene& s = scene.m_scene;
    EXPECT_EQ(s.bestFitGapAt(nyV3d{1, 1, 0}), nyNoValueAtPoint);

    // A quadrangle whose corners lie on one line holds the point but gives no fit.
    s.m_bestFitPoints = {Q::point(1, 0, 0, 0, 1.0f), Q::point(2, 5, 0, 0, 2.0f),
                         Q::point(3, 10, 0, 0, 3.0f), Q::point(4, 15, 0, 0, 4.0f)};
    s.m_bestFitQuads = {Q::quad(1, 2, 3, 4)};
    EXPECT_EQ(s.bestFitGapAt(nyV3d{7, 0, 0}), nyNoValueAtPoint);

    // Quadrangles with a corner outside the point list are passed over.
    twoSquares(s);
    s.m_bestFitQuads.prepend(Q::quad(1, 2, 3, 9));
    EXPECT_NEAR(s.bestFitGapAt(nyV3d{4, 5, 0}), 0.04f, 1e-6f);
    s.m_bestFitQuads = {Q::quad(0, 1, 2, 3)};
    EXPECT_EQ(s.bestFitGapAt(nyV3d{4, 5, 0}), nyNoValueAtPoint);
}

namespace {

// The rows a save of the fixture's net adds for the pairs its file does not name: stack 0's
// pair of parts 0 and 1, stack 1 (of gap g) and stack 2.
QByteArray pairsTheFileLeavesOut(float g)
{
    return "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n100  101  0  0  0.7\r\n"
           "SubAreaId = 0\r\nPartId1 = 2\r\nPartId2 = 1\r\n200  201  0  0  " +
           QByteArray::number(g) +
           "\r\n"
           "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 2\r\n300  302  0  0  0.6\r\n";
}

// Parts 0, 1, 2 stacked on one net; best-fit parts 1 (pivot) and 2; the project file in a
// temporary folder with a "BestFit" folder and the net's initial-gap file.
class BestFitInterpolation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyNetScene& s = scene.m_scene;
        twoSquares(s);
        s.m_bestFitParts = {1, 2};
        nyCalcNet* net = scene.net(0);
        // Stack 0: parts 0, 1, 2; the pivot node at x = 2.
        const int a0 = scene.addNode(net, 0, 100, nyV3d{8, 5, 0});
        const int a1 = scene.addNode(net, 1, 101, nyV3d{2, 5, 0});
        const int a2 = scene.addNode(net, 2, 102, nyV3d{9, 5, 0});
        scene.addStack({net}, {a0, a1, a2}, {0.7f, 0.8f});
        // Stack 1: parts 2, 1; the pivot is the second node, at x = 15.
        const int b2 = scene.addNode(net, 2, 200, nyV3d{4, 5, 0});
        const int b1 = scene.addNode(net, 1, 201, nyV3d{15, 5, 0});
        scene.addStack({net}, {b2, b1}, {0.9f});
        // Stack 2: parts 0, 2 only.
        const int c0 = scene.addNode(net, 0, 300, nyV3d{5, 5, 0});
        const int c2 = scene.addNode(net, 2, 302, nyV3d{5, 5, 0});
        scene.addStack({net}, {c0, c2}, {0.6f});
        s.m_needsComputation = false;

        s.m_projectPath = dir.file("lap.nyr");
        QDir(dir.path()).mkdir("BestFit");
        dir.write("net0.dat", "SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n101 102 0.3\r\n");
        s.m_project.initialGaps = QStringList{dir.file("net0.dat")};
        // The scene's construction showed its own state.
        services.m_calls.clear();
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyBestFitTestScene scene;
};

} // namespace

TEST_F(BestFitInterpolation, PairsBetweenTheBestFitPartsTakeTheNegatedGapAtThePivotNode)
{
    nyNetScene& s = scene.m_scene;
    ASSERT_TRUE(s.interpolateBestFitGap());
    // Only the pair between parts 1 and 2 changes, from the pivot node's position.
    EXPECT_FLOAT_EQ(scene.initialGap(0, 0), 0.7f);
    EXPECT_FLOAT_EQ(scene.currentGap(0, 0), 0.5f);
    EXPECT_NEAR(scene.initialGap(0, 1), -0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(scene.currentGap(0, 1), -1.0f);
    EXPECT_NEAR(scene.initialGap(1, 0), -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(scene.currentGap(1, 0), -1.0f);
    EXPECT_FLOAT_EQ(scene.initialGap(2, 0), 0.6f);
    EXPECT_FLOAT_EQ(scene.currentGap(2, 0), 0.5f);

    // The per-net file in "BestFit" and the model marked as changed; the pairs the net's file
    // does not name follow under headers of their own.
    EXPECT_EQ(
        dir.read("BestFit/BestFit_initgap0.dat"),
        QByteArray("SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n101  102  0  0  -0.02\r\n") +
            pairsTheFileLeavesOut(-1.0f));
    EXPECT_TRUE(s.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("calcState"), QStringList({"calcState 1"}));
}

TEST_F(BestFitInterpolation, DegenerateFitGivesTheIndexMarker)
{
    nyNetScene& s = scene.m_scene;
    for (nyStgPoint& p : s.m_bestFitPoints)
        p.y = 0.0f;
    ASSERT_TRUE(s.interpolateBestFitGap());
    EXPECT_NEAR(scene.initialGap(0, 1), 0.0f, 1e-9f);
    EXPECT_NEAR(scene.initialGap(1, 0), -0.001f, 1e-9f);
}

TEST_F(BestFitInterpolation, WithoutPartsNothingChangesButFilesAreWritten)
{
    nyNetScene& s = scene.m_scene;
    s.m_bestFitParts.clear();
    ASSERT_TRUE(s.interpolateBestFitGap());
    EXPECT_FLOAT_EQ(scene.initialGap(0, 1), 0.8f);
    EXPECT_FLOAT_EQ(scene.initialGap(1, 0), 0.9f);
    EXPECT_EQ(dir.read("BestFit/BestFit_initgap0.dat"),
              QByteArray("SubAreaId = 0\r\nPartId1 = 1\r\nPartId2 = 2\r\n101  102  0  0  0.8\r\n") +
                  pairsTheFileLeavesOut(0.9f));
    EXPECT_TRUE(s.m_needsComputation);

    // Without a "BestFit" folder the gaps change all the same.
    QDir(dir.file("BestFit")).removeRecursively();
    s.m_bestFitParts = {1, 2};
    ASSERT_TRUE(s.interpolateBestFitGap());
    EXPECT_NEAR(scene.initialGap(0, 1), -0.02f, 1e-6f);
    EXPECT_FALSE(QDir(dir.file("BestFit")).exists());
}

TEST_F(BestFitInterpolation, WithoutAUsableQuadrangleNothingChanges)
{
    nyNetScene& s = scene.m_scene;
    s.m_bestFitQuads = {Q::quad(1, 2, 3, 42)};
    EXPECT_FALSE(s.interpolateBestFitGap());
    EXPECT_FLOAT_EQ(scene.initialGap(0, 1), 0.8f);
    EXPECT_FALSE(s.m_needsComputation);
    EXPECT_TRUE(services.callsStartingWith("calcState").isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("BestFit/BestFit_initgap0.dat")));
}
