// The Geometry, Monitor, InitGap and best-fit trees of the workspace on a small in-memory
// scene: what the fills show and what check boxes, edits and clicks do to the scene.

#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTreeLines.h"
#include "scene/nyGlSphere.h"
#include "scene/nyNetScene.h"
#include "scene/nySceneGroup.h"
#include "ui/nyMonitorQuantities.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"

#include <QLocale>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Lines = nyTreeLines;

// One line per item, depth first, without ids.
Lines dump(const QTreeWidget* tree)
{
    // Hides ids, so expectations compare text, columns and check marks only; each level indents
    // two spaces, "[x]" or "[ ]" marks a check box, and " | " separates columns.
    return treeLines(tree, nyTreeIds::Hidden);
}

// The same dump for one item and its subtree, used where only part of a tree is compared.
Lines dump(const QTreeWidgetItem* item)
{
    return treeLines(item, nyTreeIds::Hidden);
}

// Parts Skin (0), Frame (1), Clip (2), Shim (3); sub-area SA1 joins parts 0, 1 and 2, SA2
// parts 0 and 3, so part 0 is linked to 1, 2 and 3 and, under it, Frame and Clip share a
// group. A base net of 3 nodes and two further nets of 2 and 5 nodes. Monitor points: a node
// point N1 and a solid point S1.
class GeometryTreeTest : public ::testing::Test
{
protected:
    // Part groups are appended first, so group index p equals part index p; addSubArea relies on
    // this when it writes m_groups[p]. The two sub-areas then land at group indexes 4 and 5.
    void SetUp() override
    {
        const char* names[] = {"Skin", "Frame", "Clip", "Shim"};
        m_scene.m_project.partCount = 4;
        for (int p = 0; p < 4; ++p) {
            m_scene.m_project.partNames[p] = names[p];
            auto* group = new nySceneGroup(names[p]);
            group->m_kind = GROUP_PART;
            m_scene.m_groups << group;
        }
        addSubArea("SA1", {0, 1, 2});
        addSubArea("SA2", {0, 3});

        // Nets of 3, 2 and 5 nodes appear in the tree as "Base net 3 nodes", "Multinet_1 2 nodes"
        // and "Multinet_2 5 nodes".
        m_scene.m_multinet = new nyMultinet(&m_scene);
        m_scene.m_multinet->m_baseNet = net(3);
        m_scene.m_multinet->appendNet(net(2));
        m_scene.m_multinet->appendNet(net(5));
        m_scene.m_multinet->resetOrder();

        auto* node = new nyMonitorPointNode;
        node->m_name = "N1";
        node->m_position = nyV3d{1.0f, 2.5f, -3.0f};
        // Component c gets 0.5·c, so component 11 shows 5.5 in the monitor tab.
        for (size_t c = 0; c < node->m_values.size(); ++c)
            node->m_values[c] = 0.5f * float(c);
        m_scene.m_monitorPoints << node;
        auto* solid = new nyMonitorPoint3D;
        solid->m_name = "S1";
        m_scene.m_monitorPoints << solid;

        // The dock works on m_scene through this override; TearDown resets it to null so nothing
        // reaches the scene after it is destroyed.
        nyWinWork::overrideScene(&m_scene);
    }

    void TearDown() override { nyWinWork::overrideScene(nullptr); }

    // SA1 at group 4 adds 4 to the m_subAreaGroups of parts 0, 1 and 2; SA2 at group 5 leaves part
    // 0 with {4, 5} and part 3 with {5}. These shared sub-areas decide which parts are listed as
    // partners.
    void addSubArea(const char* name, const QVector<qint32>& members)
    {
        auto* group = new nySceneGroup(name);
        group->m_kind = GROUP_SUBAREA;
        group->m_members = members;
        const int g = m_scene.m_groups.size();
        m_scene.m_groups << group;
        for (qint32 p : members)
            m_scene.m_groups[p]->m_subAreaGroups << g;
    }

    // Nodes are numbered 0..n-1; only their count shows in the tree labels.
    static nyCalcNet* net(int nodes)
    {
        auto* n = new nyCalcNet;
        QVector<qint32> list;
        for (int i = 0; i < nodes; ++i)
            list << i;
        n->setNodes(list);
        return n;
    }

    QTreeWidget* geometry() { return m_dock.m_treeGeometry; }
    QTreeWidgetItem* part(int i) { return m_dock.m_partsRoot->child(i); }
    // The second top-level row, "Calculation nets", lists the base net first and then each
    // multinet.
    QTreeWidgetItem* netItem(int i) { return geometry()->topLevelItem(1)->child(i); }
    QVector<qint32> partners(int i) const { return m_scene.m_shownPartners[i].partners; }

