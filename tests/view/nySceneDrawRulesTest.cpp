#include "view/nySceneDrawRules.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProbeTerm.h"

#include <gtest/gtest.h>

using namespace nySceneDrawRules;

namespace {

void expectPoint(const nyV3d& a, const nyV3d& b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

nyHoleTerm* makeHole(const QVector<nyV3d>& starts, const QVector<nyV3d>& ends)
{
    auto* hole = new nyHoleTerm;
    hole->posStart = starts;
    hole->posEnd = ends;
    for (int i = 0; i < starts.size(); ++i)
        hole->partIndices.append(i);
    return hole;
}

// The display position a sphere marker was placed at.
nyV3d markerPosition(const nyGlGeo* geo)
{
    const auto* sphere = dynamic_cast<const nyGlSphere*>(geo);
    if (!sphere)
        return nyV3d{-999, -999, -999};
    return nyV3d{sphere->m_modelMatrix.m[12], sphere->m_modelMatrix.m[13],
                 sphere->m_modelMatrix.m[14]};
}

} // namespace

TEST(SceneDrawRules, GroupKindAndDisplayState)
{
    struct Case
    {
        nySelectionMode mode;
        int type;
        bool group;
    };
    const Case cases[] = {
        {SELECTION_MODE_FFE_GROUP, FIXTURE_RIVET, true},
        {SELECTION_MODE_FFE_GROUP, FIXTURE_FASTENER, true},
        {SELECTION_MODE_FFE_GROUP, FIXTURE_DRILL, true},
        {SELECTION_MODE_FFE_GROUP, FIXTURE_CLAMP, false},
        {SELECTION_MODE_PROBE_GROUP, FIXTURE_PROBE, true},
        {SELECTION_MODE_PROBE_GROUP, FIXTURE_CLAMP, false},
        {SELECTION_MODE_CLAMP_GROUP, FIXTURE_CLAMP, true},
        {SELECTION_MODE_HOLE_GROUP, FIXTURE_FASTENER, false},
        {SELECTION_MODE_SINGLE, FIXTURE_FASTENER, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGroupKind(c.mode, c.type), c.group) << c.mode << " " << c.type;

    nyFastenerTerm term;
    EXPECT_EQ(displayState(term, true), 0);
    term.selected = true; // member of the edited group
    EXPECT_EQ(displayState(term, false), 0);
    EXPECT_EQ(displayState(term, true), 2);
    term.highlighted = true; // the selected colour wins over the group colour
    EXPECT_EQ(displayState(term, true), 1);
}

TEST(SceneDrawRules, FixtureShownByTypeLibraryAndParts)
{
    bool kindVisible[FIXTURE_TYPE_COUNT];
    std::fill(std::begin(kindVisible), std::end(kindVisible), true);
    bool partVisible[3] = {false, true, false};
    nyFixtureLibrary library;
    nyFixtureTerm* entry = library.addEntry(FIXTURE_FASTENER);
    ASSERT_NE(entry, nullptr);

    nyFastenerTerm fastener;
    fastener.name = entry->name;
    fastener.partIndices = {0, 1};
    EXPECT_TRUE(fixtureShown(fastener, kindVisible, library, partVisible, 3));
    entry->visible = false; // the library entry of that name is hidden
    EXPECT_FALSE(fixtureShown(fastener, kindVisible, library, partVisible, 3));
    fastener.name = "not in the library";
    EXPECT_TRUE(fixtureShown(fastener, kindVisible, library, partVisible, 3));
    kindVisible[FIXTURE_FASTENER] = false;
    EXPECT_FALSE(fixtureShown(fastener, kindVisible, library, partVisible, 3));
    kindVisible[FIXTURE_FASTENER] = true;
    fastener.partIndices = {0, 2, 7}; // no visible part (7 names none)
    EXPECT_FALSE(fixtureShown(fastener, kindVisible, library, partVisible, 3));
}

TEST(SceneDrawRules, FixtureEndPoints)
{
    QVector<nyHoleTerm*> holes;
    holes.append(makeHole({{0, 0, 0}, {0, 0, 2}, {0, 0, 5}}, {{0, 0, 1}, {0, 0, 3}, {0, 0, 6}}));
    nyV3d start, end;

    // Rivets and fasteners take the points of their hole: first entry, exit of the last entry.
    nyFastenerTerm fastener;
    fastener.holeIndex = 0;
    fastener.posStart = {{9, 9, 9}};
    fastener.posEnd = {{9, 9, 19}};
    ASSERT_TRUE(fixtureEnds(fastener, holes, start, end));
    expectPoint(start, {0, 0, 0});
    expectPoint(end, {0, 0, 6});
    fastener.holeIndex = 1; // names no hole
    EXPECT_FALSE(fixtureEnds(fastener, holes, start, end));

    // Clamps, probes, drills and black fixes take their own points.
    nyDrillTerm drill;
    drill.holeIndex = 0;
    drill.posStart = {{1, 1, 1}, {1, 1, 4}};
    drill.posEnd = {{1, 1, 3}, {1, 1, 8}};
    ASSERT_TRUE(fixtureEnds(drill, holes, start, end));
    expectPoint(start, {1, 1, 1});
    expectPoint(end, {1, 1, 8});

    // Closer than 1: along the normal with length 1.
    nyClampTerm clamp;
    clamp.posStart = {{2, 3, 4}};
    clamp.posEnd = {{2, 3, 4.5f}};
    clamp.normal = {0, 1, 0};
    ASSERT_TRUE(fixtureEnds(clamp, holes, start, end));
    expectPoint(end, {2, 4, 4});
    nyProbeTerm empty;
    EXPECT_FALSE(fixtureEnds(empty, holes, start, end));
    qDeleteAll(holes);
}

TEST(SceneDrawRules, RangeFractionWidensANarrowRange)
{
    float min = 2.0f, max = 6.0f;
    EXPECT_FLOAT_EQ(rangeFraction(3.0f, min, max), 0.25f);
    min = 5.0f;
    max = 5.0f; // a single value: the range becomes 1e-4 wide
    EXPECT_FLOAT_EQ(rangeFraction(5.0f, min, max), 0.0f);
    EXPECT_FLOAT_EQ(max, 5.0001f);
}

TEST(SceneDrawRules, HoleGlyphShownOrSkipped)
{
    bool kindVisible[FIXTURE_TYPE_COUNT];
    std::fill(std::begin(kindVisible), std::end(kindVisible), true);
    nyHoleTerm* hole = makeHole({{0, 0, 0}}, {{0, 0, 1}});
    hole->glyphs.append(new nyGlCone);
    const QVector<bool> links = {true, false};
    nyFastenerTerm fastener;

    EXPECT_TRUE(holeShown(*hole, kindVisible, true, 0, links));
    EXPECT_TRUE(holeShown(*hole, kindVisible, true, -1, links));
    EXPECT_FALSE(holeShown(*hole, kindVisible, true, 1, links));  // its link is hidden
    EXPECT_FALSE(holeShown(*hole, kindVisible, false, 0, links)); // trees not filled yet
    hole->installedFixture = &fastener; // the fastener glyph stands for it
    EXPECT_FALSE(holeShown(*hole, kindVisible, true, 0, links));
    kindVisible[FIXTURE_FASTENER] = false; // hiding fasteners brings the hole back
    EXPECT_TRUE(holeShown(*hole, kindVisible, true, 0, links));
    kindVisible[FIXTURE_HOLE] = false;
    EXPECT_FALSE(holeShown(*hole, kindVisible, true, 0, links));
    hole->installedFixture = nullptr;
    delete hole;
}

TEST(SceneDrawRules, HoleWireBox)
{
    nyHoleTerm* hole = makeHole({{0, 0, 0}, {0, 0, 10}}, {{0, 0, 1}, {0, 0, 11}});
    EXPECT_FALSE(holeBoxed(*hole, SELECTION_MODE_HOLE_GROUP));
    hole->selected = true;
    EXPECT_TRUE(holeBoxed(*hole, SELECTION_MODE_HOLE_GROUP));
    EXPECT_FALSE(holeBoxed(*hole, SELECTION_MODE_FFE_GROUP));
    hole->boxed = true; // highlighted in a tree
    EXPECT_TRUE(holeBoxed(*hole, SELECTION_MODE_SINGLE));

    // From 3 % before the last entry point to 3 % beyond the first, in the display frame
    // (model z becomes display y).
    nyV3d from, to;
    ASSERT_TRUE(holeBoxEnds(*hole, from, to));
    expectPoint(from, {0, 10.3f, 0});
    expectPoint(to, {0, -0.3f, 0});
    delete hole;
}

namespace {

class CoordinateGrid : public ::testing::Test
{
protected:
    CoordinateGrid() : scene(nullptr) {}

    int read(const QByteArray& text)
    {
        dir.write("grid.txt", text);
        return scene.readCoordinateGrid(dir.file("grid.txt"));
    }
    int segmentCount() const
    {
        int n = 0;
        for (const auto& polyline : scene.m_gridLines)
            n += polyline.size();
        return n;
    }

    nyRecordingServices services;
    nyTestDir dir;
    nyNetScene scene;
};

} // namespace

TEST_F(CoordinateGrid, ReadsPolylinesAndBuildsSegments)
{
    scene.m_gridColor = QColor(10, 20, 30);
    scene.m_gridScale = 0.5f;
    // Repeated names add points; CR, LF and CR LF line ends; blank lines and one-field lines
    // are skipped; fields after the fourth are ignored.
    ASSERT_EQ(read("NumLines 2\r\n"
                   "a 0 0 0\r"
                   "b 5 5 5 extra\n"
                   "\r\n"
                   "lonely\n"
                   "a 1 0 0\r\n"
                   "b\t6 5 5\n"
                   "a 1 2 x\n"),
              0);
    EXPECT_EQ(scene.m_gridLineNames, (QStringList{"a", "b"}));
    ASSERT_EQ(scene.m_gridPoints.size(), 2);
    EXPECT_EQ(scene.m_gridPoints[0].size(), 3);
    EXPECT_EQ(scene.m_gridPoints[1].size(), 2);
    expectPoint(scene.m_gridPoints[0][2], {1, 2, 0}); // "x" reads as 0
    ASSERT_EQ(scene.m_gridLines[0].size(), 2);
    ASSERT_EQ(scene.m_gridLines[1].size(), 1);
    // Segments run between consecutive points as they stand (no display mapping).
    const nyGlGeoLine* segment = scene.m_gridLines[0][1];
    expectPoint(segment->m_start, {1, 0, 0});
    expectPoint(segment->m_end, {1, 2, 0});
    EXPECT_EQ(segment->m_color, QColor(10, 20, 30));
    EXPECT_FLOAT_EQ(segment->m_line.m_startRadius, 0.5f);
    EXPECT_EQ(segment->m_line.m_segmentCount, 8);

    // A new width rebuilds every segment.
    scene.m_gridScale = 2.0f;
    scene.applyGridLineWidth();
    EXPECT_FLOAT_EQ(scene.m_gridLines[0][1]->m_line.m_startRadius, 2.0f);
    expectPoint(scene.m_gridLines[0][1]->m_end, {1, 2, 0});

    // A second file replaces the first; a one-point polyline gets no segment.
    ASSERT_EQ(read("c 1 1 1\nNumLines 1\n"), 0);
    EXPECT_EQ(scene.m_gridLineNames, (QStringList{"c"}));
    EXPECT_EQ(segmentCount(), 0);
}

TEST_F(CoordinateGrid, FormatErrorsKeepThePolylinesWithoutSegments)
{
    struct Case
    {
        const char* text;
        int result;
        int polylines;
    };
    const Case cases[] = {
        {"NumLines 3\na 0 0 0\nb 0 0 0\na 1 0 0\nb 1 0 0\na 2 0 0\n", 3, 2}, // count mismatch
        {"a 0 0 0\na 1 0 0\n", 3, 1},                                        // no count line
        {"NumLines 1\na 0 0 0\na 1 2\na 3 3 3\n", 3, 1},                     // short point line
        {"NumLines 1\na 0 0 nan\n", 3, 0},                                   // not finite
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.text), c.result) << c.text;
        EXPECT_EQ(scene.m_gridLineNames.size(), c.polylines) << c.text;
        EXPECT_EQ(segmentCount(), 0) << c.text;
    }
    EXPECT_EQ(scene.readCoordinateGrid(dir.file("missing.txt")), 1);
    EXPECT_TRUE(scene.m_gridLineNames.isEmpty());
}

