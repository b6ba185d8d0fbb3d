#include "core/nyAppLog.h"
#include "nyBilinearReference.h"
#include "nyLogCapture.h"
#include "nyNetSceneNetBuilder.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestGroups.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nySceneGroup.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

nyV3d v(float x, float y, float z)
{
    return nyV3d{x, y, z};
}

// Part 0 under part 1 in sub-area 0 of the base net: quadrangle 10 (x 0..10) and 11 (x 10..20)
// of part 0, each 10 x 10 of one cell in the plane z = 0, with quadrangles 20 and 21 of part 1
// over them at z = 1, linked as stacks 10 - 20 and 11 - 21. Every node of part 0 is stacked
// with the node of part 1 above it; the current gaps at the corners C0 .. C3 of quadrangle 10
// are 1, 2, 4, 3 and 5 everywhere on quadrangle 11.
class HolesOnNets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene.m_project.absoluteDisplacement = true;
        nyCalcNet* base = b.net(0);
        lower10 = grid(base, 0, 10, 0, 0);
        lower11 = grid(base, 0, 11, 10, 0);
        upper20 = grid(base, 1, 20, 0, 1);
        upper21 = grid(base, 1, 21, 10, 1);
        link(10, 20);
        link(11, 21);
        const float gaps10[4] = {1, 2, 3, 4}; // grid order C0, C1, C3, C2
        for (int k = 0; k < 4; ++k) {
            b.stack(base, {lower10[k], upper20[k]}, {gaps10[k]});
            b.stack(base, {lower11[k], upper21[k]}, {5});
        }
        scene.m_groups << nyMakeTestSubArea(0, {0, 1});
    }

    QVector<qint32> grid(nyCalcNet* net, int part, int id, float x0, float z)
    {
        QVector<qint32> nodes;
        b.grid(net, part, id, x0, 0, 2, 2, 10, 10, z, 0, &nodes);
        return nodes;
    }

    void link(int lowerId, int upperId)
    {
        const nyCalcNet* base = scene.m_multinet->m_baseNet;
        base->quadrangleById(lowerId)->m_links[4] = upperId;
        base->quadrangleById(upperId)->m_links[5] = lowerId;
    }

    // A hole through the parts, pivot on the first, entry points at the pivot raised by the
    // part index.
    nyHoleTerm* addHole(const QString& name, const nyV3d& pivot, const QVector<int>& parts,
                        int subAreaIndex = 0)
    {
        auto* h = new nyHoleTerm;
        h->name = name;
        h->pivotPartIndex = parts.value(0, -1);
        h->pivotPosition = pivot;
        h->subAreaIndex = subAreaIndex;
        h->partIndices = parts;
        for (const int part : parts) {
            h->posStart.append(v(pivot.x, pivot.y, float(part)));
            h->posEnd.append(v(pivot.x, pivot.y, float(part) + 0.5f));
        }
        scene.m_holes.append(h);
        return h;
    }

    void setNormal(int node, const nyV3d& normal)
    {
        nyNetNode record = scene.m_netNodes.at(node);
        record.m_normal = normal;
        scene.setNetNode(node, record);
    }

    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyNetScene scene{nullptr};
    nyNetSceneNetBuilder b{scene};
    QVector<qint32> lower10, lower11, upper20, upper21;
};

} // namespace

TEST_F(HolesOnNets, AttachedHolesRecordTheirQuadrangleAndLocalCoordinates)
{
    nyHoleTerm* through = addHole("H1", v(5, 4, 0.2f), {0, 1});
    nyHoleTerm* single = addHole("H2", v(15, 5, 0.3f), {0});
    // No sub-area: the full scan's quadrangle is not accepted, the near-node search places it.
    nyHoleTerm* free = addHole("H3", v(16, 8, 0), {0, 1}, -1);
    nyLogCapture log;

    EXPECT_EQ(scene.attachHolesToBaseNet(), 0);
    EXPECT_TRUE(log.lines().isEmpty());
    ASSERT_EQ(scene.m_holes.size(), 3);

    EXPECT_EQ(through->pivotCellIndex, 10);
    EXPECT_NEAR(through->uTexCoord, 0.5f, 1e-5f);
    EXPECT_NEAR(through->vTexCoord, 0.4f, 1e-5f);
    EXPECT_EQ(through->pivotPosition, v(5, 4, 0.2f)); // more than one part: not moved

    // A hole in one part is snapped onto the surface.
    EXPECT_EQ(single->pivotCellIndex, 11);
    EXPECT_NEAR(single->uTexCoord, 0.5f, 1e-5f);
    EXPECT_NEAR(single->pivotPosition.z, 0.0f, 1e-6f);
    EXPECT_NEAR(single->pivotPosition.x, 15.0f, 1e-4f);
    EXPECT_EQ(single->posStart[0], single->pivotPosition);
    EXPECT_EQ(single->posEnd[0], single->pivotPosition);

    EXPECT_EQ(free->pivotCellIndex, 11);
    EXPECT_NEAR(free->uTexCoord, 0.6f, 1e-5f);
    EXPECT_NEAR(free->vTexCoord, 0.8f, 1e-5f);
}

