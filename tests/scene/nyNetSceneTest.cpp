/*
 * Tests nyNetScene's queries over its part, assembly and sub-area groups, the nyNetModel view the
 * nets use, the defaults of a new scene, what the destructor and clearTestView delete, and the
 * fastener force formed from the gap at a hole. GroupQueries builds one fixed layout that the
 * group tests share. FastenerForce builds one stage with a fastener and a rivet in two holes, each
 * hole tied to one complex node.
 */
#include "scene/nyNetScene.h"
#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyTestGroups.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Five parts A .. E (groups 0 .. 4, E in no sub-area), the assembly "Asm" of B, C and D
// (group 5), the sub-area "S0" of B, C, A in that order (group 6, number 0) and the sub-area
// "D" of C, D, E (group 7, number 1), which shares its name with part D. Part A is fixed, C is
// "Free" and D "Rigid".
class GroupQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<nySceneGroup*>& g = m_scene.m_groups;
        g << nyMakeTestGroup("A", GROUP_PART, 0, {}, {6})
          << nyMakeTestGroup("B", GROUP_PART, 1, {5}, {6})
          << nyMakeTestGroup("C", GROUP_PART, 2, {5}, {6, 7})
          << nyMakeTestGroup("D", GROUP_PART, 3, {5}, {7})
          << nyMakeTestGroup("E", GROUP_PART, 4, {}, {7});
        g << nyMakeTestGroup("Asm", GROUP_ASSEMBLY, 0, {1, 2, 3});
        g << nyMakeTestGroup("S0", GROUP_SUBAREA, 0, {1, 2, 0})
          << nyMakeTestGroup("D", GROUP_SUBAREA, 1, {2, 3, 4});
        g[2]->m_mode = "Free";
        g[3]->m_mode = "Rigid";
        // Only part A is fixed, which leaves B, C, D and E as the four free parts counted below.
        m_scene.m_fixedParts = {0};
    }

    nyNetScene m_scene{nullptr};
};

using Parts = QVector<qint32>;

} // namespace

// groupIndex gives the first group with the exact name, in m_groups order. The match is
// case-sensitive, and a missing or empty name gives -1.
TEST_F(GroupQueries, GroupByName)
{
    EXPECT_EQ(m_scene.groupIndex("S0"), 6);
    EXPECT_EQ(m_scene.groupIndex("D"), 3); // the part comes before the sub-area
    EXPECT_EQ(m_scene.groupIndex("d"), -1);
    EXPECT_EQ(m_scene.groupIndex(""), -1);
    ASSERT_NE(m_scene.group("Asm"), nullptr);
    EXPECT_EQ(m_scene.group("Asm")->m_kind, GROUP_ASSEMBLY);
    EXPECT_EQ(m_scene.group("Asm")->name(), QStringLiteral("Asm"));
    EXPECT_EQ(m_scene.group("C")->mode(), QStringLiteral("Free"));
    EXPECT_EQ(m_scene.group("missing"), nullptr);
}

// netGroupKindIndex returns the matched group's own number within its kind, not its index in
// m_groups: part D is 3, while Asm and S0 are both 0.
TEST_F(GroupQueries, GroupDataForTheNets)
{
    const nyNetModel& model = m_scene;
    m_scene.m_project.partCount = 5;
    m_scene.m_project.partNames[3] = "D";
    EXPECT_EQ(model.netPartCount(), 5);
    EXPECT_EQ(model.netPartName(3), QStringLiteral("D"));
    // netPartName is bounded by partCount, so index 5 is out of range even though the names array
    // is written.
    EXPECT_EQ(model.netPartName(5), QString());
    EXPECT_EQ(model.netGroupKindIndex("D"), 3); // the part, not the sub-area of that name
    EXPECT_EQ(model.netGroupKindIndex("Asm"), 0);
    EXPECT_EQ(model.netGroupKindIndex("S0"), 0);
    EXPECT_EQ(model.netGroupKindIndex("none"), -1);
    // The assembly counts: 4 + (1 - 3), not the 4 free parts alone.
    EXPECT_EQ(model.netFreeBodyCount(), 2);
    m_scene.m_holes.append(new nyHoleTerm);
    EXPECT_EQ(model.netHoles(), m_scene.m_holes);
}

