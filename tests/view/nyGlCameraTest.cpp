#include "view/nyGlCamera.h"

#include "nyTestBytes.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void expectNear(const nyV3dDouble& a, const nyV3dDouble& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Normalised device point of a world point through projection x view.
nyV3dDouble ndcOf(const nyGlCamera& camera, const nyV3dDouble& point)
{
    nyMatrix4Double projection, view, both;
    camera.projectionMatrix(projection);
    camera.viewMatrix(view);
    multiplyMatrix4Double(both, projection, view);
    nyV3dDouble p = point;
    both.transformPoint(p);
    return p;
}

// A camera looking at (1, 2, 3) from an oblique direction, 640 x 480 viewport.
nyGlCamera obliqueCamera(bool perspective)
{
    nyGlCamera camera;
    camera.m_viewportWidth = 640;
    camera.m_viewportHeight = 480;
    camera.m_windowHeight = 480;
    camera.lookAt({6.0, 5.0, 9.0}, {1.0, 2.0, 3.0}, {0.0, 1.0, 0.0});
    camera.setViewSize(8.0, 6.0);
    camera.m_sceneBoxMin = {-2.0, -1.0, 0.0};
    camera.m_sceneBoxMax = {4.0, 3.0, 5.0};
    camera.m_perspective = perspective;
    return camera;
}

} // namespace

