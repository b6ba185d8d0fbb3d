/*
 * Tests the best-fit pattern readers and the steps built on them. readBestFitPattern takes
 * numbered nodes and quadrangles into m_bestFitNodes, and readBestFitPatternNodes takes a filled
 * pattern of pivot and joined points into m_patternPoints. Read in that order, with the nodes
 * copied into m_bestFitPoints between them, they feed convertBestFitMeasurements, which puts gaps
 * on the points and writes a gap file. fillBestFitData builds a filled pattern from a template and
 * two comma-separated tables. Results are the failing 0-based line index or the shared nyTextRead
 * codes, and each case table edits one line of a known-good file.
 */
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapTextResult.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/support/nyTestDir.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Q = nyBestFitTestScene;

QByteArray text(const QStringList& lines)
{
    // Puts CRLF after every line, the last included.
    return (lines.join("\r\n") + "\r\n").toLatin1();
}

// Four best-fit nodes on a square, two additional nodes to its right.
QStringList patternLines()
{
    // Rows begin with a 1-based running index, which the quadrangle corners refer to.
    return {"part_ID = 3",       "numBestFitNodes = 4",  " i  x  y  z  name", "1  0  0  0  P1",
            "2  10  0  0  P2",   "3  10  10  0  P3 top", "4  0  10  0  P4",   "numAddNodes = 2",
            " i x y z name 123", "5  20  0  0  A1",      "6  20  10  0  A2",  "QuadranglesBF = 1",
            "1  2  3  4",        "QuadranglesAdd = 1",   "2  5  6  3"};
}

// Pivot points 0.5 above the square with directions along +z; joined points below them, so
// that the gaps are 0.5, 0.2, 0.5 and -0.5.
QStringList filledLines()
{
    // Pivot rows carry a direction (a, b, c) after the position; joined rows carry only a position
    // and follow the pivot rows' order.
    return {"part_ID = 3",
            "pivotPartNodes = 4",
            " j x y z a b c name",
            "1  0 0 0.5  0 0 2  P1",
            "2  10 0 0.5  0 0 1  P2",
            "3  10 10 0.5  0 0 1  P3 top",
            "4  0 10 0.5  0 0 1  P4",
            "part_ID = 7",
            "joinedPartNodes = 4",
            " j x y z name",
            "5  0 0 0  J1",
            "6  10 0 0.3  J2",
            "7  10 10 0  J3",
            "8  0 10 1  J4"};
}

class BestFitPattern : public ::testing::Test
{
protected:
    int readPattern(const QStringList& lines)
    {
        dir.write("lap.bfp", text(lines));
        return scene.m_scene.readBestFitPattern(dir.file("lap.bfp"));
    }
    int readFilled(const QStringList& lines)
    {
        // The conversion writes its gap file under this name with .bfg in place of .bfm, so the
        // name is read back later as lap_upper_left.bfg.
        dir.write("lap_upper_left.bfm", text(lines));
        return scene.m_scene.readBestFitPatternNodes(dir.file("lap_upper_left.bfm"));
    }
    // Reads both files as the main window does: the pattern, its nodes copied into the points.
    void readBoth()
    {
        ASSERT_EQ(readPattern(patternLines()), nyTextReadDone);
        // The copy is needed because readBestFitPattern leaves m_bestFitPoints empty.
        scene.m_scene.m_bestFitPoints = scene.m_scene.m_bestFitNodes;
        ASSERT_EQ(readFilled(filledLines()), nyTextReadDone);
    }

    nyTestDir dir;
    nyBestFitTestScene scene;
};

} // namespace

