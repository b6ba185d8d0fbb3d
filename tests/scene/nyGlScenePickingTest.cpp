#include "nyRecordingServices.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "view/nyGlCamera.h"

#include <gtest/gtest.h>

// Picks and selections on a scene built by hand: holes with cone glyphs placed by their glyph
// matrices, fixtures in one current stage, and a camera whose view and projection leave x and y
// alone, so that a display point (X, Y, Z) lands at normalised device coordinates (X, Y).

namespace {

const nyV3d DOWN{0.0f, 0.0f, -1.0f};

nyMatrix4Float translation(float x, float y, float z)
{
    nyMatrix4Float m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class ScenePicking : public ::testing::Test
{
protected:
    ScenePicking() : scene(nullptr)
    {
        stage = new nyOperationStage;
        scene.appendStage(stage);
        scene.m_currentStage = 0;
        // Diagonal 250: fixture tubes are picked within 0.6 of their axis.
        scene.m_sceneBox.extend(nyV3d{0, 0, 0});
        scene.m_sceneBox.extend(nyV3d{250, 0, 0});
    }

    // A hole through one part from start to end (model points), without glyphs.
    nyHoleTerm* addHole(const nyV3d& start, const nyV3d& end, float size = 1.0f)
    {
        auto* hole = new nyHoleTerm;
        hole->partIndices = {0};
        hole->posStart = {start};
        hole->posEnd = {end};
        hole->size = size;
        scene.m_holes.append(hole);
        return hole;
    }

    // Adds a pierced part to the hole with a cone glyph of that radius (ring in its local
    // z = 0 plane, tip towards local -z) placed by the given matrix.
    static void addGlyph(nyHoleTerm* hole, const nyMatrix4Float& placement, float radius = 1.0f)
    {
        auto* cone = new nyGlCone;
        cone->setShape(nyV3d{0, 0, 0}, nyV3d{0, 0, -radius}, radius);
        cone->buildPickCache();
        hole->glyphs.append(cone);
        hole->glyphMatrices.append(placement);
        if (hole->partIndices.size() < hole->glyphs.size()) {
            hole->partIndices.append(hole->partIndices.size());
            hole->posStart.append(hole->posStart.value(0));
            hole->posEnd.append(hole->posEnd.value(0));
        }
    }

    // A hole with one glyph at a display point and nothing else.
    int addGlyphHole(const nyV3d& at, float radius = 1.0f, float size = 1.0f)
    {
        nyHoleTerm* hole = addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1}, size);
        addGlyph(hole, translation(at.x, at.y, at.z), radius);
        return scene.m_holes.size() - 1;
    }

    // A fixture of a hole kind in a new hole from start to end (model points); its position.
    template <typename Term>
    int addInHole(const nyV3d& start, const nyV3d& end, Term** made = nullptr)
    {
        addHole(start, end);
        auto* fixture = new Term;
        fixture->holeIndex = scene.m_holes.size() - 1;
        stage->addFixture(fixture);
        if (made)
            *made = fixture;
        return stage->fixtureCount() - 1;
    }

    // A clamp, probe or black fix from its own start to end (model points); its position.
    template <typename Term> int addPlaced(const nyV3d& start, const nyV3d& end)
    {
        auto* term = new Term;
        term->partIndices = {0};
        term->posStart = {start};
        term->posEnd = {end};
        stage->addFixture(term);
        return stage->fixtureCount() - 1;
    }

    nyRecordingServices services;
    nyNetScene scene;
    nyOperationStage* stage = nullptr;
};

// A single-triangle part mesh in the display plane Z = z, covering (-10..10, -10..10).
nyGlStl* flatPart(float z)
{
    auto* mesh = new nyGlStl;
    mesh->allocate(3, 1, 0, false);
    const float vertices[9] = {-10, -10, z, 10, -10, z, 0, 10, z};
    std::copy(vertices, vertices + 9, mesh->m_vertices.begin());
    mesh->m_triangles = {0, 1, 2};
    mesh->buildPickCache();
    return mesh;
}

} // namespace

