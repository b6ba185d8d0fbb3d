/*
 * Builds a flat fan of 12 triangles between two axes and draws its arc as a lifted yellow outline.
 * setShape fills the arrays once. drawHighlight then reuses the vertices and the per-vertex
 * colours, recolouring them only for its one draw. It takes its offset from highlightMatrix and
 * the current modelview.
 */
#include "scene/nyGlPie.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {
const float PI = 3.1415927f;
const int PIE_SEGMENTS = 12;
const int PIE_VERTICES = PIE_SEGMENTS + 2;
const int PIE_CENTRE = PIE_SEGMENTS + 1;
} // namespace

nyGlPie::nyGlPie(int drawFlags) : nyGlGeoM(drawFlags) {}

bool nyGlPie::setShape(const nyV3d& centre, const nyV3d& firstAxis, const nyV3d& secondAxis)
{
    m_centre = centre;
    m_firstAxis = firstAxis;
    m_secondAxis = secondAxis;
    m_segmentCount = PIE_SEGMENTS;
    // This is computed before allocation, so the normal is set even when setShape returns false.
    m_normal = unit(cross(firstAxis, secondAxis));
    if (!allocate(PIE_VERTICES, PIE_SEGMENTS, PIE_SEGMENTS, false) ||
        m_triangleCount < PIE_SEGMENTS || m_edgeCount < PIE_SEGMENTS)
        return false;

    // Negative coordinates are cut to 0, so the second half of the half-disc folds onto the
    // second axis and a quarter disc remains.
    for (int i = 0; i <= PIE_SEGMENTS; ++i) {
        // The angles run from 0 to pi in 15-degree steps. Example with axes (1,0,0) and (0,1,0): i
        // = 9 gives (-0.707, 0.707, 0), which is cut to (0, 0.707, 0).
        const float theta = static_cast<float>(i) * PI / PIE_SEGMENTS;
        const nyV3d p = std::cos(theta) * firstAxis + std::sin(theta) * secondAxis;
        const size_t v = 3 * size_t(i);
        m_vertices[v] = std::max(p.x, 0.0f);
        m_vertices[v + 1] = std::max(p.y, 0.0f);
        m_vertices[v + 2] = std::max(p.z, 0.0f);
    }
    // Vertex PIE_CENTRE stays at the origin.
    for (int i = 0; i < PIE_VERTICES; ++i) {
        m_normals[3 * size_t(i)] = m_normal.x;
        m_normals[3 * size_t(i) + 1] = m_normal.y;
        m_normals[3 * size_t(i) + 2] = m_normal.z;
    }
    for (int j = 0; j < PIE_SEGMENTS; ++j) {
        // Each triangle joins the centre to two neighbouring arc vertices; the edges follow only
        // the arc, with no radial lines.
        m_triangles[3 * size_t(j)] = PIE_CENTRE;
        m_triangles[3 * size_t(j) + 1] = j;
        m_triangles[3 * size_t(j) + 2] = j + 1;
        m_edges[2 * size_t(j)] = j;
        m_edges[2 * size_t(j) + 1] = j + 1;
    }
    return true;
}

nyMatrix4Float nyGlPie::highlightMatrix(const float* modelview) const
{
    nyMatrix4Float moved = m_modelMatrix;
    const nyV3d own{m_modelMatrix.m[12], m_modelMatrix.m[13], m_modelMatrix.m[14]};
    const nyV3d view{modelview[12], modelview[13], modelview[14]};
    // Example: a modelview translation of (0,0,-10) and a pie translation of (0,0,0) give (0,0,1),
    // so the moved translation is (0,0,0.01).
    const nyV3d towardsViewer = unit(-view - own);
    moved.m[12] += 0.010000001f * towardsViewer.x;
    moved.m[13] += 0.010000001f * towardsViewer.y;
    moved.m[14] += 0.010000001f * towardsViewer.z;
    return moved;
}

void nyGlPie::drawHighlight()
{
    // Nothing is drawn without edges or without a colour for every vertex, since the colour array
    // is read for each one.
    if (m_edges.empty() || m_vertexColors.size() < 3 * size_t(m_vertexCount))
        return;
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glColorPointer(3, GL_FLOAT, 0, m_vertexColors.data());

    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const nyMatrix4Float moved = highlightMatrix(modelview);

    // Afterwards every vertex gets the colour the first vertex had before.
    const float previous[3] = {m_vertexColors[0], m_vertexColors[1], m_vertexColors[2]};
    setVertexColors(QColor(255, 255, 0));
    glPushMatrix();
    glMultMatrixf(moved.m);
    glDrawElements(GL_LINES, 2 * m_edgeCount, GL_UNSIGNED_INT, m_edges.data());
    for (size_t i = 0; i + 2 < m_vertexColors.size(); i += 3)
        std::copy(previous, previous + 3, m_vertexColors.begin() + long(i));
    glPopMatrix();
}