TEST_F(HolesOnNets, HolesOnNoQuadrangleAreLoggedAndDeleted)
{
    addHole("H1", v(5, 5, 0), {0, 1});
    addHole("Far", v(100, 100, 0), {0, 1});
    addHole("Off", v(-12.5f, 2.25f, 0.125f), {0});
    addHole("H4", v(15, 5, 0), {0, 1});
    nyLogCapture log;
    scene.m_needsComputation = false;

    EXPECT_EQ(scene.attachHolesToBaseNet(), 2);
    EXPECT_EQ(log.lines(),
              QStringList({"Hole Far is deleted, coord = 100 100 0",
                           "Hole Off is deleted, coord = -12.5 2.25 0.125",
                           "To restore deleted holes you can increase QuadTolerance in nyr file "
                           "and reopen the project."}));
    ASSERT_EQ(scene.m_holes.size(), 2);
    EXPECT_EQ(scene.m_holes[0]->name, "H1");
    EXPECT_EQ(scene.m_holes[1]->name, "H4");
    EXPECT_TRUE(scene.m_needsComputation);
}

TEST_F(HolesOnNets, ListedHoleWithAFixtureOfTheCurrentStageIsCountedButKept)
{
    addHole("H1", v(5, 5, 0), {0, 1});
    addHole("Far", v(100, 100, 0), {0, 1});
    auto* stage = new nyOperationStage;
    scene.appendStage(stage);
    scene.m_currentStage = 0;
    std::unique_ptr<nyThroughConnectionTerm> fastener(createTerm(FIXTURE_FASTENER));
    ASSERT_TRUE(scene.installFixture(fastener.get(), 1));
    nyLogCapture log;

    EXPECT_EQ(scene.attachHolesToBaseNet(), 1);
    EXPECT_EQ(log.lines().size(), 2);
    ASSERT_EQ(scene.m_holes.size(), 2);
    EXPECT_EQ(scene.m_holes[1]->name, "Far");
}

TEST_F(HolesOnNets, OrientedHolesGetTheNetNormalInTheDisplayFrame)
{
    nyHoleTerm* hole = addHole("H1", v(5, 4, 0), {0, 1});
    nyHoleTerm* lost = addHole("H2", v(15, 5, 0), {0});
    scene.attachHolesToBaseNet();
    lost->pivotCellIndex = 99; // its quadrangle is not found again
    // The model normal at (0.5, 0.4) blends (0, 0, 1) and (1, 0, 0) at C1 and C2 equally.
    setNormal(lower10[1], v(1, 0, 0));
    setNormal(lower10[3], v(1, 0, 0));

    scene.orientHoles();
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(hole->normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hole->normal.y, s, 1e-5f);
    EXPECT_NEAR(hole->normal.z, s, 1e-5f);
    ASSERT_EQ(hole->glyphMatrices.size(), 2);
    // Each part's matrix sits at its entry point taken to the display frame.
    const nyV3d entry = hole->posStart[1];
    EXPECT_EQ(hole->glyphMatrices[1][12], entry.y);
    EXPECT_EQ(hole->glyphMatrices[1][13], entry.z);
    EXPECT_EQ(hole->glyphMatrices[1][14], entry.x);

    // No quadrangle: the zero normal gives no matrix, so the hole points along (0, 1, 0).
    EXPECT_EQ(lost->normal, v(0, 1, 0));
    EXPECT_EQ(lost->glyphMatrices.size(), 1);
}

