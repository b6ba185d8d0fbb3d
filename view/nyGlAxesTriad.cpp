/*
 * Draws a small axis symbol in a corner viewport and turns mouse input over it into moves of the
 * owner's camera. Its own camera looks at the origin from the owner camera's eye-minus-target
 * offset, so the symbol turns with the view but ignores panning. setSize shapes the arrows, heads,
 * ball and discs and makes the letters that draw and the hit tests use. handleMouse hovers with a
 * ray cast from the corner, and a left press fits the view (ball), starts a slide (arrow) or
 * starts a turn (disc). Each drag event starts again from the camera saved at the press, and a
 * release returns to idle.
 */
#include "view/nyGlAxesTriad.h"

#include "scene/nyGlCone.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlPie.h"
#include "scene/nyGlQuad2d.h"
#include "scene/nyGlSphere.h"
#include "view/nyGlWidget.h"

#include <GL/gl.h>
#include <QMouseEvent>

#include <cmath>

namespace {

// Indexed by arrow: red for x, green for z and blue for y, the order axis(k) returns.
const QColor AXIS_COLORS[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
const QColor BALL_COLOR(255, 0, 255);
const QColor HOVER_COLOR(255, 255, 0);
const char* const LETTER_IMAGES[3] = {":/let_y.png", ":/let_x.png", ":/let_z.png"};
// Plane normal of disc k, the axis of arrow (k + 2) mod 3.
const nyV3d DISC_NORMALS[3] = {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Sets both the single colour and every vertex colour. Null parts are skipped.
void paint(nyGlGeo* geo, const QColor& color)
{
    if (!geo)
        return;
    geo->setColor(color);
    geo->setVertexColors(color);
}

// v turned by angle (radians) about the unit axis.
nyV3dDouble rotated(const nyV3dDouble& v, const nyV3dDouble& axis, double angle)
{
    // Rodrigues' rotation formula; the axis must have unit length. Example: v = (1, 0, 0), axis
    // (0, 0, 1), angle pi / 2 gives c = 0, s = 1 and the result (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0 - c));
}

// The rotation part of a matrix applied to v.
nyV3dDouble rotatePart(const nyMatrix4Double& matrix, const nyV3dDouble& v)
{
    // Uses the upper-left 3 x 3 of the column-major matrix and drops the translation in m[12..14],
    // so v is turned as a direction, not moved as a point.
    const double* m = matrix.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Moves the camera's eye and target by a world vector.
void moveInWorld(nyGlCamera& camera, const nyV3dDouble& v)
{
    // Splits v into its parts along the camera's right, up and back axes. moveInViewFrame adds
    // them back along the same axes, so the world move equals v as long as those axes are
    // orthonormal.
    camera.moveInViewFrame({dot(v, camera.right()), dot(v, camera.up()), dot(v, camera.back())});
}

} // namespace

// The triad camera frames a box of half size 0.3 about the origin in a 150-pixel viewport. The
// parts are allocated here but get their shapes in setSize, and the letters stay null until then.
nyGlAxesTriad::nyGlAxesTriad(nyGlWidget* owner) : m_owner(owner)
{
    m_camera.setSceneBox(nyBoundingBox{-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f});
    m_camera.m_perspective = true;
    m_camera.m_viewportWidth = CORNER;
    m_camera.m_viewportHeight = CORNER;
    m_camera.m_windowHeight = CORNER;
    m_camera.fitBox({-0.3, -0.3, -0.3}, {0.3, 0.3, 0.3});
    m_ball = new nyGlSphere(nyGlGeo::DRAW_TRIANGLES);
    for (int k = 0; k < 3; ++k) {
        m_arrows[k] = new nyGlLine(nyGlGeo::DRAW_TRIANGLES);
        m_heads[k] = new nyGlCone(nyGlGeo::DRAW_TRIANGLES);
        m_heads[k]->m_segmentCount = 12;
        m_discs[k] = new nyGlPie();
    }
}

// The triad owns every part. Letters not made yet are null, which delete accepts.
nyGlAxesTriad::~nyGlAxesTriad()
{
    delete m_ball;
    for (int k = 0; k < 3; ++k) {
        delete m_arrows[k];
        delete m_heads[k];
        delete m_discs[k];
        delete m_letters[k];
    }
}

nyViewport nyGlAxesTriad::cornerViewport(int w, int h)
{
    // GL viewports count from the bottom-left, so this puts the corner at the top-right: an 800 x
    // 600 widget gives x 650, y 450.
    return nyViewport{w - CORNER, h - CORNER, CORNER, CORNER};
}

nyV3d nyGlAxesTriad::axis(int k)
{
    // Order x, z, y, matching AXIS_COLORS and the indices in the header.
    static const nyV3d axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    return axes[k];
}

void nyGlAxesTriad::resetColors()
{
    // Discs are left alone: hovering never repaints them, and they keep the colour setSize gave
    // them.
    paint(m_ball, BALL_COLOR);
    for (int k = 0; k < 3; ++k) {
        paint(m_arrows[k], AXIS_COLORS[k]);
        paint(m_heads[k], AXIS_COLORS[k]);
    }
}

void nyGlAxesTriad::setSize(float s)
{
    // Shapes are rebuilt only when the size changes. For s = 1 the arrows are 0.4 long with radius
    // 0.025, the heads run from 0.4 to 0.55 with radius 0.04, and the ball has radius 0.0625; draw
    // places the letters at 0.6.
    if (s != m_size) {
        m_size = s;
        const float l = 0.4f * s;
        const nyV3d origin{0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            nyGlLine* arrow = m_arrows[k];
            arrow->m_segmentCount = 12;
            arrow->allocate(24, 24, 0, false);
            arrow->setSegment(origin, l * axis(k), 0.025f * s, 0.025f * s);
            nyGlCone* head = m_heads[k];
            head->setShape(l * axis(k), (l + 0.15f * s) * axis(k), 0.04f * s);
        }
        m_ball->build(0.025f * s * 2.5f, 16);
        const float a = 0.125f * s, b = 0.375f * s;
        // Each row holds the two edge points of one quarter disc about the origin: disc 0 lies in
        // y = 0, disc 1 in x = 0 and disc 2 in z = 0, matching DISC_NORMALS.
        const nyV3d edges[3][2] = {{{a, 0.0f, -a}, {b, 0.0f, b}},
                                   {{0.0f, -a, a}, {0.0f, b, b}},
                                   {{a, -a, 0.0f}, {b, b, 0.0f}}};
        for (int k = 0; k < 3; ++k) {
            m_discs[k]->setShape(origin, edges[k][0], edges[k][1]);
            // Disc k takes the colour of the arrow along its normal. For example, disc 0 (normal
            // y) gets index 2, which is blue.
            paint(m_discs[k], AXIS_COLORS[(k + 2) % 3]);
            // The pick cache is built after the shape, so hover picking uses the new disc.
            m_discs[k]->buildPickCache();
        }
        resetColors();
    }
    // Outside the size check: the letters are deleted and loaded again on every call.
    for (int k = 0; k < 3; ++k) {
        delete m_letters[k];
        m_letters[k] = new nyGlQuad2d(nyGlGeo::DRAW_TRIANGLES);
        m_letters[k]->setColor(QColor(255, 0, 0));
        m_letters[k]->loadImage(m_owner, QString::fromLatin1(LETTER_IMAGES[k]));
    }
}

void nyGlAxesTriad::draw(bool shown)
{
    if (!m_owner)
        return;
    // With depth test off, parts are drawn in list order, and later ones cover earlier ones.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const int w = m_owner->width(), h = m_owner->height();
    const nyViewport corner = cornerViewport(w, h);
    glViewport(corner.x, corner.y, corner.width, corner.height);

    const nyGlCamera& view = m_owner->camera();
    // Only the direction and distance of the view's eye from its target are used, so the symbol
    // turns with the view but does not follow its panning.
    m_camera.lookAt(view.eye() - view.target(), {0.0, 0.0, 0.0}, view.up());
    // Height of the whole widget, which projectToWindow needs to turn corner NDC into window y.
    m_camera.m_windowHeight = h;
    nyMatrix4Double viewMatrix, projection;
    m_camera.viewMatrix(viewMatrix);
    m_camera.projectionMatrix(projection);
    glMatrixMode(GL_MODELVIEW);
    // Both matrices are pushed here and popped below, so the owner's matrices come back unchanged.
    glPushMatrix();
    glLoadMatrixd(viewMatrix.m);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(projection.m);
    glMatrixMode(GL_MODELVIEW);

    if (shown)
        for (int k = 0; k < 3; ++k) {
            m_arrows[k]->draw();
            m_heads[k]->draw();
        }
    // Discs whose normal faces the viewer go to the front of the draw list.
    nyGlPie* order[3] = {};
    // Discs that face the eye go to the front of the list, the others to the back. Example: eye
    // (1, 1, -1) gives [0] for disc 0 (dot 1), then [1, 0] for disc 1 (dot 1), then [1, 0, 2] for
    // disc 2 (dot -1).
    int count = 0;
    const nyV3d eye = toFloat(m_camera.eye());
    for (int k = 0; k < 3; ++k) {
        if (dot(DISC_NORMALS[k], eye) >= 0.0f) {
            for (int j = count; j > 0; --j)
                order[j] = order[j - 1];
            order[0] = m_discs[k];
        } else {
            order[count] = m_discs[k];
        }
        ++count;
    }
    if (shown) {
        for (nyGlPie* disc : order)
            disc->draw();
        m_ball->draw();
        // The hovered disc's highlight comes last, over the ball and the other discs.
        if (m_hoveredDisc >= 0 && m_hoveredDisc < 3)
            m_discs[m_hoveredDisc]->drawHighlight();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    if (shown) {
        for (int k = 0; k < 3; ++k) {
            const nyV3d tip = 0.6f * m_size * axis(k);
            double x = 0.0, y = 0.0;
            // A tip whose projection falls outside the corner's NDC square is not drawn, and
            // neither is a letter that was never made.
            if (!m_letters[k] || !m_camera.projectToWindow(toDouble(tip), corner, x, y))
                continue;
            // Whole pixels keep the letter sharp. The images are dark letters with a light rim
            // on transparent ground: blended by their alpha, they read on any background.
            m_letters[k]->m_position[0] = float(std::lround(x));
            m_letters[k]->m_position[1] = float(std::lround(y));
            // Blending stays on after draw returns.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            m_letters[k]->draw();
        }
    }
    // The full viewport, depth test and lighting are switched back on unconditionally, whatever
    // they were before draw.
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void nyGlAxesTriad::handleMouse(QMouseEvent* event)
{
    if (!m_owner || !event)
        return;
    // The left-button state of the previous event, shared by all triads; the first event
    // seen sets it.
    static int previousLeft = -1;
    const int left = (event->buttons() & Qt::LeftButton) ? 1 : 0;
    if (previousLeft < 0)
        previousLeft = left;
    // True only on the event where the left button goes down or comes up.
    const bool changed = left != previousLeft;

    const int w = m_owner->width(), h = m_owner->height();
    const nyViewport corner = cornerViewport(w, h);
    const nyViewport whole{0, 0, w, h};
    const double cx = event->pos().x(), cy = event->pos().y();
    // The widget's height lets unprojectRay map Qt's top-down y correctly.
    m_camera.m_windowHeight = h;
    nyV3dDouble rayStartD, rayDirectionD;
    // The ray is cast from the corner viewport in triad space, so hits only mean something when
    // the cursor is over the corner.
    m_camera.unprojectRay(cx, cy, corner, rayStartD, rayDirectionD);
    const nyV3d rayStart = toFloat(rayStartD), rayDirection = toFloat(rayDirectionD);
    nyGlCamera& view = m_owner->camera();

    // Slide: the view returns to its press pose and moves by t along the axis, where t = dot(press
    // point - current point, e) on the press camera's target plane. A cursor moved d along +e
    // moves the camera by -d, so the scene follows the cursor. Restarting from the press pose ties
    // the slide to the total motion rather than summing steps.
    if (m_dragMode == 1 && m_hoveredArrow >= 0 && m_hoveredArrow < 3) {
        const nyV3dDouble e = toDouble(axis(m_hoveredArrow));
        const nyV3dDouble p = m_pressCamera.windowToTargetPlane(int(cx), int(cy), whole);
        const double t = dot(m_slideOffset - (p - m_slideStart), e);
        view.lookAt(m_pressCamera.eye(), m_pressCamera.target(), m_pressCamera.up());
        moveInWorld(view, e * t);
        m_owner->updateGL();
    } else if (m_dragMode == 2 && m_hoveredDisc >= 0 && m_hoveredDisc < 3) {
        // Turn: the cursor's NDC position is projected onto the line through the two turn points,
        // and 20 times the drop of that dot product since the press is the angle in radians.
        // Example: turn points (0, 0) and (0.1, 0) and a cursor moved 0.1 to the right raise along
        // by 0.01, giving an angle of -0.2.
        float nx = 0.0f, ny = 0.0f;
        m_pressCamera.windowToNdc(float(cx), float(cy), whole, nx, ny);
        const double abx = m_turnPoints[1][0] - m_turnPoints[0][0];
        const double aby = m_turnPoints[1][1] - m_turnPoints[0][1];
        const double along = (nx - m_turnPoints[0][0]) * abx + (ny - m_turnPoints[0][1]) * aby;
        double angle = 20.0 * (m_turnStart - along);
        nyV3dDouble about{0.0, 0.0, 1.0};
        // Disc k turns about its DISC_NORMALS axis, and discs 0 and 1 flip the sign.
        if (m_hoveredDisc == 0) {
            about = {0.0, 1.0, 0.0};
            angle = -angle;
        } else if (m_hoveredDisc == 1) {
            about = {1.0, 0.0, 0.0};
            angle = -angle;
        }
        view.lookAt(m_pressCamera.eye(), m_pressCamera.target(), m_pressCamera.up());
        nyMatrix4Double pressView;
        m_pressCamera.viewMatrix(pressView);
        // c is the scene box centre relative to the target, in the press camera's view frame.
        // Moving by c puts the target on that centre, and the eye and up turn about it. Moving by
        // -c in the turned frame then returns the centre to the same place on screen.
        const nyV3dDouble c =
            rotatePart(pressView, m_pressCamera.sceneBoxCenter() - m_pressCamera.target());
        view.moveInViewFrame(c);
        const nyV3dDouble target = view.target();
        const nyV3dDouble offset = rotated(view.eye() - target, about, angle);
        view.lookAt(target + offset, target, rotated(view.up(), about, angle));
        view.moveInViewFrame(-c);
        m_owner->updateGL();
    } else if (m_dragMode == 0) {
        // Hover: colours and hover state are cleared, then everything is tested again.
        resetColors();
        m_hoveredArrow = -1;
        m_hoveredDisc = -1;
        m_ballHovered = -1;
        // The distance from the origin, where the ball sits, to the ray is |cross(origin - start,
        // dir)| / |dir|.
        const float directionLength = length(rayDirection);
        const float distance =
            directionLength > 0.0f
                ? length(cross(nyV3d{0.0f, 0.0f, 0.0f} - rayStart, rayDirection)) /
                      directionLength
                : 0.0f;
        // The ball wins over arrows and discs when the ray passes within its radius. Otherwise the
        // first arrow hit wins over any disc, and the first disc picked keeps its hit point for a
        // press.
        if (distance > m_ball->m_radius) {
            for (int k = 0; k < 3 && m_hoveredArrow < 0; ++k)
                if (m_arrows[k]->isHitByRay(rayStart, rayDirection)) {
                    m_hoveredArrow = k;
                    paint(m_arrows[k], HOVER_COLOR);
                    paint(m_heads[k], HOVER_COLOR);
                }
            if (m_hoveredArrow < 0)
                for (int k = 0; k < 3; ++k) {
                    nyV3d hit;
                    if (m_discs[k]->pick(rayStart, rayDirection, hit, nullptr)) {
                        m_hoveredDisc = k;
                        m_discHit = hit;
                        break;
                    }
                }
        } else {
            paint(m_ball, HOVER_COLOR);
            m_ballHovered = 1;
        }
        m_owner->updateGL();
    }

    // Release always ends a drag. On a press the view is saved as m_pressCamera, and a hovered
    // ball fits the view while the mode stays idle.
    if (changed) {
        if (!left) {
            m_dragMode = 0;
        } else {
            m_pressCamera = view;
            if (m_ballHovered == 1) {
                m_owner->zoomFit();
            } else if (m_hoveredArrow >= 0) {
                m_dragMode = 1;
                // m_slideOffset is the press point on the target plane relative to the eye; the
                // slide branch subtracts the same eye again.
                m_slideStart = m_pressCamera.eye();
                m_slideOffset =
                    m_pressCamera.windowToTargetPlane(int(cx), int(cy), whole) - m_slideStart;
            } else if (m_hoveredDisc >= 0) {
                m_dragMode = 2;
                // t is the tangent at the hit point, the cross of (centre - hit) and the unit
                // normal, as long as the hit's distance from the centre. Its two ends are
                // projected with the triad camera into the corner and then taken into the whole
                // widget's NDC, the space the cursor is measured in.
                const nyGlPie* disc = m_discs[m_hoveredDisc];
                const nyV3d o = disc->m_centre;
                const nyV3d n = unit(disc->m_normal);
                const nyV3d t = cross(o - m_discHit, n);
                const nyV3d ends[2] = {m_discHit - t, m_discHit + t};
                for (int j = 0; j < 2; ++j) {
                    double x = 0.0, y = 0.0;
                    if (m_camera.projectToWindow(toDouble(ends[j]), corner, x, y))
                        m_pressCamera.windowToNdc(float(x), float(y), whole, m_turnPoints[j][0],
                                                  m_turnPoints[j][1]);
                }
                float nx = 0.0f, ny = 0.0f;
                m_pressCamera.windowToNdc(float(cx), float(cy), whole, nx, ny);
                // The dot product at the press, so the turn angle starts at zero.
                m_turnStart = double(nx - m_turnPoints[0][0]) *
                                  (m_turnPoints[1][0] - m_turnPoints[0][0]) +
                              double(ny - m_turnPoints[0][1]) *
                                  (m_turnPoints[1][1] - m_turnPoints[0][1]);
            }
        }
    }
    // Stored after the handling so the next event compares against this one.
    previousLeft = left;
}
