/*
 * Builds a 16-sided cone in its own frame. The base ring lies in the z = 0 plane around the
 * origin, and the apex sits on the z axis at minus the cone's height. The model matrix comes from
 * orientationMatrix4Float for base and the direction tip - base.
 */
#include "scene/nyGlCone.h"

#include <cmath>

namespace {
const float TWO_PI = 6.2831855f;
const int CONE_SEGMENTS = 16;
const int CONE_VERTICES = CONE_SEGMENTS + 1;
// 16 side triangles plus a base-cap fan of 14 make 30 triangles.
const int CONE_TRIANGLES = CONE_SEGMENTS + (CONE_SEGMENTS - 2);
} // namespace

nyGlCone::nyGlCone(int drawFlags) : nyGlGeoM(drawFlags) {}

bool nyGlCone::setShape(const nyV3d& base, const nyV3d& tip, float radius)
{
    m_base = base;
    m_tip = tip;
    m_segmentCount = CONE_SEGMENTS;
    m_radius = radius;
    if (!allocate(CONE_VERTICES, CONE_TRIANGLES, 0, false) || m_triangleCount < CONE_TRIANGLES)
        return false;

    const int apex = CONE_SEGMENTS;
    for (int i = 0; i < CONE_SEGMENTS; ++i) {
        const float angle = -static_cast<float>(i) * TWO_PI / CONE_SEGMENTS;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const size_t v = 3 * size_t(i);
        m_vertices[v] = radius * c;
        m_vertices[v + 1] = radius * s;
        m_vertices[v + 2] = 0.0f;
        m_normals[v] = c;
        m_normals[v + 1] = s;
        m_normals[v + 2] = 0.0f;
    }
    // Only the apex's z is written here, as minus the distance from base to tip: base (0, 0, 0)
    // and tip (3, 4, 0) give -5.
    const size_t tipIndex = 3 * size_t(apex);
    m_vertices[tipIndex + 2] = -length(tip - base);
    m_normals[tipIndex + 2] = -1.0f;

    size_t t = 0;
    // Sides, then the base cap as a fan about vertex 0.
    for (int j = 0; j < CONE_SEGMENTS; ++j) {
        // k wraps to 0 for the last segment, so triangle (15, 0, 16) closes the side.
        const int k = j + 1 < CONE_SEGMENTS ? j + 1 : 0;
        m_triangles[t++] = j;
        m_triangles[t++] = k;
        m_triangles[t++] = apex;
    }
    // j runs from 1 to 14, giving (0, 2, 1) through (0, 15, 14); these 14 triangles cover all 16
    // rim vertices.
    for (int j = 1; j <= CONE_SEGMENTS - 2; ++j) {
        m_triangles[t++] = 0;
        m_triangles[t++] = j + 1;
        m_triangles[t++] = j;
    }

    // A cone whose tip is its base has no direction: the identity prepared here stays.
    m_modelMatrix.setIdentity();
    nyMatrix4Float placed;
    if (orientationMatrix4Float(placed, base, tip - base))
        m_modelMatrix = placed;
    return true;
}
