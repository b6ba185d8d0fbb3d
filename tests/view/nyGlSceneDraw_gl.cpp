#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyTopDownView.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlWidget.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// A shown 200 x 200 view looking down the display -z axis at a 20 x 20 region about the
// origin (10 pixels per unit) with a scene owned by the view.
class GlSceneDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openTopDownView(view, scene, BACKGROUND));
        scene->m_ballMarker = new nyGlSphere;
        scene->m_ballMarker->build(1.0f, 16);
    }

    QColor pixel(int x, int y)
    {
        const QImage frame = view->grabFrame();
        return QColor(frame.pixel(x, y));
    }
    bool isBackground(int x, int y) { return pixel(x, y) == BACKGROUND; }

    // A triangle of part 0 over the middle of the view at display depth z, coloured green.
    void addGreenTriangle(float z)
    {
        auto* mesh = new nyGlStl;
        scene->m_partMeshes[0] = mesh;
        ASSERT_TRUE(mesh->allocate(3, 1, 0, false));
        const float vertices[9] = {-8, -8, z, 8, -8, z, 0, 8, z};
        for (int i = 0; i < 9; ++i)
            mesh->m_vertices[i] = vertices[i];
        for (int v = 0; v < 3; ++v)
            mesh->m_normals[3 * v + 2] = 1.0f;
        mesh->m_triangles = {0, 1, 2};
        mesh->setVertexColors(QColor(0, 255, 0));
    }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
    nyNetScene* scene = nullptr;
};

bool isMagenta(const QColor& c)
{
    return c.red() > 100 && c.blue() > 100 && c.green() < 60;
}

} // namespace

TEST_F(GlSceneDraw, MonitorMarkerIsDrawnAtItsDisplayPosition)
{
    // Model (5, 3, 2) is display (3, 2, 5): window pixel (100 + 30, 100 - 20).
    auto* point = new nyMonitorPointNode;
    point->m_part = 0;
    point->m_position = {5.0f, 3.0f, 2.0f};
    scene->m_monitorPoints.append(point);
    EXPECT_TRUE(isMagenta(pixel(130, 80)));
    // Not where the model coordinates would put it unmapped.
    EXPECT_TRUE(isBackground(150, 70));

    // Hidden with its part or its kind.
    scene->m_partVisible[0] = false;
    EXPECT_TRUE(isBackground(130, 80));
    scene->m_partVisible[0] = true;
    scene->m_monitorKindVisible[point->m_type] = false;
    EXPECT_TRUE(isBackground(130, 80));
    scene->m_monitorKindVisible[point->m_type] = true;
    // Highlighted in orange.
    point->m_highlighted = true;
    const QColor orange = pixel(130, 80);
    EXPECT_GT(orange.red(), 100);
    EXPECT_GT(orange.green(), 30);
    EXPECT_LT(orange.blue(), 30);
}

TEST_F(GlSceneDraw, ProjectedPointsAreRedMarkersWhileShown)
{
    // Model (5, 3, 2) is display (3, 2, 5): window pixel (130, 80); model (0, -5, 0) is
    // pixel (50, 100).
    scene->m_pointMarker = new nyGlSphere;
    scene->m_pointMarker->build(1.0f, 16);
    scene->m_showProjectedPoints = true;
    EXPECT_TRUE(isBackground(130, 80)); // no projector yet
    scene->m_pointProjector = new nyPointProjector;
    scene->m_pointProjector->m_points = {{5.0f, 3.0f, 2.0f}, {0.0f, -5.0f, 0.0f}};
    scene->m_pointProjector->addPointName(QStringLiteral("A"));
    scene->m_pointProjector->addPointName(QStringLiteral("B"));

    for (const QPoint& at : {QPoint(130, 80), QPoint(50, 100)}) {
        const QColor c = pixel(at.x(), at.y());
        EXPECT_GT(c.red(), 100) << at.x();
        EXPECT_LT(c.green(), 40) << at.x();
        EXPECT_LT(c.blue(), 40) << at.x();
    }
    EXPECT_TRUE(isBackground(150, 70)); // not at the unmapped model coordinates
    EXPECT_TRUE(isBackground(100, 100));

    // "Projected points" unticked: gone.
    scene->m_showProjectedPoints = false;
    EXPECT_TRUE(isBackground(130, 80));
    EXPECT_TRUE(isBackground(50, 100));
}

