#include "nyImageCompare.h"
#include "nyRecordingServices.h"
#include "nyTopDownView.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "view/nyFixtureBatch.h"
#include "view/nyGlWidget.h"
#include "view/nyLitMeshBatch.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// Six fixtures of every kind with glyphs, lying across the top-down view (model y is display
// x, model z display y) in three rows: fastener and rivet in holes at the top (display y 6),
// a selected clamp (white highlight glyphs in the clamp group) and a boxed probe in the middle
// (y 0), a drill and a black fix at the bottom (y -6). Each fixture spans display x -6 .. -2
// (left) or 2 .. 6 (right); a green part surface lies behind them all.
class FixtureBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTopDownView(view, scene, BACKGROUND));
        // Glyphs about a unit across.
        ASSERT_TRUE(loadFixtureGlyphs(scene->m_glyphs, 1.0f));
        scene->m_glyphs.m_fastenerScale = 0.4f;
        scene->m_glyphs.m_holeScale = 1.0f;
        scene->m_selectionMode = SELECTION_MODE_CLAMP_GROUP;
        scene->m_partMeshes[0] = backPlane();

        stage = new nyOperationStage;
        scene->appendStage(stage);
        scene->m_currentStage = 0;
        fastener = inHole(new nyFastenerTerm, 6.0f, -6.0f, 4.0f);
        rivet = inHole(new nyRivetTerm, 6.0f, 2.0f, 6.0f);
        clamp = alone(new nyClampTerm, 0.0f, -6.0f);
        clamp->selected = true;
        probe = alone(new nyProbeTerm, 0.0f, 2.0f);
        probe->boxed = true;
        drill = alone(new nyDrillTerm, -6.0f, -6.0f);
        alone(new nyBlackFixTerm, -6.0f, 2.0f);
    }

    void TearDown() override { nyFixtureBatch::setBatchAllowed(true); }

    // A part surface of part 0 behind the fixtures (display z -3), facing the viewer.
    static nyGlStl* backPlane()
    {
        auto* plane = new nyGlStl;
        plane->allocate(4, 2, 0, false);
        const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        for (int v = 0; v < 4; ++v) {
            plane->m_vertices[3 * v] = corners[v][0];
            plane->m_vertices[3 * v + 1] = corners[v][1];
            plane->m_vertices[3 * v + 2] = -3.0f;
            plane->m_normals[3 * v + 2] = 1.0f;
        }
        plane->m_triangles = {0, 1, 2, 0, 2, 3};
        plane->setVertexColors(QColor(0, 120, 0));
        return plane;
    }

    // A fixture in a new hole from display (x, y, 0) to (x + 4, y, 0).
    nyFixtureTerm* inHole(nyFixtureTerm* fixture, float y, float x, float diameter)
    {
        auto* hole = new nyHoleTerm;
        hole->partIndices = {0};
        hole->posStart = {nyV3d{0.0f, x, y}};
        hole->posEnd = {nyV3d{0.0f, x + 4.0f, y}};
        fixture->holeIndex = scene->m_holes.size();
        scene->m_holes.append(hole);
        fixture->partIndices = {0};
        fixture->diameter = diameter;
        stage->addFixture(fixture);
        return fixture;
    }

    // A fixture with its own ends, from display (x, y, 0) to (x + 4, y, 0).
    nyThroughConnectionTerm* alone(nyThroughConnectionTerm* fixture, float y, float x)
    {
        fixture->partIndices = {0};
        fixture->posStart = {nyV3d{0.0f, x, y}};
        fixture->posEnd = {nyV3d{0.0f, x + 4.0f, y}};
        stage->addFixture(fixture);
        return fixture;
    }

    const nyFixtureBatch& batch() const { return *scene->m_fixtureBatch; }

    // Pixels (x0 .. x1, y0 .. y1 of the window) that show neither the background nor the part
    // (whose colour the top-left corner, free of fixtures, shows).
    static int drawnPixels(const QImage& image, int x0, int x1, int y0, int y1)
    {
        const QRgb part = image.pixel(2, 2);
        int drawn = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                drawn += image.pixel(x, y) != BACKGROUND.rgb() && image.pixel(x, y) != part;
        return drawn;
    }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
    nyNetScene* scene = nullptr;
    nyOperationStage* stage = nullptr;
    nyFixtureTerm* fastener = nullptr;
    nyFixtureTerm* rivet = nullptr;
    nyThroughConnectionTerm* clamp = nullptr;
    nyThroughConnectionTerm* probe = nullptr;
    nyThroughConnectionTerm* drill = nullptr;
};

