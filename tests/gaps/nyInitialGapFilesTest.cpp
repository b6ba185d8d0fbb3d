#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/support/nyChildProcess.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A base net and a further net sharing the stack of nodes 12 (part 0) and 15 (part 1) in
// sub-area 1 (initial gap -0.25); the base net also holds nodes 30 and 31 in sub-area 2
// (initial gap 0.7, normal displacements 0.5 and -0.125). Source files net0.dat and net1.dat.
class InitialGapFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyCalcNet* base = scene.net(0);
        nyCalcNet* further = scene.net(1);
        const int n12 = scene.addNode(base, 0, 12);
        const int n15 = scene.addNode(base, 1, 15);
        scene.addStack({base, further}, {n12, n15}, {-0.25f}, 1);
        const int n30 = scene.addNode(base, 0, 30, nyV3d{0, 0, 0}, nyV3d{1, 2, 0.5f});
        const int n31 = scene.addNode(base, 1, 31, nyV3d{0, 0, 0}, nyV3d{0, 0, -0.125f});
        scene.addStack({base}, {n30, n31}, {0.7f}, 2);

        QDir(dir.path()).mkdir("out");
        dir.write("net0.dat", base0);
        dir.write("net1.dat",
                  "SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n12 15 0.1 0.2 0.3\r\n");
        scene.m_scene.m_project.initialGaps =
            QStringList{dir.file("net0.dat"), dir.file("net1.dat")};
    }

    const QByteArray base0 = "SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                             "12\t15 0.3\r\n"
                             "15 12 0.3\r\n"
                             "30  31  0.01 0.02 0.9\r\n"
                             "\r\n"
                             "SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                             "30 31 0.9\r\n"
                             "1 2\r\n";

    nyTestDir dir;
    nyBestFitTestScene scene;
};

} // namespace

TEST_F(InitialGapFiles, RewritesBaseNetRowsWithFiveColumnsAndFurtherNetsWithThree)
{
    ASSERT_TRUE(scene.m_scene.saveInitialGapFiles(dir.file("out/"), "Run"));
    // Reversed ids and pairs of another sub-area are copied; so are short lines.
    EXPECT_EQ(dir.read("out/Run_initgap0.dat"),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "12  15  0  0  -0.25\r\n"
                         "15 12 0.3\r\n"
                         "30  31  0.01 0.02 0.9\r\n"
                         "SubAreaId = 2\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "30  31  0.5  -0.125  0.7\r\n"
                         "1 2\r\n"));
    EXPECT_EQ(dir.read("out/Run_initgap1.dat"),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n12  15  -0.25\r\n"));
    // The sources are untouched.
    EXPECT_EQ(dir.read("net0.dat"), base0);
}

// The reader also parts fields at "=" and ",": rows in that form carry the model's gaps too,
// in the sub-area their header names, rather than being copied with the gaps they held.
TEST_F(InitialGapFiles, RowsInEveryFormTheReaderTakesAreRewritten)
{
    dir.write("net0.dat", "SubAreaId=1\r\nPartId1=0\r\nPartId2=1\r\n12,15,0.3\r\n"
                          "SubAreaId =2\r\nPartId1 =0\r\nPartId2 =1\r\n30, 31,0.01,0.02,0.9\r\n");
    ASSERT_TRUE(scene.m_scene.saveInitialGapFiles(dir.file("out/"), "Run"));
    EXPECT_EQ(dir.read("out/Run_initgap0.dat"),
              QByteArray("SubAreaId=1\r\nPartId1=0\r\nPartId2=1\r\n12  15  0  0  -0.25\r\n"
                         "SubAreaId =2\r\nPartId1 =0\r\nPartId2 =1\r\n"
                         "30  31  0.5  -0.125  0.7\r\n"));
}

TEST_F(InitialGapFiles, FindPairNeedsTheNetTheSubAreaAndTheIdOrder)
{
    const nyNetScene& s = scene.m_scene;
    float gap = 0.0f;
    double d1 = 9.0;
    double d2 = 9.0;
    ASSERT_TRUE(s.findPairInitialGap(0, 2, 30, 31, gap, d1, d2));
    EXPECT_FLOAT_EQ(gap, 0.7f);
    EXPECT_DOUBLE_EQ(d1, 0.5);
    EXPECT_DOUBLE_EQ(d2, -0.125);
    EXPECT_TRUE(s.findPairInitialGap(1, 1, 12, 15, gap, d1, d2));
    EXPECT_FALSE(s.findPairInitialGap(1, 2, 30, 31, gap, d1, d2));
    EXPECT_FALSE(s.findPairInitialGap(0, 1, 30, 31, gap, d1, d2));
    EXPECT_FALSE(s.findPairInitialGap(0, 2, 31, 30, gap, d1, d2));
    EXPECT_FALSE(s.findPairInitialGap(2, 1, 12, 15, gap, d1, d2));
    EXPECT_FALSE(s.findPairInitialGap(-1, 1, 12, 15, gap, d1, d2));
}