TEST_F(BestFitPattern, ReadsNodesQuadranglesAndThePivotPart)
{
    nyNetScene& s = scene.m_scene;
    // Raises the flag beforehand to show that the read lowers it.
    s.m_bestFitPatternLoaded = true;
    ASSERT_EQ(readPattern(patternLines()), nyTextReadDone);
    EXPECT_FALSE(s.m_bestFitPatternLoaded);
    EXPECT_EQ(s.m_bestFitParts, QVector<qint32>({3}));
    EXPECT_EQ(s.m_numBestFitNodes, 4);
    EXPECT_EQ(s.m_numAddNodes, 2);
    EXPECT_EQ(s.m_numQuadranglesBF, 1);
    EXPECT_EQ(s.m_numQuadranglesAdd, 1);
    EXPECT_EQ(s.m_bestFitQuads, QVector<nyBestFitQuad>({Q::quad(1, 2, 3, 4), Q::quad(2, 5, 6, 3)}));
    EXPECT_TRUE(s.m_bestFitPoints.isEmpty());
    ASSERT_EQ(s.m_bestFitNodes.size(), 6);
    const nyStgPoint& p3 = s.m_bestFitNodes.at(2);
    // The node field holds the 0-based row index (row 3 gives 2), the gap starts at -100, and the
    // name keeps its leading space.
    EXPECT_EQ(p3.node, 2);
    EXPECT_EQ(p3.position(), (nyV3d{10, 10, 0}));
    EXPECT_EQ(p3.gap, -100.0f);
    EXPECT_EQ(p3.name, " P3 top");
    EXPECT_EQ(s.m_bestFitNodes.at(5).node, 5);
    EXPECT_EQ(s.m_bestFitNodes.at(5).name, " A2");
}

