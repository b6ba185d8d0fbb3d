/*
 * Brackets the base drawing and picking with m_modelMatrix.
 */
#include "scene/nyGlGeoM.h"

#include <GL/gl.h>

nyGlGeoM::nyGlGeoM(int drawFlags) : nyGlGeo(drawFlags) {}

void nyGlGeoM::draw()
{
    // Push and pop restore the caller's modelview after the mesh is drawn.
    glPushMatrix();
    glMultMatrixf(m_modelMatrix.m);
    nyGlGeo::draw();
    glPopMatrix();
}

bool nyGlGeoM::pick(const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
                    nyGlPickTriangle** triangle)
{
    if (m_pickCache.empty())
        return false;
    return pickRecords(static_cast<int>(m_pickCache.size()), m_modelMatrix.m, false, rayStart,
                       rayDirection, hit, triangle);
}