    // Members are built in declaration order and destroyed in reverse, so the dock goes before the
    // scene it was given.
    nyRecordingServices m_services;
    nyNetScene m_scene{nullptr};
    nyWinWork m_dock{nullptr};
};

TEST_F(GeometryTreeTest, FillListsPartsNetsAndOptionsWithTheDefaultPartner)
{
    // Clip is hidden, so its top-level row starts unchecked.
    m_scene.m_partVisible[2] = false;
    m_dock.fillGeometryTree();
    EXPECT_FALSE(m_dock.m_filling);
    EXPECT_EQ(geometry()->columnCount(), 1);
    EXPECT_EQ(geometry()->headerItem()->text(0), "NYRO Model");
    // Part 0's first partner is checked and shown; Clip, grouped with it, cannot be chosen.
    EXPECT_EQ(dump(geometry()), Lines({"Parts",
                                       "  Skin [x]",
                                       "    Frame [x]",
                                       "    Clip [ ] ~",
                                       "    Shim [ ]",
                                       "  Frame [x]",
                                       "    Skin [ ]",
                                       "    Clip [ ]",
                                       "  Clip [ ]",
                                       "    Skin [ ]",
                                       "    Frame [ ]",
                                       "  Shim [x]",
                                       "    Skin [ ]",
                                       "Calculation nets",
                                       "  Base net 3 nodes [ ]",
                                       "  Multinet_1 2 nodes [ ]",
                                       "  Multinet_2 5 nodes [ ]",
                                       "Rendering options",
                                       "  Lines [ ]",
                                       "  Nodes [ ]",
                                       "Directional rose [x]",
                                       "Coordinate grid [ ]",
                                       "Projected points [ ]"}));
    // Skin is linked to Frame, Clip and Shim through SA1 and SA2, Frame to Skin and Clip, and Shim
    // to Skin only; of all these only Skin's first partner, Frame, is shown by default, one
    // partner in all.
    EXPECT_EQ(partners(0), QVector<qint32>({1}));
    EXPECT_EQ(m_scene.m_shownPartnerCount, 1);
    // For part rows m_geometryItems is indexed by part number, and a named slot holds the
    // projected-points row.
    EXPECT_EQ(m_dock.m_geometryItems[2], part(2));
    EXPECT_EQ(m_dock.m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS]->text(0), "Projected points");
    EXPECT_TRUE(geometry()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(part(0)->isExpanded());
    EXPECT_FALSE(part(0)->child(0)->icon(0).isNull());
    // The other tabs are refilled on the way.
    EXPECT_EQ(m_dock.ffeTree()->headerItem()->text(0), "Fastener tree");
    EXPECT_EQ(m_dock.m_treeHole->headerItem()->text(0), "Hole tree");
    EXPECT_EQ(m_dock.m_treeProbe->topLevelItem(0)->text(0), "Inlay Probe");
    EXPECT_EQ(m_dock.operationTree()->headerItem()->text(0), "Sequential stages");
}