TEST_F(BestFitPattern, PatternReaderStopsAtTheOffendingLine)
{
    struct Case
    {
        const char* what;
        std::function<void(QStringList&)> edit;
        int result;
    };
    // Results are failing line indices. Unlike the gap file, a zero count is rejected in each of
    // the four sections. A count of 1.9 reads as 1, which fits the one row present. Rows must run
    // in sequence, and a quadrangle row needs exactly four corners from 1 up to the node count.
    // Header lines are passed over whatever they hold. A file ending inside the rows reports 9,
    // one past its last line.
    const QVector<Case> cases = {
        {"row out of sequence", [](QStringList& l) { l[4] = "3  10  0  0  P2"; }, 4},
        {"additional row out of sequence", [](QStringList& l) { l[10] = "5  20  10  0  A2"; }, 10},
        {"row of 3 tokens", [](QStringList& l) { l[5] = "3  10  10"; }, 5},
        {"row with an invalid coordinate", [](QStringList& l) { l[6] = "4  0  y  0  P4"; }, 6},
        {"no best-fit nodes", [](QStringList& l) { l[1] = "numBestFitNodes = 0"; }, 2},
        {"additional node count 0", [](QStringList& l) { l[7] = "numAddNodes = 0"; }, 7},
        {"best-fit quadrangle count 0", [](QStringList& l) { l[11] = "QuadranglesBF = 0"; }, 11},
        {"additional quadrangle count 0", [](QStringList& l) { l[13] = "QuadranglesAdd = 0"; }, 13},
        {"additional quadrangle count 1.9", [](QStringList& l) { l[13] = "QuadranglesAdd = 1.9"; },
         nyTextReadDone},
        {"corner beyond the nodes", [](QStringList& l) { l[14] = "2  5  7  3"; }, 14},
        {"corner 0", [](QStringList& l) { l[12] = "0  2  3  4"; }, 12},
        {"quadrangle row of 5 numbers", [](QStringList& l) { l[12] = "1  2  3  4  5"; }, 12},
        {"part line of 4 tokens", [](QStringList& l) { l[0] = "part_ID = 3 4"; }, 1},
        {"numbers in the headers",
         [](QStringList& l) {
             l[2] = "1 2 3 4";
             l[8] = "5";
         },
         nyTextReadDone},
        {"no part line", [](QStringList& l) { l.removeFirst(); }, nyTextReadDone},
        {"bad count on the first line",
         [](QStringList& l) {
             l.removeFirst();
             l[0] = "numBestFitNodes 4";
         },
         nyTextReadFirstLineFailed},
        {"file ends in the rows", [](QStringList& l) { l = l.mid(0, 9); }, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QStringList lines = patternLines();
        k.edit(lines);
        EXPECT_EQ(readPattern(lines), k.result);
    }
    // A missing file changes nothing.
    EXPECT_EQ(scene.m_scene.readBestFitPattern(dir.file("missing.bfp")), nyTextReadNotOpened);
    // The four nodes are those the last, truncated file left behind.
    EXPECT_EQ(scene.m_scene.m_bestFitNodes.size(), 4);
}

TEST_F(BestFitPattern, FilledPatternGivesPivotThenJoinedPoints)
{
    nyNetScene& s = scene.m_scene;
    readBoth();
    EXPECT_EQ(s.m_bestFitParts, QVector<qint32>({3, 7}));
    ASSERT_EQ(s.m_patternPoints.size(), 8);
    // Directions are kept as written, (0, 0, 2) not normalised. Names lose the leading space the
    // pattern reader keeps. The joined points follow the four pivot points and have a zero
    // direction.
    EXPECT_EQ(s.m_patternPoints.at(0).position, (nyV3d{0, 0, 0.5f}));
    EXPECT_EQ(s.m_patternPoints.at(0).direction, (nyV3d{0, 0, 2}));
    EXPECT_EQ(s.m_patternPoints.at(0).name, "P1");
    EXPECT_EQ(s.m_patternPoints.at(2).name, "P3 top");
    EXPECT_EQ(s.m_patternPoints.at(5).position, (nyV3d{10, 0, 0.3f}));
    EXPECT_EQ(s.m_patternPoints.at(5).direction, (nyV3d{0, 0, 0}));
    EXPECT_EQ(s.m_patternPoints.at(5).name, "J2");
}

TEST_F(BestFitPattern, FilledPatternReaderCases)
{
    struct Case
    {
        const char* what;
        std::function<void(QStringList&)> edit;
        int result;
        QVector<qint32> parts;
        int points;
    };
    const QVector<Case> cases = {
        {"pivot count differs from the pattern",
         [](QStringList& l) { l[1] = "pivotPartNodes = 3"; },
         1,
         {3},
         0},
        {"joined count differs from the pattern",
         [](QStringList& l) { l[8] = "joinedPartNodes = 5"; },
         8,
         {3, 7},
         4},
        {"no joined points", [](QStringList& l) { l = l.mid(0, 7); }, nyTextReadDone, {3, 1}, 4},
        {"joined part named, no joined points",
         [](QStringList& l) { l = l.mid(0, 8); },
         nyTextReadDone,
         {3, 7},
         4},
        {"no part lines",
         [](QStringList& l) {
             // Removes both part lines; the parts take their defaults and all eight points are
             // read.
             l.removeAt(7);
             l.removeAt(0);
         },
         nyTextReadDone,
         {0, 1},
         8},
        {"pivot row of 6 tokens", [](QStringList& l) { l[4] = "2  10 0 0.5  0 0"; }, 4, {3}, 1},
        {"pivot direction invalid",
         [](QStringList& l) { l[4] = "2  10 0 0.5  0 z 1 P2"; },
         4,
         {3},
         1},
        {"joined row invalid", [](QStringList& l) { l[12] = "7  10 x 0  J3"; }, 12, {3, 7}, 6},
        {"joined part line of 4 tokens", [](QStringList& l) { l[7] = "part_ID = 7 8"; }, 8, {3}, 4},
        {"part line of 2 tokens", [](QStringList& l) { l[0] = "part_ID 3"; }, 1, {}, 0},
        {"count differs on the first line",
         [](QStringList& l) {
             l.removeFirst();
             l[0] = "pivotPartNodes = 3";
         },
         nyTextReadFirstLineFailed,
         {0},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Resets the points and the node count the file's counts are checked against. The parts
        // are left for the reader to set.
        scene.m_scene.m_patternPoints.clear();
        scene.m_scene.m_numBestFitNodes = 4;
        QStringList lines = filledLines();
        k.edit(lines);
        EXPECT_EQ(readFilled(lines), k.result);
        EXPECT_EQ(scene.m_scene.m_bestFitParts, k.parts);
        EXPECT_EQ(scene.m_scene.m_patternPoints.size(), k.points);
    }
}

TEST_F(BestFitPattern, ConversionGivesGapsAlongTheDirectionAndExtrapolatesTheRest)
{
    nyNetScene& s = scene.m_scene;
    readBoth();
    // The further net has more nodes, so its pivot-part nodes give the ids.
    s.m_project.absoluteDisplacement = true;
    // Net 1 has three nodes against net 0's one. Its part-3 nodes at (0,0,0) and (10,0,0) give ids
    // 700 and 701. Node 702 is of part 7, and no other point meets a node, so those get -1.
    scene.addNode(scene.net(0), 3, 500, nyV3d{0, 0, 0});
    scene.addNode(scene.net(1), 3, 700, nyV3d{0, 0, 0});
    scene.addNode(scene.net(1), 3, 701, nyV3d{10, 0, 0});
    scene.addNode(scene.net(1), 7, 702, nyV3d{10, 10, 0});

    ASSERT_TRUE(s.convertBestFitMeasurements(dir.file("lap_upper_left.bfm")));
    // A gap is (pivot minus joined) along the unit direction: 0.5 - 0 = 0.5, 0.5 - 0.3 = 0.2 and
    // 0.5 - 1 = -0.5. The direction (0,0,2) still gives 0.5. The additional nodes take the
    // bilinear fit 0.5 - 0.03x - 0.1y + 0.013xy, which is -0.1 at (20,0) and 1.5 at (20,10).
    const QVector<float> gaps = {0.5f, 0.2f, 0.5f, -0.5f, -0.1f, 1.5f};
    const QVector<int> ids = {700, 701, -1, -1, -1, -1};
    ASSERT_EQ(s.m_bestFitPoints.size(), 6);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(s.m_bestFitPoints.at(j).gap, gaps[j], 1e-5f);
        EXPECT_EQ(s.m_bestFitPoints.at(j).node, ids[j]);
    }

    // The best-fit gap file beside the filled pattern reads back to the same gaps.
    nyBestFitTestScene other;
    ASSERT_EQ(other.m_scene.readBestFitGapFile(dir.file("lap_upper_left.bfg")), nyTextReadDone);
    ASSERT_EQ(other.m_scene.m_bestFitPoints.size(), 6);
    EXPECT_EQ(other.m_scene.m_bestFitParts, QVector<qint32>({3, 7}));
    EXPECT_EQ(other.m_scene.m_bestFitQuads, s.m_bestFitQuads);
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(other.m_scene.m_bestFitPoints.at(j).gap, gaps[j], 1e-5f);
}

TEST_F(BestFitPattern, ConversionNeverOverwritesItsInput)
{
    nyNetScene& s = scene.m_scene;
    readBoth();
    dir.write("measured.txt", "input");
    // The input's content is no filled pattern, yet the conversion succeeds. It works from the
    // points already read, and because the name has no .bfm, .bfg is appended to it.
    ASSERT_TRUE(s.convertBestFitMeasurements(dir.file("measured.txt")));
    EXPECT_EQ(dir.read("measured.txt"), QByteArray("input"));
    EXPECT_TRUE(dir.read("measured.txt.bfg").startsWith(" numBestFitNodes = 4\r\n"));

    // Without the joined points there is nothing to convert.
    s.m_patternPoints.resize(4);
    // Four pattern points for four best-fit nodes lack the joined half, so the conversion fails
    // and writes nothing.
    EXPECT_FALSE(s.convertBestFitMeasurements(dir.file("short.bfm")));
    EXPECT_FALSE(QFile::exists(dir.file("short.bfg")));
}

TEST_F(BestFitPattern, AdditionalNodeGap)
{
    nyNetScene& s = scene.m_scene;
    // Gaps 0.5, 0.2, 0.5, -0.5 on the square: f = 0.5 - 0.03 x - 0.1 y + 0.013 x y.
    s.m_bestFitPoints = {Q::point(0, 0, 0, 0, 0.5f),    Q::point(1, 10, 0, 0, 0.2f),
                         Q::point(2, 10, 10, 0, 0.5f),  Q::point(3, 0, 10, 0, -0.5f),
                         Q::point(4, 5, 5, 0, -100.0f), Q::point(5, 40, 40, 0, -100.0f)};
    // Corners are 1-based. The third quadrangle, over points 5 and 6, lies beyond the first two
    // that m_numQuadranglesBF counts as best-fit.
    s.m_bestFitQuads = {Q::quad(2, 3, 4, 1), Q::quad(1, 2, 3, 4), Q::quad(5, 6, 6, 5)};
    s.m_numBestFitNodes = 4;
    s.m_numQuadranglesBF = 2;
    // On the quadrangle: the bilinear value; outside: extrapolated from the first best-fit
    // quadrangle touching the nearest best-fit node.
    EXPECT_NEAR(s.additionalNodeGap(4), 0.175f, 1e-5f);
    EXPECT_NEAR(s.additionalNodeGap(5), 0.5f - 1.2f - 4.0f + 0.013f * 1600, 1e-4f);

    // The fallback: no best-fit quadrangle touches the nearest node, or its fit is degenerate.
    s.m_bestFitQuads = {Q::quad(1, 2, 1, 2), Q::quad(2, 3, 4, 1)};
    s.m_numQuadranglesBF = 1;
    EXPECT_FLOAT_EQ(s.additionalNodeGap(4), 0.0666f);
    EXPECT_FLOAT_EQ(s.additionalNodeGap(5), 0.0666f);
    // No best-fit nodes, or an index outside the list, also gives 0.0666.
    s.m_numBestFitNodes = 0;
    EXPECT_FLOAT_EQ(s.additionalNodeGap(4), 0.0666f);
    EXPECT_FLOAT_EQ(s.additionalNodeGap(-1), 0.0666f);
}

namespace {

// A template of two best-fit nodes and the measurement tables for them; the record of P2 in
// the pivot table has an empty field, which shifts its later fields.
class FillBestFitData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // fillBestFitData returns -1 when the scene has no points, so two are set up.
        scene.m_scene.m_numBestFitNodes = 2;
        scene.m_scene.m_bestFitPoints = {Q::point(0, 0, 0, 0, -100), Q::point(1, 1, 0, 0, -100)};
    }

    QStringList templateLines() const
    {
        return {"part_ID = 3",         "pivotPartNodes = 2",  " j x y z a b c name",
                "1  0 0 0  0 0 0  P1", "2  0 0 0  0 0 0  P2", "part_ID = 7",
                "joinedPartNodes = 2", " j x y z name",       "3  0 0 0  P1",
                "4  0 0 0  P2"};
    }

    // The template name chooses the side: lap_upper_right.bfm gives the mirrored output, while
    // lap_upper_left.bfm and t_left.bfm give the plain one. A null table argument falls back to
    // the fixture's text.
    int fill(const QString& templateName, const QStringList& lines, const QString& cwb = QString(),
             const QString& owb = QString())
    {
        dir.write(templateName, text(lines));
        return scene.m_scene.fillBestFitData(dir.file(templateName), dir.file("out.bfm"),
                                             cwb.isNull() ? cwbText : cwb,
                                             owb.isNull() ? owbText : owb);
    }

    // Counting fields after the shift, the position is fields 6 to 8 and the direction fields 12
    // to 14. P1 gives (1.5, 2.5, 3.5) and (0, 0, 2); P2 gives (1, 2, 3) and (3, 0, 4).
    const QString cwbText = "head,er\r\n"
                            "P1,a,b,c,d,e,1.5,2.5,3.5,f,g,h,0,0,2,x,y\r\n"
                            "P2,a,,c,d,e,f,1,2,3,g,h,i,3,0,4,x,y\r\n";
    // Joined records hold the name, then the position. LF line ends work as well as the CRLF of
    // the other table.
    const QString owbText = "P1,5,6,7\nP2,8,9,10\n";
    nyTestDir dir;
    nyBestFitTestScene scene;
};

} // namespace