// C sits in S0 {B, C, A} and in "D" {C, D, E}. linkedParts lists the other members of each
// sub-area in member order, 1, 0 and then 3, 4. A part in no sub-area, or an index outside the
// parts, gives an empty list.
TEST_F(GroupQueries, PartsSharingSubAreas)
{
    EXPECT_EQ(m_scene.linkedParts(2), (Parts{1, 0, 3, 4}));
    EXPECT_EQ(m_scene.linkedParts(0), (Parts{1, 2}));
    EXPECT_EQ(m_scene.linkedParts(5), Parts{}); // an assembly is in no sub-area
    EXPECT_EQ(m_scene.linkedParts(-1), Parts{});

    // Neighbours in each member list, sorted: C has B before it in S0 and D after it in "D".
    EXPECT_EQ(m_scene.adjacentParts(2), (Parts{0, 1, 3}));
    // B is first in S0: only its successor.
    EXPECT_EQ(m_scene.adjacentParts(1), (Parts{2}));
    EXPECT_EQ(m_scene.adjacentParts(4), (Parts{3}));
    EXPECT_EQ(m_scene.adjacentParts(99), Parts{});

    // partsGroupedWith lists the other members of the sub-areas holding both parts: S0 holds C and
    // B and adds A, and "D" holds C and D and adds E. No sub-area holds both A and E.
    EXPECT_EQ(m_scene.partsGroupedWith(2, 1), (Parts{0}));
    EXPECT_EQ(m_scene.partsGroupedWith(2, 3), (Parts{4}));
    EXPECT_EQ(m_scene.partsGroupedWith(0, 4), Parts{});
}

TEST_F(GroupQueries, SubAreas)
{
    EXPECT_EQ(m_scene.subAreaCount(), 2);
    EXPECT_EQ(m_scene.subAreaOfParts({0, 1}), 0);
    EXPECT_EQ(m_scene.subAreaOfParts({4, 3}), 1);
    // Part C lies in both sub-areas, and the lower number wins.
    EXPECT_EQ(m_scene.subAreaOfParts({2}), 0);     // the lowest number of the two
    EXPECT_EQ(m_scene.subAreaOfParts({0, 3}), -1); // spread over two sub-areas
    // An empty part list gives 0 when there is at least one sub-area, and -1 in the empty scene
    // below.
    EXPECT_EQ(m_scene.subAreaOfParts({}), 0);
    EXPECT_EQ(m_scene.subAreaParts(1), (Parts{2, 3, 4}));
    EXPECT_EQ(m_scene.subAreaParts(2), Parts{});
    EXPECT_EQ(m_scene.subAreaParts(-1), Parts{});
    // The nets see the same members.
    const nyNetModel& model = m_scene;
    EXPECT_EQ(model.netSubAreaParts(1), (Parts{2, 3, 4}));
    EXPECT_EQ(model.netSubAreaParts(-1), Parts{});

    nyNetScene empty(nullptr);
    EXPECT_EQ(empty.subAreaCount(), 0);
    EXPECT_EQ(empty.subAreaOfParts({}), -1);
    EXPECT_EQ(empty.freeBodyCount(), 0);
}

TEST_F(GroupQueries, FreeBodiesAndMotionGroups)
{
    // Four parts that are not fixed, and one assembly of three: 4 + (1 - 3).
    EXPECT_EQ(m_scene.freeBodyCount(), 2);

    // The test takes ownership of each group that groupsWithMode returns.
    std::vector<std::unique_ptr<nyMotionGroup>> groups;
    for (nyMotionGroup* g : m_scene.groupsWithMode())
        groups.emplace_back(g);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->name, QStringLiteral("C"));
    EXPECT_EQ(groups[0]->mode, QStringLiteral("Free"));
    // Only C and D have a mode. Their members are the numbers of the sub-areas each part lies in:
    // C is in 0 and 1, D only in 1.
    EXPECT_EQ(groups[0]->members, (QVector<int>{0, 1}));
    EXPECT_EQ(groups[1]->name, QStringLiteral("D"));
    EXPECT_EQ(groups[1]->mode, QStringLiteral("Rigid"));
    EXPECT_EQ(groups[1]->members, (QVector<int>{1}));
}