namespace {

class TestView : public ::testing::Test
{
protected:
    TestView() : scene(nullptr) {}

    void addHole(const nyV3d& pivot, const nyV3d& normal)
    {
        auto* hole = new nyHoleTerm;
        hole->pivotPosition = pivot;
        hole->normal = normal;
        scene.m_holes.append(hole);
    }
    // A net node of part 0 at a model position; its table index.
    int addNode(const nyV3d& position)
    {
        nyNetNode node;
        node.m_part = 0;
        node.m_position = position;
        node.m_normal = {0, 0, 1};
        return scene.m_netNodes.append(node);
    }
    void addComplexNode(int index, const QVector<qint32>& nodes)
    {
        nyComplexNode c;
        c.m_index = index;
        c.m_nodes = nodes;
        scene.m_complexNodes.append(c);
    }

    nyRecordingServices services;
    nyNetScene scene;
};

} // namespace

TEST_F(TestView, HoleNormalsNeedTwoHolesAndAlwaysClear)
{
    scene.m_testViewGeos.append(new nyGlSphere);
    scene.m_gapPointMarkers.append(new nyGlSphere);
    addHole({1, 2, 3}, {0, 1, 0});
    scene.showHoleNormals();
    EXPECT_TRUE(scene.m_testViewGeos.isEmpty());
    EXPECT_TRUE(scene.m_gapPointMarkers.isEmpty());
    EXPECT_TRUE(scene.m_testLines.isEmpty());

    // Two holes 10 apart, hole scale 0.5: L = 5, w = 0.125.
    addHole({1, 2, 13}, {1, 0, 0});
    scene.m_glyphSize = 0.5f;
    scene.showHoleNormals();
    ASSERT_EQ(scene.m_testViewGeos.size(), 2);
    ASSERT_EQ(scene.m_testLines.size(), 2);
    expectPoint(markerPosition(scene.m_testViewGeos[0]), {2, 3, 1}); // display (y, z, x)
    EXPECT_FLOAT_EQ(static_cast<nyGlSphere*>(scene.m_testViewGeos[0])->m_radius, 0.25f);
    const nyGlGeoLine* line = scene.m_testLines[1];
    expectPoint(line->m_start, {2 + 5, 13, 1});
    expectPoint(line->m_end, {2, 13, 1});
    EXPECT_EQ(line->m_color, QColor(255, 0, 0));
}