// Nets act as radio buttons: checking one unchecks the others and sets m_shownNet to its row, 0
// for the base net; unchecking the shown net leaves -1 for none.
TEST_F(GeometryTreeTest, NetsBehaveAsRadioButtons)
{
    m_dock.fillGeometryTree();
    EXPECT_EQ(m_scene.m_shownNet, -1);
    netItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_scene.m_shownNet, 1);
    netItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_scene.m_shownNet, 2);
    EXPECT_EQ(netItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(netItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(netItem(2)->checkState(0), Qt::Checked);
    netItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_scene.m_shownNet, 0);
    EXPECT_EQ(netItem(2)->checkState(0), Qt::Unchecked);
    netItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(m_scene.m_shownNet, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(netItem(i)->checkState(0), Qt::Unchecked) << i;
}

TEST_F(GeometryTreeTest, PartnersOfOneGroupExcludeEachOtherAndWaitWhileThePartIsHidden)
{
    m_dock.fillGeometryTree();
    QTreeWidgetItem* frame = part(0)->child(0);
    QTreeWidgetItem* clip = part(0)->child(1);
    QTreeWidgetItem* shim = part(0)->child(2);

    // Unchecking Frame frees Clip; checking Clip, which shares SA1 with Frame, then disables
    // Frame.
    frame->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(partners(0).isEmpty());
    EXPECT_FALSE(clip->isDisabled());
    clip->setCheckState(0, Qt::Checked);
    EXPECT_EQ(partners(0), QVector<qint32>({2}));
    EXPECT_TRUE(frame->isDisabled());
    EXPECT_FALSE(shim->isDisabled());
    // Shim shares no group with Clip: both can be shown.
    shim->setCheckState(0, Qt::Checked);
    EXPECT_EQ(partners(0), QVector<qint32>({2, 3}));
    EXPECT_TRUE(frame->isDisabled());

    // Hiding the part disables its partners; changes of their boxes are then ignored.
    part(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_scene.m_partVisible[0]);
    for (QTreeWidgetItem* item : {frame, clip, shim})
        EXPECT_TRUE(item->isDisabled());
    shim->setCheckState(0, Qt::Unchecked);
    // While Skin is hidden the uncheck of Shim is ignored, so the list stays {2, 3}.
    EXPECT_EQ(partners(0), QVector<qint32>({2, 3}));
    part(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_scene.m_partVisible[0]);
    // Showing the part again re-enables its partners, yet Frame stays disabled while Clip is
    // checked.
    EXPECT_FALSE(shim->isDisabled());
    // Unchecking Clip frees Frame again.
    clip->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(frame->isDisabled());
    EXPECT_FALSE(partners(0).contains(2));
}

// Lines maps to DRAW_EDGES and Nodes to DRAW_POINTS, each added to or removed from the flags set
// beforehand; a partial check changes nothing. Top-level rows 4 and 5 are the grid and the
// projected points.
TEST_F(GeometryTreeTest, RenderingOptionsSetTheSceneFlags)
{
    m_dock.fillGeometryTree();
    m_scene.setDrawFlags(nyGlGeo::DRAW_TRIANGLES);
    QTreeWidgetItem* lines = geometry()->topLevelItem(2)->child(0);
    QTreeWidgetItem* nodes = geometry()->topLevelItem(2)->child(1);
    lines->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_scene.m_drawFlags, nyGlGeo::DRAW_TRIANGLES | nyGlGeo::DRAW_EDGES);
    nodes->setCheckState(0, Qt::Checked);
    lines->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(m_scene.m_drawFlags, nyGlGeo::DRAW_TRIANGLES | nyGlGeo::DRAW_POINTS);
    nodes->setCheckState(0, Qt::PartiallyChecked);
    EXPECT_EQ(m_scene.m_drawFlags, nyGlGeo::DRAW_TRIANGLES | nyGlGeo::DRAW_POINTS);
    geometry()->topLevelItem(4)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_scene.m_showGrid);
    geometry()->topLevelItem(5)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_scene.m_showProjectedPoints);
    geometry()->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_scene.m_showGrid);
}