TEST_F(HolesOnNets, StackCompletionIsNeededWhenTheFirstHoleOfASubAreaIsShort)
{
    addHole("H1", v(5, 5, 0), {0, 1}, -1);
    // A hole outside every sub-area: none seen.
    EXPECT_TRUE(scene.holesNeedStackCompletion());
    nyHoleTerm* first = addHole("H2", v(5, 5, 0), {0});
    addHole("H3", v(5, 5, 0), {0, 1});
    EXPECT_TRUE(scene.holesNeedStackCompletion());
    first->partIndices = {0, 1};
    EXPECT_FALSE(scene.holesNeedStackCompletion());
    // A second sub-area whose first hole is complete, and one without holes.
    scene.m_groups << nyMakeTestSubArea(1, {0}) << nyMakeTestSubArea(2, {0, 1, 2});
    addHole("H4", v(5, 5, 0), {0}, 1);
    EXPECT_FALSE(scene.holesNeedStackCompletion());
    // No sub-area at all.
    qDeleteAll(scene.m_groups);
    scene.m_groups.clear();
    EXPECT_TRUE(scene.holesNeedStackCompletion());
}

TEST_F(HolesOnNets, HolesAreExtendedThroughTheirStack)
{
    nyHoleTerm* single = addHole("H1", v(16, 3, 0), {0}, -1);
    nyHoleTerm* complete = addHole("H2", v(5, 4, 0), {0, 1});
    nyHoleTerm* unplaced = addHole("H3", v(5, 4, 0), {0}, -1);
    scene.attachHolesToBaseNet();
    scene.orientHoles();
    unplaced->pivotCellIndex = -1;

    scene.extendHolesThroughStack();
    EXPECT_EQ(single->partIndices, (QVector<int>{0, 1}));
    ASSERT_EQ(single->posStart.size(), 2);
    EXPECT_NEAR(single->posStart[1].x, 16.0f, 1e-4f);
    EXPECT_NEAR(single->posStart[1].y, 3.0f, 1e-4f);
    EXPECT_NEAR(single->posStart[1].z, 1.0f, 1e-6f);
    EXPECT_EQ(single->posEnd[1], single->posStart[1]);
    EXPECT_EQ(single->glyphMatrices.size(), 2);
    EXPECT_EQ(single->subAreaIndex, 0);

    // Parts the hole already pierces are not added again.
    EXPECT_EQ(complete->partIndices, (QVector<int>{0, 1}));
    EXPECT_EQ(complete->posStart.size(), 2);
    EXPECT_EQ(unplaced->partIndices, (QVector<int>{0}));
    EXPECT_EQ(unplaced->subAreaIndex, -1);
}

TEST_F(HolesOnNets, EachHoleTakesTheStackOfItsOwnNearestNode)
{
    nyHoleTerm* first = addHole("H1", v(0.5f, 0.5f, 0), {0, 1});
    nyHoleTerm* second = addHole("H2", v(0.2f, 0.1f, 0), {0, 1});
    nyHoleTerm* thick = addHole("H3", v(19, 9, 0), {0, 1, 2});
    const int nodeStack = scene.complexNodeIndexOfNode(lower10[0], 0);

    scene.assignHoleComplexNodes();
    // The first hole takes node (0, 0); the second, nearer to it, the next nearest, (10, 0).
    EXPECT_EQ(first->netComplexNodes, (QVector<int>{nodeStack}));
    EXPECT_EQ(second->netComplexNodes, (QVector<int>{scene.complexNodeIndexOfNode(lower10[1], 0)}));
    // A stack of two parts does not serve a hole through three.
    EXPECT_TRUE(thick->netComplexNodes.isEmpty());

    // A second run overwrites the entries in place.
    first->netComplexNodes = {77, 88};
    scene.assignHoleComplexNodes();
    EXPECT_EQ(first->netComplexNodes, (QVector<int>{nodeStack, 88}));
}

// A part held in the jig has no computed node: the hole's stack is found through its first
// pierced part that is not held, at that part's own start point. Here the two parts' start
// points lie apart in plane, over two different stacks, so the held part's point would name
// the wrong one.
TEST_F(HolesOnNets, AHeldPartsHoleTakesTheStackAtTheFirstFreePartsStartPoint)
{
    nyHoleTerm* hole = addHole("H1", v(0.5f, 0.5f, 0), {0, 1});
    hole->posStart[1] = v(19, 9, 1);
    const int atFirst = scene.complexNodeIndexOfNode(upper20[0], 0);  // (0, 0)
    const int atSecond = scene.complexNodeIndexOfNode(upper21[3], 0); // (20, 10)
    ASSERT_GE(atFirst, 0);
    ASSERT_GE(atSecond, 0);
    ASSERT_NE(atFirst, atSecond);

    scene.m_fixedParts = {0};
    scene.assignHoleComplexNodes();
    EXPECT_EQ(hole->netComplexNodes, QVector<int>{atSecond});

    // Nothing held: the first part's own start point.
    scene.m_fixedParts.clear();
    scene.assignHoleComplexNodes();
    EXPECT_EQ(hole->netComplexNodes, QVector<int>{atFirst});
}