TEST_F(ScenePicking, FirstFixtureInStageOrderWinsOverNearerFixturesAndHoles)
{
    ASSERT_TRUE(loadFixtureGlyphs(scene.m_glyphs, 1.0f));
    // Two fasteners along model z, display axis along y from 0 to 20; the second one lies
    // nearer to the ray's origin (display Z 10 against 0), a hole glyph nearer still.
    addInHole<nyFastenerTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 20});
    addInHole<nyFastenerTerm>(nyV3d{10, 0, 0}, nyV3d{10, 0, 20});
    addGlyphHole(nyV3d{0.3f, 10, 50}, 2.0f);
    const nyV3d origin{0.3f, 10, 100};

    int index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(origin, DOWN, index));
    EXPECT_EQ(index, 10000);

    // The same ray beside both tubes reaches only the hole glyph.
    index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(nyV3d{-0.8f, 10, 100}, DOWN, index));
    EXPECT_EQ(index, 2);

    // Without fixtures the hole under the first ray is reported.
    stage->clearFixtures();
    index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(origin, DOWN, index));
    EXPECT_EQ(index, 2);

    // Nothing under the ray: false, the index as the caller left it.
    index = 77;
    EXPECT_FALSE(scene.pickHoleOrFixture(nyV3d{40, 40, 100}, DOWN, index));
    EXPECT_EQ(index, 77);
}

TEST_F(ScenePicking, FixtureWithCoincidentEndsIsPickedAtItsPlace)
{
    ASSERT_TRUE(loadFixtureGlyphs(scene.m_glyphs, 1.0f));
    nyFastenerTerm* fastener = nullptr;
    // Both ends at model (0, 30, 0), display (30, 0, 0); the normal gives the axis.
    addInHole<nyFastenerTerm>(nyV3d{0, 30, 0}, nyV3d{0, 30, 0}, &fastener);
    fastener->normal = nyV3d{0, 0, 1};

    int index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(nyV3d{30.2f, -0.5f, 100}, DOWN, index));
    EXPECT_EQ(index, 10000);
    // The glyph is not left at the origin, where a glyph frame without an axis would put it.
    index = -1;
    EXPECT_FALSE(scene.pickHoleOrFixture(nyV3d{0.2f, -0.5f, 100}, DOWN, index));
    EXPECT_EQ(index, -1);
}

TEST_F(ScenePicking, NearestOfTheFirstSixteenHoleHitsWins)
{
    // Holes 0..15 under the ray, each nearer than the one before; hole 16 is the nearest of
    // all but comes too late.
    for (int u = 0; u < 16; ++u)
        addGlyphHole(nyV3d{0, 0, float(u)});
    addGlyphHole(nyV3d{0, 0, 50});

    int index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(nyV3d{0.1f, 0.1f, 100}, DOWN, index));
    EXPECT_EQ(index, 15);
}

TEST_F(ScenePicking, HoleHitsFarFromTheRayOriginStillNameTheNearestHole)
{
    // Squared distances around 4e10: a search that started at 1e10 would choose no hole.
    addGlyphHole(nyV3d{0, 0, 0});
    addGlyphHole(nyV3d{0, 0, 5});
    int index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(nyV3d{0.1f, 0.1f, 2e5f}, DOWN, index));
    EXPECT_EQ(index, 1);
}

TEST_F(ScenePicking, HoleGlyphsOfEveryPiercedPartArePicked)
{
    // One hole whose second part's glyph alone lies under the ray.
    nyHoleTerm* hole = addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addGlyph(hole, translation(20, 20, 0));
    addGlyph(hole, translation(0, 0, 0));
    int index = -1;
    ASSERT_TRUE(scene.pickHoleOrFixture(nyV3d{0.1f, 0.1f, 100}, DOWN, index));
    EXPECT_EQ(index, 0);

    // A glyph list longer than the placements is picked only where both exist.
    hole->glyphMatrices.removeLast();
    index = -1;
    EXPECT_FALSE(scene.pickHoleOrFixture(nyV3d{0.1f, 0.1f, 100}, DOWN, index));

    // No current stage: nothing is picked at all.
    scene.m_currentStage = -1;
    addGlyphHole(nyV3d{0, 0, 0});
    EXPECT_FALSE(scene.pickHoleOrFixture(nyV3d{0.1f, 0.1f, 100}, DOWN, index));
}

