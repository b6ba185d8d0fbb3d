/*
 * Draws the current scene in a fixed-function OpenGL view and turns mouse input into camera moves
 * and pick signals. Each paint loads the camera's projection and view matrices, draws the scene,
 * then the rubber-band rectangle in a pixel overlay, then the axes triad. When the triad is
 * interactive it sees each mouse event first and swallows the event while it is dragging. A right
 * press stores a drag point (and for panning the eye) that later moves read and update step by
 * step. The scene is held through a QPointer, so it reads as null once deleted. The GL setters
 * touch the context only when it is valid; initializeGL applies their stored values later.
 */
#include "view/nyGlWidget.h"

#include "scene/nyGlLine2d.h"
#include "scene/nyNetScene.h"
#include "view/nyGlAxesTriad.h"
#include "view/nyImageFile.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The compatibility profile is needed because the view uses fixed-function calls (glLightfv,
// glMatrixMode, glLoadMatrixd); sample buffers give GL_MULTISAMPLE in initializeGL something to
// act on.
QGLFormat viewFormat()
{
    QGLFormat format;
    format.setProfile(QGLFormat::CompatibilityProfile);
    format.setSampleBuffers(true);
    format.setDepth(true);
    format.setDoubleBuffer(true);
    return format;
}

nyV3d toFloatVector(const nyV3dDouble& v)
{
    return toFloat(v);
}

// The rotation part of matrix applied to v.
nyV3dDouble rotatePart(const nyMatrix4Double& matrix, const nyV3dDouble& v)
{
    // m is in OpenGL column order, as glLoadMatrixd reads it, so this is the upper-left 3x3 times
    // v with the translation m[12..14] left out; it maps directions, not points.
    const double* m = matrix.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

constexpr double PI = 3.14159265358979323846;

} // namespace