bool isWhite(const QColor& c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

// White pixels of the image, or of the window rectangle x0 .. x1, y0 .. y1.
int whitePixels(const QImage& image, int x0 = 0, int x1 = -1, int y0 = 0, int y1 = -1)
{
    x1 = x1 < 0 ? image.width() - 1 : x1;
    y1 = y1 < 0 ? image.height() - 1 : y1;
    int white = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            white += isWhite(QColor(image.pixel(x, y)));
    return white;
}

} // namespace

// The fixtures drawn as one mesh look as they do drawn one by one: the same places, colours,
// lighting and depth against the part, with the highlight glyphs and the wire box over them.
TEST_F(FixtureBatch, BatchLooksLikeFixturesDrawnOneByOne)
{
    // The glyph files are closed surfaces facing outwards: the batch draws them culled.
    for (int slot = 0; slot < nyFixtureGlyphSet::HIGHLIGHT_START_SLOT; ++slot)
        if (scene->m_glyphs.m_glyphs[slot])
            EXPECT_TRUE(nyLitMeshBatch::isClosedOutward(*scene->m_glyphs.m_glyphs[slot])) << slot;
    ASSERT_TRUE(nyFixtureBatch::canStandFor(scene->m_glyphs));
    for (const bool byDiameter : {false, true}) {
        scene->m_colorByDiameter = byDiameter;
        const QImage batched = view->grabFrame();
        ASSERT_TRUE(scene->m_fixtureBatch);
        EXPECT_EQ(batch().fixtureCount(), 6);
        nyFixtureBatch::setBatchAllowed(false);
        const QImage single = view->grabFrame();
        nyFixtureBatch::setBatchAllowed(true);

        EXPECT_LT(differingPixels(batched, single, 2), 5) << byDiameter;
        // Every fixture is drawn (not only the part behind them).
        for (const int left : {40, 120})
            for (const int top : {40, 100, 160})
                EXPECT_GT(drawnPixels(batched, left, left + 40, top - 10, top + 10), 20)
                    << left << " " << top;
        // The selected clamp's highlight glyphs and the probe's box are white.
        EXPECT_GT(whitePixels(batched), 20);
    }

    // Perspective, and glyphs culled on their back faces.
    view->camera().m_perspective = true;
    for (nyGlStl* glyph : scene->m_glyphs.m_glyphs)
        if (glyph)
            glyph->m_cullMode = 0;
    scene->m_glyphs.m_connector->m_cullMode = 0;
    const QImage batched = view->grabFrame();
    nyFixtureBatch::setBatchAllowed(false);
    const QImage single = view->grabFrame();
    EXPECT_LT(differingPixels(batched, single, 2), 5);
}

// A glyph set the one mesh cannot stand for (here a glyph drawn with its edges) is drawn one
// by one.
TEST_F(FixtureBatch, GlyphsTheBatchCannotShowAreDrawnOneByOne)
{
    scene->m_glyphs.m_glyphs[2]->setDrawFlags(nyGlGeo::DRAW_TRIANGLES | nyGlGeo::DRAW_EDGES);
    EXPECT_FALSE(nyFixtureBatch::canStandFor(scene->m_glyphs));
    scene->m_glyphs.m_glyphs[2]->setDrawFlags(nyGlGeo::DRAW_TRIANGLES);
    scene->m_glyphs.m_glyphs[4]->setSpecular(QColor(255, 255, 255));
    EXPECT_FALSE(nyFixtureBatch::canStandFor(scene->m_glyphs));
    view->grabFrame();
    EXPECT_FALSE(scene->m_fixtureBatch);

    nyFixtureGlyphSet none;
    EXPECT_FALSE(nyFixtureBatch::canStandFor(none));
}

