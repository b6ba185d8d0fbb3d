#include "nyRecordingServices.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlPie.h"
#include "scene/nyGlQuad2d.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "view/nyGlAxesTriad.h"
#include "view/nyGlWidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QColor BACKGROUND(0, 0, 80);

// A shown 400 x 300 view with the triad shown and taking the mouse, looking down -z.
class GlAxesTriad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<nyGlWidget>();
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(view->isValid());
        view->setBackgroundColor(BACKGROUND);
        view->m_triadShown = true;
        view->m_triadInteractive = true;
        view->camera().setViewSize(20.0, 20.0);
        view->camera().m_sceneBoxMin = {-10.0, -10.0, -10.0};
        view->camera().m_sceneBoxMax = {10.0, 10.0, 10.0};
        view->grabFrame(); // one paint: the triad camera follows the view camera
    }

    nyGlAxesTriad& triad() { return *view->triad(); }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos)
    {
        QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void move(Qt::MouseButtons buttons, QPoint pos)
    {
        send(QEvent::MouseMove, Qt::NoButton, buttons, pos);
    }
    void press(QPoint pos) { send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pos); }
    void release(QPoint pos)
    {
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
    }

    // Window pixel of a triad-space point.
    QPoint triadPixel(const nyV3d& p)
    {
        double x = 0.0, y = 0.0;
        const nyViewport corner = nyGlAxesTriad::cornerViewport(view->width(), view->height());
        EXPECT_TRUE(triad().triadCamera().projectToWindow(toDouble(p), corner, x, y));
        return QPoint(int(x + 0.5), int(y + 0.5));
    }

    // Pixels of the top-right corner that differ from the background.
    int cornerPixelsDrawn()
    {
        const QImage frame = view->grabFrame();
        int drawn = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = frame.width() - 150; x < frame.width(); ++x)
                drawn += QColor(frame.pixel(x, y)) != BACKGROUND;
        return drawn;
    }

    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
};

} // namespace

TEST_F(GlAxesTriad, DrawsInTheTopRightCornerOnlyWhenShown)
{
    const int shown = cornerPixelsDrawn();
    EXPECT_GT(shown, 300);
    // Nothing of it outside the corner.
    const QImage frame = view->grabFrame();
    EXPECT_EQ(QColor(frame.pixel(100, 200)), BACKGROUND);
    EXPECT_EQ(QColor(frame.pixel(240, 20)), BACKGROUND);

    view->m_triadShown = false;
    EXPECT_EQ(cornerPixelsDrawn(), 0);

    // The frame after it keeps blending on with the usual factors and the whole viewport.
    view->m_triadShown = true;
    view->grabFrame();
    view->makeCurrent();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint source = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);
}

TEST_F(GlAxesTriad, SetSizeTwiceKeepsTheGeometry)
{
    ASSERT_EQ(triad().size(), 0.5f);
    const std::vector<float> arrow = triad().arrow(0)->m_vertices;
    const std::vector<float> disc = triad().disc(2)->m_vertices;
    const float ball = triad().ball()->m_radius;
    EXPECT_FLOAT_EQ(ball, 0.025f * 0.5f * 2.5f);
    view->makeCurrent();
    triad().setSize(0.5f);
    EXPECT_EQ(triad().arrow(0)->m_vertices, arrow);
    EXPECT_EQ(triad().disc(2)->m_vertices, disc);
    EXPECT_EQ(triad().ball()->m_radius, ball);
    ASSERT_NE(triad().letter(0), nullptr);

    triad().setSize(1.0f);
    EXPECT_NE(triad().arrow(0)->m_vertices, arrow);
    EXPECT_FLOAT_EQ(triad().ball()->m_radius, 2.0f * ball);
    // Arrow 1 is world +z: its head ends at 0.55 s along z.
    EXPECT_FLOAT_EQ(triad().head(1)->m_tip.z, 0.55f);
}