TEST_F(ScenePicking, PartPickTakesTheNearestVisiblePartInModelCoordinates)
{
    scene.m_project.partCount = 3;
    scene.m_partMeshes[0] = flatPart(0.0f);
    scene.m_partMeshes[1] = flatPart(4.0f);
    scene.m_partMeshes[2] = flatPart(4.0f); // as near as part 1, later: part 1 stays

    nyV3d point, normal;
    int part = -1;
    ASSERT_TRUE(scene.pickPart(nyV3d{1, 2, 100}, DOWN, point, part, &normal));
    EXPECT_EQ(part, 1);
    // Display (1, 2, 4) is model (4, 1, 2); the display normal (0, 0, 1) is model (1, 0, 0).
    EXPECT_FLOAT_EQ(point.x, 4.0f);
    EXPECT_FLOAT_EQ(point.y, 1.0f);
    EXPECT_FLOAT_EQ(point.z, 2.0f);
    EXPECT_FLOAT_EQ(normal.x, 1.0f);
    EXPECT_FLOAT_EQ(normal.y, 0.0f);
    EXPECT_FLOAT_EQ(normal.z, 0.0f);

    // Hidden parts are not asked; the normal is optional.
    scene.m_partVisible[1] = false;
    scene.m_partVisible[2] = false;
    ASSERT_TRUE(scene.pickPart(nyV3d{1, 2, 100}, DOWN, point, part));
    EXPECT_EQ(part, 0);
    EXPECT_FLOAT_EQ(point.x, 0.0f);

    // A miss writes nothing.
    point = nyV3d{7, 7, 7};
    normal = nyV3d{8, 8, 8};
    part = 9;
    EXPECT_FALSE(scene.pickPart(nyV3d{50, 50, 100}, DOWN, point, part, &normal));
    EXPECT_EQ(part, 9);
    EXPECT_EQ(point, (nyV3d{7, 7, 7}));
    EXPECT_EQ(normal, (nyV3d{8, 8, 8}));
}

// The rectangle from window pixels (200, 150) to (600, 450) of an 800 x 600 view is the
// normalised square from -0.5 to 0.5.
class RectangleSelection : public ScenePicking
{
protected:
    QList<int> select(nySelectionMode mode, bool reversedCorners = false)
    {
        scene.m_selectionMode = mode;
        QList<int> indices = {99};
        const bool done = reversedCorners
                              ? scene.selectInRectangle(450, 450, 150, 150, camera, indices)
                              : scene.selectInRectangle(150, 150, 450, 450, camera, indices);
        EXPECT_TRUE(done);
        return indices;
    }

    void SetUp() override
    {
        // A 2 x 2 view in a square 600 x 600 viewport and window: the default frame and an
        // empty scene box keep x and y as they are, so pixels 150 .. 450 are NDC -0.5 .. 0.5.
        camera.m_viewportWidth = 600;
        camera.m_viewportHeight = 600;
        camera.m_windowHeight = 600;
        camera.setViewSize(2.0, 2.0);
    }

    nyGlCamera camera;
};