TEST_F(GeometryTreeTest, MonitorTabDefaultsPointsAndValues)
{
    m_dock.fillGeometryTree();
    QTreeWidget* tree = m_dock.m_treeMonitor;
    // Of the seven top-level rows, row 0 lists node-point quantities, row 1 solid-point quantities
    // and row 6 the points themselves.
    ASSERT_EQ(tree->topLevelItemCount(), 7);
    const Lines node = dump(tree->topLevelItem(0));
    EXPECT_EQ(Lines(node.begin(), node.begin() + 3),
              Lines({"MP_NODE [x]", "  Name [x]", "  Position [ ]"}));
    ASSERT_EQ(node.size(), 3u + 12u);
    for (int e = 0; e < 12; ++e) {
        // For node points only components 6, 7 and 8 start checked.
        const bool on = e >= 6 && e <= 8;
        EXPECT_EQ(node[3 + e], "  " + monitorPointComponentName(MP_NODE, e).toStdString() +
                                   (on ? " [x]" : " [ ]"))
            << e;
    }
    const Lines solid = dump(tree->topLevelItem(1));
    // Solid points list 28 entries for their 40 components, since some entries stand for three
    // components each; their Position starts checked, unlike a node point's.
    ASSERT_EQ(solid.size(), 3u + 28u);
    EXPECT_EQ(solid[2], "  Position [x]");
    EXPECT_EQ(solid[3 + 9], "  1st principal stress axis [ ]");
    EXPECT_EQ(solid[3 + 25], "  3rd principal strain axis [ ]");
    EXPECT_EQ(solid[3 + 27], "  " + monitorPointComponentName(MP_3D, 39).toStdString() + " [ ]");
    // Row 5 holds Name, Position and eight entries.
    EXPECT_EQ(tree->topLevelItem(5)->childCount(), 2 + 8);

    // The points: name, type, position, then every component's value.
    QTreeWidgetItem* points = tree->topLevelItem(6);
    EXPECT_EQ(points, m_dock.m_monitorRoot);
    EXPECT_EQ(points->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_TRUE(points->isExpanded());
    ASSERT_EQ(points->childCount(), 2);
    const Lines n1 = dump(points->child(0));
    // A point row holds name, type, position and one row per component: 1 + 3 + 12 for N1.
    ASSERT_EQ(n1.size(), 1u + 3u + 12u);
    EXPECT_EQ(
        Lines(n1.begin(), n1.begin() + 5),
        Lines({"N1 [x]", "  Name | N1", "  Type | MP_NODE", "  Position | ( 1 2.5 -3 )",
               "  " + monitorPointComponentName(MP_NODE, 0).toStdString() + " | 0.00000000"}));
    // Component 11 is 0.5·11 = 5.5, printed with eight decimals.
    EXPECT_EQ(n1[4 + 11],
              "  " + monitorPointComponentName(MP_NODE, 11).toStdString() + " | 5.50000000");
    // S1 has a value row for each of its 40 components, even though its type lists only 28
    // entries.
    EXPECT_EQ(points->child(1)->childCount(), 3 + 40);
    // Value rows carry only ItemIsEnabled, so they are neither checkable nor editable.
    EXPECT_EQ(points->child(0)->child(0)->flags(), Qt::ItemIsEnabled);

    // New values after a calculation.
    m_scene.m_monitorPoints[0]->m_values[3] = -1.25f;
    // updateMonitorValues rewrites only the value column; row 3 + 3 is component 3.
    m_dock.updateMonitorValues();
    EXPECT_EQ(points->child(0)->child(3 + 3)->text(1), "-1.25000000");
    EXPECT_FALSE(m_dock.m_filling);
}

TEST_F(GeometryTreeTest, MonitorChecksHighlightsAndKinds)
{
    m_dock.fillGeometryTree();
    QTreeWidgetItem* points = m_dock.m_monitorRoot;
    // Each call flips every point's check, so two calls restore them; checking or unchecking the
    // root carries down to every point.
    m_dock.toggleMonitorChecks();
    EXPECT_EQ(points->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(points->child(1)->checkState(0), Qt::Unchecked);
    m_dock.toggleMonitorChecks();
    EXPECT_EQ(points->child(1)->checkState(0), Qt::Checked);
    points->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(points->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(points->child(1)->checkState(0), Qt::Unchecked);

    m_dock.m_monitorTypeItems[MP_3D]->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_scene.m_monitorKindVisible[MP_3D]);
    m_dock.m_monitorTypeItems[MP_3D]->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_scene.m_monitorKindVisible[MP_3D]);

    // A click on a point row highlights that point alone; a click on one of its child rows clears
    // the highlight.
    m_dock.onClickMonitor(points->child(1), 0);
    EXPECT_FALSE(m_scene.m_monitorPoints[0]->m_highlighted);
    EXPECT_TRUE(m_scene.m_monitorPoints[1]->m_highlighted);
    m_dock.onClickMonitor(points->child(1)->child(0), 0);
    EXPECT_FALSE(m_scene.m_monitorPoints[1]->m_highlighted);
}

TEST_F(GeometryTreeTest, MonitorQuantityOfAComponentFollowsItsEntry)
{
    m_dock.fillGeometryTree();
    // Default: the three reaction-force components of a node point, and the report sees them.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(isMonitorQuantityChecked(MP_NODE, c), c >= 6 && c <= 8) << c;
    // The fill also installs the scene's quantity hook, so the report asks the tree.
    ASSERT_TRUE(bool(m_scene.m_monitorQuantityChecked));
    EXPECT_TRUE(m_scene.m_monitorQuantityChecked(MP_NODE, 7));

    // A solid point's component in the middle of a three-component entry answers for it.
    EXPECT_EQ(monitorQuantityEntry(MP_3D, 10), 9);
    EXPECT_EQ(monitorQuantityEntry(MP_3D, 18), 12);
    EXPECT_EQ(monitorQuantityEntry(MP_3D, 36), 25);
    EXPECT_EQ(monitorQuantityEntry(MP_3D, 39), 27);
    // Entry 9 covers components 9, 10 and 11, so checking it answers for all three while 8 and 12
    // stay off.
    monitorQuantities[MP_3D][9]->item->setCheckState(0, Qt::Checked);
    for (int c = 8; c <= 12; ++c)
        EXPECT_EQ(isMonitorQuantityChecked(MP_3D, c), c >= 9 && c <= 11) << c;
    monitorQuantities[MP_3D][27]->item->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(isMonitorQuantityChecked(MP_3D, 39));

    // Out of range: false, never a read beyond a list.
    const int outside[][2] = {{MP_3D, 40}, {MP_NODE, 12}, {MP_NODE, -1}, {-1, 0},
                              {6, 0},      {MP_ROD, 4},   {MP_BEAM, 8}};
    for (const auto& o : outside)
        EXPECT_FALSE(isMonitorQuantityChecked(o[0], o[1])) << o[0] << " " << o[1];

    // After clearing, nothing is checked until the next fill.
    m_dock.clearTrees();
    EXPECT_FALSE(isMonitorQuantityChecked(MP_NODE, 7));
    EXPECT_FALSE(isMonitorQuantityChecked(MP_3D, 10));
    // Both calls run on cleared trees; the next fill brings back the defaults, node component 7 on
    // and solid component 10 off, because the earlier check of entry 9 is not kept.
    m_dock.updateMonitorValues();
    m_dock.toggleMonitorChecks();
    m_dock.fillGeometryTree();
    EXPECT_TRUE(isMonitorQuantityChecked(MP_NODE, 7));
    EXPECT_FALSE(isMonitorQuantityChecked(MP_3D, 10));
}

TEST_F(GeometryTreeTest, WithoutMonitorPointsTheMonitorTabIsDisabled)
{
    m_dock.fillGeometryTree();
    // Tab 7 is the monitor tab; a refill without monitor points disables it and moves the current
    // tab back to 0.
    EXPECT_TRUE(m_dock.tabs()->isTabEnabled(7));
    m_dock.tabs()->setCurrentIndex(7);
    deleteMonitorPoints(m_scene.m_monitorPoints);
    m_dock.fillGeometryTree();
    EXPECT_FALSE(m_dock.tabs()->isTabEnabled(7));
    EXPECT_EQ(m_dock.tabs()->currentIndex(), 0);
}

// Scene as above with one stencil between Skin and Frame: points 1 (0,0), 2 (10,0), 3
// (10,10) and 4 (0,10); point 3 is the master (gap 7), the others are slaves; one quadrangle
// over all four. Best-fit data on part Frame: two best-fit nodes and two extra nodes.
class InitGapFillTest : public GeometryTreeTest
{
protected:
    // Point numbers in addMasterPoint, addSlavePoint and the quadrangle corners count from 1,
    // while setPoint takes a 0-based index; master 3 is therefore P3 at (10, 10) with gap 7.
    void SetUp() override
    {
        GeometryTreeTest::SetUp();
        auto* stencil = new nyGapStencil;
        stencil->m_part1 = 0;
        stencil->m_part2 = 1;
        stencil->setPointCount(4);
        const float xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (int i = 0; i < 4; ++i) {
            nyStgPoint p;
            p.x = xy[i][0];
            p.y = xy[i][1];
            p.z = 0.5f;
            p.name = QString("P%1").arg(i + 1);
            p.gap = i == 2 ? 7.0f : 0.0f;
            stencil->setPoint(i, p);
        }
        stencil->addMasterPoint(3);
        for (int n : {1, 2, 4})
            stencil->addSlavePoint(n);
        nyStgQuadrangle q;
        q.corners[0] = 1;
        q.corners[1] = 2;
        q.corners[2] = 3;
        q.corners[3] = 4;
        q.known = {3};
        stencil->addQuadrangle(q);
        m_scene.addStencil(stencil);
        m_scene.m_stencilFlags << 1;

        // The first best-fit part is 1, which names the tree root "for Frame".
        m_scene.m_bestFitParts = {1, 0};
        for (int i = 0; i < 4; ++i) {
            nyStgPoint p;
            p.node = 10 + i;
            p.x = float(i);
            p.y = 2.0f;
            p.z = -1.0f;
            p.name = QString("B%1").arg(i);
            p.gap = 0.1f * float(i);
            m_scene.m_bestFitPoints << p;
        }
        // The first two best-fit points are best-fit nodes and the next two are extra nodes, shown
        // as "index = 2" and "index = 3".
        m_scene.m_numBestFitNodes = 2;
        m_scene.m_numAddNodes = 2;
        // These scales size the markers: stencil 2 gives radius 1.1·2 = 2.2, and ball 0.5 gives
        // 4·0.5 = 2 for best-fit nodes and 3·0.5 = 1.5 for extra nodes.
        m_scene.m_stgBallScale = 2.0f;
        m_scene.m_ballScale = 0.5f;
    }

    nyGapStencil* stencil() const { return m_scene.m_stencils[0]; }
    // Master rows sit under the stencil row's first child; slave rows sit under its second child
    // in the order P1, P2, P4.
    QTreeWidgetItem* masterRow(int r)
    {
        return m_dock.initGapTree()->topLevelItem(0)->child(0)->child(r);
    }
    QTreeWidgetItem* slaveRow(int r)
    {
        return m_dock.initGapTree()->topLevelItem(0)->child(1)->child(r);
    }

    // Radius of a marker sphere: the largest distance of a vertex from its centre.
    static float radius(const nyGlGeo* geo)
    {
        float r = 0.0f;
        for (size_t i = 0; i + 2 < geo->m_vertices.size(); i += 3)
            r = std::max(r, std::sqrt(geo->m_vertices[i] * geo->m_vertices[i] +
                                      geo->m_vertices[i + 1] * geo->m_vertices[i + 1] +
                                      geo->m_vertices[i + 2] * geo->m_vertices[i + 2]));
        return r;
    }
};

TEST_F(InitGapFillTest, FillShowsTheStencilWithItsPoints)
{
    // y = 1.23456789 is shown as "1.23457", yet the stored value stays exact, so the fill's
    // write-back does not round values through the cell text.
    nyStgPoint fine = stencil()->point(0);
    fine.y = 1.23456789f;
    stencil()->setPoint(0, fine);
    m_dock.fillInitGapTree();
    EXPECT_FALSE(m_dock.m_filling);
    QTreeWidget* tree = m_dock.initGapTree();
    ASSERT_EQ(tree->columnCount(), 5);
    EXPECT_EQ(tree->headerItem()->text(0), "Stg point name");
    EXPECT_EQ(tree->headerItem()->text(4), "Z");
    EXPECT_EQ(tree->columnWidth(1), 70);
    EXPECT_EQ(dump(tree), Lines({"Skin and Frame [x]", "  Master points", "    P3 | 7",
                                 "  Slave points", "    P1 | 0", "    P2 | 0", "    P4 | 0"}));
    EXPECT_EQ(masterRow(0)->text(3), "10");
    EXPECT_EQ(masterRow(0)->text(4), "0.5");
    EXPECT_EQ(masterRow(0)->data(0, Qt::UserRole).toInt(), 4000000);
    EXPECT_EQ(slaveRow(2)->data(0, Qt::UserRole).toInt(), 4000003);
    EXPECT_EQ(masterRow(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    // Writing the rows stored every value back unchanged; no recovery ran.
    EXPECT_EQ(stencil()->slavePoint(0).gap, 0.0f);
    EXPECT_EQ(stencil()->masterPoint(0).name, "P3");
    EXPECT_EQ(stencil()->slavePoint(0).y, 1.23456789f);
    EXPECT_EQ(slaveRow(0)->text(3), "1.23457");

    // A project without stencils leaves the tab empty and the flag clear.
    qDeleteAll(m_scene.m_stencils);
    m_scene.m_stencils.clear();
    m_dock.fillInitGapTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(m_dock.m_filling);
}

TEST_F(InitGapFillTest, EditedMasterGapRecoversTheSlaves)
{
    m_dock.fillInitGapTree();
    // A master gap edit is copied to each slave and to its row by the recovery.
    masterRow(0)->setText(1, "0.25");
    EXPECT_EQ(stencil()->masterPoint(0).gap, 0.25f);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(stencil()->slavePoint(r).gap, 0.25f) << r;
        EXPECT_EQ(slaveRow(r)->text(1), "0.25") << r;
    }
    // Text that is no number changes nothing; a name is taken as it is.
    masterRow(0)->setText(2, "abc");
    EXPECT_EQ(stencil()->masterPoint(0).x, 10.0f);
    EXPECT_EQ(masterRow(0)->text(2), "abc");
    masterRow(0)->setText(3, "12.5");
    EXPECT_EQ(stencil()->masterPoint(0).y, 12.5f);
    slaveRow(1)->setText(0, "Corner");
    EXPECT_EQ(stencil()->slavePoint(1).name, "Corner");
    // A slave gap is stored without a recovery.
    slaveRow(1)->setText(1, "3");
    EXPECT_EQ(stencil()->slavePoint(1).gap, 3.0f);
    EXPECT_EQ(stencil()->slavePoint(0).gap, 0.25f);
}

// Every cell of a stencil point that takes a number refuses what is no finite float, in the C
// and in a German number format; a gap no gap can have (above 10 mm) is asked about first.
TEST_F(InitGapFillTest, PointCellsTakeOnlyFiniteNumbers)
{
    // Records each message box shown and returns the answer set with answer().
    nyScriptedDialogs dialogs;
    // The current default locale is kept so it can be restored after the loop.
    const QLocale previous;
    for (const bool german : {false, true}) {
        QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        // nan and inf are not finite, "1e39" overflows a float and "1e400" a double; "1,5" means
        // 1.5 only in the German format.
        for (const char* typed : {"nan", "inf", "-inf", "1e39", "-1e39", "1e400", "", "abc",
                                  "1,5", "0x10"}) {
            for (int col = 1; col <= 4; ++col) {
                SCOPED_TRACE(std::string(german ? "German " : "C ") + typed + " column " +
                             std::to_string(col));
                // Each attempt starts from a fresh fill, so the cells and the stencil begin from
                // the same values every time.
                m_dock.fillInitGapTree();
                masterRow(0)->setText(col, typed);
                slaveRow(1)->setText(col, typed);
                for (int i = 0; i < 4; ++i) {
                    const nyStgPoint p = stencil()->point(i);
                    EXPECT_TRUE(std::isfinite(p.gap) && std::isfinite(p.x) &&
                                std::isfinite(p.y) && std::isfinite(p.z))
                        << i;
                }
            }
        }
    }
    QLocale::setDefault(previous);
    // No typed value raised the question, so none was taken as a gap above 10 mm.
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // A gap above 10 mm is stored only when the user confirms it; the text the tree writes
    // back asks nothing.
    m_dock.fillInitGapTree();
    const float before = stencil()->masterPoint(0).gap;
    dialogs.answer(int(QMessageBox::No));
    // Answering No keeps the old gap; answering Yes to -30 stores it and recovers the slaves, so
    // the question is asked for a large negative gap as well.
    masterRow(0)->setText(1, "25");
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].text,
              "There is a value 25\r\nIt means that gap is bigger then 10 mm. Is it correct?\r\n");
    EXPECT_EQ(stencil()->masterPoint(0).gap, before);
    dialogs.answer(int(QMessageBox::Yes));
    masterRow(0)->setText(1, "-30");
    EXPECT_EQ(stencil()->masterPoint(0).gap, -30.0f);
    EXPECT_EQ(stencil()->slavePoint(0).gap, -30.0f);
    EXPECT_EQ(dialogs.m_shown.size(), 2);
    // A refill writes -30 back into the cells without asking again.
    m_dock.fillInitGapTree();
    EXPECT_EQ(dialogs.m_shown.size(), 2);
    // A position cell takes a large number without a question.
    masterRow(0)->setText(2, "1500");
    EXPECT_EQ(stencil()->masterPoint(0).x, 1500.0f);
    EXPECT_EQ(dialogs.m_shown.size(), 2);
}