// A node is on a fixed part when its m_part is listed in m_fixedParts. Node indices outside
// m_netNodes give false.
TEST_F(GroupQueries, NodesOnFixedParts)
{
    nyNetNode onA;
    onA.m_part = 0;
    nyNetNode onB;
    onB.m_part = 1;
    m_scene.m_netNodes.append(onA);
    m_scene.m_netNodes.append(onB);
    EXPECT_TRUE(m_scene.isNodeOnFixedPart(0));
    EXPECT_FALSE(m_scene.isNodeOnFixedPart(1));
    EXPECT_FALSE(m_scene.isNodeOnFixedPart(2));
    EXPECT_FALSE(m_scene.isNodeOnFixedPart(-1));
}

TEST(nyNetScene, NewModelHoldsTheDefaults)
{
    nyNetScene scene(nullptr);
    EXPECT_TRUE(scene.m_groups.isEmpty());
    EXPECT_EQ(scene.m_freePart, -1);
    EXPECT_EQ(scene.multinet(), nullptr);
    ASSERT_NE(scene.m_problemSet, nullptr);
    EXPECT_EQ(scene.m_problemSet->m_scene, static_cast<nyNetModel*>(&scene));
    EXPECT_EQ(scene.m_netNodes.size(), 0);
    EXPECT_EQ(scene.m_nextEntityId, 5550000);
    EXPECT_EQ(scene.m_quadTolerance[0], 10.0f);
    EXPECT_EQ(scene.m_quadTolerance[2], 1.0f);
    EXPECT_EQ(scene.m_problemType, nyPRIMAL);
    EXPECT_EQ(scene.m_solverMethod, nyASM);
    EXPECT_TRUE(scene.m_fixFasteners);
    EXPECT_FALSE(scene.m_fixDrills);
    EXPECT_EQ(scene.m_tangentialGap, 0.2f);
    EXPECT_EQ(scene.m_trigDegree, 4);
    EXPECT_EQ(scene.m_splineGridFactor, 5000);
    EXPECT_TRUE(scene.m_naturalSpline);
    EXPECT_EQ(scene.m_trialNodeColor, QColor(64, 255, 128));
    EXPECT_EQ(scene.m_measurementPointColor, QColor(255, 128, 64));
    EXPECT_EQ(scene.m_forceTestFactor, 0.2f);

    // The gap levels: 40 steps of 0.01 below 0.4, 16 of 0.1 from 0.4 below 2, then 2.
    const QVector<float>& levels = scene.m_boundGaps;
    // 40 + 16 + 1 = 57 levels. Level 39 lands just under 0.4, while level 40 is exactly 0.4.
    ASSERT_EQ(levels.size(), 57);
    EXPECT_EQ(levels[0], 0.01f);
    EXPECT_LT(levels[39], 0.4f);
    EXPECT_GT(levels[39], 0.3999f);
    EXPECT_EQ(levels[40], 0.4f);
    EXPECT_NEAR(levels[55], 1.9f, 1e-5f);
    EXPECT_EQ(levels[56], 2.0f);
    for (int i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i - 1], levels[i]);
}

TEST(nyNetScene, NetSettingsComeFromTheProject)
{
    nyNetScene scene(nullptr);
    nyNetModel& model = scene;
    scene.m_project.absoluteDisplacement = true;
    scene.m_threeD = true;
    scene.m_useTrialNodes = true;
    scene.m_trialNodeIds = {4, 7};
    scene.m_fixedParts = {2};
    EXPECT_TRUE(model.netAbsoluteDisplacement());
    EXPECT_TRUE(model.netSolve3d());
    EXPECT_TRUE(model.netUseTrialNodes());
    EXPECT_EQ(model.netTrialNodes(), (QVector<qint32>{4, 7}));
    EXPECT_EQ(model.netFixedParts(), (QVector<qint32>{2}));

    scene.m_interpolationType = 2;
    scene.m_trigDegree = 6;
    scene.m_naturalSpline = false;
    scene.m_excludeBoundPoints = true;
    // The settings copy the scene's values, with the flags turned into 0 or 1. splineGridFactor
    // keeps its default of 5000.
    const nyStgInterpolationSettings settings = scene.interpolationSettings();
    EXPECT_EQ(settings.interpolationType, 2);
    EXPECT_EQ(settings.trigDegree, 6);
    EXPECT_EQ(settings.splineGridFactor, 5000);
    EXPECT_EQ(settings.naturalSpline, 0);
    EXPECT_EQ(settings.excludeBoundPoints, 1);
}