TEST(GlCamera, LookAtBuildsARightHandedUnitFrame)
{
    nyGlCamera camera;
    camera.lookAt({0.0, 0.0, 5.0}, {0.0, 0.0, 1.0}, {0.0, 3.0, 0.5});
    expectNear(camera.back(), {0.0, 0.0, 1.0});
    expectNear(camera.up(), {0.0, 1.0, 0.0});
    expectNear(camera.right(), {1.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(camera.eyeDistance(), 4.0);
    EXPECT_TRUE(camera.isDirty());

    // The view matrix takes the target to the origin and the eye onto +z.
    nyMatrix4Double view;
    camera.viewMatrix(view);
    EXPECT_FALSE(camera.isDirty());
    nyV3dDouble eye = camera.eye();
    view.transformPoint(eye);
    expectNear(eye, {0.0, 0.0, 4.0});

    camera = obliqueCamera(false);
    EXPECT_NEAR(dot(camera.right(), camera.up()), 0.0, 1e-12);
    EXPECT_NEAR(dot(camera.up(), camera.back()), 0.0, 1e-12);
    expectNear(cross(camera.right(), camera.up()), camera.back(), 1e-12);
}

TEST(GlCamera, EffectiveViewSizeMatchesTheViewportAspect)
{
    struct Case
    {
        int viewportWidth, viewportHeight;
        double viewWidth, viewHeight;
        double width, height;
    };
    const Case cases[] = {
        {800, 400, 10.0, 10.0, 20.0, 10.0}, // wide viewport widens the view
        {800, 400, 30.0, 10.0, 30.0, 15.0}, // wide request: height follows the width
        {400, 800, 10.0, 10.0, 10.0, 20.0}, // tall viewport
        {0, 0, 2.0, 3.0, 3.0, 3.0},         // sides below 0.5 count as 0.5: aspect 1
    };
    for (const Case& c : cases) {
        nyGlCamera camera;
        camera.m_viewportWidth = c.viewportWidth;
        camera.m_viewportHeight = c.viewportHeight;
        camera.setViewSize(c.viewWidth, c.viewHeight);
        EXPECT_DOUBLE_EQ(camera.effectiveViewWidth(), c.width) << c.viewportWidth;
        EXPECT_DOUBLE_EQ(camera.effectiveViewHeight(), c.height) << c.viewportWidth;
    }
}

TEST(GlCamera, ProjectionDepthRangeFollowsTheSceneBox)
{
    // Empty box: the range runs from -1e20 - 1 to 1e20 + 1, clamped to 1e20 either side.
    nyGlCamera camera;
    camera.m_viewportWidth = 600;
    camera.m_viewportHeight = 600;
    camera.setViewSize(4.0, 2.0);
    nyMatrix4Double projection;
    camera.projectionMatrix(projection);
    EXPECT_DOUBLE_EQ(projection[0], 0.5);
    EXPECT_DOUBLE_EQ(projection[5], 0.5);
    EXPECT_DOUBLE_EQ(projection[10], 2.0 / -2e20);
    EXPECT_DOUBLE_EQ(projection[14], 0.0);
    EXPECT_DOUBLE_EQ(projection[11], 0.0);
    EXPECT_DOUBLE_EQ(projection[15], 1.0);

    // A box from z = -3 to 2 in eye space: near 3, far -4; the box front maps inside (-1, 1).
    camera.lookAt({0.0, 0.0, 10.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    camera.m_sceneBoxMin = {-1.0, -1.0, -3.0};
    camera.m_sceneBoxMax = {1.0, 1.0, 2.0};
    camera.projectionMatrix(projection);
    EXPECT_DOUBLE_EQ(projection[10], 2.0 / (-4.0 - 3.0));
    EXPECT_DOUBLE_EQ(projection[14], -(3.0 - 4.0) / (-4.0 - 3.0));
    EXPECT_NEAR(ndcOf(camera, {0.0, 0.0, 3.0}).z, -1.0, 1e-12);
    EXPECT_NEAR(ndcOf(camera, {0.0, 0.0, -4.0}).z, 1.0, 1e-12);

    // Perspective: centre of projection at d on the back axis, w = 1 - z / d.
    camera.m_perspective = true;
    const double d = camera.perspectiveDistance();
    EXPECT_DOUBLE_EQ(d, std::sqrt(4.0 * 4.0 + 4.0 * 4.0) * 50.0 / 42.0);
    camera.projectionMatrix(projection);
    EXPECT_DOUBLE_EQ(projection[11], -1.0 / d);
    const double inFront = ndcOf(camera, {0.0, 0.0, 1.9}).z;
    const double behind = ndcOf(camera, {0.0, 0.0, -2.9}).z;
    EXPECT_GT(inFront, -1.0);
    EXPECT_LT(behind, 1.0);
    EXPECT_LT(inFront, behind);
}

TEST(GlCamera, ZoomScalesTheViewAndIgnoresNonPositiveFactors)
{
    nyGlCamera camera = obliqueCamera(false);
    nyMatrix4Double view;
    camera.viewMatrix(view); // clears the dirty flag
    for (double factor : {0.0, -1.0, NaN}) {
        camera.zoom(factor);
        EXPECT_DOUBLE_EQ(camera.viewWidth(), 8.0) << factor;
        EXPECT_DOUBLE_EQ(camera.viewHeight(), 6.0) << factor;
        EXPECT_FALSE(camera.isDirty()) << factor;
    }
    camera.zoom(2.0);
    EXPECT_DOUBLE_EQ(camera.viewWidth(), 4.0);
    EXPECT_DOUBLE_EQ(camera.viewHeight(), 3.0);
    EXPECT_TRUE(camera.isDirty());

    // Perspective: the same factors are ignored.
    camera = obliqueCamera(true);
    camera.viewMatrix(view);
    const nyV3dDouble eye = camera.eye();
    camera.zoom(0.0);
    camera.zoom(NaN);
    EXPECT_EQ(camera.eye(), eye);
    EXPECT_FALSE(camera.isDirty());

    // A view much wider than the lens: the view size shrinks and the eye comes closer, so a
    // point of the target plane moves outwards by the factor.
    camera.setViewSize(800.0, 600.0);
    const nyV3dDouble off = camera.target() + camera.right() * 100.0;
    EXPECT_NEAR(ndcOf(camera, off).x, 0.25, 1e-12);
    const double d = camera.perspectiveDistance();
    camera.zoom(1.5);
    EXPECT_TRUE(camera.isDirty());
    EXPECT_NEAR(ndcOf(camera, off).x, 0.375, 1e-12);
    EXPECT_NEAR(camera.viewWidth(), 800.0 / 1.5, 1e-9);
    expectNear(camera.target(), {1.0, 2.0, 3.0});
    EXPECT_NEAR(length(camera.eye() - camera.target()), (50.0 + d) / 1.5, 1e-9);

    // A view small against the lens: the camera walks forward and keeps its size.
    camera = obliqueCamera(true);
    camera.setViewSize(0.8, 0.6);
    const double l = 50.0 + camera.perspectiveDistance();
    const nyV3dDouble forward = -camera.back();
    camera.zoom(1.5);
    EXPECT_DOUBLE_EQ(camera.viewWidth(), 0.8);
    expectNear(camera.target(), nyV3dDouble{1.0, 2.0, 3.0} + forward * (l * 0.5), 1e-9);
    expectNear(camera.eye(), camera.target() - forward * l, 1e-9);
}

TEST(GlCamera, FitBoxFramesTheBoxAndIsStable)
{
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        nyGlCamera camera = obliqueCamera(perspective);
        const nyV3dDouble boxMin{-2.0, -1.0, 0.0}, boxMax{4.0, 3.0, 5.0};
        const nyV3dDouble back = camera.back();
        camera.fitBox(boxMin, boxMax);
        expectNear(camera.back(), back, 1e-12);

        // Every corner is inside the view and the tighter side is touched.
        double extreme = 0.0;
        for (int corner = 0; corner < 8; ++corner) {
            const nyV3dDouble p{(corner & 1) ? boxMax.x : boxMin.x,
                                (corner & 2) ? boxMax.y : boxMin.y,
                                (corner & 4) ? boxMax.z : boxMin.z};
            const nyV3dDouble ndc = ndcOf(camera, p);
            EXPECT_LE(std::fabs(ndc.x), 1.0 + 1e-9);
            EXPECT_LE(std::fabs(ndc.y), 1.0 + 1e-9);
            extreme = std::max({extreme, std::fabs(ndc.x), std::fabs(ndc.y)});
        }
        EXPECT_NEAR(extreme, 1.0, 1e-9);

        // A second fit changes nothing and leaves the matrices clean.
        const nyV3dDouble eye = camera.eye(), target = camera.target();
        const double width = camera.viewWidth(), height = camera.viewHeight();
        nyMatrix4Double view;
        camera.viewMatrix(view);
        camera.fitBox(boxMin, boxMax);
        EXPECT_EQ(camera.eye(), eye);
        EXPECT_EQ(camera.target(), target);
        EXPECT_EQ(camera.viewWidth(), width);
        EXPECT_EQ(camera.viewHeight(), height);
        EXPECT_FALSE(camera.isDirty());
    }

    // An empty box (all parts hidden) leaves the camera as it is.
    nyGlCamera camera = obliqueCamera(false);
    camera.fitBox({1e20, 1e20, 1e20}, {-1e20, -1e20, -1e20});
    EXPECT_DOUBLE_EQ(camera.viewWidth(), 8.0);
    expectNear(camera.target(), {1.0, 2.0, 3.0});
}

TEST(GlCamera, RotateTurnsAboutTheTarget)
{
    nyGlCamera camera;
    camera.lookAt({0.0, 0.0, 2.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    camera.rotate(0.0, M_PI / 2.0); // about up: the eye swings from +z to +x
    expectNear(camera.eye(), {2.0, 0.0, 0.0});
    expectNear(camera.right(), {0.0, 0.0, -1.0});
    camera.rotate(M_PI / 2.0, 0.0); // right-hand turn about right (-z): +x goes to -y
    expectNear(camera.eye(), {0.0, -2.0, 0.0});
    expectNear(camera.up(), {1.0, 0.0, 0.0});
    expectNear(camera.back(), {0.0, -1.0, 0.0});
    EXPECT_DOUBLE_EQ(camera.eyeDistance(), 2.0);
    nyMatrix4Double view;
    camera.viewMatrix(view);
    camera.rotate(0.0, 0.0);
    EXPECT_FALSE(camera.isDirty());
}

TEST(GlCamera, TargetPlanePointsKeepTheirWindowPositionAcrossTheProjectionSwitch)
{
    nyGlCamera camera = obliqueCamera(false);
    const nyViewport viewport = camera.viewport();
    const nyV3dDouble p = camera.target() + camera.right() * 1.5 - camera.up() * 0.75;
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_TRUE(camera.projectToWindow(p, viewport, ox, oy));
    camera.m_perspective = true;
    ASSERT_TRUE(camera.projectToWindow(p, viewport, px, py));
    EXPECT_NEAR(px, ox, 1e-9);
    EXPECT_NEAR(py, oy, 1e-9);
    // 8 x 6 view in 640 x 480 pixels: 80 pixels per unit, window y down.
    EXPECT_NEAR(ox, 320.0 + 1.5 * 80.0, 1e-9);
    EXPECT_NEAR(oy, 240.0 + 0.75 * 80.0, 1e-9);
}

TEST(GlCamera, WindowConversionsRoundTrip)
{
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        nyGlCamera camera = obliqueCamera(perspective);
        // A viewport offset inside a taller window.
        camera.m_windowHeight = 500;
        const nyViewport viewport{10, 5, 640, 480};

        // Window pixel -> target plane -> window pixel.
        const nyV3dDouble onPlane = camera.windowToTargetPlane(100, 50, viewport);
        EXPECT_NEAR(dot(onPlane - camera.target(), camera.back()), 0.0, 1e-9);
        double x = 0, y = 0;
        ASSERT_TRUE(camera.projectToWindow(onPlane, viewport, x, y));
        EXPECT_NEAR(x, 100.0, 1e-7);
        EXPECT_NEAR(y, 50.0, 1e-7);

        // The ray under a pixel passes through the world point shown there.
        const nyV3dDouble point{0.5, 1.0, 2.5};
        ASSERT_TRUE(camera.projectToWindow(point, viewport, x, y));
        nyV3dDouble start, direction;
        camera.unprojectRay(x, y, viewport, start, direction);
        EXPECT_NEAR(length(direction), 1.0, 1e-12);
        EXPECT_LT(dot(direction, camera.back()), 0.0); // into the scene
        const double along = dot(point - start, direction);
        expectNear(start + direction * along, point, 1e-6);
        EXPECT_GT(along, 0.0); // the start lies in front of the scene

        // NDC and window pixels.
        float nx = 0, ny = 0, wx = 0, wy = 0;
        camera.windowToNdc(330.0f, 245.0f, viewport, nx, ny);
        EXPECT_FLOAT_EQ(nx, 0.0f);
        EXPECT_FLOAT_EQ(ny, (5 + 245.0f - 500) * -2.0f / 480 - 1);
        camera.ndcToWindowPoint(nx, ny, viewport, wx, wy);
        EXPECT_FLOAT_EQ(wx, 330.0f);
        EXPECT_FLOAT_EQ(wy, 245.0f);
        // Same pair in and out.
        camera.windowToNdc(nx, ny, viewport, nx, ny);
        EXPECT_TRUE(std::isfinite(nx));

        // Points on or beyond the edge do not project.
        x = y = -7.0;
        EXPECT_FALSE(
            camera.projectToWindow(camera.target() + camera.right() * 100.0, viewport, x, y));
        EXPECT_EQ(x, -7.0);
        EXPECT_EQ(y, -7.0);
    }
}

TEST(GlCamera, ProjectsPointListsThroughProjectionAndView)
{
    nyGlCamera camera = obliqueCamera(true);
    const float points[6] = {3.0f, 2.0f, -2.0f, 1.0f, -4.0f, -1.0f};
    float out[4] = {9, 9, 9, 9};
    camera.projectPoints(points, 2, out);
    for (int i = 0; i < 2; ++i) {
        const nyV3dDouble ndc =
            ndcOf(camera, {points[3 * i], points[3 * i + 1], points[3 * i + 2]});
        EXPECT_FLOAT_EQ(out[2 * i], float(ndc.x));
        EXPECT_FLOAT_EQ(out[2 * i + 1], float(ndc.y));
    }

    // The model matrix comes first: a translation by (2, 0, -2) and a doubling of y.
    const float model[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 2, 0, -2, 1};
    camera.projectPointsTransformed(model, points, 1, out);
    const nyV3dDouble moved = ndcOf(camera, {5.0, 4.0, -4.0});
    EXPECT_FLOAT_EQ(out[0], float(moved.x));
    EXPECT_FLOAT_EQ(out[1], float(moved.y));

    float untouched[2] = {7, 7};
    camera.projectPoints(points, 0, untouched);
    camera.projectPointsTransformed(model, points, -1, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(untouched[1], 7.0f);
}

TEST(GlCameraFile, WritesTheNinetySevenByteRecord)
{
    nyGlCamera camera;
    camera.lookAt({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    camera.m_perspective = true;
    camera.m_lens = 35.0;
    camera.setViewSize(12.5, -0.25);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(camera.save(&buffer));
    ASSERT_EQ(bytes.size(), 97);

    QByteArray expected;
    auto appendDouble = [&](double v) { nyTestBytes::putDouble(expected, v); };
    for (double v : {1.0, 2.0, 3.0, 0.0, 0.0, 0.0})
        appendDouble(v);
    const nyV3dDouble up = camera.up(); // kept orthogonal to the back axis
    appendDouble(up.x);
    appendDouble(up.y);
    appendDouble(up.z);
    expected.append(char(1));
    for (double v : {35.0, 12.5, -0.25})
        appendDouble(v);
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // Spot checks of the layout: eye x = 1.0 is 00 .. f0 3f; the flag byte sits at 72.
    EXPECT_EQ(bytes.mid(0, 8).toHex(), QByteArray("000000000000f03f"));
    EXPECT_EQ(bytes.at(72), 1);
    EXPECT_EQ(bytes.mid(73, 8).toHex(), QByteArray("0000000000804140")); // 35.0
}

TEST(GlCameraFile, RoundTripsEveryStoredField)
{
    nyGlCamera camera = obliqueCamera(true);
    camera.m_lens = 70.0;
    camera.zoom(1.7);
    QByteArray bytes;
    QBuffer out(&bytes);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(camera.save(&out));

    nyGlCamera loaded;
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(loaded.load(&in));
    EXPECT_EQ(loaded.eye(), camera.eye());
    EXPECT_EQ(loaded.target(), camera.target());
    expectNear(loaded.up(), camera.up(), 1e-15);
    EXPECT_TRUE(loaded.m_perspective);
    EXPECT_EQ(loaded.m_lens, 70.0);
    EXPECT_EQ(loaded.viewWidth(), camera.viewWidth());
    EXPECT_EQ(loaded.viewHeight(), camera.viewHeight());
    // Right, back and the eye distance are rebuilt; the matrices follow.
    expectNear(loaded.right(), camera.right(), 1e-12);
    expectNear(loaded.back(), camera.back(), 1e-12);
    EXPECT_NEAR(loaded.eyeDistance(), length(camera.eye() - camera.target()), 1e-12);
    EXPECT_TRUE(loaded.isDirty());

    // An orthographic camera comes back orthographic.
    nyGlCamera ortho;
    QByteArray orthoBytes;
    QBuffer orthoOut(&orthoBytes);
    orthoOut.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ortho.save(&orthoOut));
    QBuffer orthoIn(&orthoBytes);
    orthoIn.open(QIODevice::ReadOnly);
    ASSERT_TRUE(loaded.load(&orthoIn));
    EXPECT_FALSE(loaded.m_perspective);
}

TEST(GlCameraFile, RefusesShortAndNonFiniteRecords)
{
    nyGlCamera source = obliqueCamera(true);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&out));

    QByteArray nanLens = bytes.left(73);
    nyTestBytes::putDouble(nanLens, NaN);
    nanLens += bytes.mid(81);

    // Finite numbers whose frame is not: huge coordinates overflow in eye - target or in the
    // perspective diagonal; a zero up, or the eye on the target, gives no axes.
    const auto makeRecord = [](std::initializer_list<double> frame, bool perspective,
                               double width) {
        QByteArray r;
        for (double v : frame)
            nyTestBytes::putDouble(r, v);
        r.append(char(perspective ? 1 : 0));
        for (double v : {50.0, width, 1.0})
            nyTestBytes::putDouble(r, v);
        return r;
    };
    const QByteArray farApart = makeRecord({1e308, 0, 0, -1e308, 0, 0, 0, 1, 0}, false, 1.0);
    const QByteArray hugeEye = makeRecord({1e308, 1e308, 1e308, 0, 0, 0, 0, 1, 0}, false, 1.0);
    const QByteArray zeroUp = makeRecord({0, 0, 5, 0, 0, 0, 0, 0, 0}, false, 1.0);
    const QByteArray onTarget = makeRecord({1, 2, 3, 1, 2, 3, 0, 1, 0}, false, 1.0);
    const QByteArray hugeView = makeRecord({0, 0, 5, 0, 0, 0, 0, 1, 0}, true, 1e308);
    // The same layout with sensible numbers loads.
    {
        nyGlCamera camera;
        QByteArray data = makeRecord({0, 0, 5, 0, 0, 0, 0, 1, 0}, true, 2.0);
        QBuffer in(&data);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(camera.load(&in));
        EXPECT_EQ(camera.eye(), (nyV3dDouble{0.0, 0.0, 5.0}));
    }

    for (const QByteArray& record : {bytes.left(96), bytes.left(30), QByteArray(), nanLens,
                                     farApart, hugeEye, zeroUp, onTarget, hugeView}) {
        nyGlCamera camera;
        QByteArray data = record;
        QBuffer in(&data);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_FALSE(camera.load(&in)) << record.size();
        // Nothing changed: the default camera is still there.
        EXPECT_EQ(camera.eye(), (nyV3dDouble{0.0, 0.0, -1.0}));
        EXPECT_EQ(camera.viewWidth(), 1.0);
        EXPECT_EQ(camera.m_lens, 50.0);
        EXPECT_FALSE(camera.m_perspective);
        EXPECT_FALSE(camera.isDirty());
    }

    // A device that refuses writes reports the failure.
    QByteArray closedBytes;
    QBuffer closed(&closedBytes);
    EXPECT_FALSE(source.save(&closed));
}