TEST_F(InitGapFillTest, ClickOnAPointOfAShownStencilDrawsAMarker)
{
    m_dock.fillInitGapTree();
    // Slave row 1 is P2 at (10, 0, 0.5); its marker is translated to (0, 0.5, 10) at scale 1, with
    // radius 1.1·2 = 2.2.
    m_dock.onItemClickInitGap(slaveRow(1), 0);
    ASSERT_EQ(m_scene.m_gapPointMarkers.size(), 1);
    auto* marker = dynamic_cast<nyGlSphere*>(m_scene.m_gapPointMarkers[0]);
    ASSERT_NE(marker, nullptr);
    // Point P2 (10, 0, 0.5) is drawn at (y, z, x).
    EXPECT_EQ(marker->m_modelMatrix.m[12], 0.0f);
    EXPECT_EQ(marker->m_modelMatrix.m[13], 0.5f);
    EXPECT_EQ(marker->m_modelMatrix.m[14], 10.0f);
    EXPECT_EQ(marker->m_modelMatrix.m[0], 1.0f);
    EXPECT_EQ(QColor::fromRgbF(marker->m_ambientDiffuse[0], marker->m_ambientDiffuse[1],
                               marker->m_ambientDiffuse[2]),
              QColor(60, 120, 240));
    EXPECT_NEAR(radius(marker), 1.1f * 2.0f, 1e-4);
    EXPECT_FALSE(marker->m_pickCache.empty());

    // Another click replaces it.
    m_dock.onItemClickInitGap(masterRow(0), 0);
    ASSERT_EQ(m_scene.m_gapPointMarkers.size(), 1);
    // The new marker belongs to P3 at (10, 10, 0.5), whose y of 10 becomes the first translation
    // entry.
    EXPECT_EQ(static_cast<nyGlSphere*>(m_scene.m_gapPointMarkers[0])->m_modelMatrix.m[12], 10.0f);

    // Unchecking the stencil clears the test view; clicks then draw nothing.
    m_dock.initGapTree()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(m_scene.m_stencilFlags[0], 0);
    EXPECT_TRUE(m_scene.m_gapPointMarkers.isEmpty());
    m_dock.onItemClickInitGap(slaveRow(0), 0);
    EXPECT_TRUE(m_scene.m_gapPointMarkers.isEmpty());
    m_dock.initGapTree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_scene.m_stencilFlags[0], 1);
}