TEST_F(FillBestFitData, LeftAndRightSides)
{
    ASSERT_EQ(fill("lap_upper_left.bfm", templateLines()), nyTextReadDone);
    // Directions come out normalised: (0,0,2) as 0 0 1 and (3,0,4) as 0.6 0 0.8. Header lines lose
    // their leading space.
    EXPECT_EQ(
        dir.read("out.bfm"),
        text({"part_ID = 3", "pivotPartNodes = 2", "j x y z a b c name",
              "1   1.5  2.5  3.5   0  0  1  P1", "2   1  2  3   0.6  0  0.8  P2", "part_ID = 7",
              "joinedPartNodes = 2", "j x y z name", "3   5  6  7  P1", "4   8  9  10  P2"}));
    // The right side: y negated, the first and third direction components exchanged.
    ASSERT_EQ(fill("lap_upper_right.bfm", templateLines()), nyTextReadDone);
    // Here (0,0,1) becomes 1 0 0 and (0.6,0,0.8) becomes 0.8 0 0.6, while the joined rows are
    // unchanged.
    EXPECT_EQ(
        dir.read("out.bfm"),
        text({"part_ID = 3", "pivotPartNodes = 2", "j x y z a b c name",
              "1   1.5  -2.5  3.5   1  0  0  P1", "2   1  -2  3   0.8  0  0.6  P2", "part_ID = 7",
              "joinedPartNodes = 2", "j x y z name", "3   5  6  7  P1", "4   8  9  10  P2"}));
    // The output reads as a filled pattern.
    EXPECT_EQ(scene.m_scene.readBestFitPatternNodes(dir.file("out.bfm")), nyTextReadDone);
    EXPECT_EQ(scene.m_scene.m_patternPoints.size(), 4);
}