TEST_F(GlSceneDraw, HiddenPartLeavesTheBackground)
{
    ASSERT_NO_FATAL_FAILURE(addGreenTriangle(0.0f));

    const QColor shown = pixel(100, 110);
    EXPECT_GT(shown.green(), 100);
    EXPECT_LT(shown.red(), 30);
    scene->m_partVisible[0] = false;
    EXPECT_TRUE(isBackground(100, 110));
}

// Parts are drawn opaque, but what comes after them is still blended: a translucent stencil
// marker over a part shows the part through it.
TEST_F(GlSceneDraw, TranslucentMarkersOverAPartAreStillBlended)
{
    ASSERT_NO_FATAL_FAILURE(addGreenTriangle(-1.0f));
    auto* stencil = new nyGapStencil;
    stencil->setPointCount(1);
    nyStgPoint master; // model (0, 0, 0): display (0, 0, 0), over the part
    stencil->setPoint(0, master);
    stencil->addMasterPoint(1);
    scene->m_stencils.append(stencil);
    scene->m_stencilFlags.append(1);
    scene->m_stgBallScale = 1.5f;

    const QColor over = pixel(100, 100);
    EXPECT_GT(over.red(), 60);   // the magenta marker
    EXPECT_GT(over.green(), 60); // and the green part through it
    const QColor part = pixel(100, 125);
    EXPECT_GT(part.green(), 100);
    EXPECT_LT(part.red(), 30);
    view->makeCurrent();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GlSceneDraw, HidingTheFastenerTypeBringsTheHoleGlyphBack)
{
    auto* stage = new nyOperationStage;
    scene->appendStage(stage);
    scene->m_currentStage = 0;
    scene->m_treesFilled = true;
    // A hole whose glyph (a cone of radius 3 facing the viewer) sits at the display origin;
    // its axis runs far off screen, where the fastener glyph would be drawn.
    auto* hole = new nyHoleTerm;
    hole->partIndices = {0};
    hole->posStart = {nyV3d{500, 500, 500}};
    hole->posEnd = {nyV3d{500, 500, 501}};
    auto* cone = new nyGlCone;
    cone->setShape(nyV3d{0, 0, 0}, nyV3d{0, 0, -1}, 3.0f);
    hole->glyphs.append(cone);
    hole->glyphMatrices.append(nyMatrix4Float());
    scene->m_holes.append(hole);

    EXPECT_FALSE(isBackground(100, 100)); // an empty hole shows its glyph

    auto* fastener = new nyFastenerTerm;
    fastener->holeIndex = 0;
    fastener->partIndices = {0};
    stage->addFixture(fastener);
    hole->installedFixture = fastener;
    EXPECT_TRUE(isBackground(100, 100)); // the fastener stands for the hole

    scene->m_kindVisible[FIXTURE_FASTENER] = false;
    EXPECT_FALSE(isBackground(100, 100));

    // The trees not filled yet: no hole glyph.
    scene->m_treesFilled = false;
    EXPECT_TRUE(isBackground(100, 100));
}

