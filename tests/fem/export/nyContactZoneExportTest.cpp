#include "scene/nyNetScene.h"

#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"

#include "core/nyErrorTexts.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"
#include "nyBdfDeck.h"
#include "nyChildProcess.h"
#include "nyCrlfLines.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Generated projects: parts stacked at z = 0 with normal +z, so every pair's nodes coincide;
// node ids 10000 * part + 1000 * net + position + 1; no current gap after opening.
struct ContactZoneExport : ::testing::Test
{
    void open(int parts, int nets = 1, double partStep = 0.0)
    {
        nyTestProjectLayout layout;
        layout.partCount = parts;
        layout.netCount = nets;
        layout.initialGap = 0.25;
        layout.gapPartStep = partStep;
        project = writeTestProject(dir.file("p"), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(scene->openProject(project.projectFile), 0);
        ASSERT_EQ(scene->m_complexNodes.size(), project.complexNodeCount);
    }
    // Sets current gap k of complex node c.
    void setGap(int c, int k, float gap)
    {
        nyComplexNode node = scene->m_complexNodes.at(c);
        node.setCurrentGap(k, gap);
        scene->setComplexNode(c, node);
    }
    QStringList exportBoth()
    {
        EXPECT_TRUE(scene->exportContactZone(dir.file("zone.jac")));
        EXPECT_TRUE(scene->exportContactCompanionFile(dir.file("zone.jac")));
        companion = crlfLines(dir.file("zone.ntc"));
        return crlfLines(dir.file("zone.jac"));
    }
    const nyNetNode& node(int c, int i) const
    {
        return scene->m_netNodes.at(scene->m_complexNodes.at(c).m_nodes.at(i));
    }

    nyTestDir dir;
    nyTestProject project;
    std::unique_ptr<nyNetScene> scene;
    QStringList companion;
};

const QStringList kZoneHeader = {
    "index_Complex_Node , full_Calculated_Gap",
    "\t bdfID \t  position ( x y z ) \t normal ( Nx Ny Nz ) \t gapInit"};

QStringList companionHeader(int blocks)
{
    return {"sidMPCADD = 3", "sidSPCADD = 2", "sidLOAD = 54", "sidFORCE = 50", "sidSPC1 = 8",
            "deflection = 55.55", QStringLiteral("lastIndexMPC = %1").arg(blocks),
            QStringLiteral("firstIndMPC = %1").arg(3 - 3 * blocks)};
}

} // namespace

TEST_F(ContactZoneExport, NoClosedPairWritesTheHeadersOnly)
{
    open(2);
    EXPECT_EQ(exportBoth(), kZoneHeader);
    EXPECT_EQ(companion, companionHeader(0));
}

// Pair 0 (parts 0 and 1) closed, pair 1 (parts 1 and 2) open: the first two nodes are written;
// the second carries the open pair's initial gap. The companion numbers its grids from 1 and
// deflects the coincident pair along A's normal.
TEST_F(ContactZoneExport, ThreeStackedPartsWithTheFirstPairClosed)
{
    open(3, 1, 0.5);
    const int c = 4; // the middle node of the 3 x 3 grid
    setGap(c, 0, 0.0f);
    setGap(c, 1, 0.3f);
    const QStringList zone = exportBoth();
    ASSERT_EQ(zone.size(), 5) << qPrintable(zone.join("|"));
    EXPECT_EQ(zone.mid(0, 2), kZoneHeader);
    EXPECT_EQ(zone[2], " cNodeInd = 4,  gap = 0.3:");
    const nyNetNode& top = node(c, 0);
    EXPECT_EQ(top.m_id, 5);
    EXPECT_EQ(zone[3], "\t 5      1.000000e+01, 1.000000e+01, 0.000000e+00   "
                       "0.00000e+00, 0.00000e+00, 1.00000e+00   0.25");
    EXPECT_EQ(zone[4], "\t 10005      1.000000e+01, 1.000000e+01, 0.000000e+00   "
                       "0.00000e+00, 0.00000e+00, 1.00000e+00   0.75");

    ASSERT_EQ(companion.size(), 8 + 4) << qPrintable(companion.join("|"));
    EXPECT_EQ(companion.mid(0, 8), companionHeader(1));
    EXPECT_EQ(companion[8], "1   gapInit = 0.25");
    EXPECT_EQ(companion[9], "6   0   10  10  0  0  0  1");
    EXPECT_EQ(companion[10], "10006   1   10  10  0  0  0  1");
    EXPECT_EQ(companion[11], "5550000   -1   10  10  55.55  0  0  1");
}

