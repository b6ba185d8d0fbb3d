/*
 * Writes a two-point line into arrays its creator allocated.
 */
#include "scene/nyGlLine2d.h"

void nyGlLine2d::setVertex(int index, float x, float y)
{
    // Unchecked indices: build() checks the counts before calling this.
    float* vertex = &m_vertices[3 * size_t(index)];
    vertex[0] = x;
    vertex[1] = y;
    // Every vertex gets z = 1 and m_color as it is at build time; a later colour change needs
    // another build().
    vertex[2] = 1.0f;
    float* colour = &m_vertexColors[3 * size_t(index)];
    colour[0] = static_cast<float>(m_color.redF());
    colour[1] = static_cast<float>(m_color.greenF());
    colour[2] = static_cast<float>(m_color.blueF());
}

bool nyGlLine2d::build()
{
    if (m_vertexCount < 2 || m_edgeCount < 1)
        return false;
    setVertex(0, m_start[0], m_start[1]);
    setVertex(1, m_end[0], m_end[1]);
    m_edges[0] = 0;
    m_edges[1] = 1;
    return true;
}

void nyGlLine2d::draw()
{
    nyGlGeo::draw();
}