TEST(nyNetScene, NetFilesComeFromTheProject)
{
    nyNetScene scene(nullptr);
    nyNetModel& model = scene;
    scene.m_project.fasteningMap = "/p/map.txt";
    EXPECT_EQ(model.netFasteningMapPath(), "/p/map.txt");
    // A net's initial-gap file replaces its entry; the list grows to hold it.
    scene.m_project.initialGaps = QStringList({"a0.dat"});
    model.setNetInitialGapFile(2, "/p/b2.dat");
    model.setNetInitialGapFile(0, "/p/b0.dat");
    model.setNetInitialGapFile(-1, "/p/none.dat");
    // Index 2 pads the one-entry list with an empty string to reach size 3. Index 0 replaces
    // a0.dat, and index -1 changes nothing.
    EXPECT_EQ(scene.m_project.initialGaps, QStringList({"/p/b0.dat", "", "/p/b2.dat"}));
}

TEST(nyNetScene, NeedsComputationIsShownOnTheCalculateButton)
{
    // Records the calculate-button state that the scene reports.
    nyRecordingServices services;
    nyNetScene scene(nullptr);
    struct Case
    {
        bool flag, show;
        int state;
    };
    // The state is 0 when the flag is off, 1 when it is set without show, and 2 when it is set
    // with show.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 2}}) {
        scene.setNeedsComputation(c.flag, c.show);
        EXPECT_EQ(scene.m_needsComputation, c.flag);
        EXPECT_EQ(services.m_lastCalcState, c.state);
    }
    // The nets' operations set the scene's own flag: an empty folder for a model without nets.
    scene.m_needsComputation = false;
    nyNetModel& model = scene;
    QTemporaryDir folder;
    EXPECT_EQ(model.loadInitialGapFromTxt(folder.path()), 0);
    EXPECT_TRUE(scene.m_needsComputation);
}

// partName is bounded by partCount, not by the names array, so part 2 reads as empty even though
// it has a name.
TEST(nyNetScene, PartNamesAndGridLineNames)
{
    nyNetScene scene(nullptr);
    scene.m_project.partCount = 2;
    scene.m_project.partNames[0] = "Skin";
    scene.m_project.partNames[1] = "Frame";
    scene.m_project.partNames[2] = "Unused";
    EXPECT_EQ(scene.partName(1), QStringLiteral("Frame"));
    EXPECT_EQ(scene.partName(2), QString());
    EXPECT_EQ(scene.partName(-1), QString());

    scene.m_gridLineNames << "X100"
                          << "Y200";
    EXPECT_EQ(scene.gridLineName(1), QStringLiteral("Y200"));
    EXPECT_EQ(scene.gridLineName(2), QString());
}