TEST_F(GlSceneDraw, NetNodeMarkersAreTranslucentStencilPointsKeepTheRadius)
{
    // Stencil with one master and one slave point; the marker radius comes back.
    auto* stencil = new nyGapStencil;
    stencil->setPointCount(2);
    nyStgPoint master;
    master.x = 0.0f; // model (0, -5, 0) is display (-5, 0, 0)
    master.y = -5.0f;
    master.z = 0.0f;
    stencil->setPoint(0, master);
    nyStgPoint slave;
    slave.x = 0.0f;
    slave.y = 5.0f;
    slave.z = 0.0f;
    stencil->setPoint(1, slave);
    stencil->addMasterPoint(1);
    stencil->addSlavePoint(2);
    scene->m_stencils.append(stencil);
    scene->m_stencilFlags.append(1);
    scene->m_stgBallScale = 1.5f;

    const QImage frame = view->grabFrame();
    const QColor masterPixel(frame.pixel(50, 100));
    const QColor slavePixel(frame.pixel(150, 100));
    EXPECT_GT(masterPixel.red(), masterPixel.green()); // magenta, blended
    EXPECT_GT(slavePixel.green(), slavePixel.red());   // green
    EXPECT_FLOAT_EQ(scene->m_ballMarker->m_radius, 1.0f);

    scene->m_stencilFlags[0] = 0;
    EXPECT_TRUE(isBackground(50, 100));
}

TEST_F(GlSceneDraw, StageFixtureRangeFollowsTheColouring)
{
    auto* stage = new nyOperationStage;
    scene->appendStage(stage);
    scene->m_currentStage = 0;
    for (int i = 0; i < 2; ++i) {
        auto* hole = new nyHoleTerm;
        hole->partIndices = {0};
        hole->posStart = {nyV3d{0, 0, float(i)}};
        hole->posEnd = {nyV3d{0, 0, float(i) + 1}};
        scene->m_holes.append(hole);
        auto* fastener = new nyFastenerTerm;
        fastener->holeIndex = i;
        fastener->partIndices = {0};
        fastener->diameter = 4.0f + 2.0f * i;
        fastener->forceN = 100.0f * (i + 1);
        stage->addFixture(fastener);
    }
    view->makeCurrent();
    EXPECT_EQ(scene->drawStageFixtures(stage->terms()), (std::pair<float, float>(0.0f, 0.0f)));
    scene->m_colorByDiameter = true;
    EXPECT_EQ(scene->drawStageFixtures(stage->terms()), (std::pair<float, float>(4.0f, 6.0f)));
    scene->m_colorByTension = true; // tension wins
    EXPECT_EQ(scene->drawStageFixtures(stage->terms()), (std::pair<float, float>(100.0f, 200.0f)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlSceneDraw, ShownNetNodesAreDrawnAtTheirDisplayPositions)
{
    // One node of part 0 at model (0, -4, 3): display (-4, 3, 0), window pixel (60, 70).
    nyNetNode node;
    node.m_part = 0;
    node.m_position = {0.0f, -4.0f, 3.0f};
    scene->m_project.absoluteDisplacement = true;
    auto* net = new nyCalcNet;
    net->m_scene = scene;
    net->appendNode(scene->m_netNodes.append(node));
    scene->m_multinet = new nyMultinet(scene);
    scene->m_multinet->m_baseNet = net;
    // Scene box diagonal 100, node scale 1: marker radius 1.
    scene->m_sceneBox.extend(nyV3d{0, 0, 0});
    scene->m_sceneBox.extend(nyV3d{0, 0, 100});
    scene->m_netNodeScale = 1.0f;

    EXPECT_TRUE(isBackground(60, 70)); // no net shown
    scene->m_shownNet = 0;
    const QColor marker = pixel(60, 70);
    EXPECT_GT(marker.red(), marker.blue()); // red, blended over the background
    EXPECT_NE(marker, BACKGROUND);
    EXPECT_FLOAT_EQ(scene->m_ballMarker->m_radius, 1.0f); // left at the net-node radius
    EXPECT_TRUE(isBackground(100, 100));
}

TEST_F(GlSceneDraw, ResultLegendFollowsItsSetting)
{
    scene->m_legendImageLabel->show();
    scene->m_showGapLegend = true;
    view->grabFrame();
    EXPECT_FALSE(scene->m_legendTextLabel->isHidden());
    // Nothing coloured by fixtures or holes: their legend is hidden.
    EXPECT_TRUE(scene->m_legendImageLabel->isHidden());
    scene->m_showGapLegend = false;
    view->grabFrame();
    EXPECT_TRUE(scene->m_legendTextLabel->isHidden());
}
