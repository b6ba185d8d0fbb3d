/*
 * Tests the text file of best-fit points, gaps and quadrangles that nyNetScene writes and reads
 * back. A fixture fills a scene with six points and two quadrangles, and fileLines() holds the
 * exact text the writer gives for them. The tests edit that text line by line to drive the reader.
 * Reader results are the 0-based index of the failing line; success is nyTextReadDone (0), and
 * named codes cover a missing file, no data and a first-line failure. The gap-value reader, which
 * only replaces gaps of points already present, and the mapping of these codes to line numbers are
 * checked as well.
 */
#include "gaps/nyGapTextResult.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/support/nyTestDir.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Q = nyBestFitTestScene;

// Four best-fit nodes on a square, two additional nodes beside it, one quadrangle of each kind.
class BestFitGapFile : public ::testing::Test
{
protected:
    // Sets every member the writer reads. The counts must agree with the lists: 4 best-fit plus 2
    // additional nodes make the 6 points, and 1 plus 1 quadrangles make the 2 quads. A point list
    // one short of the counts makes the writer refuse.
    void fill(nyNetScene& s) const
    {
        // Names carry the leading space the reader rebuilds. The gaps -100 and 1.5e-5 check that
        // the writer prints them as "-100" and "1.5e-05".
        s.m_bestFitPoints = {
            Q::point(11, 0, 0, 0, 0.1f, " P1"),        Q::point(12, 10, 0, 0, 0.2f, " P2"),
            Q::point(13, 10, 10, 0, 0.3f, " P3 top"),  Q::point(14, 0, 10, 0, 0.4f, ""),
            Q::point(15, 20, 0, 0.5f, -100.0f, " A1"), Q::point(16, 20, 10, 0.5f, 1.5e-5f, " A2")};
        // The reader fills m_bestFitNodes alongside m_bestFitPoints, so both lists are compared
        // after a read.
        s.m_bestFitNodes = s.m_bestFitPoints;
        // Corners are 1-based indices into the point list; the second quadrangle uses the
        // additional nodes 5 and 6.
        s.m_bestFitQuads = {Q::quad(1, 2, 3, 4), Q::quad(2, 5, 6, 3)};
        s.m_bestFitParts = {3, 7};
        s.m_numBestFitNodes = 4;
        s.m_numAddNodes = 2;
        s.m_numQuadranglesBF = 1;
        s.m_numQuadranglesAdd = 1;
    }

    // The file the writer makes for fill(), one entry per line.
    static QStringList fileLines()
    {
        // Fields are separated by two spaces after a leading one, and the name follows two more
        // spaces. So " P1" shows three spaces, and the empty name of point 14 leaves two trailing
        // spaces. The edge-case table edits these lines and expects failures by the same indices.
        return {" numBestFitNodes = 4",
                " partsIndex = 3  7",
                " n \tnodeID \tx \ty \tz \tGAP \tpoint_name",
                "  1  11  0  0  0  0.1   P1",
                "  2  12  10  0  0  0.2   P2",
                "  3  13  10  10  0  0.3   P3 top",
                "  4  14  0  10  0  0.4  ",
                " numAddNodes = 2",
                " n \tnodeID \tx \ty \tz \tGAP \tpoint_name",
                "  5  15  20  0  0.5  -100   A1",
                "  6  16  20  10  0.5  1.5e-05   A2",
                " QuadranglesBF = 1",
                "  1  2  3  4",
                " QuadranglesAdd = 1",
                "  2  5  6  3"};
    }

    static QByteArray text(const QStringList& lines)
    {
        // Puts CRLF after every line, the last included, so the result matches the writer's output
        // byte for byte.
        return (lines.join("\r\n") + "\r\n").toLatin1();
    }

    int read(const QStringList& lines)
    {
        // Writes the edited lines to in.bfg and returns the reader's result for them.
        dir.write("in.bfg", text(lines));
        return scene.m_scene.readBestFitGapFile(dir.file("in.bfg"));
    }

    nyTestDir dir;
    nyBestFitTestScene scene;
};

} // namespace

