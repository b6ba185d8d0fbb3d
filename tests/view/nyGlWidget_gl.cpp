/*
 * Drives a shown nyGlWidget with synthetic Qt mouse and wheel events and checks what reaches its
 * camera, its signals and its grabbed frames. The fixture makes a 200 by 200 view, waits until it
 * is exposed and valid, then gives the camera a 20 by 20 view size and a scene box. Tests that
 * need a scene add one through addScene, which makes the view its Qt parent. The event helpers
 * send each event synchronously, so every check sees the result of the events before it.
 * underPixel maps a window pixel onto the camera's target plane and is the reference for the zoom
 * and pan checks.
 */
#include "fem/nyFemViewReportSink.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "scene/nyGlCone.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlWidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A shown 200 x 200 view looking down -z at a 20 x 20 region about the origin (10 pixels per
// unit), with a scene box around it.
class GlWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<nyGlWidget>();
        view->resize(200, 200);
        view->show();
        // The viewport and window-height checks that follow rely on the view having been shown and
        // exposed, so that the resize has reached the camera.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(view->isValid());
        ASSERT_EQ(view->camera().m_viewportWidth, 200);
        ASSERT_EQ(view->camera().m_windowHeight, 200);
        nyGlCamera& camera = view->camera();
        // With 200 pixels across 20 units, one unit is 10 pixels about the centre pixel (100,
        // 100); later tests rely on this, e.g. pixel (150, 50) is 5 units right and 5 units up.
        camera.setViewSize(20.0, 20.0);
        camera.m_sceneBoxMin = {-5.0, -5.0, -5.0};
        camera.m_sceneBoxMax = {5.0, 5.0, 5.0};
    }

    // A scene owned by the view.
    nyNetScene* addScene()
    {
        // With the view as Qt parent, the view deletes the scene; a test deletes it itself only to
        // check that the view forgets it.
        auto* scene = new nyNetScene(view.get());
        view->setScene(scene);
        return scene;
    }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint pos)
    {
        // The global position is mapped from the local one, so the event carries one point in both
        // coordinate systems.
        QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void press(Qt::MouseButton button, QPoint pos)
    {
        // A press sends the button both as the event's button and as the only held button.
        send(QEvent::MouseButtonPress, button, button, pos);
    }
    void release(Qt::MouseButton button, QPoint pos)
    {
        // A release sends no held buttons, because the released button is no longer down.
        send(QEvent::MouseButtonRelease, button, Qt::NoButton, pos);
    }
    void move(Qt::MouseButtons buttons, QPoint pos)
    {
        // A move changes no button; buttons lists what is held during the move, which tells a drag
        // from a hover.
        send(QEvent::MouseMove, Qt::NoButton, buttons, pos);
    }
    // One wheel event at pos; true when the view accepted it.
    bool wheel(int delta, QPoint pos, bool horizontal = false)
    {
        // A delta of 120 is one wheel notch in Qt's angle units; with horizontal set, the delta
        // goes into x instead of y.
        const QPoint angle = horizontal ? QPoint(delta, 0) : QPoint(0, delta);
        QWheelEvent event(QPointF(pos), QPointF(view->mapToGlobal(pos)), QPoint(), angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
        // The accepted flag is read after sendEvent returns, so it shows whether the view's
        // handler took the event or ignored it.
        return event.isAccepted();
    }

    nyGlCamera& camera() { return view->camera(); }
    nyV3dDouble underPixel(int x, int y)
    {
        // Uses the camera's current viewport, so the result follows any zoom or pan that has
        // already been applied.
        return camera().windowToTargetPlane(x, y, camera().viewport());
    }

    // Declared before view, so it is destroyed after the view, since members are destroyed in
    // reverse order.
    nyRecordingServices services;
    std::unique_ptr<nyGlWidget> view;
};

// Compares component by component, so one tolerance applies to each axis separately.
void expectNear(const nyV3dDouble& a, const nyV3dDouble& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(GlWidget, StartsWithItsDefaults)
{
    // A second widget that is never shown or changed by SetUp, so these values come from
    // construction alone.
    nyGlWidget fresh;
    EXPECT_EQ(fresh.m_clickMode, CLICK_MODE_IDLE);
    EXPECT_EQ(fresh.scene(), nullptr);
    EXPECT_DOUBLE_EQ(fresh.m_wheelFactor, 0.9);
    EXPECT_EQ(fresh.backgroundColor(), QColor(0, 0, 255));
    EXPECT_EQ(fresh.sizeHint(), QSize(400, 400));
    EXPECT_EQ(fresh.minimumSizeHint(), QSize(50, 50));
    EXPECT_TRUE(fresh.hasMouseTracking());
    // By default the eye is one unit along +z with up along +y.
    expectNear(fresh.camera().eye(), {0.0, 0.0, 1.0}, 1e-12);
    expectNear(fresh.camera().up(), {0.0, 1.0, 0.0}, 1e-12);
    EXPECT_TRUE(fresh.format().sampleBuffers());
}

TEST_F(GlWidget, RubberBandInSelectRectMode)
{
    addScene();
    view->m_clickMode = CLICK_MODE_SELECT_RECT;
    QSignalSpy rects(view.get(), &nyGlWidget::selectRect);

    // Press and release without a move: equal corners.
    press(Qt::LeftButton, QPoint(30, 40));
    EXPECT_TRUE(view->m_rubberBandActive);
    release(Qt::LeftButton, QPoint(30, 40));
    EXPECT_FALSE(view->m_rubberBandActive);
    ASSERT_EQ(rects.count(), 1);
    // The signal carries start x, start y, end x and end y as floats in window pixels.
    EXPECT_EQ(rects.at(0), (QList<QVariant>{30.0f, 40.0f, 30.0f, 40.0f}));

    // A drag reports the corners as dragged, not ordered.
    press(Qt::LeftButton, QPoint(150, 160));
    move(Qt::LeftButton, QPoint(120, 100));
    move(Qt::LeftButton, QPoint(20, 10));
    // A second press during the band moves only the end corner.
    press(Qt::LeftButton, QPoint(60, 70));
    // The start corner stays at the first press, and the end is taken from the second press and
    // its release at (60, 70), not from the last move to (20, 10).
    EXPECT_EQ(view->m_rubberBandStart[0], 150.0f);
    EXPECT_EQ(view->m_rubberBandStart[1], 160.0f);
    release(Qt::LeftButton, QPoint(60, 70));
    ASSERT_EQ(rects.count(), 2);
    EXPECT_EQ(rects.at(1), (QList<QVariant>{150.0f, 160.0f, 60.0f, 70.0f}));

    // The band is drawn in red while it is dragged.
    press(Qt::LeftButton, QPoint(40, 40));
    move(Qt::LeftButton, QPoint(160, 160));
    // A black background makes the band stand out: (100, 40) and (160, 100) lie on the top and
    // right edges of the band from (40, 40) to (160, 160), and the centre stays black, so only the
    // outline is drawn.
    view->setBackgroundColor(QColor(0, 0, 0));
    const QImage frame = view->grabFrame();
    EXPECT_EQ(QColor(frame.pixel(100, 40)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(frame.pixel(160, 100)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(frame.pixel(100, 100)), QColor(0, 0, 0));
    // The release ends the band, so the view is not left in an active drag.
    release(Qt::LeftButton, QPoint(160, 160));
}

TEST_F(GlWidget, WithoutASceneClicksAndTheWheelDoNothing)
{
    QSignalSpy rects(view.get(), &nyGlWidget::selectRect);
    QSignalSpy highlights(view.get(), &nyGlWidget::highlightNode);
    QSignalSpy nodes(view.get(), &nyGlWidget::selectNode);
    int rays = 0;
    QObject::connect(view.get(), &nyGlWidget::clickGeo, [&](nyV3d&, nyV3d&) { ++rays; });

    const nyV3dDouble eye = camera().eye();
    const double width = camera().viewWidth();
    // The same press, drag, release, hover and wheel sequence runs in each click mode against a
    // view that has no scene.
    for (nyGlMouseClickMode mode :
         {CLICK_MODE_SELECT_RECT, CLICK_MODE_SELECT_NODE, CLICK_MODE_CLICK_GEO}) {
        view->m_clickMode = mode;
        press(Qt::LeftButton, QPoint(50, 50));
        move(Qt::LeftButton, QPoint(60, 60));
        release(Qt::LeftButton, QPoint(60, 60));
        move(Qt::NoButton, QPoint(70, 70));
        // Without a scene the view ignores the wheel event, so the helper returns false.
        EXPECT_FALSE(wheel(120, QPoint(80, 80)));
    }
    EXPECT_FALSE(view->m_rubberBandActive);
    // The sum of all counts is zero only if no signal fired in any mode.
    EXPECT_EQ(rects.count() + highlights.count() + nodes.count() + rays, 0);
    EXPECT_EQ(camera().eye(), eye);
    EXPECT_EQ(camera().viewWidth(), width);

    // Right-button navigation still moves the camera.
    view->m_navigationMode = 1;
    press(Qt::RightButton, QPoint(100, 100));
    move(Qt::RightButton, QPoint(130, 100));
    EXPECT_NE(camera().eye(), eye);
}

TEST_F(GlWidget, ClickGeoModeReportsTheRayUnderTheCursor)
{
    addScene();
    view->m_clickMode = CLICK_MODE_CLICK_GEO;
    QSignalSpy highlights(view.get(), &nyGlWidget::highlightNode);
    QList<std::pair<nyV3d, nyV3d>> rays;
    QObject::connect(view.get(), &nyGlWidget::clickGeo, [&](nyV3d& start, nyV3d& ray) {
        rays.append({start, ray});
    });

    // The ray is emitted on the press itself; no move or release is needed.
    press(Qt::LeftButton, QPoint(150, 50));
    ASSERT_EQ(rays.size(), 1);
    const nyV3d start = rays[0].first, ray = rays[0].second;
    // 10 pixels per unit about the centre, window y down; the ray looks down -z from the near
    // plane in front of the scene box.
    EXPECT_NEAR(start.x, 5.0f, 1e-5f);
    EXPECT_NEAR(start.y, 5.0f, 1e-5f);
    EXPECT_GT(start.z, 5.0f);
    EXPECT_NEAR(ray.x, 0.0f, 1e-6f);
    EXPECT_NEAR(ray.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ray.z, -1.0f, 1e-6f);

    // Hovering empty space reports -1 on every move.
    move(Qt::NoButton, QPoint(10, 10));
    move(Qt::NoButton, QPoint(12, 10));
    ASSERT_EQ(highlights.count(), 2);
    EXPECT_EQ(highlights.at(1).at(0).toInt(), -1);
}

TEST_F(GlWidget, SelectNodeModeHoversAndSelectsAHoleGlyph)
{
    // One stage, one hole in part 0 and one cone glyph of radius 1 at the origin, facing the
    // viewer at the centre pixel (100, 100).
    nyNetScene* scene = addScene();
    auto* stage = new nyOperationStage;
    scene->appendStage(stage);
    scene->m_currentStage = 0;
    auto* hole = new nyHoleTerm;
    hole->partIndices = {0};
    hole->posStart = {nyV3d{0, 0, 0}};
    hole->posEnd = {nyV3d{0, 0, 1}};
    auto* cone = new nyGlCone;
    cone->setShape(nyV3d{0, 0, 0}, nyV3d{0, 0, -1}, 1.0f); // ring in z = 0, facing +z
    cone->buildPickCache();
    hole->glyphs.append(cone);
    hole->glyphMatrices.append(nyMatrix4Float());
    scene->m_holes.append(hole);
    scene->m_sceneBox.extend(nyV3d{-5, -5, -5});
    scene->m_sceneBox.extend(nyV3d{5, 5, 5});

    view->m_clickMode = CLICK_MODE_SELECT_NODE;
    QSignalSpy highlights(view.get(), &nyGlWidget::highlightNode);
    QSignalSpy nodes(view.get(), &nyGlWidget::selectNode);
    QSignalSpy fast(view.get(), &nyGlWidget::selectFast);

    // Until the glyphs are loaded hovering reports nothing.
    move(Qt::NoButton, QPoint(100, 100));
    EXPECT_EQ(highlights.count(), 0);

    // m_pickingReady gates picking on hover: the same move that reported nothing before now
    // reports the hole.
    scene->m_pickingReady = true;
    move(Qt::NoButton, QPoint(100, 100));
    ASSERT_EQ(highlights.count(), 1);
    // 0 is the hole's position in m_holes, where it is the only entry.
    EXPECT_EQ(highlights.at(0).at(0).toInt(), 0);
    EXPECT_EQ(view->m_hoveredIndex, 0);

    // A left click emits selectNode and a right click emits selectFast, each with the hovered hole
    // index.
    press(Qt::LeftButton, QPoint(100, 100));
    release(Qt::LeftButton, QPoint(100, 100));
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0).at(0).toInt(), 0);
    press(Qt::RightButton, QPoint(100, 100));
    release(Qt::RightButton, QPoint(100, 100));
    ASSERT_EQ(fast.count(), 1);
    EXPECT_EQ(fast.at(0).at(0).toInt(), 0);

    // Off the glyph: -1, and clicks select nothing.
    move(Qt::NoButton, QPoint(10, 10));
    EXPECT_EQ(highlights.last().at(0).toInt(), -1);
    press(Qt::LeftButton, QPoint(10, 10));
    press(Qt::RightButton, QPoint(10, 10));
    // After the hover reports -1, neither button emits a selection, so each count stays at 1.
    EXPECT_EQ(nodes.count(), 1);
    EXPECT_EQ(fast.count(), 1);
}

TEST_F(GlWidget, WheelZoomsOneStepPerEventAboutTheCursor)
{
    addScene();
    const QPoint cursor(140, 60);
    // The world point under the cursor before any zoom; a zoom about the cursor must keep it under
    // the cursor.
    const nyV3dDouble grabbed = underPixel(cursor.x(), cursor.y());

    // +120 and +480 both zoom in by 1 / 0.9.
    ASSERT_TRUE(wheel(120, cursor));
    // 20 times the default factor 0.9 gives 18, and the grabbed point stays under the off-centre
    // cursor.
    EXPECT_NEAR(camera().viewWidth(), 20.0 * 0.9, 1e-9);
    expectNear(underPixel(cursor.x(), cursor.y()), grabbed, 1e-9);
    // 480 is four notches, yet the width only goes from 18 to 16.2: each event is one step,
    // whatever its delta.
    ASSERT_TRUE(wheel(480, cursor));
    EXPECT_NEAR(camera().viewWidth(), 20.0 * 0.9 * 0.9, 1e-9);
    expectNear(underPixel(cursor.x(), cursor.y()), grabbed, 1e-9);
    // A backward turn zooms out; the reversed wheel swaps the directions.
    ASSERT_TRUE(wheel(-240, cursor));
    EXPECT_NEAR(camera().viewWidth(), 20.0 * 0.9, 1e-9);
    // With m_reverseWheel set, a forward turn zooms out: 18 / 0.9 = 20.
    view->m_reverseWheel = true;
    ASSERT_TRUE(wheel(120, cursor));
    EXPECT_NEAR(camera().viewWidth(), 20.0, 1e-9);
    // A horizontal wheel is not taken.
    EXPECT_FALSE(wheel(120, cursor, true));
    EXPECT_NEAR(camera().viewWidth(), 20.0, 1e-9);
}

TEST_F(GlWidget, RightDragPansAndTurns)
{
    // Pan: the grabbed world point follows the cursor.
    view->m_navigationMode = 1;
    const nyV3dDouble grabbed = underPixel(60, 80);
    press(Qt::RightButton, QPoint(60, 80));
    move(Qt::RightButton, QPoint(90, 70));
    move(Qt::RightButton, QPoint(130, 150));
    // After two moves, the point grabbed at (60, 80) lies under (130, 150), so the pan follows the
    // whole drag.
    expectNear(underPixel(130, 150), grabbed, 1e-9);
    release(Qt::RightButton, QPoint(130, 150));

    // Turn: a drag across the whole (square) view turns by pi about the box centre, which
    // stays where it is on the screen.
    nyGlWidget& v = *view;
    v.m_navigationMode = 0;
    camera().lookAt({0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    // The box centre (2, 2, 0) is off the camera target, so the check shows that the turn pivots
    // about the box centre.
    camera().m_sceneBoxMin = {1.0, 1.0, -1.0};
    camera().m_sceneBoxMax = {3.0, 3.0, 1.0};
    double cx = 0, cy = 0;
    // The window position of the box centre before the turn, compared after it.
    ASSERT_TRUE(camera().projectToWindow({2.0, 2.0, 0.0}, camera().viewport(), cx, cy));
    press(Qt::RightButton, QPoint(50, 100));
    // Half the view to the right: a quarter turn about up; the front of the scene follows the
    // cursor, so the eye swings to -x.
    move(Qt::RightButton, QPoint(150, 100));
    expectNear(camera().back(), {-1.0, 0.0, 0.0}, 1e-9);
    double nx = 0, ny = 0;
    ASSERT_TRUE(camera().projectToWindow({2.0, 2.0, 0.0}, camera().viewport(), nx, ny));
    // After the quarter turn the box centre projects to the same window position within 1e-6
    // pixels.
    EXPECT_NEAR(nx, cx, 1e-6);
    EXPECT_NEAR(ny, cy, 1e-6);
}

TEST_F(GlWidget, PresetsAndZoomFitFrameTheSceneBox)
{
    nyNetScene* scene = addScene();
    view->setViewPreset(4); // along +z with up +x
    expectNear(camera().back(), {0.0, 0.0, 1.0}, 1e-12);
    expectNear(camera().up(), {1.0, 0.0, 0.0}, 1e-12);
    // The 10 x 10 box fills the square view.
    EXPECT_NEAR(camera().viewWidth(), 10.0, 1e-9);
    // Preset 5 looks along +x with up along -y.
    view->setViewPreset(5);
    expectNear(camera().back(), {1.0, 0.0, 0.0}, 1e-12);
    expectNear(camera().up(), {0.0, -1.0, 0.0}, 1e-12);
    // Other presets only fit.
    camera().zoom(4.0);
    view->setViewPreset(7);
    expectNear(camera().back(), {1.0, 0.0, 0.0}, 1e-12);
    EXPECT_NEAR(camera().viewWidth(), 10.0, 1e-9);

    // zoomFit takes the scene's visible box; a scene with nothing visible leaves the camera.
    view->zoomFit();
    // The scene shows nothing, so the camera ends up with no scene box, and the earlier width of
    // 10 is kept.
    EXPECT_FALSE(camera().hasSceneBox());
    EXPECT_NEAR(camera().viewWidth(), 10.0, 1e-9);
    // A finite target shows that fitting an empty box put no NaN or infinity into the camera.
    EXPECT_TRUE(std::isfinite(camera().target().x));
    (void)scene;
}

TEST_F(GlWidget, GrabFrameShowsTheBackgroundColourAndSaveShotWritesIt)
{
    view->setBackgroundColor(QColor(10, 200, 30));
    const QImage frame = view->grabFrame();
    ASSERT_EQ(frame.size(), QSize(200, 200));
    // The grabbed frame has no alpha channel, so its pixels compare directly with opaque colours.
    EXPECT_FALSE(frame.hasAlphaChannel());
    EXPECT_EQ(QColor(frame.pixel(100, 100)), QColor(10, 200, 30));

    // saveShot writes shot.png into the nyTestDir folder, where it is read back below.
    nyTestDir dir;
    view->setBackgroundColor(QColor(200, 200, 255));
    ASSERT_TRUE(view->saveShot());
    const QImage shot(dir.file("shot.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(100, 100)), QColor(200, 200, 255));
}

TEST_F(GlWidget, LightAndBlendingStateAfterSetUp)
{
    // The GL state queries below need the view's context to be current.
    view->makeCurrent();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    view->setLightBrightness(1.7f);
    // Brightness above 1 is clamped to 1.
    EXPECT_EQ(view->lightBrightness(), 1.0f);
    view->setLightBrightness(0.25f);
    // The context is made current again before each query, whatever the setter left current.
    view->makeCurrent();
    GLfloat diffuse[4] = {0, 0, 0, 0};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.25f);

    view->onActionLighting(); // off: ambient only
    view->makeCurrent();
    GLfloat ambient[4] = {0, 0, 0, 0};
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    // With lighting off, the light is fully ambient with no diffuse part.
    EXPECT_FLOAT_EQ(ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(diffuse[0], 0.0f);
    EXPECT_FALSE(view->m_lighting);
}

TEST_F(GlWidget, ADeletedSceneIsForgotten)
{
    nyNetScene* scene = addScene();
    EXPECT_EQ(view->scene(), scene);
    // Deleting the scene directly must clear the view's pointer to it.
    delete scene;
    EXPECT_EQ(view->scene(), nullptr);
    view->m_clickMode = CLICK_MODE_CLICK_GEO;
    int rays = 0;
    QObject::connect(view.get(), &nyGlWidget::clickGeo, [&](nyV3d&, nyV3d&) { ++rays; });
    // With no scene, a press in click-geo mode must not compute a ray.
    press(Qt::LeftButton, QPoint(50, 50));
    EXPECT_EQ(rays, 0);
}

TEST_F(GlWidget, FiniteElementLoaderMessagesReachTheViewSignals)
{
    QList<std::pair<QString, int>> lines;
    // A lambda, not a QSignalSpy, records each log line, with the kind kept as an int.
    QObject::connect(view.get(), &nyGlWidget::sigAddLogString, [&](QString text, nyLogType kind) {
        lines.append({text, int(kind)});
    });
    QSignalSpy percents(view.get(), &nyGlWidget::sigLoadingSet);
    QSignalSpy starts(view.get(), &nyGlWidget::sigLoadingStart);
    // The sink forwards its calls to the view's signals: one start, one percentage and one log
    // line.
    nyFemViewReportSink sink(view.get());
    sink.loadingStart();
    sink.loadingSet(40);
    sink.addLogString("Error in the data file format:\n", LOG_TYPE_FILE_ERROR);
    EXPECT_EQ(starts.count(), 1);
    ASSERT_EQ(percents.count(), 1);
    EXPECT_EQ(percents.at(0).at(0).toInt(), 40);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].first, QString("Error in the data file format:\n"));
    EXPECT_EQ(lines[0].second, 128);
}
