#include "nyRecordingServices.h"
#include "nyImageCompare.h"
#include "nyTopDownView.h"
#include "scene/nyGlCone.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"
#include "view/nyHoleGlyphBatch.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// Four holes in the corners of the top-down view (display x, y = +-5, window pixels 50 and
// 150), each with a cone glyph of radius 1.5 facing the viewer, tilted and stretched so that
// its lighting depends on the normals' mapping: top left plain, top right highlighted, bottom
// left through both parts (two glyphs, the second a little further back) and boxed, bottom
// right in part 1 only.
class HoleGlyphBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTopDownView(view, scene, BACKGROUND));
        scene->m_project.partCount = 2;
        scene->m_treesFilled = true;
        addHole({-5.0f, 5.0f}, {0});
        addHole({5.0f, 5.0f}, {0})->highlighted = true;
        nyHoleTerm* boxed = addHole({-5.0f, -5.0f}, {0, 1});
        boxed->boxed = true;
        // Box ends from the model entry points: display (-5, -5, 0) to (-5, -5, -2).
        boxed->posStart = {nyV3d{0.0f, -5.0f, -5.0f}, nyV3d{-2.0f, -5.0f, -5.0f}};
        addHole({5.0f, -5.0f}, {1});
    }

    void TearDown() override { nyHoleGlyphBatch::setBatchAllowed(true); }

    // A hole with one glyph per part, at display (x, y, -k) for the k-th.
    nyHoleTerm* addHole(const std::pair<float, float>& at, const QVector<int>& parts)
    {
        auto* hole = new nyHoleTerm;
        hole->partIndices = parts;
        hole->normal = {0.0f, 0.0f, 1.0f};
        for (int k = 0; k < parts.size(); ++k) {
            auto* cone = new nyGlCone;
            cone->setShape(nyV3d{0, 0, 0}, nyV3d{0, 0, -1}, 1.5f);
            hole->glyphs.append(cone);
            nyMatrix4Float tilt, stretch, placed;
            rotationMatrix4Float(tilt, 0.7f, 1.0f, 0.3f, 0.0f);
            stretch.at(0, 0) = 1.3f;
            multiplyMatrix4Float(placed, tilt, stretch);
            placed.m[12] = at.first;
            placed.m[13] = at.second;
            placed.m[14] = -float(k);
            hole->glyphMatrices.append(placed);
        }
        scene->m_holes.append(hole);
        return hole;
    }

    bool isBackground(const QImage& image, int x, int y)
    {
        return image.pixel(x, y) == BACKGROUND.rgb();
    }

    const nyHoleGlyphBatch& batch() const { return *scene->m_holeGlyphBatch; }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
    nyNetScene* scene = nullptr;
};

int whitePixels(const QImage& image)
{
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255);
    return white;
}

} // namespace

// The glyphs drawn as one mesh look as they do drawn one by one, box included, and so do
// glyphs that cannot join the mesh (drawn alone in their order).
TEST_F(HoleGlyphBatch, BatchLooksLikeGlyphsDrawnOneByOne)
{
    const QImage batched = view->grabFrame();
    ASSERT_TRUE(scene->m_holeGlyphBatch);
    EXPECT_EQ(batch().glyphCount(), 5);
    for (const int x : {50, 150})
        for (const int y : {50, 150})
            EXPECT_FALSE(isBackground(batched, x, y)) << x << " " << y;
    EXPECT_GT(whitePixels(batched), 20); // the box
    // The highlighted hole is lighter.
    EXPECT_GT(QColor(batched.pixel(150, 50)).red(), QColor(batched.pixel(50, 50)).red() + 10);

    nyHoleGlyphBatch::setBatchAllowed(false);
    const QImage single = view->grabFrame();
    nyHoleGlyphBatch::setBatchAllowed(true);
    EXPECT_LT(differingPixels(batched, single, 2), 5);

    scene->m_holes[3]->glyphs[0]->m_cullMode = 0; // not the first glyph's look
    const QImage mixed = view->grabFrame();
    EXPECT_LT(differingPixels(mixed, single, 2), 5);
}

// The mesh is kept while the glyphs stay as they are; a move, a new colour, a reshaped cone
// or a hidden part or kind rebuild it and show in the next frame.
TEST_F(HoleGlyphBatch, MeshIsRebuiltOnlyWhenTheGlyphsChange)
{
    view->grabFrame();
    const int builds = batch().buildCount();
    view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds);
    scene->m_holes[2]->boxed = false; // boxes are not in the mesh
    EXPECT_EQ(whitePixels(view->grabFrame()), 0);
    EXPECT_EQ(batch().buildCount(), builds);

    // Top left moved to display (-5, 0): window (50, 100).
    scene->m_holes[0]->glyphMatrices[0].m[13] = 0.0f;
    QImage frame = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 1);
    EXPECT_TRUE(isBackground(frame, 50, 50));
    EXPECT_FALSE(isBackground(frame, 50, 100));

    const QColor before(frame.pixel(50, 100));
    scene->m_holes[0]->highlighted = true;
    frame = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 2);
    EXPECT_GT(QColor(frame.pixel(50, 100)).red(), before.red() + 10);

    // A cone rebuilt larger in place: radius 3 reaches 25 pixels right of the centre.
    EXPECT_TRUE(isBackground(frame, 75, 100));
    scene->m_holes[0]->glyphs[0]->setShape(nyV3d{0, 0, 0}, nyV3d{0, 0, -1}, 3.0f);
    frame = view->grabFrame();
    EXPECT_EQ(batch().buildCount(), builds + 3);
    EXPECT_FALSE(isBackground(frame, 75, 100));

    scene->m_partVisible[1] = false;
    frame = view->grabFrame();
    EXPECT_EQ(batch().glyphCount(), 3);
    EXPECT_TRUE(isBackground(frame, 150, 150));
    EXPECT_FALSE(isBackground(frame, 50, 150)); // its glyph in part 0 stays

    // With no glyph shown nothing is drawn (and the mesh is left for the next one).
    scene->m_kindVisible[FIXTURE_HOLE] = false;
    frame = view->grabFrame();
    EXPECT_TRUE(isBackground(frame, 50, 100));
    EXPECT_TRUE(isBackground(frame, 50, 150));
    EXPECT_EQ(batch().buildCount(), builds + 4);
}