TEST_F(BestFitGapFile, WritesTheExactTextAndReadsItBack)
{
    nyNetScene& s = scene.m_scene;
    fill(s);
    // The comparison is on bytes, so spacing, number format and line endings all count.
    ASSERT_TRUE(s.writeBestFitGapFile(dir.file("out.bfg")));
    EXPECT_EQ(dir.read("out.bfg"), text(fileLines()));

    // Clearing the data and raising the pattern flag first show that the read restores every
    // member and lowers the flag.
    s.clearBestFitData();
    s.m_bestFitPatternLoaded = true;
    ASSERT_EQ(s.readBestFitGapFile(dir.file("out.bfg")), nyTextReadDone);
    nyBestFitTestScene expected;
    fill(expected.m_scene);
    const nyNetScene& e = expected.m_scene;
    EXPECT_EQ(s.m_numBestFitNodes, 4);
    EXPECT_EQ(s.m_numAddNodes, 2);
    EXPECT_EQ(s.m_numQuadranglesBF, 1);
    EXPECT_EQ(s.m_numQuadranglesAdd, 1);
    EXPECT_EQ(s.m_bestFitQuads, e.m_bestFitQuads);
    EXPECT_EQ(s.m_bestFitParts, e.m_bestFitParts);
    EXPECT_FALSE(s.m_bestFitPatternLoaded);
    ASSERT_EQ(s.m_bestFitPoints.size(), 6);
    ASSERT_EQ(s.m_bestFitNodes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const nyStgPoint& p = s.m_bestFitPoints.at(i);
        const nyStgPoint& q = e.m_bestFitPoints.at(i);
        EXPECT_EQ(p.node, q.node);
        EXPECT_EQ(p.position(), q.position());
        // Gaps are compared with float tolerance; node ids, positions and names must match
        // exactly.
        EXPECT_FLOAT_EQ(p.gap, q.gap);
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(s.m_bestFitNodes.at(i).name, q.name);
    }
}

TEST_F(BestFitGapFile, WriterRefusesDataItCannotWriteAndKeepsTheOldFile)
{
    nyNetScene& s = scene.m_scene;
    // With an empty scene the writer fails and leaves the existing bytes in place.
    dir.write("out.bfg", "old");
    EXPECT_FALSE(s.writeBestFitGapFile(dir.file("out.bfg")));
    fill(s);
    // Five points for counts that announce six: the writer refuses again and "old" survives both
    // attempts.
    s.m_bestFitPoints.removeLast();
    EXPECT_FALSE(s.writeBestFitGapFile(dir.file("out.bfg")));
    EXPECT_EQ(dir.read("out.bfg"), QByteArray("old"));
    fill(s);
    // A folder that does not exist makes opening fail.
    EXPECT_FALSE(s.writeBestFitGapFile(dir.file("no/such/folder/out.bfg")));
}

TEST_F(BestFitGapFile, WithoutAdditionalNodesTheWrittenFileReadsBack)
{
    nyNetScene& s = scene.m_scene;
    fill(s);
    s.m_numAddNodes = 0;
    s.m_numQuadranglesAdd = 0;
    // Drops the additional points and quadrangle and keeps one part index, so the writer prints -1
    // for the missing second index.
    s.m_bestFitPoints.resize(4);
    s.m_bestFitQuads.resize(1);
    s.m_bestFitParts = {3};
    ASSERT_TRUE(s.writeBestFitGapFile(dir.file("out.bfg")));
    // Splitting on CRLF gives the line indices: 0 count, 1 parts, 2 header, 3 to 6 rows, then the
    // additional section from 7.
    const QStringList lines = QString::fromLatin1(dir.read("out.bfg")).split("\r\n");
    EXPECT_EQ(lines.at(1), " partsIndex = 3  -1");
    // The header of the additional nodes stays, with no rows under it.
    EXPECT_EQ(lines.at(7), " numAddNodes = 0");
    EXPECT_EQ(lines.at(8), " n \tnodeID \tx \ty \tz \tGAP \tpoint_name");
    EXPECT_EQ(lines.at(9), " QuadranglesBF = 1");
    EXPECT_EQ(lines.at(11), " QuadranglesAdd = 0");
    // The reader accepts the header under a zero count and zero additional quadrangles.
    ASSERT_EQ(s.readBestFitGapFile(dir.file("out.bfg")), nyTextReadDone);
    EXPECT_EQ(s.m_numBestFitNodes, 4);
    EXPECT_EQ(s.m_numAddNodes, 0);
    EXPECT_EQ(s.m_numQuadranglesBF, 1);
    EXPECT_EQ(s.m_bestFitPoints.size(), 4);
    EXPECT_EQ(s.m_bestFitQuads.size(), 1);
    EXPECT_EQ(s.m_bestFitQuads.at(0), Q::quad(1, 2, 3, 4));
}

