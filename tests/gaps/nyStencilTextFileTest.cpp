#include "gaps/nyGapStencil.h"
#include "gaps/nyGapTextResult.h"
#include "gaps/nyStencilTextWriter.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/support/nyHardNames.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"
#include "tests/support/nyTestDir.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Q = nyBestFitTestScene;

// Six parts; parts 1 and 2 have one net node each (normals +z and +x).
class StencilTextFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyNetScene& s = scene.m_scene;
        s.m_project.partCount = 6;
        nyCalcNet* net = scene.net(0);
        node1 = scene.addNode(net, 1, 11, nyV3d{0, 0, 0});
        node2 = scene.addNode(net, 2, 12, nyV3d{5, 0, 0});
        nyNetNode n = s.m_netNodes.at(node2);
        n.m_normal = nyV3d{1, 0, 0};
        s.setNetNode(node2, n);
    }

    // Writes the lines (joined with CR LF) and reads them as a stencil text file.
    int read(const QStringList& lines)
    {
        dir.write("s.stg", lines.join("\r\n").toLatin1() + "\r\n");
        return scene.m_scene.readGapStencil(dir.file("s.stg"));
    }

    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyBestFitTestScene scene;
    int node1 = -1;
    int node2 = -1;
};

// A slot section of parts a and b: four points on the unit square of side 10 (the slave ones
// given), one quadrangle.
QStringList slot(int a, int b, const QVector<int>& slaves = {})
{
    QStringList lines;
    lines << QString(" slotParts1 = %1 %2").arg(a).arg(b)
          << " numStencilNodes = 4 : n nodeID x y z GAP point_name";
    const float xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        lines << QString("  %1  %2  %3  %4  0  0.%5  A%1")
                     .arg(i + 1)
                     .arg(slaves.contains(i + 1) ? -1 : 0)
                     .arg(xy[i][0])
                     .arg(xy[i][1])
                     .arg(i + 1);
    lines << " NumQuadrangles = 1"
          << "  1  2  3  4";
    return lines;
}

QStringList header(int method, int slotCount, int points)
{
    return {QString(" method = %1").arg(method), QString(" numSlots = %1").arg(slotCount),
            QString(" numPoints = %1 : pivotPart slotPart x y z Nx Ny Nz").arg(points)};
}

} // namespace