TEST_F(HolesOnNets, FurtherNetsFillTheirEntriesAndNodesWithoutAStackAreSkipped)
{
    nyCalcNet* further = b.net(1);
    QVector<qint32> lower, upper;
    b.grid(further, 0, 10, 0, 0, 2, 2, 10, 10, 0, 0, &lower);
    b.grid(further, 1, 20, 0, 0, 2, 2, 10, 10, 1, 0, &upper);
    QVector<int> stacks;
    for (int k = 0; k < 4; ++k)
        stacks.append(k == 0 ? -1 : b.stack(further, {lower[k], upper[k]}, {0}));
    nyHoleTerm* hole = addHole("H1", v(1, 1, 0), {0, 1});
    nyHoleTerm* next = addHole("H2", v(1, 2, 0), {0, 1});

    scene.assignHoleComplexNodes();
    // In net 1 the first hole's nearest node has no stack: no entry, and the node is used up.
    const int baseStack = scene.complexNodeIndexOfNode(lower10[0], 0);
    EXPECT_EQ(hole->netComplexNodes, (QVector<int>{baseStack}));
    EXPECT_EQ(next->netComplexNodes,
              (QVector<int>{scene.complexNodeIndexOfNode(lower10[2], 0), stacks[2]}));
}

TEST_F(HolesOnNets, HoleGapsSumTheCurrentGapsBetweenConsecutiveParts)
{
    nyHoleTerm* through = addHole("H1", v(5, 4, 0), {0, 1});
    nyHoleTerm* single = addHole("H2", v(15, 4, 0), {0});
    nyHoleTerm* outside = addHole("H3", v(500, 4, 0), {0, 1});
    EXPECT_EQ(through->gap, -1.0f);

    scene.updateHoleGaps();
    EXPECT_NEAR(through->gap, nyBilinearReference(0.5f, 0.4f, 1, 2, 4, 3), 1e-5f);
    EXPECT_EQ(single->gap, 0.0f);
    EXPECT_EQ(outside->gap, 0.0f);

    // Three parts: part 2 joins the stacks of quadrangle 11 with gap 2.5 over part 1.
    nyCalcNet* base = scene.m_multinet->m_baseNet;
    QVector<qint32> top;
    b.grid(base, 2, 31, 10, 0, 2, 2, 10, 10, 2, 0, &top);
    base->quadrangleById(21)->m_links[4] = 31;
    QVector<int> stacks;
    for (int k = 0; k < 4; ++k) {
        const int c = scene.complexNodeIndexOfNode(lower11[k], 0);
        nyComplexNode stack = scene.complexNode(c);
        stack.appendNodeIndex(top[k]);
        stack.appendPartIndex(2);
        stack.m_pairs.append(nyNodePairGap{upper21[k], top[k], 2.5f, 0.0f});
        scene.setComplexNode(c, stack);
        scene.addComplexNodeToNetNode(top[k], c);
        stacks.append(c);
    }
    nyHoleTerm* triple = addHole("H4", v(18, 4, 0), {0, 1, 2});
    scene.updateHoleGaps();
    EXPECT_NEAR(triple->gap, 7.5f, 1e-5f);

    // A negative gap (none computed) adds nothing.
    for (const int c : stacks) {
        nyComplexNode stack = scene.complexNode(c);
        stack.setCurrentGap(1, -1.0f);
        scene.setComplexNode(c, stack);
    }
    scene.updateHoleGaps();
    EXPECT_NEAR(triple->gap, 5.0f, 1e-5f);
}

TEST_F(HolesOnNets, OppositeNormalsInAStackAreReportedOnce)
{
    scene.checkNormalOrientation();
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    setNormal(upper20[2], v(0, 0.1f, -1));
    setNormal(upper21[0], v(0, 0, -1));
    scene.checkNormalOrientation();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Check normals");
    EXPECT_EQ(dialogs.m_shown[0].text, "Normals of parts 0 and 1 are differently oriented");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Stacks with fewer nodes than their sub-area has parts are not tested.
    dialogs.m_shown.clear();
    scene.m_groups[0]->m_members = {0, 1, 2};
    scene.checkNormalOrientation();
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}