TEST_F(BestFitGapFile, AZeroByteStopsTheReadingAtItsLineBeforeAnythingIsCleared)
{
    nyNetScene& s = scene.m_scene;
    fill(s);
    QByteArray bytes = text(fileLines());
    bytes.insert(bytes.indexOf("  2  12"), '\0');
    dir.write("in.bfg", bytes);
    EXPECT_EQ(s.readBestFitGapFile(dir.file("in.bfg")), 4);
    EXPECT_EQ(s.m_bestFitPoints.size(), 6);
    EXPECT_EQ(s.m_numBestFitNodes, 4);
    // On the first line it is the first-line failure.
    dir.write("in.bfg", QByteArray(1, '\0') + text(fileLines()));
    EXPECT_EQ(s.readBestFitGapFile(dir.file("in.bfg")), nyTextReadFirstLineFailed);
}

TEST_F(BestFitGapFile, ReaderEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void(QStringList&)> edit;
        int result;
        int points;
        int quads;
    };
    const QVector<Case> cases = {
        {"as written", [](QStringList&) {}, 0, 6, 2},
        {"node row of 6 tokens", [](QStringList& l) { l[3] = "  1  11  0  0  0  0.1"; }, 0, 6, 2},
        {"node row of 5 tokens", [](QStringList& l) { l[4] = "  2  12  10  0  0"; }, 4, 1, 0},
        {"invalid coordinate", [](QStringList& l) { l[5] = "  3  13  ten  10  0  0.3"; }, 5, 2, 0},
        {"invalid gap", [](QStringList& l) { l[9] = "  5  15  20  0  0.5  1e99"; }, 9, 4, 0},
        {"node id not validated", [](QStringList& l) { l[3] = "  1  x  0  0  0  0.1"; }, 0, 6, 2},
        {"additional count 0",
         [](QStringList& l) {
             // A zero additional quadrangle count is accepted once its row is removed.
             l[13] = " QuadranglesAdd = 0";
             l.removeLast();
         },
         0, 6, 1},
        {"additional count 2.7",
         [](QStringList& l) {
             // The count 2.7 reads as 2, giving 1 best-fit plus 2 additional quadrangles from the
             // two rows present.
             l[13] = " QuadranglesAdd = 2.7";
             l << "  1  2  6  5";
         },
         0, 6, 3},
        {"additional count invalid", [](QStringList& l) { l[13] = " QuadranglesAdd = many"; }, 0, 6,
         1},
        {"best-fit count 0", [](QStringList& l) { l[11] = " QuadranglesBF = 0"; }, 11, 6, 0},
        {"best-fit count line of 4 tokens", [](QStringList& l) { l[11] = " QuadranglesBF = 1 1"; },
         11, 6, 0},
        {"quadrangle of 3 numbers", [](QStringList& l) { l[12] = "  1  2  3"; }, 12, 6, 0},
        {"corner beyond the points", [](QStringList& l) { l[14] = "  2  5  7  3"; }, 14, 6, 1},
        {"corner 0", [](QStringList& l) { l[12] = "  0  2  3  4"; }, 12, 6, 0},
        {"no additional nodes, no header",
         [](QStringList& l) {
             l[7] = " numAddNodes = 0";
             l.erase(l.begin() + 8, l.begin() + 11);
             l[11] = "  1  2  3  3";
         },
         0, 4, 2},
        {"no additional nodes, header before the quadrangle count",
         [](QStringList& l) {
             l[7] = " numAddNodes = 0";
             l.erase(l.begin() + 9, l.begin() + 11);
             l[12] = "  1  2  3  3";
         },
         0, 4, 2},
        {"no additional nodes, header followed by a row",
         [](QStringList& l) {
             l[7] = " numAddNodes = 0";
             l.removeAt(10);
         },
         9, 4, 0},
        {"additional nodes without header",
         [](QStringList& l) { l.erase(l.begin() + 8, l.begin() + 11); }, 9, 4, 0},
        {"blank-only line before a section",
         [](QStringList& l) {
             // The second index, 14, accounts for the shift from the first insert, so each blank
             // line lands just before a quadrangle section.
             l.insert(11, " \t ");
             l.insert(14, "   ");
         },
         0, 6, 2},
        {"parts line of 3 tokens", [](QStringList& l) { l[1] = " partsIndex = 3"; }, 2, 0, 0},
        {"three part indices", [](QStringList& l) { l[1] = " partsIndex = 3  7  9"; }, 0, 6, 2},
        {"no parts line", [](QStringList& l) { l.removeAt(1); }, 0, 6, 2},
        {"bad first line", [](QStringList& l) { l[0] = " numBestFitNodes = 4 nodes"; },
         nyTextReadFirstLineFailed, 0, 0},
        {"file ends in the quadrangles", [](QStringList& l) { l = l.mid(0, 12); }, 12, 6, 0},
        {"more rows announced than present",
         [](QStringList& l) { l[13] = " QuadranglesAdd = 1e30"; }, 15, 6, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QStringList lines = fileLines();
        k.edit(lines);
        EXPECT_EQ(read(lines), k.result);
        const nyNetScene& s = scene.m_scene;
        // Points and nodes must end the same length whatever the outcome.
        EXPECT_EQ(s.m_bestFitPoints.size(), k.points);
        EXPECT_EQ(s.m_bestFitNodes.size(), k.points);
        EXPECT_EQ(s.m_bestFitQuads.size(), k.quads);
    }
}

