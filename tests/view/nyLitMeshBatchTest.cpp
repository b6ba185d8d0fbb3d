#include "scene/nyGlStl.h"
#include "view/nyLitMeshBatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whether a tetrahedron given as a facet list (each triangle its own three vertices, as glyph files give
// them) is a closed surface facing outwards; {0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3} winds
// every face counter-clockwise seen from outside.
bool closedOutward(const std::vector<std::vector<int>>& faces)
{
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    nyGlStl mesh;
    mesh.allocate(int(3 * faces.size()), int(faces.size()), 0, false);
    for (size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const int v = int(3 * f) + k;
            for (int c = 0; c < 3; ++c)
                mesh.m_vertices[3 * size_t(v) + size_t(c)] = corners[faces[f][size_t(k)]][c];
            mesh.m_triangles[size_t(v)] = v;
        }
    return nyLitMeshBatch::isClosedOutward(mesh);
}

} // namespace

TEST(LitMeshBatch, ClosedOutwardSurfacesAreRecognised)
{
    const std::vector<std::vector<int>> outward{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    EXPECT_TRUE(closedOutward(outward));

    // (faces, why it cannot be culled)
    const struct {
        std::vector<std::vector<int>> faces;
        const char* why;
    } cases[] = {
        {{{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, "all faces inwards"},
        {{{0, 1, 2}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, "one face turned"},
        {{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}}, "one face missing: open"},
        {{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {1, 2, 3}}, "a face twice"},
        {{}, "no triangles"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(closedOutward(c.faces)) << c.why;
}