TEST_F(GlAxesTriad, PressingTheBallFitsTheViewAndLeavesTheTriadIdle)
{
    // A scene whose visible box is a 4 x 4 square about (30, 30).
    auto* scene = new nyNetScene(view.get());
    view->setScene(scene);
    scene->m_project.partCount = 1;
    auto* mesh = new nyGlStl;
    ASSERT_TRUE(mesh->allocate(3, 1, 0, false));
    const float vertices[9] = {28, 28, 0, 32, 28, 0, 30, 32, 0};
    std::copy(vertices, vertices + 9, mesh->m_vertices.begin());
    mesh->m_triangles = {0, 1, 2};
    scene->m_partMeshes[0] = mesh;
    mesh->m_box = nyBoundingBox{28, 28, 0, 32, 32, 0};

    const QPoint ball = triadPixel({0.0f, 0.0f, 0.0f});
    move(Qt::NoButton, ball);
    EXPECT_TRUE(triad().ballHovered());
    int pressesSeen = 0;
    view->m_clickMode = CLICK_MODE_CLICK_GEO;
    QObject::connect(view.get(), &nyGlWidget::clickGeo, [&](nyV3d&, nyV3d&) { ++pressesSeen; });
    press(ball);
    EXPECT_EQ(triad().dragMode(), 0);
    // The view fitted the scene box and then handled the press itself.
    EXPECT_NEAR(view->camera().target().x, 30.0, 0.5);
    EXPECT_NEAR(view->camera().target().y, 30.0, 0.5);
    EXPECT_EQ(pressesSeen, 1);
    release(ball);
    EXPECT_EQ(triad().dragMode(), 0);
}

TEST_F(GlAxesTriad, ArrowDragSlidesAlongItsAxisAndAnyReleaseEndsIt)
{
    // Looking down -z, arrow 0 (world +x) points right on the screen.
    const QPoint onArrow = triadPixel(0.3f * triad().size() * nyGlAxesTriad::axis(0));
    move(Qt::NoButton, onArrow);
    ASSERT_EQ(triad().hoveredArrow(), 0);
    EXPECT_FALSE(triad().ballHovered());
    const nyV3dDouble eye = view->camera().eye();
    press(onArrow);
    EXPECT_EQ(triad().dragMode(), 1);

    // 20 pixels right and 30 down: only the part along x moves the view, 1 unit per 20 px
    // (a 20-unit view width over 400 pixels... the view's effective width decides).
    const double unitsPerPixel = view->camera().effectiveViewWidth() / 400.0;
    move(Qt::LeftButton, onArrow + QPoint(20, 30));
    const nyV3dDouble moved = view->camera().eye() - eye;
    EXPECT_NEAR(moved.x, -20.0 * unitsPerPixel, 1e-6);
    EXPECT_NEAR(moved.y, 0.0, 1e-9);
    EXPECT_NEAR(moved.z, 0.0, 1e-9);
    EXPECT_EQ(triad().dragMode(), 1);

    // Released far from the corner.
    release(QPoint(10, 290));
    EXPECT_EQ(triad().dragMode(), 0);
}

TEST_F(GlAxesTriad, DiscDragTurnsTheViewAboutTheDiscAxis)
{
    // Disc 2 lies in the x-y plane (normal +z), facing the viewer here.
    const float s = triad().size();
    const QPoint onDisc = triadPixel({0.2f * s, 0.2f * s, 0.0f});
    move(Qt::NoButton, onDisc);
    ASSERT_EQ(triad().hoveredArrow(), -1);
    ASSERT_EQ(triad().hoveredDisc(), 2);
    const nyV3dDouble back = view->camera().back();
    press(onDisc);
    EXPECT_EQ(triad().dragMode(), 2);
    move(Qt::LeftButton, onDisc + QPoint(15, -15));
    // A turn about world z keeps the viewing direction (z) and turns the up vector.
    EXPECT_NEAR(view->camera().back().z, back.z, 1e-9);
    EXPECT_GT(std::fabs(view->camera().up().x), 1e-3);
    release(onDisc + QPoint(15, -15));
    EXPECT_EQ(triad().dragMode(), 0);
}

TEST_F(GlAxesTriad, LettersAreDrawnAtTheirImageSizeAndReadOnTheDefaultBackground)
{
    view->setBackgroundColor(QColor(200, 200, 255));
    const QImage frame = view->grabFrame();
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(triad().letter(k), nullptr);
        // One texel per pixel.
        EXPECT_EQ(triad().letter(k)->m_size, 16.0f) << k;
        // The letter's box starts where the point 0.6 s along the axis projects: dark ink with
        // a light rim, neither of which the arrows, discs or background have.
        const QPoint corner = triadPixel(0.6f * triad().size() * nyGlAxesTriad::axis(k));
        int ink = 0, rim = 0;
        for (int y = corner.y(); y < corner.y() + 16; ++y)
            for (int x = corner.x(); x < corner.x() + 16; ++x) {
                const QColor c(frame.pixel(x, y));
                ink += std::max({c.red(), c.green(), c.blue()}) < 80;
                rim += std::min({c.red(), c.green(), c.blue()}) > 235;
            }
        EXPECT_GE(ink, 15) << "letter " << k;
        EXPECT_GE(rim, 10) << "letter " << k;
    }
}
