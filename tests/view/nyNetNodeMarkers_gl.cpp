#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyImageCompare.h"
#include "nyTopDownView.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"
#include "view/nyMarkerBatch.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// A shown 200 x 200 view looking down the display -z axis at a 20 x 20 region about the
// origin (10 pixels per unit), with the base net of part 0 shown: net-node markers of radius 1.
class NetNodeMarkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTopDownView(view, scene, BACKGROUND));
        scene->m_project.partCount = 2;
        scene->m_project.absoluteDisplacement = true;
        scene->m_ballMarker = new nyGlSphere;
        scene->m_ballMarker->build(1.0f, 16);
        // Scene box diagonal 100, node scale 1: marker radius 1.
        scene->m_sceneBox.extend(nyV3d{0, 0, 0});
        scene->m_sceneBox.extend(nyV3d{0, 0, 100});
        scene->m_netNodeScale = 1.0f;
        net = new nyCalcNet;
        net->m_scene = scene;
        scene->m_multinet = new nyMultinet(scene);
        scene->m_multinet->m_baseNet = net;
        scene->m_shownNet = 0;
    }

    // A node of the shown net at model (x, y, z), drawn at display (y, z, x).
    int addNode(int part, const nyV3d& model)
    {
        nyNetNode node;
        node.m_part = part;
        node.m_position = model;
        const int index = scene->m_netNodes.append(node);
        net->appendNode(index);
        return index;
    }

    QColor pixel(int x, int y) { return QColor(view->grabFrame().pixel(x, y)); }
    bool isBackground(int x, int y) { return pixel(x, y) == BACKGROUND; }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
    nyNetScene* scene = nullptr;
    nyCalcNet* net = nullptr;
};

bool isReddish(const QColor& c)
{
    return c.red() > 60 && c.red() > c.green() + 40;
}

} // namespace

// Every change that alters what the markers show appears in the next frame, although the
// markers are kept as one prebuilt mesh between frames.
TEST_F(NetNodeMarkers, ChangesShowInTheNextFrame)
{
    // Model (0, -4, 3) is display (-4, 3, 0): pixel (60, 70); model (0, 5, -2) is pixel (150, 120).
    const int first = addNode(0, {0.0f, -4.0f, 3.0f});
    addNode(1, {0.0f, 5.0f, -2.0f});
    EXPECT_TRUE(isReddish(pixel(60, 70)));
    EXPECT_TRUE(isReddish(pixel(150, 120)));
    EXPECT_TRUE(isBackground(100, 100));

    // The colour is not part of the kept mesh.
    scene->m_netColor = QColor(0, 255, 0);
    const QColor green = pixel(60, 70);
    EXPECT_GT(green.green(), green.red() + 40);

    // A node moved (edited in the node table) is drawn at its new place.
    nyNetNode moved = scene->m_netNodes.at(first);
    moved.m_position = {0.0f, 0.0f, 0.0f};
    scene->setNetNode(first, moved);
    EXPECT_TRUE(isBackground(60, 70));
    EXPECT_FALSE(isBackground(100, 100));

    // A larger node scale gives larger markers: 1 unit is 10 pixels, 3 units reach pixel 125.
    EXPECT_TRUE(isBackground(125, 100));
    scene->m_netNodeScale = 3.0f;
    EXPECT_FALSE(isBackground(125, 100));
    EXPECT_FLOAT_EQ(scene->m_ballMarker->m_radius, 3.0f); // left at the net-node radius
    scene->m_netNodeScale = 1.0f;

    // Relative displacement computes the nodes of part 0 only (the other is fixed): the node
    // of part 1 disappears.
    scene->m_project.absoluteDisplacement = false;
    EXPECT_FALSE(isBackground(100, 100));
    EXPECT_TRUE(isBackground(150, 120));
    scene->m_project.absoluteDisplacement = true;
    EXPECT_FALSE(isBackground(150, 120));

    // Hiding the net, or showing another one, shows at once.
    scene->m_shownNet = -1;
    EXPECT_TRUE(isBackground(100, 100));
    EXPECT_TRUE(isBackground(150, 120));
    scene->m_shownNet = 0;
    EXPECT_FALSE(isBackground(100, 100));
    auto* other = new nyCalcNet;
    other->m_scene = scene;
    other->appendNode(scene->m_netNodes.append(scene->m_netNodes.at(first)));
    scene->m_multinet->m_nets.append(other);
    scene->m_shownNet = 1;
    EXPECT_FALSE(isBackground(100, 100));
    EXPECT_TRUE(isBackground(150, 120));
}

