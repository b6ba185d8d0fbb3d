/*
 * Loads an STL mesh into the drawable arrays in the display frame, with three unshared vertices
 * per facet. Main facets fill the vertex, normal, triangle and edge arrays. Facets with attribute
 * 1 fill the second-surface arrays, which are allocated only after the main facets are stored.
 * Both surfaces extend m_box, and the X and Z widths of the box are inverted at the end.
 */
#include "scene/nyGlStl.h"

#include "core/nyDisplayFrame.h"
#include "core/nyStlMesh.h"

namespace {

void storeV3d(std::vector<float>& array, int vertex, const nyV3d& v)
{
    const size_t i = 3 * size_t(vertex);
    array[i] = v.x;
    array[i + 1] = v.y;
    array[i + 2] = v.z;
}

// 1 / width, or 0 for a box without extent on that axis (flat or empty).
float inverseWidth(float minimum, float maximum)
{
    const float width = maximum - minimum;
    return width > 0.0f ? 1.0f / width : 0.0f;
}

} // namespace

nyGlStl::nyGlStl() : nyGlGeoM(DRAW_TRIANGLES | DRAW_EDGES) {}

bool nyGlStl::load(const QString& fileName)
{
    nyStlMesh mesh;
    const int result = fileName.contains(QLatin1String("_text.")) ? mesh.readAscii(fileName)
                                                                  : mesh.readBinary(fileName);
    if (result != 0)
        return false;

    const int facetCount = mesh.facetCount;
    m_box.setEmpty();
    // The main arrays are sized for every facet because the number of attribute-1 facets is not
    // known yet. m_triangleCount is cut back to the main count afterwards.
    if (!allocate(3 * facetCount, facetCount, 3 * facetCount, false))
        return false;

    // Main facets first, in file order; the second surface collects those marked 1.
    int mainCount = 0;
    for (int f = 0; f < facetCount; ++f) {
        const nyStlFacet& facet = mesh.facets[f];
        if (facet.attribute == 1)
            continue;
        // Vertices are not shared: main facet k owns vertices 3k to 3k+2, so the second main facet
        // uses 3, 4 and 5.
        const int base = 3 * mainCount;
        for (int c = 0; c < 3; ++c) {
            const nyV3d vertex = toDisplayFrame(facet.vertices[c]);
            storeV3d(m_vertices, base + c, vertex);
            storeV3d(m_normals, base + c, toDisplayFrame(facet.vertexNormals[c]));
            m_box.extend(vertex);
            m_triangles[size_t(base + c)] = base + c;
            m_edges[2 * size_t(base + c)] = base + c;
            // Each triangle gives three edges that close its outline: 3 to 4, 4 to 5 and 5 to 3
            // for base 3.
            m_edges[2 * size_t(base + c) + 1] = base + (c + 1) % 3;
        }
        ++mainCount;
    }
    // Only the main facets count as triangles, although the arrays have room for every facet.
    m_triangleCount = mainCount;

    const int secondCount = facetCount - mainCount;
    // Called even when secondCount is 0. If this allocation fails, load returns false with the
    // main arrays already filled.
    if (!allocateSecondSurface(3 * secondCount, secondCount))
        return false;
    int k = 0;
    // Second-surface facets get triangles but no edges.
    for (int f = 0; f < facetCount && secondCount > 0; ++f) {
        const nyStlFacet& facet = mesh.facets[f];
        if (facet.attribute != 1)
            continue;
        const int base = 3 * k;
        for (int c = 0; c < 3; ++c) {
            const nyV3d vertex = toDisplayFrame(facet.vertices[c]);
            storeV3d(m_secondVertices, base + c, vertex);
            storeV3d(m_secondNormals, base + c, toDisplayFrame(facet.vertexNormals[c]));
            m_box.extend(vertex);
            m_secondTriangles[size_t(base + c)] = base + c;
        }
        ++k;
    }

    // Only the X and Z extents get an inverse width. A flat or empty axis gives 0.
    m_inverseWidthX = inverseWidth(m_box.minX, m_box.maxX);
    m_inverseWidthZ = inverseWidth(m_box.minZ, m_box.maxZ);
    return true;
}