TEST_F(BestFitGapFile, ReaderDetails)
{
    nyNetScene& s = scene.m_scene;
    QStringList lines = fileLines();
    lines[1] = " partsIndex = 3  7  9";
    // A six-token row gives a null name. Tabs and runs of spaces between name tokens collapse to
    // single spaces behind a leading one, so "P3   \t top" reads as " P3 top".
    lines[3] = "  1  11  0  0  0  0.1";
    lines[5] = "  3\t13  10 10  0  0.3   P3   \t top";
    ASSERT_EQ(read(lines), nyTextReadDone);
    EXPECT_EQ(s.m_bestFitParts, QVector<qint32>({3, 7, 9}));
    EXPECT_EQ(s.m_bestFitPoints.at(0).name, QString());
    EXPECT_EQ(s.m_bestFitPoints.at(2).name, " P3 top");
    // The writer writes the first two part indices.
    ASSERT_TRUE(s.writeBestFitGapFile(dir.file("out.bfg")));
    EXPECT_TRUE(dir.read("out.bfg").contains("\r\n partsIndex = 3  7\r\n"));

    // An empty file has no data; a missing one changes nothing.
    dir.write("empty.bfg", "\r\n\r\n");
    EXPECT_EQ(s.readBestFitGapFile(dir.file("empty.bfg")), nyTextReadNoData);
    // Reloads the full file first so the missing-file read can be seen to keep its 6 points.
    ASSERT_EQ(read(fileLines()), nyTextReadDone);
    EXPECT_EQ(s.readBestFitGapFile(dir.file("missing.bfg")), nyTextReadNotOpened);
    EXPECT_EQ(s.m_bestFitPoints.size(), 6);
}

TEST_F(BestFitGapFile, GapValuesReplaceOnlyTheGapsInOrder)
{
    nyNetScene& s = scene.m_scene;
    // Without points the file is not even opened.
    EXPECT_EQ(s.readBestFitGapValues(dir.file("missing.bfg")), nyTextReadNoData);
    fill(s);
    EXPECT_EQ(s.readBestFitGapValues(dir.file("missing.bfg")), nyTextReadNotOpened);

    // Node ids, positions and names in these rows are ignored, and the quadrangle lines are not
    // applied. Only the part indices and the gaps of points 0 and 1 change.
    dir.write("values.bfg", " numBestFitNodes = 2\r\n"
                            " partsIndex = 5  6\r\n"
                            " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
                            "  1  99  9  9  9  1.5  other name\r\n"
                            "  2  98  9  9  9  -2.5\r\n"
                            " QuadranglesBF = 1\r\n"
                            "  7  7  7  7\r\n");
    ASSERT_EQ(s.readBestFitGapValues(dir.file("values.bfg")), nyTextReadDone);
    EXPECT_EQ(s.m_bestFitParts, QVector<qint32>({5, 6}));
    nyBestFitTestScene expected;
    fill(expected.m_scene);
    QVector<nyStgPoint> points = expected.m_scene.m_bestFitPoints;
    points[0].gap = 1.5f;
    points[1].gap = -2.5f;
    // Points 2 to 5 keep the gaps fill() gave them.
    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.m_bestFitPoints.at(i).position(), points.at(i).position());
        EXPECT_EQ(s.m_bestFitPoints.at(i).name, points.at(i).name);
        EXPECT_EQ(s.m_bestFitPoints.at(i).node, points.at(i).node);
        EXPECT_FLOAT_EQ(s.m_bestFitPoints.at(i).gap, points.at(i).gap);
    }
    EXPECT_EQ(s.m_bestFitQuads, expected.m_scene.m_bestFitQuads);
}

