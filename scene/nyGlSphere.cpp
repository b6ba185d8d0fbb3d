/*
 * Builds a UV sphere in the vertex arrays of the drawable base: rings of m_slices vertices from
 * the bottom pole to the top pole, unit-position normals, and two triangles per cell between
 * rings. build sets the counts and allocates. writePositions fills the positions from m_radius,
 * and setRadius rewrites only the positions of a sphere that is already built.
 */
#include "scene/nyGlSphere.h"

#include <cmath>

namespace {
const float PI = 3.1415927f;
const float TWO_PI = 6.2831855f;
} // namespace

nyGlSphere::nyGlSphere(int drawFlags) : nyGlGeoM(drawFlags) {}

bool nyGlSphere::build(float radius, int slices)
{
    m_radius = radius;
    m_slices = slices;
    // Stacks are half the slices: 8 slices give 4 stacks, 5 rings, 40 vertices and 64 triangles.
    m_stacks = slices / 2;
    // Fewer than 4 slices, including zero or negative counts, give fewer than 2 stacks and fall
    // back to 4 slices and 2 stacks.
    if (m_stacks < 2) {
        m_stacks = 2;
        m_slices = 4;
    }
    const int vertexCount = m_slices * (m_stacks + 1);
    const int triangleCount = 2 * m_stacks * m_slices;
    // A failed allocation, or one that leaves fewer triangles than needed, zeroes the counts so
    // that setRadius refuses the sphere.
    if (!allocate(vertexCount, triangleCount, 0, false) || m_triangleCount < triangleCount) {
        m_slices = 0;
        m_stacks = 0;
        return false;
    }
    writePositions();

    // Normals are the unit positions (a zero position keeps a zero normal).
    for (int v = 0; v < vertexCount; ++v) {
        const size_t i = 3 * size_t(v);
        const nyV3d n = unit(nyV3d{m_vertices[i], m_vertices[i + 1], m_vertices[i + 2]});
        m_normals[i] = n.x;
        m_normals[i + 1] = n.y;
        m_normals[i + 2] = n.z;
    }

    size_t t = 0;
    for (int i = 0; i < m_stacks; ++i) {
        for (int j = 0; j < m_slices; ++j) {
            const int f = i * m_slices + j;
            // The seam has no duplicate vertices, so the last cell of a ring wraps to the ring's
            // first vertex: with 8 slices, cell j=7 of ring 0 joins vertex 7 to vertex 0.
            const int k = j + 1 < m_slices ? f + 1 : i * m_slices;
            const int triangles[6] = {f, k, k + m_slices, k + m_slices, f + m_slices, f};
            for (int q = 0; q < 6; ++q)
                m_triangles[t++] = triangles[q];
        }
    }
    return true;
}

void nyGlSphere::writePositions()
{
    // Ring 0 is the bottom pole (polar angle pi); the polar axis is y.
    for (int i = 0; i <= m_stacks; ++i) {
        // Each pole ring holds m_slices copies of the pole point, because sin(theta) is zero there
        // up to rounding.
        const float theta = PI - static_cast<float>(i) * PI / static_cast<float>(m_stacks);
        for (int j = 0; j < m_slices; ++j) {
            const float phi = static_cast<float>(j) * TWO_PI / static_cast<float>(m_slices);
            const size_t v = 3 * size_t(i * m_slices + j);
            m_vertices[v] = m_radius * std::sin(theta) * std::sin(phi);
            m_vertices[v + 1] = m_radius * std::cos(theta);
            m_vertices[v + 2] = m_radius * std::sin(theta) * std::cos(phi);
        }
    }
}

bool nyGlSphere::setRadius(float radius)
{
    // Needs the counts of a successful build and enough vertex room for them.
    if (m_slices <= 0 || m_stacks <= 0 ||
        m_vertices.size() < 3 * size_t(m_slices) * size_t(m_stacks + 1))
        return false;
    m_radius = radius;
    writePositions();
    return true;
}