TEST(nyNetScene, HoleQueries)
{
    nyNetScene scene(nullptr);
    // With no holes, the minimum distance is the start value 3.4e38.
    EXPECT_EQ(scene.minHoleDistance(), 3.4e38f);
    const nyV3d pivots[] = {{0, 0, 0}, {10, 0, 0}, {3, 4, 0}};
    const float gaps[] = {0.1f, 0.5f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        nyHoleTerm* hole = new nyHoleTerm;
        hole->pivotPosition = pivots[i];
        hole->gap = gaps[i];
        scene.m_holes.append(hole);
    }
    // The pivot distances are 10, 5 and √(49 + 16) ≈ 8.06, so the smallest is 5.
    EXPECT_FLOAT_EQ(scene.minHoleDistance(), 5.0f);

    struct Case
    {
        QVector<qint32> candidates, markers;
        int position;
        float gap;
    };
    // Candidates are hole indices and the result is a position in that list. Only positions whose
    // marker is -1 can be chosen. When none can, the result is -1 and the gap is set to -10,
    // overwriting the 99 passed in.
    const Case cases[] = {
        // Holes 2 and 1 share the largest gap: the first position wins.
        {{0, 2, 1}, {-1, -1, -1}, 1, 0.5f},
        {{0, 2, 1}, {-1, 3, -1}, 2, 0.5f},
        {{0, 2, 1}, {1, 2, 3}, -1, -10.0f},
        // A candidate that names no hole is never chosen.
        {{7, 0}, {-1, -1}, 1, 0.1f},
    };
    for (const Case& c : cases) {
        float gap = 99.0f;
        EXPECT_EQ(scene.holeWithLargestGap(c.candidates, c.markers, gap), c.position);
        EXPECT_EQ(gap, c.gap);
    }
}

TEST(nyNetScene, PartPairExtremesWithoutPartnersAreTheStartValues)
{
    nyNetScene scene(nullptr);
    scene.m_project.partCount = 3;
    // With no pairs of parts, the extremes stay at their start values, 1e9 and -100.
    EXPECT_EQ(scene.minPartPairValue(), 1e9f);
    EXPECT_EQ(scene.maxPartPairValue(), -100.0f);
}

namespace {

// The counted subclasses add one here when they are destroyed, so the test sees what the scene
// deleted.
int g_released = 0;

struct CountedProjector : nyPointProjector
{
    ~CountedProjector() override { ++g_released; }
};
struct CountedMonitorPoint : nyMonitorPointBase
{
    CountedMonitorPoint() : nyMonitorPointBase(MP_NODE, 1) {}
    ~CountedMonitorPoint() override { ++g_released; }
    void fillValueIndices() override {}
};

} // namespace

// The stencil flags start at 0. Leaving the scope must delete the point projector and the monitor
// point, which makes g_released 2. The grid segment and the marker ball must also be deleted, so
// their QPointers turn null.
TEST(nyNetScene, DestructorReleasesWhatTheModelOwns)
{
    g_released = 0;
    QPointer<nyGlGeoLine> gridSegment;
    QPointer<nyGlGeo> marker;
    {
        nyNetScene scene(nullptr);
        // The stencils are checked by the leak checker.
        scene.addStencil(new nyGapStencil);
        scene.addStencilFlag();
        scene.addStencil(new nyGapStencil);
        scene.addStencilFlag();
        EXPECT_EQ(scene.m_stencilFlags, (QVector<quint8>{0, 0}));
        scene.m_pointProjector = new CountedProjector;
        scene.m_monitorPoints.append(new CountedMonitorPoint);
        scene.m_groups.append(new nySceneGroup("A"));
        gridSegment = new nyGlGeoLine;
        scene.m_gridLines.append({gridSegment.data()});
        marker = new nyGlGeo(0);
        scene.m_markerBalls.append(marker.data());
    }
    EXPECT_EQ(g_released, 2);
    EXPECT_TRUE(gridSegment.isNull());
    EXPECT_TRUE(marker.isNull());
}

TEST(nyNetScene, ClearingTheTestViewDeletesItsMarkers)
{
    nyNetScene scene(nullptr);
    QPointer<nyGlGeo> test = new nyGlGeo(0);
    QPointer<nyGlGeo> gapPoint = new nyGlGeo(0);
    scene.m_testViewGeos.append(test.data());
    scene.m_gapPointMarkers.append(gapPoint.data());
    // clearTestView must delete the geos in both lists and then empty the lists.
    scene.clearTestView();
    EXPECT_TRUE(test.isNull());
    EXPECT_TRUE(gapPoint.isNull());
    EXPECT_TRUE(scene.m_testViewGeos.isEmpty());
    EXPECT_TRUE(scene.m_gapPointMarkers.isEmpty());
}