// The table closes a pair strictly below 1e-5, the companion at 1e-5 and below.
TEST_F(ContactZoneExport, GapAtTheThresholdIsClosedOnlyInTheCompanion)
{
    open(2);
    setGap(2, 0, 1e-5f);
    setGap(7, 0, -9e-6f);
    const QStringList zone = exportBoth();
    ASSERT_EQ(zone.size(), 5) << qPrintable(zone.join("|"));
    EXPECT_EQ(zone[2], " cNodeInd = 7,  gap = -9e-06:");
    ASSERT_EQ(companion.size(), 8 + 8) << qPrintable(companion.join("|"));
    EXPECT_EQ(companion.mid(0, 8), companionHeader(2));
    // Ascending table order, ids counted up from the first generated id.
    EXPECT_TRUE(companion[8].startsWith("1   gapInit = "));
    EXPECT_TRUE(companion[9].startsWith("4   0   "));
    EXPECT_TRUE(companion[11].startsWith("5550000   -1   "));
    EXPECT_TRUE(companion[12].startsWith("2   gapInit = "));
    EXPECT_TRUE(companion[13].startsWith("9   0   "));
    EXPECT_TRUE(companion[15].startsWith("5550001   -1   "));
}

// Blocks in descending table order; of two complex nodes with one first node only the later
// is considered, unless it fails the border test; an all-open one still marks its first node.
TEST_F(ContactZoneExport, SeenFirstNodesAndDescendingOrder)
{
    open(2);
    for (int c = 0; c < 3; ++c)
        setGap(c, 0, 0.0f);
    // A copy of complex node 1 at the end of the table, all open: node 1 is not written.
    nyComplexNode copy = scene->m_complexNodes.at(1);
    copy.setCurrentGap(0, 0.5f);
    copy.m_index = scene->m_complexNodes.size();
    scene->m_complexNodes.append(copy);
    QStringList zone = exportBoth();
    ASSERT_EQ(zone.size(), 2 + 2 * 3) << qPrintable(zone.join("|"));
    EXPECT_EQ(zone[2], " cNodeInd = 2,  gap = 0:");
    EXPECT_EQ(zone[5], " cNodeInd = 0,  gap = 0:");

    // A copy that fails the border test (its net inactive) leaves the earlier one considered.
    nyCalcNet inactive;
    inactive.m_index = 7;
    copy.m_net = &inactive;
    copy.setCurrentGap(0, 0.0f);
    scene->setComplexNode(copy.m_index, copy);
    zone = exportBoth();
    ASSERT_EQ(zone.size(), 2 + 3 * 3) << qPrintable(zone.join("|"));
    EXPECT_EQ(zone[5], " cNodeInd = 1,  gap = 0:");
    // The companion takes the current net's complex nodes only.
    EXPECT_EQ(companion.mid(0, 8), companionHeader(3));
    copy.m_net = nullptr;
    scene->setComplexNode(copy.m_index, copy);
}

// A quadrangle linked to a quadrangle of no net of its own borders another net: complex nodes
// whose first node lies only on such quadrangles are left out of the table, not the companion.
TEST_F(ContactZoneExport, NodesOnQuadranglesBorderingAnotherNetAreLeftOut)
{
    open(2, 2);
    nyCalcNet* base = scene->m_multinet->m_baseNet;
    nyCalcNet* further = scene->m_multinet->m_nets[0];
    further->m_active = false; // the base net is the current net
    ASSERT_FALSE(base->m_quadrangles.isEmpty());
    const QVector<qint32> allInner = base->innerQuadrangleIds();
    EXPECT_EQ(allInner.size(), base->m_quadrangles.size());
    for (int c = 0; c < 9; ++c)
        setGap(c, 0, 0.0f);
    EXPECT_EQ(exportBoth().size(), 2 + 9 * 3);

    for (nyNetQuadrangle* q : base->m_quadrangles)
        if (q->m_part == 0)
            q->m_links[2] = further->m_quadrangles[0]->m_id;
    EXPECT_EQ(base->innerQuadrangleIds().size(), allInner.size() - 1);
    EXPECT_EQ(exportBoth(), kZoneHeader);
    EXPECT_EQ(companion.mid(0, 8), companionHeader(9));

    // With the further net active, its own stacks are written; its copies of the base stacks
    // are not, as their first nodes lie on base-net quadrangles only.
    further->m_active = true;
    ASSERT_EQ(project.complexNodeCount, 27);
    for (int c = 9; c < 27; ++c)
        setGap(c, 0, 0.0f);
    const QStringList zone = exportBoth();
    ASSERT_EQ(zone.size(), 2 + 9 * 3) << qPrintable(zone.join("|"));
    for (int b = 0; b < 9; ++b) {
        const int c = zone[2 + 3 * b].section(QLatin1Char(' '), 3, 3).chopped(1).toInt();
        EXPECT_EQ(scene->m_complexNodes.at(c).m_net, further) << c;
    }
}