// The batch is rebuilt only when the centres' fingerprint, their count, the radius or the
// detail change.
TEST_F(NetNodeMarkers, BatchIsRebuiltOnlyOnChange)
{
    view->makeCurrent();
    nyMarkerBatch batch;
    QVector<nyV3d> centres{{0, 0, 0}, {1, 2, 3}};
    batch.update(centres, 7, 1.0f, 8);
    batch.update(centres, 7, 1.0f, 8);
    EXPECT_EQ(batch.buildCount(), 1);
    EXPECT_EQ(batch.markerCount(), 2);
    batch.update(centres, 8, 1.0f, 8); // moved
    batch.update(centres, 8, 2.0f, 8); // new radius
    batch.update(centres, 8, 2.0f, 12); // new detail
    centres.append(nyV3d{4, 5, 6});
    batch.update(centres, 8, 2.0f, 12); // one more
    EXPECT_EQ(batch.buildCount(), 5);
    batch.draw(*scene->m_ballMarker);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The discs keep their own corners: a new radius is no rebuild, moved centres are.
    ASSERT_TRUE(batch.drawShaded(centres, 8, 2.0f, *scene->m_ballMarker));
    ASSERT_TRUE(batch.drawShaded(centres, 8, 3.0f, *scene->m_ballMarker));
    EXPECT_EQ(batch.discBuildCount(), 1);
    ASSERT_TRUE(batch.drawShaded(centres, 9, 3.0f, *scene->m_ballMarker));
    centres.removeLast();
    ASSERT_TRUE(batch.drawShaded(centres, 9, 3.0f, *scene->m_ballMarker));
    EXPECT_EQ(batch.discBuildCount(), 3);
    EXPECT_EQ(batch.buildCount(), 5); // the mesh untouched
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The discs switch multisampling off and change the blending only while they draw, and leave
// a positional light to the mesh (they are lit by a directional one): the marker still shows.
TEST_F(NetNodeMarkers, ShadedDrawKeepsTheStateAndLeavesPositionalLightsToTheMesh)
{
    addNode(0, {0.0f, -4.0f, 3.0f});
    view->makeCurrent();
    nyMarkerBatch batch;
    const QVector<nyV3d> centres{{0, 0, 0}};
    for (const bool multisample : {true, false}) {
        multisample ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
        ASSERT_TRUE(batch.drawShaded(centres, 1, 1.0f, *scene->m_ballMarker));
        EXPECT_EQ(bool(glIsEnabled(GL_MULTISAMPLE)), multisample);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_MULTISAMPLE);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat nearby[4] = {0.0f, 0.0f, 30.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, nearby);
    glPopMatrix();
    EXPECT_FALSE(batch.drawShaded(centres, 1, 1.0f, *scene->m_ballMarker));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(isReddish(pixel(60, 70)));
}

namespace {

// True when a pixel next to (x, y), or the pixel itself, shows what lies around the markers
// (the background unless told).
bool onOutline(const QImage& image, int x, int y, QRgb around = BACKGROUND.rgb())
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == around)
                return true;
    return false;
}

// Pixels whose colours differ by more than tolerance in a channel, leaving out those on either
// image's outline (next to a pixel of the colour around): the mesh's outline is smoothed by
// multisampling, a shaded disc's is cut at pixel centres.
int differingOffOutline(const QImage& a, const QImage& b, int tolerance,
                        QRgb around = BACKGROUND.rgb())
{
    return differingPixels(a, b, tolerance, [&](int x, int y) {
        return onOutline(a, x, y, around) || onOutline(b, x, y, around);
    });
}

} // namespace

// The mesh batch (drawn where shaders cannot run) looks like the shared sphere drawn at every
// node: at 10 pixels radius it keeps the sphere's 16 slices, so only rounding may differ.
TEST_F(NetNodeMarkers, BatchMatchesMarkersDrawnOneByOne)
{
    addNode(0, {0.0f, -4.0f, 3.0f});
    addNode(0, {0.0f, 0.5f, 0.5f});
    addNode(0, {0.0f, 1.2f, 0.8f}); // overlaps the one before: blending order matters
    nyMarkerBatch::setShadedAllowed(false);
    const QImage batched = view->grabFrame();
    // A rotated model matrix cannot be baked into the batch: each marker is drawn alone.
    scene->m_ballMarker->m_modelMatrix.m[0] = std::nextafter(1.0f, 2.0f);
    ASSERT_FALSE(nyMarkerBatch::canStandFor(*scene->m_ballMarker));
    const QImage single = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(true);
    EXPECT_LT(differingPixels(batched, single, 24), 10);
    EXPECT_TRUE(isReddish(QColor(batched.pixel(60, 70))));
}