TEST_F(InitGapFillTest, BestFitTreeListsNodesAndEditsExtraGaps)
{
    // With m_showBestFit set, the root starts checked and clicks draw markers.
    m_scene.m_showBestFit = true;
    m_dock.fillBestFitTree();
    EXPECT_FALSE(m_dock.m_filling);
    QTreeWidget* tree = m_dock.bestFitTree();
    EXPECT_EQ(dump(tree), Lines({"Show BestFit points for Frame [x]",
                                 "  BF point 0",
                                 "    identificator | B0",
                                 "    node ID  ~ | 10",
                                 "    position (x, y, z) ~ |  0.000,  2.000, -1.000",
                                 "    gap value ~ | 0",
                                 "  BF point 1",
                                 "    identificator | B1",
                                 "    node ID  ~ | 11",
                                 "    position (x, y, z) ~ |  1.000,  2.000, -1.000",
                                 "    gap value ~ | 0.1",
                                 "Modify gap for extra nodes",
                                 "  Extra node 0",
                                 "    identificator |  index = 2",
                                 "    node ID  ~ | 12",
                                 "    position (x, y, z) ~ |  2.000,  2.000, -1.000",
                                 "    gap value | 0.2",
                                 "  Extra node 1",
                                 "    identificator |  index = 3",
                                 "    node ID  ~ | 13",
                                 "    position (x, y, z) ~ |  3.000,  2.000, -1.000",
                                 "    gap value | 0.3"}));
    // The gap row of extra node 0, best-fit point 2, is the editable one.
    QTreeWidgetItem* gap = tree->topLevelItem(1)->child(0)->child(3);
    EXPECT_EQ(gap->data(0, Qt::UserRole).toInt(), 300002);
    EXPECT_TRUE(gap->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

    gap->setText(1, "1.5");
    EXPECT_EQ(m_scene.m_bestFitPoints[2].gap, 1.5f);
    // "x" is refused: the stored gap stays 1.5 and the cell text is restored.
    gap->setText(1, "x");
    EXPECT_EQ(m_scene.m_bestFitPoints[2].gap, 1.5f);
    EXPECT_EQ(gap->text(1), "1.5");

    // Clicks mark a node: best-fit nodes larger and orange, extra nodes blue.
    m_dock.onItemClickBestFit(tree->topLevelItem(0)->child(1), 0);
    ASSERT_EQ(m_scene.m_testViewGeos.size(), 1);
    const auto* marker = static_cast<nyGlSphere*>(m_scene.m_testViewGeos[0]);
    EXPECT_NEAR(radius(marker), 4.0f * 0.5f, 1e-4);
    EXPECT_EQ(QColor::fromRgbF(marker->m_ambientDiffuse[0], marker->m_ambientDiffuse[1],
                               marker->m_ambientDiffuse[2]),
              QColor(240, 120, 60));
    EXPECT_EQ(marker->m_modelMatrix.m[12], 2.0f);
    EXPECT_EQ(marker->m_modelMatrix.m[13], -1.0f);
    EXPECT_EQ(marker->m_modelMatrix.m[14], 1.0f);
    // A new click replaces the marker; an extra node's marker has radius 3·0.5 = 1.5.
    m_dock.onItemClickBestFit(gap, 0);
    ASSERT_EQ(m_scene.m_testViewGeos.size(), 1);
    EXPECT_NEAR(radius(m_scene.m_testViewGeos[0]), 3.0f * 0.5f, 1e-4);

    // Unchecking "Show BestFit points" clears the markers; clicks then do nothing.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_scene.m_showBestFit);
    EXPECT_TRUE(m_scene.m_testViewGeos.isEmpty());
    m_dock.onItemClickBestFit(gap, 0);
    EXPECT_TRUE(m_scene.m_testViewGeos.isEmpty());

    // Without best-fit parts the tree stays empty.
    m_scene.m_bestFitParts.clear();
    m_dock.fillBestFitTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(m_dock.m_filling);
}

} // namespace

