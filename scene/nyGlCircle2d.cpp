/*
 * Builds a ring of 32 line edges around the origin, then draws it translated to a pixel position
 * inside the view's 2-D overlay. draw also restores the GL state that the overlay opened.
 */
#include "scene/nyGlCircle2d.h"

#include "view/nyGlWidget.h"

#include <GL/gl.h>
#include <cmath>

namespace {
const int CIRCLE_VERTEX_COUNT = 32;
const float CIRCLE_ANGLE_STEP = 0.19634955f; // 2 pi / 32
} // namespace

bool nyGlCircle2d::build()
{
    if (!allocate(CIRCLE_VERTEX_COUNT, 0, CIRCLE_VERTEX_COUNT, false))
        return false;
    // Checked apart from allocate's result, because the loop below writes 32 edge pairs.
    if (m_edgeCount < CIRCLE_VERTEX_COUNT)
        return false;
    const float r = static_cast<float>(m_color.redF());
    const float g = static_cast<float>(m_color.greenF());
    const float b = static_cast<float>(m_color.blueF());
    for (int i = 0; i < CIRCLE_VERTEX_COUNT; ++i) {
        const float angle = static_cast<float>(i) * CIRCLE_ANGLE_STEP;
        const size_t v = 3 * size_t(i);
        m_vertices[v] = std::cos(angle) * m_radius;
        m_vertices[v + 1] = std::sin(angle) * m_radius;
        m_vertices[v + 2] = 1.0f;
        m_vertexColors[v] = r;
        m_vertexColors[v + 1] = g;
        m_vertexColors[v + 2] = b;
        m_edges[2 * size_t(i)] = i;
        // The modulo closes the ring: edge 31 joins vertex 31 back to vertex 0.
        m_edges[2 * size_t(i) + 1] = (i + 1) % CIRCLE_VERTEX_COUNT;
    }
    return true;
}

void nyGlCircle2d::draw()
{
    if (!m_widget)
        return;
    m_widget->beginOverlay2d();
    glLineWidth(5.0f);
    glPushMatrix();
    // The vertices are centred on the origin, so this translation alone places the ring at
    // m_position.
    glTranslatef(m_position[0], m_position[1], 0.0f);
    nyGlGeo::draw();
    glPopMatrix();
    // The overlay is closed here: attributes, then both matrices.
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The depth test is switched back on after the overlay, whatever its state was before.
    glEnable(GL_DEPTH_TEST);
}