// The shaded discs look like the sphere mesh: the same outline, and with back faces culled
// the same lit colour at every pixel. Without culling the translucent far side shows through
// the whole marker (the mesh, drawn in its own triangle order, shows it only where a far
// triangle happens to come before the near one in front of it).
TEST_F(NetNodeMarkers, ShadedMarkersMatchTheSphereMesh)
{
    addNode(0, {0.0f, -4.0f, 3.0f});
    addNode(0, {0.0f, 0.5f, 0.5f});
    addNode(0, {0.0f, 1.2f, 0.8f});
    const QImage shaded = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(false);
    const QImage mesh = view->grabFrame();
    // The same outline to a pixel: no pixel away from one image's outline is background in the
    // other. (The mesh's coverage is taken at a sample point off the pixel centre, the disc's
    // at the centre, so single outline pixels differ.)
    int covered = 0, outlineDiffers = 0;
    for (int y = 0; y < shaded.height(); ++y)
        for (int x = 0; x < shaded.width(); ++x) {
            const bool inShaded = shaded.pixel(x, y) != BACKGROUND.rgb();
            const bool inMesh = mesh.pixel(x, y) != BACKGROUND.rgb();
            covered += inShaded;
            if ((inShaded && !inMesh && !onOutline(shaded, x, y)) ||
                (inMesh && !inShaded && !onOutline(mesh, x, y)))
                ++outlineDiffers;
        }
    EXPECT_EQ(outlineDiffers, 0);
    EXPECT_GT(covered, 600); // three markers of 10 pixels radius, two overlapping

    // Near sides only.
    scene->m_ballMarker->m_cullMode = 0;
    const QImage meshNear = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(true);
    const QImage shadedNear = view->grabFrame();
    EXPECT_LT(differingOffOutline(shadedNear, meshNear, 24), 10);

    // The far side adds to the near side's colour over the whole marker.
    const QColor alone(shadedNear.pixel(60, 70)), through(shaded.pixel(60, 70));
    EXPECT_TRUE(isReddish(alone));
    EXPECT_GT(through.red(), alone.red() + 10);
    const QColor edgeAlone(shadedNear.pixel(54, 70)), edgeThrough(shaded.pixel(54, 70));
    EXPECT_GT(edgeThrough.red(), edgeAlone.red() + 10);
    const QColor otherEdgeAlone(shadedNear.pixel(66, 70)), otherEdgeThrough(shaded.pixel(66, 70));
    EXPECT_GT(otherEdgeThrough.red(), otherEdgeAlone.red() + 10);

    // Under perspective too (the markers off the line of sight are drawn wider there).
    view->camera().m_perspective = true;
    const QImage shadedPerspective = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(false);
    const QImage meshPerspective = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(true);
    EXPECT_NE(shadedPerspective, shadedNear);
    EXPECT_LT(differingOffOutline(shadedPerspective, meshPerspective, 24), 10);
}