// The fill installs both hooks on the scene; by default S1's name and position labels are on.
TEST_F(GeometryTreeTest, MonitorLabelsFollowTheMonitorTabChecks)
{
    m_dock.fillGeometryTree();
    ASSERT_TRUE(bool(m_scene.m_monitorPointChecked));
    ASSERT_TRUE(bool(m_scene.m_monitorLabelChecked));
    EXPECT_TRUE(m_scene.m_monitorPointChecked(1));
    EXPECT_TRUE(m_scene.m_monitorLabelChecked(MP_3D, 0));
    EXPECT_TRUE(m_scene.m_monitorLabelChecked(MP_3D, 1));
    EXPECT_FALSE(m_scene.m_monitorLabelChecked(MP_NODE, 1)); // a node's position starts off

    m_dock.m_monitorRoot->child(1)->setCheckState(0, Qt::Unchecked);
    m_dock.m_monitorNameItems[MP_3D]->setCheckState(0, Qt::Unchecked);
    // Unchecking S1 affects only point 1, and unchecking the solid-point name entry turns off
    // label 0 for MP_3D.
    EXPECT_TRUE(m_scene.m_monitorPointChecked(0));
    EXPECT_FALSE(m_scene.m_monitorPointChecked(1));
    EXPECT_FALSE(m_scene.m_monitorLabelChecked(MP_3D, 0));
    // Out of range or after clearing: checked, never a read beyond the items.
    EXPECT_TRUE(m_scene.m_monitorPointChecked(9));
    EXPECT_TRUE(m_scene.m_monitorLabelChecked(7, 0));
    m_dock.clearTrees();
    EXPECT_TRUE(m_scene.m_monitorPointChecked(1));
    EXPECT_TRUE(m_scene.m_monitorLabelChecked(MP_3D, 0));
}