TEST_F(RectangleSelection, HolesWithAGlyphVertexStrictlyInside)
{
    // The ring's vertex 0 lies at +radius on x, vertex 4 at -radius on y.
    addGlyphHole(nyV3d{-0.75f, 0, 0}, 0.25f); // vertex exactly on the left edge
    addGlyphHole(nyV3d{-0.74f, 0, 0}, 0.25f); // vertex just inside
    addGlyphHole(nyV3d{0, 0.75f, 0}, 0.25f);  // vertex exactly on the top edge
    addGlyphHole(nyV3d{5, 5, 0}, 0.25f);      // far outside
    nyHoleTerm* twoParts = addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addGlyph(twoParts, translation(5, -5, 0), 0.25f);
    addGlyph(twoParts, translation(0.2f, -0.2f, 0), 0.25f); // inside: the hole once
    addGlyphHole(nyV3d{0.9f, 0, 0}, 2.0f); // overlaps the rectangle, no vertex inside

    EXPECT_EQ(select(SELECTION_MODE_HOLE_GROUP), (QList<int>{1, 4}));
    EXPECT_EQ(select(SELECTION_MODE_HOLE_GROUP, true), (QList<int>{1, 4}));

    scene.m_kindVisible[FIXTURE_HOLE] = false;
    EXPECT_TRUE(select(SELECTION_MODE_HOLE_GROUP).isEmpty());
}

TEST_F(RectangleSelection, FixturesWhoseSegmentTouchesTheRectangle)
{
    // Model (x, y, z) is display (y, z, x): the segment's normalised ends are (y, z).
    addInHole<nyFastenerTerm>(nyV3d{0, -0.9f, 0}, nyV3d{0, -0.5f, 0});   // 0: ends on the edge
    addInHole<nyFastenerTerm>(nyV3d{0, -0.9f, 0}, nyV3d{0, -0.51f, 0});  // 1: stops short
    addInHole<nyRivetTerm>(nyV3d{0, -0.9f, 0.1f}, nyV3d{0, 0.9f, 0.1f}); // 2: crosses
    addPlaced<nyClampTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0.1f, 0.1f});        // 3: inside
    addPlaced<nyProbeTerm>(nyV3d{0, 0.2f, 0}, nyV3d{0, 0.3f, 0});        // 4: inside
    addInHole<nyDrillTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0.1f, 0});           // 5: inside
    addPlaced<nyBlackFixTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0.1f, 0});        // 6: no group
    addPlaced<nyClampTerm>(nyV3d{0, 2, 2}, nyV3d{0, 3, 3});              // 7: outside
    // A fastener whose hole index names no hole is skipped.
    auto* lost = new nyFastenerTerm;
    lost->holeIndex = 42;
    stage->addFixture(lost);

    EXPECT_EQ(select(SELECTION_MODE_FFE_GROUP), (QList<int>{0, 2, 5}));
    EXPECT_EQ(select(SELECTION_MODE_FFE_GROUP, true), (QList<int>{0, 2, 5}));
    EXPECT_EQ(select(SELECTION_MODE_CLAMP_GROUP), (QList<int>{3}));
    EXPECT_EQ(select(SELECTION_MODE_PROBE_GROUP), (QList<int>{4}));
    EXPECT_TRUE(select(SELECTION_MODE_SINGLE).isEmpty());

    // Hidden kinds are not selected.
    scene.m_kindVisible[FIXTURE_DRILL] = false;
    scene.m_kindVisible[FIXTURE_PROBE] = false;
    EXPECT_EQ(select(SELECTION_MODE_FFE_GROUP), (QList<int>{0, 2}));
    EXPECT_TRUE(select(SELECTION_MODE_PROBE_GROUP).isEmpty());

    // Without a current stage nothing is selected.
    scene.m_currentStage = -1;
    EXPECT_TRUE(select(SELECTION_MODE_FFE_GROUP).isEmpty());
}