namespace {

// One stage with a fastener at position 0 in hole 0 and a rivet at position 1 in hole 1; each
// hole has one complex node whose first pair has the given gap. Stiffness 10.
class FastenerForce : public ::testing::Test
{
protected:
    // The fastener has rigidity 0.25 and force 10, and the scene stiffness is 10. Hole h is tied
    // to complex node h, whose one pair starts with a gap of 0.75.
    void SetUp() override
    {
        m_scene.m_stiffness = 10.0f;
        nyOperationStage* stage = new nyOperationStage;
        m_scene.appendStage(stage);
        m_scene.m_currentStage = 0;

        m_fastener = new nyFastenerTerm;
        m_fastener->holeIndex = 0;
        m_fastener->rigidity = 0.25f;
        m_fastener->forceAbs = 10.0f;
        nyRivetTerm* rivet = new nyRivetTerm;
        rivet->holeIndex = 1;
        stage->addFixture(m_fastener);
        stage->addFixture(rivet);

        const nyFixtureTerm* installed[2] = {m_fastener, rivet};
        for (int h = 0; h < 2; ++h) {
            nyComplexNode node;
            node.m_pairs.append(nyNodePairGap{0, 1, 0.75f, 0.0f});
            m_scene.m_complexNodes.append(node);
            nyHoleTerm* hole = new nyHoleTerm;
            hole->installedFixture = const_cast<nyFixtureTerm*>(installed[h]);
            hole->netComplexNodes = {h};
            m_scene.m_holes.append(hole);
        }
    }

    // Copies complex node 0, changes the first pair's gap, and writes the node back with
    // setComplexNode.
    void setGap(float gap)
    {
        nyComplexNode node = m_scene.complexNode(0);
        node.m_pairs[0].gap = gap;
        m_scene.setComplexNode(0, node);
    }

    nyNetScene m_scene{nullptr};
    nyFastenerTerm* m_fastener = nullptr;
};

} // namespace

// Tracing the formula: a gap of 0.75 gives (0.5 × 10 + 10) / 10 = 1.5, which rounds to 2. A gap of
// -1.25 gives -0.5, which rounds to -1. A gap of 0 gives 0.75, which rounds to 1.
TEST_F(FastenerForce, ForceFromTheGapAtTheHoleRoundedAwayFromZero)
{
    struct Case
    {
        float gap;
        double force;
    };
    // ((g - 0.25) * 10 + 10) / 10.
    const Case cases[] = {{0.75f, 2.0},   {0.25f, 1.0},   {-1.25f, -1.0},
                          {-2.25f, -2.0}, {-2.75f, -2.0}, {0.0f, 1.0}};
    for (const Case& c : cases) {
        setGap(c.gap);
        EXPECT_EQ(m_scene.computedFastenerForce(0), c.force) << "gap " << c.gap;
    }
}

TEST_F(FastenerForce, ZeroWhenTheForceCannotBeFormed)
{
    // A rivet's hole holds no fastener; positions outside the stage.
    EXPECT_EQ(m_scene.computedFastenerForce(1), 0.0);
    EXPECT_EQ(m_scene.computedFastenerForce(2), 0.0);
    EXPECT_EQ(m_scene.computedFastenerForce(-1), 0.0);

    // A hole with no complex node, or one naming node 5 when only two exist, gives 0.
    m_scene.m_holes[0]->netComplexNodes.clear();
    EXPECT_EQ(m_scene.computedFastenerForce(0), 0.0);
    m_scene.m_holes[0]->netComplexNodes = {5};
    EXPECT_EQ(m_scene.computedFastenerForce(0), 0.0);
    m_scene.m_holes[0]->netComplexNodes = {0};

    // A fastener whose hole index names no hole gives 0. Restoring the index brings the force
    // back.
    m_fastener->holeIndex = 7;
    EXPECT_EQ(m_scene.computedFastenerForce(0), 0.0);
    m_fastener->holeIndex = 0;
    EXPECT_NE(m_scene.computedFastenerForce(0), 0.0);

    // With no current stage there is no fastener to look up, so the force is 0.
    m_scene.m_currentStage = -1;
    EXPECT_EQ(m_scene.computedFastenerForce(0), 0.0);
}