TEST(MarkerDetail, SlicesFollowTheWindowSize)
{
    // (pixel radius, sphere's own slices, expected slices)
    const struct { float radius; int maxSlices; int slices; } cases[] = {
        {0.5f, 16, 6}, {2.0f, 16, 6}, {6.5f, 16, 12}, {40.0f, 16, 16}, {40.0f, 8, 8},
        {0.0f, 4, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nyMarkerBatch::slicesFor(c.radius, c.maxSlices), c.slices) << c.radius;

    // Orthographic: 2 / 20 units per clip unit, 200 pixels high: radius 1 is 10 pixels.
    float projection[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
    float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const QVector<nyV3d> centres{{0, 0, 0}, {5, 5, 5}};
    EXPECT_NEAR(nyMarkerBatch::largestPixelRadius(centres, 1.0f, projection, modelview, 200),
                10.0f, 1e-4f);
    // Perspective (w = -z eye): the nearest centre decides; centres behind the eye count not.
    float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
    const QVector<nyV3d> depths{{0, 0, -10}, {0, 0, -4}, {0, 0, 3}};
    EXPECT_NEAR(nyMarkerBatch::largestPixelRadius(depths, 1.0f, perspective, modelview, 200),
                25.0f, 1e-3f);
}

// The discs cut a part surface where the sphere does: a marker of 30 pixels radius centred on
// a plane tilted about the view's y axis (display z = x about the marker) shows the plane
// over the part of its near side that lies below it, as the mesh does, and its far side only
// where that lies above the plane.
TEST_F(NetNodeMarkers, ShadedMarkersCutAPartSurfaceAsTheMeshDoes)
{
    auto* plane = new nyGlStl;
    ASSERT_TRUE(plane->allocate(4, 2, 0, false));
    const float corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int v = 0; v < 4; ++v) {
        plane->m_vertices[3 * v] = corners[v][0];
        plane->m_vertices[3 * v + 1] = corners[v][1];
        plane->m_vertices[3 * v + 2] = corners[v][0];
        plane->m_normals[3 * v] = -0.7071068f;
        plane->m_normals[3 * v + 2] = 0.7071068f;
    }
    plane->m_triangles = {0, 1, 2, 0, 2, 3};
    plane->setVertexColors(QColor(0, 160, 0));
    scene->m_partMeshes[0] = plane;
    addNode(0, {0.0f, 0.0f, 0.0f}); // display (0, 0, 0): pixel (100, 100)
    scene->m_netNodeScale = 3.0f;

    // Near sides: the same picture as the mesh, but for single pixels where the two outlines
    // or the two cut lines (a polygon's and the sphere's) fall apart. A disc at the depth of
    // its centre or its far side would show the plane over most of its right half.
    scene->m_ballMarker->m_cullMode = 0;
    const QImage shadedNear = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(false);
    const QImage meshNear = view->grabFrame();
    nyMarkerBatch::setShadedAllowed(true);
    const QRgb planeColour = shadedNear.pixel(5, 5);
    ASSERT_EQ(planeColour, meshNear.pixel(5, 5));
    const int differing = differingOffOutline(shadedNear, meshNear, 24, planeColour);
    EXPECT_LT(differing, 10);
    // Along the centre row the plane covers the near side where x - 100 > sqrt(30^2 - ...):
    // at pixel 116 the near side is 25 pixels up, the plane 16; at 126, 17 and 26.
    EXPECT_TRUE(isReddish(QColor(shadedNear.pixel(116, 100))));
    EXPECT_FALSE(isReddish(QColor(shadedNear.pixel(126, 100))));
    EXPECT_GT(QColor(shadedNear.pixel(126, 100)).green(), 100);

    // Both sides: right of the centre the far side lies below the plane and adds nothing;
    // far enough left it lies above the plane and shows through.
    scene->m_ballMarker->m_cullMode = 1;
    const QImage shaded = view->grabFrame();
    for (const int x : {105, 110, 116})
        EXPECT_FALSE(coloursDiffer(QColor(shaded.pixel(x, 100)), QColor(shadedNear.pixel(x, 100)), 2))
            << x;
    for (const int x : {73, 76}) {
        const QColor alone(shadedNear.pixel(x, 100)), through(shaded.pixel(x, 100));
        EXPECT_GT(through.red(), alone.red() + 10) << x;
    }

    // Drawn in one pass over a copy of the scene's depth, a marker alone looks as the far
    // sides drawn first and the near sides over them do.
    nyMarkerBatch::setOnePassAllowed(false);
    const QImage twoPasses = view->grabFrame();
    nyMarkerBatch::setOnePassAllowed(true);
    EXPECT_EQ(differingPixels(shaded, twoPasses, 2), 0);
    // (and the one pass is what this context draws)
    view->makeCurrent();
    nyMarkerBatch batch;
    ASSERT_TRUE(batch.drawShaded({{0.0f, 0.0f, 0.0f}}, 1, 3.0f, *scene->m_ballMarker));
    EXPECT_TRUE(batch.lastDrawWasOnePass());
    nyMarkerBatch::setOnePassAllowed(false);
    ASSERT_TRUE(batch.drawShaded({{0.0f, 0.0f, 0.0f}}, 1, 3.0f, *scene->m_ballMarker));
    nyMarkerBatch::setOnePassAllowed(true);
    EXPECT_FALSE(batch.lastDrawWasOnePass());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Under a parallel projection the markers inside the view are drawn as points: the same
// picture as the quads, both sides (in one pass and in two) and near sides only, also where
// a part surface cuts a marker; a marker reaching past the view's edge stays a quad, so that
// the part inside the view still shows. Under perspective every marker is a quad.
TEST_F(NetNodeMarkers, PointsDrawTheDiscsAsTheQuadsDo)
{
    auto* plane = new nyGlStl;
    ASSERT_TRUE(plane->allocate(4, 2, 0, false));
    const float corners[4][2] = {{2, -10}, {10, -10}, {10, 10}, {2, 10}};
    for (int v = 0; v < 4; ++v) {
        plane->m_vertices[3 * v] = corners[v][0];
        plane->m_vertices[3 * v + 1] = corners[v][1];
        plane->m_vertices[3 * v + 2] = corners[v][0] - 6.0f; // display z = x - 6
        plane->m_normals[3 * v] = -0.7071068f;
        plane->m_normals[3 * v + 2] = 0.7071068f;
    }
    plane->m_triangles = {0, 1, 2, 0, 2, 3};
    plane->setVertexColors(QColor(0, 160, 0));
    scene->m_partMeshes[0] = plane;
    addNode(0, {0.0f, -4.0f, 3.0f});
    addNode(0, {0.0f, 0.5f, 0.5f});
    addNode(0, {0.0f, 1.2f, 0.8f}); // overlaps the one before
    addNode(0, {0.0f, 6.0f, 6.0f});  // display (6, 6, 0): cut by the plane
    addNode(0, {0.0f, -9.6f, -3.0f}); // display x -9.6: reaches past the left edge
    scene->m_netNodeScale = 1.5f;

    for (const int cull : {1, 0})
        for (const bool onePass : {true, false}) {
            scene->m_ballMarker->m_cullMode = cull;
            nyMarkerBatch::setOnePassAllowed(onePass);
            const QImage points = view->grabFrame();
            nyMarkerBatch::setPointsAllowed(false);
            const QImage quads = view->grabFrame();
            nyMarkerBatch::setPointsAllowed(true);
            // (Where the surfaces of the two overlapping markers cross, the depth test is
            // decided by the last bit of the computed and the interpolated depth.)
            EXPECT_LE(differingPixels(points, quads, 2), 2) << cull << onePass;
            EXPECT_TRUE(isReddish(QColor(points.pixel(1, 130)))) << cull << onePass;
        }
    nyMarkerBatch::setOnePassAllowed(true);

    // A specular light (the view's own has none) on a shiny marker: the same highlight.
    scene->m_ballMarker->m_cullMode = 1;
    const QImage matte = view->grabFrame();
    view->makeCurrent();
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    scene->m_ballMarker->setSpecular(QColor(255, 255, 255));
    const QImage shiny = view->grabFrame();
    nyMarkerBatch::setPointsAllowed(false);
    const QImage shinyQuads = view->grabFrame();
    nyMarkerBatch::setPointsAllowed(true);
    EXPECT_GT(differingPixels(shiny, matte, 24), 50);
    EXPECT_LE(differingPixels(shiny, shinyQuads, 2), 2);
    view->makeCurrent();
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);

    view->makeCurrent();
    nyMarkerBatch batch;
    const QVector<nyV3d> centres{{-4.0f, 3.0f, 0.0f}, {6.0f, 6.0f, 0.0f}, {-9.6f, -3.0f, 0.0f}};
    ASSERT_TRUE(batch.drawShaded(centres, 1, 1.5f, *scene->m_ballMarker));
    EXPECT_EQ(batch.lastPointCount(), 2);
    nyMarkerBatch::setPointsAllowed(false);
    ASSERT_TRUE(batch.drawShaded(centres, 1, 1.5f, *scene->m_ballMarker));
    nyMarkerBatch::setPointsAllowed(true);
    EXPECT_EQ(batch.lastPointCount(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    view->camera().m_perspective = true;
    EXPECT_FALSE(isBackground(60, 70)); // the marker at pixel (60, 70) still shows
    view->makeCurrent();
    ASSERT_TRUE(batch.drawShaded(centres, 1, 1.5f, *scene->m_ballMarker));
    EXPECT_EQ(batch.lastPointCount(), 0);
}