TEST_F(InitialGapFiles, EmptyPrefixRewritesTheSourcesInPlace)
{
    ASSERT_TRUE(scene.m_scene.saveInitialGapFiles(dir.path() + "/", QString()));
    EXPECT_TRUE(dir.read("net0.dat").contains("\r\n12  15  0  0  -0.25\r\n"));
    EXPECT_EQ(dir.read("net1.dat"),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n12  15  -0.25\r\n"));
}

TEST_F(InitialGapFiles, AFailedRewriteLeavesTheOldFile)
{
    nyNetScene& s = scene.m_scene;
    // A malformed row in the second net: the first net's file is written, the second kept.
    const QByteArray bad = "SubAreaId = 1\r\n12 15 0.1\r\n12 15 abc\r\n";
    dir.write("net1.dat", bad);
    EXPECT_FALSE(s.saveInitialGapFiles(dir.path() + "/", QString()));
    EXPECT_TRUE(dir.read("net0.dat").contains("\r\n12  15  0  0  -0.25\r\n"));
    EXPECT_EQ(dir.read("net1.dat"), bad);

    struct Case
    {
        const char* what;
        QByteArray row;
    };
    const QVector<Case> rows = {
        {"first id", "x 15 0.3"}, {"second id", "12 1.5 0.3"}, {"gap", "12 15 0.3 nan"}};
    for (const Case& k : rows) {
        SCOPED_TRACE(k.what);
        const QByteArray text = "SubAreaId = 1\r\n12 15 0.3\r\n" + k.row + "\r\n";
        dir.write("net0.dat", text);
        dir.write("out/Run_initgap0.dat", "old");
        EXPECT_FALSE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
        EXPECT_EQ(dir.read("out/Run_initgap0.dat"), QByteArray("old"));
        EXPECT_EQ(dir.read("net0.dat"), text);
    }
}

TEST_F(InitialGapFiles, MissingFilesAndFoldersFail)
{
    nyNetScene& s = scene.m_scene;
    EXPECT_FALSE(s.saveInitialGapFiles(dir.file("no/such/"), "Run"));
    s.m_project.initialGaps = QStringList{dir.file("net0.dat"), dir.file("gone.dat")};
    EXPECT_FALSE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    EXPECT_TRUE(QFile::exists(dir.file("out/Run_initgap0.dat")));
    // A net without a file in the project.
    s.m_project.initialGaps = QStringList{dir.file("net0.dat")};
    EXPECT_FALSE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
}

TEST_F(InitialGapFiles, StencilFileGoesBesideTheGapFiles)
{
    nyNetScene& s = scene.m_scene;
    s.m_project.initGapStencil = dir.file("elsewhere/lap_initGapStencil.bin");
    ASSERT_TRUE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    // No stencils: the count 0 alone.
    EXPECT_EQ(dir.read("out/lap_initGapStencil.bin"), QByteArray(4, '\0'));

    // A path without a folder names no stencil file to write.
    s.m_project.initGapStencil = "/lap2.bin";
    ASSERT_TRUE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    EXPECT_FALSE(QFile::exists(dir.file("out/lap2.bin")));
}

TEST_F(InitialGapFiles, AStencilFileThatCannotBeWrittenFailsAndKeepsTheOlderFile)
{
    // A stencil of many points makes the stencil file far longer than the gap files.
    nyNetScene& s = scene.m_scene;
    nyGapStencil* stencil = new nyGapStencil;
    QVector<nyStgPoint> points;
    QVector<bool> master;
    for (int i = 0; i < 2000; ++i) {
        points << stgPoint(float(i), 0, 0, QString("P%1").arg(i), 0.1f, i);
        master << (i % 2 == 0);
    }
    fillStencil(*stencil, points, master);
    s.m_stencils.append(stencil);
    s.m_project.initGapStencil = dir.file("lap_initGapStencil.bin");
    const QByteArray older = "an older stencil file";
    ASSERT_TRUE(dir.write("out/lap_initGapStencil.bin", older));

    // Room for every gap file, not for the stencil file.
    const qint64 limit = 4096;
    EXPECT_EQ(
        runWithFileSizeLimit(limit, [&] { return s.saveInitialGapFiles(dir.file("out/"), "Run"); }),
        0);
    EXPECT_EQ(dir.read("out/lap_initGapStencil.bin"), older);
    // The gap files are written all the same.
    EXPECT_TRUE(dir.read("out/Run_initgap1.dat").contains("12  15  -0.25"));

    // With room for it, the same save writes the stencil file.
    ASSERT_TRUE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    EXPECT_GT(dir.read("out/lap_initGapStencil.bin").size(), limit);
}

// Gaps and displacements that six digits do not hold (from a binary gap file, a generator,
// best fit) are written so that they read back to the bit; six-digit values as before.
TEST_F(InitialGapFiles, GapsThatSixDigitsDoNotHoldComeBackToTheBit)
{
    nyNetScene& s = scene.m_scene;
    for (int c = 0; c < s.m_complexNodes.size(); ++c) {
        nyComplexNode node = s.complexNode(c);
        node.m_pairs[0].initialGap = c == 0 ? 0.12469136f : -1.0000001f;
        s.setComplexNode(c, node);
    }
    nyNetNode moved = s.m_netNodes.at(2);
    moved.m_displacement = nyV3d{0, 0, 0.33333334f};
    s.setNetNode(2, moved);
    ASSERT_TRUE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    const QByteArray base = dir.read("out/Run_initgap0.dat");
    EXPECT_TRUE(base.contains("\r\n12  15  0  0  0.12469136\r\n")) << base.toStdString();
    EXPECT_TRUE(base.contains("\r\n30  31  0.33333334  -0.125  -1.0000001\r\n"))
        << base.toStdString();
    EXPECT_EQ(dir.read("out/Run_initgap1.dat"),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n12  15  0.12469136\r\n"));
}

// The further net's copies of the base net's stacks come first in its list. Those whose gap is
// no longer the base net's (as a binary gap file leaves them), and pairs its source file never
// named (as a loaded text gap file adds them), follow the rows of the layout under headers of
// their own, so that the opening gives them back; a copy that holds the base net's gap, which
// the opening gives it anyway, adds nothing, nor does any pair of a file that names them all.
TEST(InitialGapFilesOfFurtherNets, PairsTheLayoutLeavesOutFollowUnderHeadersOfTheirOwn)
{
    nyTestDir dir;
    nyBestFitTestScene scene;
    nyNetScene& s = scene.m_scene;
    nyCalcNet* base = scene.net(0);
    nyCalcNet* further = scene.net(1);
    const int a = scene.addNode(base, 0, 1);
    const int b = scene.addNode(base, 1, 10001);
    const int c = scene.addNode(base, 0, 2);
    const int d = scene.addNode(base, 1, 10002);
    scene.addStack({base}, {a, b}, {0.1f});
    scene.addStack({base}, {c, d}, {0.2f});
    scene.addStack({further}, {a, b}, {0.1f});
    scene.addStack({further}, {c, d}, {0.35f});
    scene.addStack({further}, {scene.addNode(further, 0, 1001), scene.addNode(further, 1, 11001)},
                   {0.4f});
    scene.addStack({further}, {scene.addNode(further, 0, 1002), scene.addNode(further, 1, 11002)},
                   {0.5f}, 3);
    const QByteArray header = "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
    ASSERT_TRUE(dir.write("net0.dat", header + "1 10001 0.1\r\n2 10002 0.2\r\n"));
    ASSERT_TRUE(dir.write("net1.dat", header + "1001 11001 0.4\r\n"));
    s.m_project.initialGaps = QStringList{dir.file("net0.dat"), dir.file("net1.dat")};
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));

    ASSERT_TRUE(s.saveInitialGapFiles(dir.file("out/"), "Run"));
    EXPECT_EQ(dir.read("out/Run_initgap0.dat"),
              header + "1  10001  0  0  0.1\r\n2  10002  0  0  0.2\r\n");
    EXPECT_EQ(dir.read("out/Run_initgap1.dat"),
              header + "1001  11001  0.4\r\n" + header + "2  10002  0.35\r\n" +
                  "SubAreaId = 3\r\nPartId1 = 0\r\nPartId2 = 1\r\n1002  11002  0.5\r\n");
}