TEST_F(StencilTextFile, ReadsResetPointsSlotsAndTheBestFitMembersOfTheLastSlot)
{
    nyNetScene& s = scene.m_scene;
    QStringList lines = header(0, 2, 2);
    lines << " point = 1 2 0.5 0.5 0.5 0 1 0"
          << " point = 2 1 4 0 0"
          // Tabs, mixed case keys and two-word names.
          << "\tSLOTPARTS1 =\t3\t4\t5"
          << " numstencilnodes = 2  nodeID"
          << " 2 -1 10 0 0 0.2  slave  two"
          << " 1 0 0 0 0 0.1  master   one"
          << " numquadrangles = 0";
    lines << slot(1, 2, {2});
    ASSERT_EQ(read(lines), nyTextReadDone);

    // Reset points: the normal from the line, else the net node's.
    ASSERT_EQ(s.m_gapResetPoints.size(), 2);
    const nyGapResetPoint r0 = s.m_gapResetPoints.at(0);
    EXPECT_EQ(r0.node, node1);
    EXPECT_EQ(r0.pivotPart, 1);
    EXPECT_EQ(r0.slotPart, 2);
    EXPECT_EQ(r0.position(), (nyV3d{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(r0.normal(), (nyV3d{0, 1, 0}));
    const nyGapResetPoint r1 = s.m_gapResetPoints.at(1);
    EXPECT_EQ(r1.node, node2);
    EXPECT_EQ(r1.normal(), (nyV3d{1, 0, 0}));
    EXPECT_EQ(r1.gap, 0.0f);

    ASSERT_EQ(s.m_stencils.size(), 2);
    ASSERT_EQ(s.m_stencilFlags.size(), 2);
    const nyGapStencil& first = *s.m_stencils.at(0);
    EXPECT_EQ(first.m_part1, 3);
    EXPECT_EQ(first.m_part2, 4);
    EXPECT_EQ(first.m_masterPoints, QVector<int>({1}));
    EXPECT_EQ(first.m_slavePoints, QVector<int>({2}));
    EXPECT_EQ(first.point(0).name, QString("master one"));
    EXPECT_EQ(first.point(1).name, QString("slave two"));
    EXPECT_FLOAT_EQ(first.point(1).gap, 0.2f);
    EXPECT_TRUE(first.m_quadrangles.isEmpty());

    const nyGapStencil& second = *s.m_stencils.at(1);
    EXPECT_EQ(second.m_masterPoints, QVector<int>({1, 3, 4}));
    EXPECT_EQ(second.m_slavePoints, QVector<int>({2}));
    // Points take the nearest node of the stencil's first part.
    EXPECT_EQ(second.point(0).node, node1);
    ASSERT_EQ(second.m_quadrangles.size(), 1);
    EXPECT_EQ(second.m_quadrangles[0].known, QVector<int>({1, 3, 4}));
    EXPECT_EQ(second.m_quadrangles[0].tag, 0);

    // The best-fit members describe the last slot.
    EXPECT_EQ(s.m_bestFitParts, QVector<qint32>({1, 2}));
    EXPECT_EQ(s.m_numBestFitNodes, 4);
    EXPECT_EQ(s.m_numQuadranglesBF, 1);
    ASSERT_EQ(s.m_bestFitQuads.size(), 1);
    EXPECT_EQ(s.m_bestFitQuads[0], Q::quad(1, 2, 3, 4));

    EXPECT_EQ(log.lines().value(0), "Reading gap stencil from " + dir.file("s.stg"));
    EXPECT_EQ(services.callsStartingWith("progress 0").size(), 2);
    EXPECT_EQ(services.callsStartingWith("progress 1").size(), 2);
    EXPECT_EQ(services.callsStartingWith("progress 2").last(), "progress 2 256");
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(StencilTextFile, HeaderOnlyFilesAndBlankLines)
{
    nyNetScene& s = scene.m_scene;
    // Without numSlots only the header and the points are read.
    EXPECT_EQ(read({" method = 0", " something else", " numPoints = 1", " point = 1 2 0 0 0"}),
              nyTextReadDone);
    EXPECT_EQ(s.m_gapResetPoints.size(), 1);
    EXPECT_TRUE(s.m_stencils.isEmpty());
    EXPECT_EQ(read(header(0, 0, 0)), nyTextReadDone);
    // Every read starts with no reset points.
    EXPECT_TRUE(s.m_gapResetPoints.isEmpty());

    // A blank first line, and a blank line before each count line.
    QStringList lines = QStringList{"  \t "} + header(0, 1, 0) + slot(1, 2);
    lines.insert(5, "   ");
    lines.insert(lines.size() - 2, "\t");
    EXPECT_EQ(read(lines), nyTextReadDone);
    ASSERT_EQ(s.m_stencils.size(), 1);
    EXPECT_EQ(s.m_stencils[0]->m_quadrangles.size(), 1);

    // A file without lines names no slot: read, with nothing in it.
    s.m_gapResetPoints.append(nyGapResetPoint());
    dir.write("empty.stg", "\r\n\r\n");
    EXPECT_EQ(s.readGapStencil(dir.file("empty.stg")), nyTextReadDone);
    EXPECT_TRUE(s.m_gapResetPoints.isEmpty());
    EXPECT_EQ(s.m_stencils.size(), 1);
    dir.write("empty.stg", "");
    EXPECT_EQ(s.readGapStencil(dir.file("empty.stg")), nyTextReadDone);
    EXPECT_EQ(s.readGapStencil(dir.file("missing.stg")), nyTextReadNotOpened);
}

TEST_F(StencilTextFile, MalformedLinesAreRefusedAtTheirPosition)
{
    struct Case
    {
        const char* what;
        QStringList lines;
        int line;
    };
    const QStringList h = header(0, 1, 0);
    const auto withSlot = [&h](const QStringList& s) { return h + s; };
    QStringList quadThree = slot(1, 2);
    quadThree.last() = "  1  2  3";
    QStringList quadFive = slot(1, 2);
    quadFive.last() = "  1  2  3  4  1";
    QStringList quadOutside = slot(1, 2);
    quadOutside.last() = "  1  2  3  5";
    QStringList quadText = slot(1, 2);
    quadText.last() = "  1  2  3  x";
    QStringList numberZero = slot(1, 2);
    numberZero[3] = "  0  0  0  0  0  0.1  A1";
    QStringList numberBeyond = slot(1, 2);
    numberBeyond[4] = "  5  0  0  0  0  0.1  A1";
    QStringList badGap = slot(1, 2);
    badGap[2] = "  1  0  0  0  0  gap";
    QStringList shortRow = slot(1, 2);
    shortRow[2] = "  1  0  0  0  0";
    QStringList tooManyNodes = slot(1, 2);
    tooManyNodes[1] = " numStencilNodes = 9 : n nodeID x y z GAP point_name";
    QStringList tooManyQuads = slot(1, 2);
    tooManyQuads[6] = " NumQuadrangles = 2";
    QStringList quadHeader = slot(1, 2);
    quadHeader[6] = " NumQuadrangles = 1 extra";
    QStringList partOutside = slot(1, 6);
    const QVector<Case> cases = {
        {"quadrangle row with three numbers", withSlot(quadThree), 10},
        {"quadrangle row with five numbers", withSlot(quadFive), 10},
        {"quadrangle corner beyond the point count", withSlot(quadOutside), 10},
        {"quadrangle corner that is no number", withSlot(quadText), 10},
        {"point number 0", withSlot(numberZero), 6},
        {"point number beyond the count", withSlot(numberBeyond), 7},
        {"gap that is no number", withSlot(badGap), 5},
        {"point row of five tokens", withSlot(shortRow), 5},
        {"more points than lines", withSlot(tooManyNodes), 4},
        {"more quadrangles than lines", withSlot(tooManyQuads), 9},
        {"quadrangle count line of four tokens", withSlot(quadHeader), 9},
        {"slot part beyond the part count", withSlot(partOutside), 3},
        {"slot section without its parts line", withSlot(slot(1, 2).mid(1)), 3},
        {"missing slot section", h, 3},
        {"point line without z", header(0, 0, 1) << " point = 1 2 0 0", 3},
        {"pivot part beyond the part count", header(0, 0, 1) << " point = 6 2 0 0 0", 3},
        {"slot part equal to the pivot", header(0, 0, 1) << " point = 2 2 0 0 0", 3},
        {"line that is not a point",
         header(0, 0, 2) << " point = 1 2 0 0 0"
                         << " pont = 1 2 0 0 0",
         4},
        {"fewer point lines than promised", header(0, 0, 2) << " point = 1 2 0 0 0", 4},
    };
    nyNetScene& s = scene.m_scene;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each file starts from a scene without stencils, so no rewrite question comes up.
        qDeleteAll(s.m_stencils);
        s.m_stencils.clear();
        s.m_stencilFlags.clear();
        EXPECT_EQ(textReadFailedLine(read(k.lines)), k.line);
    }
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    // An error on the first line does not read as success.
    EXPECT_EQ(read({" method", " numSlots = 0"}), nyTextReadFirstLineFailed);
}

TEST_F(StencilTextFile, AllSlaveSlotHasNoMasters)
{
    nyNetScene& s = scene.m_scene;
    EXPECT_EQ(read(header(0, 1, 0) + slot(1, 2, {1, 2, 3, 4})), nyTextReadNoData);
    // The stencil stays in the list, without masters.
    ASSERT_EQ(s.m_stencils.size(), 1);
    EXPECT_TRUE(s.m_stencils[0]->m_masterPoints.isEmpty());
    EXPECT_EQ(s.m_stencils[0]->m_slavePoints.size(), 4);
    // The progress display is stopped on the way out.
    EXPECT_EQ(services.callsStartingWith("progress 1").size(), 1);
}

TEST_F(StencilTextFile, ExistingPairAsksBeforeRewriting)
{
    nyNetScene& s = scene.m_scene;
    ASSERT_EQ(read(header(0, 1, 0) + slot(2, 1)), nyTextReadDone);
    nyGapStencil* old = s.m_stencils.at(0);

    // Cancel at the second slot: the first is read, the existing one is kept as it was.
    dialogs.answer(QMessageBox::Cancel);
    EXPECT_EQ(read(header(0, 2, 0) + slot(3, 4) + slot(1, 2, {1})), nyTextReadDone);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Read init gap stencil");
    EXPECT_EQ(dialogs.m_shown[0].text, "Do you want to rewrite existing stencil?");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(services.callsStartingWith("repaint").size(), 1);
    ASSERT_EQ(s.m_stencils.size(), 2);
    EXPECT_EQ(s.m_stencils[1]->m_part1, 3);
    EXPECT_EQ(s.m_stencils[0]->m_masterPoints, QVector<int>({1, 2, 3, 4}));

    // Ok: the same stencil is refilled, its part pair kept.
    dialogs.answer(QMessageBox::Ok);
    EXPECT_EQ(read(header(0, 1, 0) + slot(1, 2, {1})), nyTextReadDone);
    ASSERT_EQ(s.m_stencils.size(), 2);
    EXPECT_EQ(s.m_stencils[0], old);
    EXPECT_EQ(old->m_part1, 2);
    EXPECT_EQ(old->m_masterPoints, QVector<int>({2, 3, 4}));
    EXPECT_EQ(old->m_slavePoints, QVector<int>({1}));
    EXPECT_EQ(old->m_quadrangles.size(), 1);
}

TEST_F(StencilTextFile, DegenerateQuadrangleIsReportedAndKept)
{
    nyNetScene& s = scene.m_scene;
    QStringList lines = header(0, 1, 0) + slot(1, 2);
    // A second quadrangle whose first two corners coincide.
    lines[lines.size() - 2] = " NumQuadrangles = 2";
    lines << "  1  1  3  4";
    lines.swapItemsAt(lines.size() - 1, lines.size() - 2);
    EXPECT_EQ(read(lines), nyTextReadDone);
    const QString text = "Coordinates of points are identical in quadrangle 1. Interpolation "
                         "will be incorrect. Fix stg file.\r\n";
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Read init gap stencil");
    EXPECT_EQ(dialogs.m_shown[0].text, text);
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(log.lines().contains(text.trimmed()));
    ASSERT_EQ(s.m_stencils.size(), 1);
    EXPECT_EQ(s.m_stencils[0]->m_quadrangles.size(), 2);
    EXPECT_EQ(s.m_stencils[0]->m_quadrangles[1].tag, 1);
}

// The point names of a stencil text file come back exactly from the file the program writes,
// whatever they hold (blanks, tabs, letters outside Latin-1, an empty name); names that read
// back as they are keep the bytes they always had.
TEST_F(StencilTextFile, EveryPointNameComesBackFromTheWrittenFile)
{
    nyGapStencil stencil;
    stencil.m_part1 = 1;
    stencil.m_part2 = 2;
    QVector<nyStgPoint> points;
    for (const nyHardName& hard : hardNames())
        points << stgPoint(float(points.size()), 0.0f, 0.0f, hard.name, 0.1f);
    fillStencil(stencil, points, QVector<bool>(points.size(), true));
    stencil.addQuadrangle(stgQuadrangle(stencil, 1, 2, 3, 4));
    ASSERT_TRUE(saveStencilTexts({&stencil}, dir.file("names.stg"), {}));

    nyNetScene& s = scene.m_scene;
    ASSERT_EQ(s.readGapStencil(dir.file("names_1_2.stg")), nyTextReadDone);
    ASSERT_EQ(s.m_stencils.size(), 1);
    ASSERT_EQ(s.m_stencils.at(0)->m_points.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(hardNames().at(i).label);
        EXPECT_EQ(s.m_stencils.at(0)->point(i).name, points.at(i).name);
    }
    // A two-word Latin-1 name is written as it always was.
    EXPECT_TRUE(dir.read("names_1_2.stg").contains("  \t Hole 1\r\n"));
}

// Positions and gaps that six digits do not hold come back from the written file to the bit;
// those that six digits hold are written as they always were.
TEST_F(StencilTextFile, RealsComeBackFromTheWrittenFileToTheBit)
{
    nyGapStencil stencil;
    stencil.m_part1 = 1;
    stencil.m_part2 = 2;
    const QVector<nyStgPoint> points = {
        stgPoint(1234.5677f, -0.12469136f, 3.0000002f, "A", 0.12469136f),
        stgPoint(10.0f, 0.0f, -2.5f, "B", std::nextafter(0.3f, 1.0f)),
        stgPoint(-7.1234565e-5f, 1e-7f, 99999.992f, "C", -1.0000001f),
        stgPoint(0.5f, 0.25f, 0.0f, "D", 0.2f)};
    fillStencil(stencil, points, QVector<bool>(points.size(), true));
    stencil.addQuadrangle(stgQuadrangle(stencil, 1, 2, 3, 4));
    ASSERT_TRUE(saveStencilTexts({&stencil}, dir.file("exact.stg"), {}));

    nyNetScene& s = scene.m_scene;
    ASSERT_EQ(s.readGapStencil(dir.file("exact_1_2.stg")), nyTextReadDone);
    ASSERT_EQ(s.m_stencils.size(), 1);
    ASSERT_EQ(s.m_stencils.at(0)->m_points.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const nyStgPoint p = s.m_stencils.at(0)->point(i);
        for (const auto& [read, written] :
             {std::make_pair(p.x, points[i].x), std::make_pair(p.y, points[i].y),
              std::make_pair(p.z, points[i].z), std::make_pair(p.gap, points[i].gap)})
            EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0) << read << " " << written;
    }
    EXPECT_TRUE(dir.read("exact_1_2.stg")
                    .contains("5.000000e-01 2.500000e-01 0.000000e+00  0.2  \t D\r\n"));
}