TEST_F(RectangleSelection, WindowHeightAndViewportSizeMapThePixels)
{
    // A 400 x 300 viewport in a 500-pixel-high window: pixel y 200..350 is NDC
    // (200 - 500) * -2 / 300 - 1 = 1 down to 0; pixel x 0..200 is -1..0.
    // The 4:3 viewport widens the view to 8/3 x 2: display x is scaled by 0.75.
    camera.m_viewportWidth = 400;
    camera.m_viewportHeight = 300;
    camera.m_windowHeight = 500;
    addPlaced<nyProbeTerm>(nyV3d{0, -0.5f, 0.5f}, nyV3d{0, -0.4f, 0.6f}); // inside
    addPlaced<nyProbeTerm>(nyV3d{0, 0.5f, 0.5f}, nyV3d{0, 0.6f, 0.6f});   // right of it
    scene.m_selectionMode = SELECTION_MODE_PROBE_GROUP;
    QList<int> indices;
    EXPECT_TRUE(scene.selectInRectangle(0, 200, 200, 350, camera, indices));
    EXPECT_EQ(indices, (QList<int>{0}));

    // A view without size selects nothing.
    camera.m_viewportWidth = 0;
    EXPECT_TRUE(scene.selectInRectangle(0, 200, 200, 350, camera, indices));
    EXPECT_TRUE(indices.isEmpty());
}

TEST_F(ScenePicking, SelectionListsFollowTheSelectedFlags)
{
    addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1})->selected = true;
    addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1})->selected = true;
    const QList<nyHoleTerm*> holes = scene.selectedHoles();
    EXPECT_EQ(holes, (QList<nyHoleTerm*>{scene.m_holes[1], scene.m_holes[2]}));

    addInHole<nyRivetTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addPlaced<nyClampTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addPlaced<nyProbeTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addInHole<nyDrillTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addPlaced<nyBlackFixTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
    addInHole<nyFastenerTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1}); // not selected
    for (int i = 0; i < 5; ++i)
        stage->fixture(i)->selected = true;
    auto terms = [&](std::initializer_list<int> positions) {
        QList<nyThroughConnectionTerm*> list;
        for (int i : positions)
            list.append(stage->fixture(i));
        return list;
    };
    EXPECT_EQ(scene.selectedFixturesOfKind(SELECTION_MODE_FFE_GROUP), terms({0, 3}));
    EXPECT_EQ(scene.selectedFixturesOfKind(SELECTION_MODE_PROBE_GROUP), terms({2}));
    EXPECT_EQ(scene.selectedFixturesOfKind(SELECTION_MODE_CLAMP_GROUP), terms({1}));
    EXPECT_EQ(scene.selectedFixturesOfKind(SELECTION_MODE_SINGLE), terms({0, 1, 2, 3, 4}));
    EXPECT_EQ(scene.selectedFixturesOfKind(SELECTION_MODE_HOLE_GROUP), terms({0, 1, 2, 3, 4}));

    scene.m_currentStage = -1;
    EXPECT_TRUE(scene.selectedFixturesOfKind(SELECTION_MODE_SINGLE).isEmpty());
}