nyGlWidget::nyGlWidget(QWidget* parent)
    : QGLWidget(viewFormat(), parent), m_triad(std::make_unique<nyGlAxesTriad>(this)),
      m_bandLine(std::make_unique<nyGlLine2d>(nyGlGeo::DRAW_EDGES))
{
    // On a sphere of radius 1 about the origin: polar angle pi/2 from +y, azimuth 0 from +z.
    const double polar = PI / 2.0, azimuth = 0.0;
    // This gives an eye at about (0, 0, 1), since cos(pi/2) is only near zero in doubles, looking
    // at the origin with +y up.
    m_camera.lookAt(
        {std::sin(polar) * std::sin(azimuth), std::cos(polar), std::sin(polar) * std::cos(azimuth)},
        {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    m_bandLine->allocate(2, 0, 1, false);
    m_bandLine->m_start[0] = 0.0f;
    m_bandLine->m_start[1] = 0.0f;
    m_bandLine->m_end[0] = 50.0f;
    m_bandLine->m_end[1] = 50.0f;
    // paintGL rewrites m_start and m_end for each rubber-band side and rebuilds, so the red set
    // here is what all four sides keep.
    m_bandLine->m_color = QColor(255, 0, 0);
    m_bandLine->build();
    setMouseTracking(true);
}

nyGlWidget::~nyGlWidget()
{
    setMouseTracking(false);
    // setScene never deletes, so only the scene held now is released; a scene deleted elsewhere
    // leaves the QPointer null and is skipped.
    if (m_scene) {
        // The scene's meshes may hold GL objects of this context.
        if (isValid())
            makeCurrent();
        delete m_scene.data();
    }
}

QSize nyGlWidget::sizeHint() const
{
    return QSize(400, 400);
}

QSize nyGlWidget::minimumSizeHint() const
{
    return QSize(50, 50);
}

nyNetScene* nyGlWidget::scene() const
{
    return m_scene;
}

void nyGlWidget::setScene(nyNetScene* scene)
{
    m_scene = scene;
    // Hover indices belong to the old scene's holes and fixtures, so the highlight is dropped.
    m_hoveredIndex = -1;
}

double nyGlWidget::wheelFactorForSpeed(int c)
{
    // The exact ends are returned directly: 3 gives 0.97 and 100 gives 0.5. Between them the
    // quadratic gives, for c = 50, 0.0727 - 0.3921 + 0.9933 = about 0.674. 12 gives exactly 0.9,
    // the field's initial value.
    if (c == 3)
        return 0.97;
    if (c == 100)
        return 0.5;
    if (c == 12 || c < 3 || c > 100)
        return 0.9;
    // A smooth curve through 0.97 at 3 and 0.5 at 100.
    return 2.90852776270574e-5 * c * c - 0.00784114442032918 * c + 0.993261665762344;
}

void nyGlWidget::setWheelZoomSpeed(int c)
{
    m_wheelFactor = wheelFactorForSpeed(c);
}

void nyGlWidget::applyLight()
{
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Lighting on: no ambient and white diffuse. Off: white ambient and no diffuse, so shading no
    // longer depends on normals. Specular is black either way.
    glLightfv(GL_LIGHT0, GL_AMBIENT, m_lighting ? black : white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, m_lighting ? white : black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
}

void nyGlWidget::setLightBrightness(float brightness)
{
    // For example 1.4 becomes 1.0 and -0.2 becomes 0.0.
    m_lightBrightness = std::max(0.0f, std::min(brightness, 1.0f));
    // Without a context only the value is kept; initializeGL writes it as the diffuse.
    if (isValid()) {
        makeCurrent();
        const GLfloat diffuse[4] = {m_lightBrightness, m_lightBrightness, m_lightBrightness, 1.0f};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    }
    updateGL();
}

void nyGlWidget::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    // Without a context the colour waits for initializeGL; alpha is not used.
    if (isValid()) {
        makeCurrent();
        glClearColor(color.red() / 255.0f, color.green() / 255.0f, color.blue() / 255.0f, 1.0f);
    }
    updateGL();
}

void nyGlWidget::onActionLighting()
{
    m_lighting = !m_lighting;
    if (isValid()) {
        makeCurrent();
        applyLight();
    }
    updateGL();
}

void nyGlWidget::onActionVectorVis()
{
    m_vectors = !m_vectors;
    updateGL();
}

void nyGlWidget::onPartVisibilityChanged()
{
    // No repaint here; the new box is used by later fits and by the turn pivot in mouseMoveEvent.
    if (!m_scene)
        return;
    nyBoundingBox box;
    m_scene->visibleBoundingBox(box);
    m_camera.setSceneBox(box);
}

void nyGlWidget::setViewPreset(int preset)
{
    // The oblique preset's eye is about (0.951 * 0.809, 0.309, 0.951 * 0.588) = (0.769, 0.309,
    // 0.559) on the unit sphere. Presets 1 to 6 look from +y, -y, -z, +z, +x and -x with the up
    // vectors listed.
    const double polar = 2.0 * PI / 5.0, azimuth = 3.0 * PI / 10.0;
    struct Preset
    {
        nyV3dDouble eye;
        nyV3dDouble up;
    };
    const Preset presets[7] = {
        {{std::sin(polar) * std::sin(azimuth), std::cos(polar),
          std::sin(polar) * std::cos(azimuth)},
         {0.0, 1.0, 0.0}},
        {{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}},
        {{0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}},
        {{0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}},
        {{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}},
        {{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}},
        {{-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    };
    // An index out of range keeps the current direction but still refits.
    if (preset >= 0 && preset < 7)
        m_camera.lookAt(presets[preset].eye, {0.0, 0.0, 0.0}, presets[preset].up);
    // Fits the box the camera already stores; unlike zoomFit it does not read the scene again.
    m_camera.fitBox(m_camera.m_sceneBoxMin, m_camera.m_sceneBoxMax);
    updateGL();
}

void nyGlWidget::zoomFit()
{
    if (m_scene) {
        nyBoundingBox box;
        m_scene->visibleBoundingBox(box);
        m_camera.setSceneBox(box);
        m_camera.fitBox(m_camera.m_sceneBoxMin, m_camera.m_sceneBoxMax);
    }
    updateGL();
}

void nyGlWidget::pickRayDouble(double x, double y, nyV3dDouble& start, nyV3dDouble& direction) const
{
    // The view keeps the GL viewport at (0, 0, width, height), the camera's viewport.
    m_camera.unprojectRay(x, y, m_camera.viewport(), start, direction);
}

void nyGlWidget::pickRay(float x, float y, nyV3d& start, nyV3d& direction)
{
    nyV3dDouble s, d;
    pickRayDouble(x, y, s, d);
    // Narrowed to float for the public pick API and the clickGeo signal.
    start = toFloatVector(s);
    direction = toFloatVector(d);
}

void nyGlWidget::panByPixels(int dx, int dy)
{
    // Q = viewport x projection; the pixel step (dx, dy) as a direction through Q^-1.
    nyMatrix4Double pixels, projection, q, qInverse;
    viewportMatrixPixels(pixels, m_camera.m_windowHeight, m_camera.viewport());
    m_camera.projectionMatrix(projection);
    multiplyMatrix4Double(q, pixels, projection);
    // When Q has no inverse the camera stays where it is.
    if (!invertMatrix4Double(qInverse, q))
        return;
    const nyV3dDouble step = rotatePart(qInverse, {double(dx), double(dy), 0.0});
    m_camera.moveInViewFrame(step);
}

nyV3dDouble nyGlWidget::targetPlaneInEye(int x, int y) const
{
    // In eye coordinates, x and y of two such points compare directly in the screen plane, which
    // the turn drag relies on.
    nyV3dDouble p = m_camera.windowToTargetPlane(x, y, m_camera.viewport());
    nyMatrix4Double view;
    m_camera.viewMatrix(view);
    view.transformPoint(p);
    return p;
}

void nyGlWidget::beginOverlay2d()
{
    // This avoids dividing by zero before the first resizeGL or with a collapsed view: a width of
    // 0 is taken as 1.
    const double w = m_camera.m_viewportWidth != 0 ? m_camera.m_viewportWidth : 1;
    const double h = m_camera.m_viewportHeight != 0 ? m_camera.m_viewportHeight : 1;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // x' = 2x / w - 1, y' = 1 - 2y / h.
    nyMatrix4Double pixelsToNdc;
    // With w = 400 and h = 300, pixel (0, 0) maps to (-1, 1), (200, 150) to (0, 0) and (400, 300)
    // to (1, -1).
    pixelsToNdc.m[0] = 2.0 / w;
    pixelsToNdc.m[5] = -2.0 / h;
    pixelsToNdc.m[12] = -1.0;
    pixelsToNdc.m[13] = 1.0;
    glLoadMatrixd(pixelsToNdc.m);
    // Saves the depth-test and lighting enables so that endOverlay2d can restore them.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void nyGlWidget::endOverlay2d()
{
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Both stacks are popped and modelview stays the current mode, as it was before
    // beginOverlay2d.
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

QImage nyGlWidget::grabFrame()
{
    // Without a context the caller gets a null QImage.
    if (!isValid())
        return QImage();
    makeCurrent();
    // Paint the frame again into the back buffer: after a buffer swap its content is not
    // defined, and that buffer is the one read back.
    paintGL();
    // Waits until the repaint has finished before the pixels are read.
    glFinish();
    // false: the image is grabbed without alpha.
    return grabFrameBuffer(false);
}

bool nyGlWidget::saveShot()
{
    return writeShot(grabFrame());
}

bool nyGlWidget::writeShot(const QImage& frame)
{
    // Through the atomic helper: a full disk keeps the last good shot and reports failure.
    return writeImageAtomically(frame, QStringLiteral("shot.png"), "PNG");
}

void nyGlWidget::initializeGL()
{
    glClearColor(m_backgroundColor.red() / 255.0f, m_backgroundColor.green() / 255.0f,
                 m_backgroundColor.blue() / 255.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_MULTISAMPLE);
    // A directional light placed with an identity modelview: it stays fixed to the viewer.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // w = 0 makes the light directional, shining from (0.5, 5, 7) in eye space: above and in front
    // of the viewer.
    const GLfloat position[4] = {0.5f, 5.0f, 7.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    applyLight();
    glEnable(GL_POINT_SMOOTH);
    glPointSize(6.0f);
    const GLfloat diffuse[4] = {m_lightBrightness, m_lightBrightness, m_lightBrightness, 1.0f};
    // Replaces the white or black diffuse that applyLight just wrote with the brightness.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    // Translucent markers (net nodes, stencil points, coloured glyphs) rely on blending
    // being on for the whole frame.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_triad->setSize(0.5f);
}

void nyGlWidget::resizeGL(int width, int height)
{
    glViewport(0, 0, width, height);
    // The viewport fills the widget, so the window height equals the viewport height; panByPixels
    // reads m_windowHeight.
    m_camera.m_viewportWidth = width;
    m_camera.m_viewportHeight = height;
    m_camera.m_windowHeight = height;
}

void nyGlWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    nyMatrix4Double projection, view;
    // The matrices are reloaded on each paint, so camera changes need only a repaint.
    m_camera.projectionMatrix(projection);
    m_camera.viewMatrix(view);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m);

    if (m_scene)
        m_scene->draw();

    if (m_rubberBandActive) {
        beginOverlay2d();
        const float x0 = m_rubberBandStart[0], y0 = m_rubberBandStart[1];
        const float x1 = m_rubberBandEnd[0], y1 = m_rubberBandEnd[1];
        // For a drag from (10, 20) to (110, 80) the sides are (10,20)-(110,20), (110,20)-(110,80),
        // (110,80)-(10,80) and (10,80)-(10,20). Any drag direction gives the same outline.
        const float sides[4][4] = {
            {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
        for (const auto& side : sides) {
            m_bandLine->m_start[0] = side[0];
            m_bandLine->m_start[1] = side[1];
            m_bandLine->m_end[0] = side[2];
            m_bandLine->m_end[1] = side[3];
            m_bandLine->build();
            m_bandLine->draw();
        }
        endOverlay2d();
    }

    // Drawn last, over the scene and the band.
    m_triad->draw(m_triadShown);
}

void nyGlWidget::mousePressEvent(QMouseEvent* event)
{
    // Recorded before the triad can take the event.
    m_mousePosition = event->pos();
    if (m_triadInteractive) {
        m_triad->handleMouse(event);
        if (m_triad->dragMode() != 0)
            return;
    }
    const Qt::MouseButtons buttons = event->buttons();
    const QPoint pos = event->pos();

    // The right button then also goes on to the navigation branch below, so the same press begins
    // a turn or pan.
    if ((buttons & Qt::RightButton) && m_clickMode == CLICK_MODE_SELECT_NODE &&
        m_hoveredIndex != -1)
        emit selectFast(m_hoveredIndex);

    // When both buttons are held, left wins and no drag point is stored.
    if (buttons & Qt::LeftButton) {
        if (!m_scene)
            return;
        if (m_scene->m_editTool == EDIT_TOOL_POINT_EXPLORE) {
            nyV3d start, ray;
            pickRay(pos.x(), pos.y(), start, ray);
            emit clickGeo(start, ray);
            // The slot may have closed the project.
            if (m_scene) {
                m_scene->m_exploreLabelPos[0] = pos.x();
                m_scene->m_exploreLabelPos[1] = pos.y();
            }
        }
        switch (m_clickMode) {
        case CLICK_MODE_SELECT_NODE:
            if (m_hoveredIndex != -1)
                emit selectNode(m_hoveredIndex);
            break;
        case CLICK_MODE_SELECT_RECT:
            // The first press puts both corners at the cursor; a press while a band is active only
            // moves its end.
            m_rubberBandEnd[0] = pos.x();
            m_rubberBandEnd[1] = pos.y();
            if (!m_rubberBandActive) {
                m_rubberBandActive = true;
                m_rubberBandStart[0] = m_rubberBandEnd[0];
                m_rubberBandStart[1] = m_rubberBandEnd[1];
            }
            break;
        case CLICK_MODE_CLICK_GEO: {
            nyV3d start, ray;
            pickRay(pos.x(), pos.y(), start, ray);
            emit clickGeo(start, ray);
            break;
        }
        default:
            break;
        }
    } else if (buttons & Qt::RightButton) {
        if (m_navigationMode == 0) {
            // Turning keeps the cursor point in eye coordinates, panning keeps the world offset
            // from the eye; mouseMoveEvent reads whichever the mode stored.
            m_dragPoint = targetPlaneInEye(pos.x(), pos.y());
        } else if (m_navigationMode == 1) {
            m_savedEye = m_camera.eye();
            m_dragPoint =
                m_camera.windowToTargetPlane(pos.x(), pos.y(), m_camera.viewport()) - m_savedEye;
        }
    }
    updateGL();
}

void nyGlWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_triadInteractive) {
        m_triad->handleMouse(event);
        if (m_triad->dragMode() != 0)
            return;
    }
    const Qt::MouseButtons buttons = event->buttons();
    const QPoint pos = event->pos();

    if ((buttons & Qt::LeftButton) && m_clickMode == CLICK_MODE_SELECT_RECT) {
        m_rubberBandEnd[0] = pos.x();
        m_rubberBandEnd[1] = pos.y();
        updateGL();
    } else if ((buttons & Qt::RightButton) && m_navigationMode == 0) {
        // Turn about the centre of the visible scene box: a drag across the shorter side of
        // the view turns by pi.
        const double m = std::min(m_camera.effectiveViewWidth(), m_camera.effectiveViewHeight());
        const nyV3dDouble centre = m_camera.sceneBoxCenter();
        const nyV3dDouble p = targetPlaneInEye(pos.x(), pos.y());
        const double dx = (p.x - m_dragPoint.x) * PI / m;
        const double dy = (p.y - m_dragPoint.y) * PI / m;
        nyMatrix4Double view;
        m_camera.viewMatrix(view);
        // c is the scene-box centre relative to the target in the view frame; moving by c,
        // rotating and moving back pivots the turn about that centre.
        const nyV3dDouble c = rotatePart(view, centre - m_camera.target());
        m_camera.moveInViewFrame(c);
        m_camera.rotate(dy, -dx);
        m_camera.moveInViewFrame(-c);
        // Each move turns only by the step since the previous event.
        m_dragPoint = p;
        updateGL();
    } else if ((buttons & Qt::RightButton) && m_navigationMode == 1) {
        // The world point grabbed at the press stays under the cursor.
        const nyV3dDouble p = m_camera.windowToTargetPlane(pos.x(), pos.y(), m_camera.viewport());
        const nyV3dDouble d = p - m_savedEye;
        // The old offset minus the new one, split along right, up and back, moves the camera so
        // that the grabbed point follows the cursor.
        const nyV3dDouble world = m_dragPoint - d;
        m_camera.moveInViewFrame(
            {dot(world, m_camera.right()), dot(world, m_camera.up()), dot(world, m_camera.back())});
        m_dragPoint = d;
        // Both are renewed so that the next move is again a small step.
        m_savedEye = m_camera.eye();
        updateGL();
    } else if (buttons == Qt::NoButton) {
        if (!m_scene)
            return;
        // This is needed to repaint once more when a highlight disappears.
        const bool wasHovered = m_hoveredIndex != -1;
        m_hoveredIndex = -1;
        nyV3d start, ray;
        pickRay(pos.x(), pos.y(), start, ray);
        if (m_clickMode == CLICK_MODE_SELECT_NODE) {
            // Until the scene reports picking ready, no signal is sent and nothing is repainted;
            // click-geo mode neither checks this flag nor repaints.
            if (m_scene->m_pickingReady) {
                int index = -1;
                if (m_scene->pickHoleOrFixture(start, ray, index))
                    m_hoveredIndex = index;
                emit highlightNode(m_hoveredIndex);
                if (wasHovered || m_hoveredIndex != -1)
                    updateGL();
            }
        } else if (m_clickMode == CLICK_MODE_CLICK_GEO) {
            int index = -1;
            if (m_scene->pickHoleOrFixture(start, ray, index))
                m_hoveredIndex = index;
            emit highlightNode(m_hoveredIndex);
        }
    }
    // Not reached when the triad takes the event or no scene exists.
    m_mousePosition = pos;
}

void nyGlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_triadInteractive) {
        m_triad->handleMouse(event);
        if (m_triad->dragMode() != 0)
            return;
    }
    if (m_clickMode == CLICK_MODE_SELECT_RECT && m_rubberBandActive) {
        m_rubberBandActive = false;
        // The corners are sent as dragged and are not sorted, so start may be right of or below
        // end.
        emit selectRect(m_rubberBandStart[0], m_rubberBandStart[1], m_rubberBandEnd[0],
                        m_rubberBandEnd[1]);
    }
    m_mousePosition = event->pos();
}

void nyGlWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Ignoring the event passes it on to the parent widget.
    if (!m_scene || delta == 0) {
        event->ignore();
        return;
    }
    // One step per event, whatever the size of the delta.
    double k = m_reverseWheel ? m_wheelFactor : 1.0 / m_wheelFactor;
    if (delta < 0)
        k = 1.0 / k;
    const QPoint cursor = mapFromGlobal(event->globalPosition().toPoint());
    // The centre of the view: the window position of the eye.
    double ex = m_camera.m_viewportWidth / 2.0, ey = m_camera.m_viewportHeight / 2.0;
    if (!m_camera.projectToWindow(m_camera.eye(), m_camera.viewport(), ex, ey) ||
        !std::isfinite(ex) || !std::isfinite(ey)) {
        ex = m_camera.m_viewportWidth / 2.0;
        ey = m_camera.m_viewportHeight / 2.0;
    }
    // Rounds to the nearest pixel: 199.5 becomes 200.
    const int dx = cursor.x() - int(std::floor(ex + 0.5));
    const int dy = cursor.y() - int(std::floor(ey + 0.5));
    // Panning the cursor offset to the centre, zooming, then panning back keeps the point under
    // the cursor in place. A cursor at (300, 200) with the centre at (200, 150) gives (100, 50).
    panByPixels(dx, dy);
    m_camera.zoom(k);
    panByPixels(-dx, -dy);
    updateGL();
    event->accept();
}