// Drills belong to the FFE group with rivets and fasteners: one in the edited group is drawn in
// the group colour with the highlight glyphs, batched or one by one; in another group's mode it
// keeps its plain look.
TEST_F(FixtureBatch, DrillsInTheFfeGroupAreDrawnAsGroupMembers)
{
    // The drill spans window x 40 .. 80 on row 160.
    const auto drillWhite = [](const QImage& image) {
        return whitePixels(image, 36, 84, 150, 170);
    };
    for (const bool batched : {true, false}) {
        nyFixtureBatch::setBatchAllowed(batched);
        scene->m_selectionMode = SELECTION_MODE_FFE_GROUP;
        drill->selected = false;
        const QImage plain = view->grabFrame();
        EXPECT_GT(drawnPixels(plain, 36, 84, 150, 170), 20) << batched;
        drill->selected = true;
        const QImage member = view->grabFrame();
        EXPECT_GT(drillWhite(member), drillWhite(plain) + 20) << batched;

        scene->m_selectionMode = SELECTION_MODE_PROBE_GROUP;
        EXPECT_EQ(differingPixels(view->grabFrame(), plain, 2), 0) << batched;
    }
}

// The mesh is kept while the fixtures stay as they are, and every change of what they show
// rebuilds it and shows in the next frame.
TEST_F(FixtureBatch, MeshIsRebuiltOnlyWhenTheFixturesChange)
{
    const QImage first = view->grabFrame();
    ASSERT_TRUE(scene->m_fixtureBatch);
    const int builds = batch().buildCount();
    view->grabFrame();
    view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds);
    // Highlights and boxes are drawn apart from the mesh.
    probe->boxed = false;
    const QImage unboxed = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds);
    EXPECT_LT(whitePixels(unboxed), whitePixels(first));
    probe->boxed = true;

    // The fastener's hole moved down by 2 (display y 6 to 4): the window row 40 empties and
    // row 60 fills.
    const int rowAt6 = 40, rowAt4 = 60;
    EXPECT_GT(drawnPixels(first, 40, 80, rowAt6 - 2, rowAt6 + 2), 10);
    EXPECT_EQ(drawnPixels(first, 40, 80, rowAt4 - 2, rowAt4 + 2), 0);
    nyHoleTerm* hole = scene->m_holes[fastener->holeIndex];
    hole->posStart[0].z = 4.0f;
    hole->posEnd[0].z = 4.0f;
    const QImage moved = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 1);
    EXPECT_EQ(drawnPixels(moved, 40, 80, rowAt6 - 2, rowAt6 + 2), 0);
    EXPECT_GT(drawnPixels(moved, 40, 80, rowAt4 - 2, rowAt4 + 2), 10);

    // Coloured by diameter, the two in holes change colour; the others keep theirs.
    const QColor plainFastener(moved.pixel(60, rowAt4)), plainClamp(moved.pixel(40, 100));
    scene->m_colorByDiameter = true;
    const QImage coloured = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 2);
    EXPECT_NE(QColor(coloured.pixel(60, rowAt4)), plainFastener);
    EXPECT_EQ(QColor(coloured.pixel(40, 100)), plainClamp);
    view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 2);

    // Hiding a kind, then the part, takes the fixtures out.
    EXPECT_GT(drawnPixels(coloured, 120, 160, 95, 105), 10);
    scene->m_kindVisible[FIXTURE_PROBE] = false;
    const QImage noProbe = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 3);
    EXPECT_EQ(batch().fixtureCount(), 5);
    EXPECT_EQ(drawnPixels(noProbe, 120, 160, 95, 105), 0);
    scene->m_partVisible[0] = false;
    const QImage noPart = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 4);
    EXPECT_EQ(batch().fixtureCount(), 0);
    EXPECT_EQ(drawnPixels(noPart, 0, 199, 0, 199), 0);
    scene->m_partVisible[0] = true;
    view->grabFrame();
    EXPECT_EQ(batch().fixtureCount(), 5);

    // Larger glyphs, and glyphs loaded again, rebuild too.
    const int before = batch().buildCount();
    scene->m_glyphs.m_fastenerScale = 1.5f;
    view->grabFrame();
    EXPECT_EQ(batch().buildCount(), before + 1);
    ASSERT_TRUE(loadFixtureGlyphs(scene->m_glyphs, 1.0f));
    view->grabFrame();
    EXPECT_EQ(batch().buildCount(), before + 2);
}