TEST_F(ScenePicking, HolesOfSameSizeAppendWithinTheTolerance)
{
    const float sizes[] = {1.0f, 1.0000095f, 1.0000105f, 0.9999905f, 0.9999895f, 2.0f};
    for (float size : sizes)
        addHole(nyV3d{0, 0, 0}, nyV3d{0, 0, 1}, size);

    QList<int> list = {7};
    EXPECT_TRUE(scene.holesOfSameSize(0, list));
    EXPECT_EQ(list, (QList<int>{7, 0, 1, 3}));
    // A second call appends again.
    scene.holesOfSameSize(0, list);
    EXPECT_EQ(list, (QList<int>{7, 0, 1, 3, 0, 1, 3}));

    // An index that names no hole appends nothing.
    QList<int> none;
    EXPECT_TRUE(scene.holesOfSameSize(6, none));
    EXPECT_TRUE(scene.holesOfSameSize(-1, none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ScenePicking, SimilarFastenersAgreeInTypeDiameterForcesAndRigidity)
{
    struct Case
    {
        const char* what;
        int type;
        float diameter, forceN, forceT, rigidity;
        bool similar;
    };
    const Case cases[] = {
        {"the reference itself", FIXTURE_FASTENER, 5.0f, 100.0f, 1.0f, 0.01f, true},
        {"diameter within 0.0005", FIXTURE_FASTENER, 5.0004f, 100.0f, 1.0f, 0.01f, true},
        {"diameter beyond", FIXTURE_FASTENER, 5.0006f, 100.0f, 1.0f, 0.01f, false},
        {"normal force within 0.005", FIXTURE_FASTENER, 5.0f, 100.004f, 1.0f, 0.01f, true},
        {"normal force beyond", FIXTURE_FASTENER, 5.0f, 100.006f, 1.0f, 0.01f, false},
        {"tangential force beyond", FIXTURE_FASTENER, 5.0f, 100.0f, 1.006f, 0.01f, false},
        {"rigidity within", FIXTURE_FASTENER, 5.0f, 100.0f, 1.0f, 0.0104f, true},
        {"rigidity beyond", FIXTURE_FASTENER, 5.0f, 100.0f, 1.0f, 0.0106f, false},
        {"a rivet", FIXTURE_RIVET, 5.0f, 100.0f, 1.0f, 0.01f, false},
        {"a drill", FIXTURE_DRILL, 5.0f, 100.0f, 1.0f, 0.01f, false},
    };
    for (const Case& c : cases) {
        nyThroughConnectionTerm* term = createTerm(c.type);
        auto* fixture = static_cast<nyFixtureTerm*>(term);
        fixture->diameter = c.diameter;
        fixture->forceN = c.forceN;
        fixture->forceT = c.forceT;
        fixture->rigidity = c.rigidity;
        stage->addFixture(term);
    }
    addPlaced<nyProbeTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});

    QList<int> expected;
    for (int i = 0; i < int(std::size(cases)); ++i)
        if (cases[i].similar)
            expected.append(i);
    QList<int> list = {42};
    EXPECT_TRUE(scene.similarFixtures(0, list));
    EXPECT_EQ(list, expected);
    // The rivet has no twin but itself.
    EXPECT_TRUE(scene.similarFixtures(8, list));
    EXPECT_EQ(list, (QList<int>{8}));
}

TEST_F(ScenePicking, SimilarProbesClampsAndTheRest)
{
    auto clamp = [&](QVector<nyV3d> forces) {
        const int i = addPlaced<nyClampTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});
        static_cast<nyClampTerm*>(stage->fixture(i))->forces = forces;
    };
    clamp({{0, 0, 10}, {0, 0, -10}});                          // 0: reference
    clamp({{0, 0, 10.000005f}, {0, 0, -10}});                  // 1: within 1e-5
    clamp({{0, 0, 10.0001f}, {0, 0, -10}});                    // 2: beyond
    clamp({{0, 0, 10}});                                       // 3: fewer forces, those agree
    clamp({{0, 0, 10}, {0, 0, -10}, {1, 0, 0}});               // 4: more forces than the reference
    addPlaced<nyProbeTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1});    // 5
    addPlaced<nyBlackFixTerm>(nyV3d{0, 0, 0}, nyV3d{0, 0, 1}); // 6
    addPlaced<nyProbeTerm>(nyV3d{1, 0, 0}, nyV3d{1, 0, 1});    // 7

    QList<int> list;
    EXPECT_TRUE(scene.similarFixtures(0, list));
    EXPECT_EQ(list, (QList<int>{0, 1, 3}));
    EXPECT_TRUE(scene.similarFixtures(7, list));
    EXPECT_EQ(list, (QList<int>{5, 7}));
    EXPECT_TRUE(scene.similarFixtures(6, list));
    EXPECT_TRUE(list.isEmpty());

    list = {1, 2};
    EXPECT_TRUE(scene.similarFixtures(8, list));
    EXPECT_TRUE(list.isEmpty());
    list = {1, 2};
    scene.m_currentStage = -1;
    EXPECT_TRUE(scene.similarFixtures(0, list));
    EXPECT_TRUE(list.isEmpty());
}