TEST_F(FillBestFitData, FailuresKeepThePreviousOutput)
{
    struct Case
    {
        const char* what;
        std::function<void(QStringList&)> edit;
        QString cwb;
        QString owb;
        int result;
    };
    // Results are template line indices: 3 and 4 are the pivot rows, 8 and 9 the joined ones. A
    // pivot record of 16 fields is too short, and so is a joined record of three. A table given in
    // a case replaces only its own default.
    const QVector<Case> cases = {
        {"no pivot record", [](QStringList& l) { l[4] = "2  0 0 0  0 0 0  P9"; }, {}, {}, 4},
        {"short pivot record",
         [](QStringList&) {},
         "P1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n",
         {},
         3},
        {"invalid pivot position",
         [](QStringList&) {},
         "P1,a,b,c,d,e,1.5,x,3.5,f,g,h,0,0,2,x,y\r\n",
         {},
         3},
        {"invalid direction",
         [](QStringList&) {},
         "P1,a,b,c,d,e,1.5,2.5,3.5,f,g,h,0,q,2,x,y\r\n",
         {},
         3},
        {"no joined record", [](QStringList& l) { l[9] = "4  0 0 0  P7"; }, {}, {}, 9},
        {"short joined record", [](QStringList&) {}, {}, "P1,5,6\r\n", 8},
        {"pivot row without its name", [](QStringList& l) { l[3] = "1  0 0 0  0 0 0"; }, {}, {}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Seeded before each case so a failure can be seen to leave the output untouched.
        dir.write("out.bfm", "previous");
        QStringList lines = templateLines();
        k.edit(lines);
        EXPECT_EQ(fill("t_left.bfm", lines, k.cwb, k.owb), k.result);
        EXPECT_EQ(dir.read("out.bfm"), QByteArray("previous"));
    }

    // No points, no template, an empty template.
    EXPECT_EQ(scene.m_scene.fillBestFitData(dir.file("missing.bfm"), dir.file("out.bfm"), cwbText,
                                            owbText),
              -1);
    // A missing template, an empty one and a scene without points each give -1 and write nothing.
    EXPECT_EQ(fill("empty.bfm", {}), -1);
    scene.m_scene.m_bestFitPoints.clear();
    EXPECT_EQ(fill("t_left.bfm", templateLines()), -1);
    EXPECT_EQ(dir.read("out.bfm"), QByteArray("previous"));
}

TEST(FindStringContaining, FirstContainingStringOrEmpty)
{
    const QStringList list = {"a,P10,1", "b,P1,2", "c,P1,3"};
    // The match is a case-sensitive substring test in list order. "P1" hits "P10" first, and the
    // trailing comma is what singles out the record named P1; an empty list gives a null string.
    EXPECT_EQ(findStringContaining(list, "P1"), "a,P10,1");
    EXPECT_EQ(findStringContaining(list, "P1,"), "b,P1,2");
    EXPECT_EQ(findStringContaining(list, "p1"), QString());
    EXPECT_EQ(findStringContaining({}, "x"), QString());
}