TEST_F(TestView, TrialNodesAndMeasurementPoints)
{
    addNode({1, 2, 3}); // node 0
    addNode({4, 5, 6}); // node 1
    addComplexNode(0, {1});
    addComplexNode(1, {});   // no node: falls back to net node 0
    addComplexNode(2, {77}); // names no node: node 0 too
    scene.m_trialNodeIds = {0, 1, 2};

    // Nothing until trial nodes are shown.
    scene.showTrialNodes(1.0f, false);
    EXPECT_TRUE(scene.m_testViewGeos.isEmpty());

    scene.m_trialNodesShown = true;
    scene.m_gapQuadCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    scene.showTrialNodes(0.5f, true);
    ASSERT_EQ(scene.m_testViewGeos.size(), 3);
    expectPoint(markerPosition(scene.m_testViewGeos[0]), {5, 6, 4});
    expectPoint(markerPosition(scene.m_testViewGeos[1]), {2, 3, 1});
    expectPoint(markerPosition(scene.m_testViewGeos[2]), {2, 3, 1});
    EXPECT_FLOAT_EQ(static_cast<nyGlSphere*>(scene.m_testViewGeos[0])->m_radius, 3.0f);
    ASSERT_EQ(scene.m_testLines.size(), 4);
    expectPoint(scene.m_testLines[3]->m_start, {1, 0, 0}); // c3 = (0, 1, 0) in display frame
    expectPoint(scene.m_testLines[3]->m_end, {0, 0, 0});

    // Measurement points replace the trial-node markers.
    scene.m_measurementPoints = {{7, 8, 9}};
    scene.showMeasurementPoints(1.0f, false);
    ASSERT_EQ(scene.m_testViewGeos.size(), 1);
    expectPoint(markerPosition(scene.m_testViewGeos[0]), {8, 9, 7});
    EXPECT_TRUE(scene.m_testLines.isEmpty());

    // All nodes: the complex nodes that are not trial nodes, then the corner lines.
    scene.m_trialNodeIds = {1};
    scene.showMeasurementPoints(1.0f, true);
    ASSERT_EQ(scene.m_testViewGeos.size(), 2);
    expectPoint(markerPosition(scene.m_testViewGeos[0]), {5, 6, 4});
    EXPECT_EQ(scene.m_testLines.size(), 4);
}

TEST_F(TestView, NetNormalsOnVisibleParts)
{
    addHole({0, 0, 0}, {0, 0, 1});
    addHole({0, 0, 4}, {0, 0, 1});
    const int a = addNode({1, 2, 3});
    const int b = addNode({4, 5, 6});
    addComplexNode(0, {a});
    addComplexNode(1, {b, -1});
    scene.m_glyphSize = 1.0f; // L = 4, w = 0.2
    scene.showNetNormals();
    ASSERT_EQ(scene.m_testViewGeos.size(), 2);
    ASSERT_EQ(scene.m_testLines.size(), 2);
    expectPoint(scene.m_testLines[0]->m_start, {2, 3 + 4, 1});
    expectPoint(scene.m_testLines[0]->m_end, {2, 3, 1});
    EXPECT_EQ(scene.m_testLines[0]->m_color, QColor(0, 0, 255));

    scene.m_partVisible[0] = false;
    scene.showNetNormals();
    EXPECT_TRUE(scene.m_testViewGeos.isEmpty());
}
