#include "scene/nyGlLine.h"

#include <cmath>

namespace {

const float TWO_PI = 6.2831855f;

nyV3d transformed(const nyMatrix4Float& matrix, const nyV3d& p)
{
    const float* m = matrix.m;
    return nyV3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

} // namespace

nyGlLine::nyGlLine(int drawFlags, float startRadius)
    : nyGlGeoM(drawFlags), m_startRadius(startRadius)
{
}

void nyGlLine::setSegment(const nyV3d& start, const nyV3d& end, float startRadius, float endRadius)
{
    m_length = length(end - start);
    m_startRadius = startRadius;
    m_endRadius = endRadius;
    const int n = m_segmentCount;

    // Ring 0 at the local origin, ring 1 at -length along z; no end caps. The arrays are the
    // caller's: too small ones are left alone rather than overrun.
    const bool fits = n > 0 && m_vertexCount >= 2 * n && m_triangleCount >= 2 * n &&
                      m_normals.size() >= 6 * size_t(n);
    if (fits) {
        for (int i = 0; i < n; ++i) {
            const float angle = -static_cast<float>(i) * TWO_PI / static_cast<float>(n);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const size_t v0 = 3 * size_t(i);
            const size_t v1 = 3 * size_t(i + n);
            m_vertices[v0] = c * startRadius;
            m_vertices[v0 + 1] = s * startRadius;
            m_vertices[v0 + 2] = 0.0f;
            m_vertices[v1] = c * endRadius;
            m_vertices[v1 + 1] = s * endRadius;
            m_vertices[v1 + 2] = -m_length;
            for (size_t v : {v0, v1}) {
                m_normals[v] = c;
                m_normals[v + 1] = s;
                m_normals[v + 2] = 0.0f;
            }
        }
        for (int j = 0; j < n; ++j) {
            const int k = j + 1 < n ? j + 1 : 0;
            const int triangles[6] = {j, k, k + n, k + n, j + n, j};
            for (int q = 0; q < 6; ++q)
                m_triangles[6 * size_t(j) + size_t(q)] = triangles[q];
        }
    }

    // A zero-length tube has no direction: the identity prepared here stays.
    m_modelMatrix.setIdentity();
    nyMatrix4Float placed;
    if (orientationMatrix4Float(placed, start, end - start))
        m_modelMatrix = placed;
}

void nyGlLine::endPoints(nyV3d& start, nyV3d& end) const
{
    start = transformed(m_modelMatrix, nyV3d{0.0f, 0.0f, 0.0f});
    end = transformed(m_modelMatrix, nyV3d{0.0f, 0.0f, -m_length});
}

bool nyGlLine::isHitByRay(const nyV3d& rayStart, const nyV3d& rayDirection) const
{
    nyV3d s, e;
    endPoints(s, e);
    const nyV3d& p = rayStart;
    const nyV3d& d = rayDirection;

    // n: normal of the plane through the ray start and the segment; d2: the ray projected into
    // it.
    const nyV3d n = unit(cross(s - p, e - p));
    const nyV3d d2 = unit(d - dot(d, n) * n);

    // q: perpendicular from the ray start to the segment's line; x: where the projected ray
    // meets that line.
    const nyV3d seg = e - s;
    const float segLengthSquared = lengthSquared(seg);
    if (segLengthSquared <= 0.0f)
        return false;
    const nyV3d q = (s - p) - seg * (dot(s - p, seg) / segLengthSquared);
    const float t = lengthSquared(q) / dot(q, d2);
    const nyV3d x = p + t * d2;

    if (dot(x - s, seg) < 0.0f || length(x - s) >= length(seg))
        return false;

    // Distance from x to the unprojected ray.
    const nyV3d w = x - p;
    const float distance = length(dot(d, w) * d - w);
    return distance <= m_startRadius;
}
