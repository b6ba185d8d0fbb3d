/*
 * Builds a wire box of 8 corners and 12 edges around a segment and draws it with thick lines.
 * setSegment must run before the first draw. It allocates the arrays and stores the corners
 * relative to the box centre. It then puts that centre into the model matrix translation, which
 * the base drawing applies.
 */
#include "scene/nyGlLineBox.h"

#include <GL/gl.h>
#include <cmath>

nyGlLineBox::nyGlLineBox(int drawFlags) : nyGlGeoM(drawFlags) {}

bool nyGlLineBox::setSegment(const nyV3d& a, const nyV3d& b, float halfWidth)
{
    if (!allocate(8, 0, 12, false) || m_edgeCount < 12)
        return false;

    // Two side axes perpendicular to the segment; the first avoids the direction's own axis.
    const nyV3d d = unit(a - b);
    // Both choices are perpendicular to d. The second is used when d is near the y axis, where the
    // first would shrink towards zero. Example: a = (0,0,0), b = (0,0,2) gives d = (0,0,-1), p1 =
    // (-1,0,0) and p2 = (0,1,0).
    nyV3d p1 = std::fabs(d.y) < 0.9f ? nyV3d{d.z, 0.0f, -d.x} : nyV3d{-d.y, d.x, 0.0f};
    p1 = unit(p1);
    const nyV3d p2 = cross(d, p1);
    const nyV3d s1 = halfWidth * p1;
    const nyV3d s2 = halfWidth * p2;
    const nyV3d corners[8] = {a - s1 - s2, a + s1 - s2, b + s1 - s2, b - s1 - s2,
                              a - s1 + s2, a + s1 + s2, b + s1 + s2, b - s1 + s2};

    nyV3d sum{0.0f, 0.0f, 0.0f};
    for (const nyV3d& corner : corners)
        sum += corner;
    m_centre = sum * (1.0f / 8.0f);
    for (int i = 0; i < 8; ++i) {
        const nyV3d local = corners[i] - m_centre;
        m_vertices[3 * size_t(i)] = local.x;
        m_vertices[3 * size_t(i) + 1] = local.y;
        m_vertices[3 * size_t(i) + 2] = local.z;
    }
    m_modelMatrix.setIdentity();
    m_modelMatrix.m[12] = m_centre.x;
    m_modelMatrix.m[13] = m_centre.y;
    m_modelMatrix.m[14] = m_centre.z;

    // Corners 0,1,5,4 ring end a and 3,2,6,7 ring end b; the four middle pairs run lengthwise.
    const int edges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 1, 2, 5, 6, 4, 7, 0, 3, 3, 2, 2, 6, 6, 7, 7, 3};
    for (int i = 0; i < 24; ++i)
        m_edges[size_t(i)] = edges[i];
    return true;
}

void nyGlLineBox::draw()
{
    glLineWidth(5.0f);
    nyGlGeoM::draw();
}