TEST_F(BestFitGapFile, GapValuesReaderFailures)
{
    struct Case
    {
        const char* what;
        QByteArray text;
        int result;
        QVector<qint32> parts;
    };
    const QVector<Case> cases = {
        {"parts line first, one index", " partsIndex = 5\r\n", nyTextReadFirstLineFailed, {3, 7}},
        {"second index invalid", "x\r\n partsIndex = 5  b\r\n", 1, {5}},
        {"first index invalid", "x\r\n partsIndex = a  6\r\n", 1, {0}},
        {"gap invalid", " partsIndex = 5  6\r\n  1  2  3  4  5  gap\r\n", 1, {5, 6}},
        {"more rows than points",
         "1 1 1 1 1 1\r\n1 1 1 1 1 2\r\n1 1 1 1 1 3\r\n1 1 1 1 1 4\r\n1 1 1 1 1 5\r\n"
         "1 1 1 1 1 6\r\n1 1 1 1 1 7\r\n",
         6,
         {3, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fill(scene.m_scene);
        dir.write("values.bfg", k.text);
        EXPECT_EQ(scene.m_scene.readBestFitGapValues(dir.file("values.bfg")), k.result);
        EXPECT_EQ(scene.m_scene.m_bestFitParts, k.parts);
    }
    // The rows before the failure took effect.
    EXPECT_FLOAT_EQ(scene.m_scene.m_bestFitPoints.at(5).gap, 6.0f);
}

TEST(GapTextResult, FirstLineFailureIsReportedAsLineZero)
{
    EXPECT_EQ(textReadFailureAt(0), nyTextReadFirstLineFailed);
    EXPECT_EQ(textReadFailureAt(7), 7);
    EXPECT_EQ(textReadFailedLine(nyTextReadFirstLineFailed), 0);
    EXPECT_EQ(textReadFailedLine(7), 7);
    EXPECT_EQ(textReadFailedLine(nyTextReadDone), -1);
    EXPECT_EQ(textReadFailedLine(nyTextReadNotOpened), -1);
}

// Positions and gaps that six digits do not hold, as best fit computes them, come back from
// the written file to the bit.
TEST_F(BestFitGapFile, RealsComeBackFromTheWrittenFileToTheBit)
{
    nyNetScene& s = scene.m_scene;
    fill(s);
    s.m_bestFitPoints[0] = Q::point(11, 1234.5677f, -0.12469136f, 3.0000002f, 0.12469136f, " P1");
    s.m_bestFitPoints[5] = Q::point(16, 20, 10, 0.5f, -1.0000001f, " A2");
    const QVector<nyStgPoint> written = s.m_bestFitPoints;
    ASSERT_TRUE(s.writeBestFitGapFile(dir.file("out.bfg")));
    s.clearBestFitData();
    ASSERT_EQ(s.readBestFitGapFile(dir.file("out.bfg")), nyTextReadDone);
    ASSERT_EQ(s.m_bestFitPoints.size(), written.size());
    for (int i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const nyStgPoint& p = s.m_bestFitPoints.at(i);
        const nyStgPoint& q = written.at(i);
        // memcmp compares bit patterns, so even a one-ulp difference from printing too few digits
        // fails.
        for (const auto& [read, wrote] : {std::make_pair(p.x, q.x), std::make_pair(p.y, q.y),
                                          std::make_pair(p.z, q.z), std::make_pair(p.gap, q.gap)})
            EXPECT_EQ(std::memcmp(&read, &wrote, sizeof read), 0) << read << " " << wrote;
    }
}