TEST_F(ContactZoneExport, CompanionNameAndUnwritableFiles)
{
    open(2);
    setGap(0, 0, 0.0f);
    QDir(dir.path()).mkpath("run.v2");
    EXPECT_TRUE(scene->exportContactCompanionFile(dir.file("run.v2/zone")));
    EXPECT_TRUE(QFile::exists(dir.file("run.v2/zone.ntc")));
    EXPECT_TRUE(scene->exportContactCompanionFile(dir.file("run.v2/zone.table.jac")));
    EXPECT_TRUE(QFile::exists(dir.file("run.v2/zone.table.ntc")));

    EXPECT_FALSE(scene->exportContactZone(dir.file("absent/zone.jac")));
    EXPECT_FALSE(scene->exportContactCompanionFile(dir.file("absent/zone.jac")));
    EXPECT_FALSE(QFile::exists(dir.file("absent/zone.ntc")));
}

// The companion's additional points carry the grid ids the contact decks give them: a first id
// that leaves one outside 1 to 99999999 (8 columns), or puts one on a grid or scalar point of
// the projector's model, refuses the companion naming that id, and the file exported before
// keeps its bytes. Ids that fit are written as they are, up to 99999999.
TEST_F(ContactZoneExport, CompanionRefusesAdditionalPointIdsNoDeckCanUse)
{
    open(3, 1, 0.5);
    setGap(4, 0, 0.0f);
    setGap(4, 1, 0.0f); // two closed pairs: two additional points, first and first + 1
    ASSERT_TRUE(dir.write(
        "model.bdf",
        deck({line8({"GRID", "1", "", "0.", "0.", "0."}),
              line8({"GRID", "7000001", "", "1.", "0.", "0."}),
              line8({"GRID", "3", "", "0.", "1.", "0."}), line8({"SPOINT", "7000010"}),
              line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CTRIA3", "1", "5", "1", "7000001", "3"}), "ENDDATA"})));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
    delete scene->m_pointProjector;
    scene->m_pointProjector = new nyPointProjector(model);
    const QByteArray old = "old export\r\n";
    ASSERT_TRUE(dir.write("zone.ntc", old));

    const struct
    {
        int first;
        const char* refusal; // empty: written
    } cases[] = {
        {0, "the id 0: ids are positive"},
        {-4, "the id -4: ids are positive"},
        {99999999, "the id 100000000: a card field holds at most 99999999"},
        {INT_MAX - 1, "the id 2147483647: a card field holds at most 99999999"},
        {7000000, "the id 7000001: the model has a grid of it"},
        {7000009, "the id 7000010: the model has a scalar point of it"},
        {4, ""},
        {7000002, ""},
        {99999998, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        scene->m_nextEntityId = c.first;
        const QString refusal = c.refusal[0]
                                    ? QStringLiteral("The contact-zone companion cannot use ") +
                                          QLatin1String(c.refusal)
                                    : QString();
        EXPECT_EQ(scene->contactCompanionRefusal().toStdString(), refusal.toStdString());
        EXPECT_EQ(scene->exportContactCompanionFile(dir.file("zone.jac")), refusal.isEmpty());
        EXPECT_EQ(scene->contactDeckRefusal().toStdString(), refusal.toStdString());
        if (!refusal.isEmpty()) {
            EXPECT_EQ(dir.read("zone.ntc"), old);
            continue;
        }
        const QStringList written = crlfLines(dir.file("zone.ntc"));
        ASSERT_EQ(written.size(), 8 + 4 * 2);
        EXPECT_TRUE(written[11].startsWith(QStringLiteral("%1   -1   ").arg(c.first)))
            << qPrintable(written[11]);
        EXPECT_TRUE(written[15].startsWith(QStringLiteral("%1   -1   ").arg(c.first + 1)))
            << qPrintable(written[15]);
    }

    // Without a closed pair there is no additional point, whatever the first id.
    setGap(4, 0, 0.3f);
    setGap(4, 1, 0.3f);
    scene->m_nextEntityId = 0;
    EXPECT_TRUE(scene->contactCompanionRefusal().isEmpty());
    EXPECT_TRUE(scene->exportContactCompanionFile(dir.file("zone.jac")));
    EXPECT_EQ(crlfLines(dir.file("zone.ntc")), companionHeader(0));
}

// On a full disk each file of the export reports its failure and names itself, and the file
// exported before keeps its bytes.
TEST_F(ContactZoneExport, FullDiskFailsAndKeepsTheOldFiles)
{
    open(2);
    setGap(0, 0, 0.0f);
    const QByteArray old = "old export\r\n";
    ASSERT_TRUE(dir.write("zone.jac", old));
    ASSERT_TRUE(dir.write("zone.ntc", old));
    const struct
    {
        const char* name;
        std::function<bool()> write;
        QString file;
    } cases[] = {
        {"table", [&] { return scene->exportContactZone(dir.file("zone.jac")); },
         dir.file("zone.jac")},
        {"companion", [&] { return scene->exportContactCompanionFile(dir.file("zone.jac")); },
         dir.file("zone.ntc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Less than either file's header.
        EXPECT_EQ(runWithFileSizeLimit(
                      16, [&] { return c.write()                   ? 1
                                       : currentFileName == c.file ? 0
                                                                   : 2; }),
                  0);
        EXPECT_EQ(dir.read(QFileInfo(c.file).fileName()), old);
    }
}
