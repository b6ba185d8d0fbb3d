/*
 * Checks how nyGlStl loads STL files that helpers here write out: binary files built facet by
 * facet, and one ASCII text. The tests pin the rotation of model points into the display frame,
 * the split of facets marked 1 into a second surface, the choice of reader by file name, that a
 * failed load leaves the mesh as it was, and the inverse widths of the box.
 */
#include "scene/nyGlStl.h"
#include "nyTestBytes.h"
#include "nyTestDir.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

using nyTestBytes::putFloat;

// One binary STL record: the normal, three corners and the 16-bit attribute word.
struct Facet
{
    nyV3d normal;
    nyV3d a, b, c;
    quint16 attribute;
};

QByteArray binaryStl(const std::vector<Facet>& facets)
{
    // Binary layout: an 80-byte header padded with spaces, a little-endian 32-bit facet count,
    // then for each facet twelve floats through putFloat and a 2-byte attribute.
    QByteArray bytes("STL test mesh");
    bytes.append(QByteArray(80 - bytes.size(), ' '));
    char count[4];
    qToLittleEndian(quint32(facets.size()), count);
    bytes.append(count, 4);
    for (const Facet& f : facets) {
        for (const nyV3d& v : {f.normal, f.a, f.b, f.c}) {
            putFloat(bytes, v.x);
            putFloat(bytes, v.y);
            putFloat(bytes, v.z);
        }
        char word[2];
        qToLittleEndian(f.attribute, word);
        bytes.append(word, 2);
    }
    return bytes;
}

// Its corners match those of facet(0, 0); only the normal differs.
const char* const ASCII_STL = "solid one\r\n"
                              "  facet normal 0 0 1\r\n"
                              "    outer loop\r\n"
                              "      vertex 1 2 3\r\n"
                              "      vertex 4 5 6\r\n"
                              "      vertex 7 8 10\r\n"
                              "    endloop\r\n"
                              "  endfacet\r\n"
                              "endsolid one\r\n";

nyV3d vertexAt(const std::vector<float>& array, int i)
{
    // Corner i of a flat x, y, z array.
    return nyV3d{array[3 * size_t(i)], array[3 * size_t(i) + 1], array[3 * size_t(i) + 2]};
}

Facet facet(float offset, quint16 attribute)
{
    // Corners (1, 2, 3), (4, 5, 6), (7, 8, 9) would be collinear, so the third z is offset + 10 to
    // give the facet an area.
    return Facet{nyV3d{1, 0, 0}, nyV3d{offset + 1, offset + 2, offset + 3},
                 nyV3d{offset + 4, offset + 5, offset + 6},
                 nyV3d{offset + 7, offset + 8, offset + 10}, attribute};
}

} // namespace

TEST(nyGlStl, StoresModelPointsAndNormalsInTheDisplayFrame)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("part.stl", binaryStl({facet(0, 0)})));

    nyGlStl mesh;
    ASSERT_TRUE(mesh.load(dir.file("part.stl")));
    // Three vertices and three edges for each facet: the corners of adjacent facets are not
    // shared.
    EXPECT_EQ(mesh.m_vertexCount, 3);
    EXPECT_EQ(mesh.m_triangleCount, 1);
    EXPECT_EQ(mesh.m_edgeCount, 3);
    // Model (1, 2, 3) is stored at (2, 3, 1); the model x normal becomes the display z axis.
    EXPECT_EQ(vertexAt(mesh.m_vertices, 0), (nyV3d{2, 3, 1}));
    // The mapping is (x, y, z) to (y, z, x): model (7, 8, 10) is stored at (8, 10, 7).
    EXPECT_EQ(vertexAt(mesh.m_vertices, 2), (nyV3d{8, 10, 7}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vertexAt(mesh.m_normals, i), (nyV3d{0, 0, 1}));
    EXPECT_EQ(mesh.m_triangles, (std::vector<int>{0, 1, 2}));
    // Each triangle's edges are stored as index pairs 0-1, 1-2 and 2-0.
    EXPECT_EQ(mesh.m_edges, (std::vector<int>{0, 1, 1, 2, 2, 0}));

    // Box in the display frame, widths 8 - 2 along x and 7 - 1 along z.
    EXPECT_FLOAT_EQ(mesh.m_box.minX, 2.0f);
    EXPECT_FLOAT_EQ(mesh.m_box.maxY, 10.0f);
    EXPECT_FLOAT_EQ(mesh.m_box.minZ, 1.0f);
    EXPECT_FLOAT_EQ(mesh.m_inverseWidthX, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(mesh.m_inverseWidthZ, 1.0f / 6.0f);
}

TEST(nyGlStl, FacetsMarkedOneFormTheSecondSurface)
{
    nyTestDir dir;
    // Offsets 0, 100 and 10 with attributes 0, 1 and 2: only the facet marked 1 goes to the second
    // surface.
    ASSERT_TRUE(dir.write("two.stl", binaryStl({facet(0, 0), facet(100, 1), facet(10, 2)})));

    nyGlStl mesh;
    ASSERT_TRUE(mesh.load(dir.file("two.stl")));
    // Main surface: the facets marked 0 and 2 in file order; counts of vertices and edges stay
    // three per facet of the file, the last three main vertices unused and zero.
    EXPECT_EQ(mesh.m_triangleCount, 2);
    EXPECT_EQ(mesh.m_vertexCount, 9);
    EXPECT_EQ(mesh.m_edgeCount, 9);
    // Vertex 3 is the first corner of the file's third facet (offset 10): model (11, 12, 13) is
    // stored at (12, 13, 11), so the main facets pack in order and the unused slots fall at the
    // end.
    EXPECT_EQ(vertexAt(mesh.m_vertices, 3), (nyV3d{12, 13, 11}));
    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(vertexAt(mesh.m_vertices, i), (nyV3d{0, 0, 0}));
    // The second main triangle indexes vertices 3, 4, 5.
    EXPECT_EQ(mesh.m_triangles[3], 3);
    EXPECT_EQ(mesh.m_triangles[5], 5);

    ASSERT_EQ(mesh.m_secondVertexCount, 3);
    ASSERT_EQ(mesh.m_secondTriangleCount, 1);
    // The second surface numbers its vertices from 0: model (101, 102, 103) is stored at (102,
    // 103, 101).
    EXPECT_EQ(vertexAt(mesh.m_secondVertices, 0), (nyV3d{102, 103, 101}));
    EXPECT_EQ(vertexAt(mesh.m_secondNormals, 1), (nyV3d{0, 0, 1}));
    EXPECT_EQ(mesh.m_secondTriangles, (std::vector<int>{0, 1, 2}));
    // The second surface extends the box too.
    EXPECT_FLOAT_EQ(mesh.m_box.maxY, 110.0f);

    // A reload with no facet marked 1 clears the second surface and recomputes the box: max y
    // falls from 110 to 11, the y of facet(1, 0)'s third corner, model (8, 9, 11) stored at (9,
    // 11, 8).
    ASSERT_TRUE(dir.write("plain.stl", binaryStl({facet(0, 0), facet(1, 0)})));
    ASSERT_TRUE(mesh.load(dir.file("plain.stl")));
    EXPECT_EQ(mesh.m_triangleCount, 2);
    EXPECT_EQ(mesh.m_secondVertexCount, 0);
    EXPECT_EQ(mesh.m_secondTriangleCount, 0);
    EXPECT_FLOAT_EQ(mesh.m_box.maxY, 11.0f);
}

TEST(nyGlStl, ReaderIsChosenByTheExactNameMarker)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("wing_text.stl", QByteArray(ASCII_STL)));
    ASSERT_TRUE(dir.write("wing_TEXT.stl", QByteArray(ASCII_STL)));
    // A binary body under a name with TEXT in capitals, to show that capitals leave the binary
    // reader in use.
    ASSERT_TRUE(dir.write("wing_binary_TEXT.stl", binaryStl({facet(0, 0)})));

    nyGlStl ascii;
    ASSERT_TRUE(ascii.load(dir.file("wing_text.stl")));
    EXPECT_EQ(ascii.m_triangleCount, 1);
    EXPECT_EQ(vertexAt(ascii.m_vertices, 0), (nyV3d{2, 3, 1}));

    // Capitals do not select the ASCII reader: the text is no binary file.
    nyGlStl capitals;
    EXPECT_FALSE(capitals.load(dir.file("wing_TEXT.stl")));
    EXPECT_TRUE(capitals.load(dir.file("wing_binary_TEXT.stl")));
}

TEST(nyGlStl, FailedLoadLeavesTheMeshAsItWas)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("good.stl", binaryStl({facet(0, 0)})));
    // Two facets with 20 bytes cut off, so the second record is incomplete.
    QByteArray truncated = binaryStl({facet(0, 0), facet(1, 0)});
    truncated.chop(20);
    ASSERT_TRUE(dir.write("short.stl", truncated));

    nyGlStl mesh;
    ASSERT_TRUE(mesh.load(dir.file("good.stl")));
    // A copy of the good result to compare against after the failed loads.
    const std::vector<float> vertices = mesh.m_vertices;
    EXPECT_FALSE(mesh.load(dir.file("short.stl")));
    EXPECT_FALSE(mesh.load(dir.file("missing.stl")));
    // Neither the short file nor the missing one changed the vertices, the count or the box.
    EXPECT_EQ(mesh.m_vertices, vertices);
    EXPECT_EQ(mesh.m_triangleCount, 1);
    EXPECT_FLOAT_EQ(mesh.m_box.maxY, 10.0f);
}

TEST(nyGlStl, FlatMeshHasNoInverseWidthAcrossItsFlatAxis)
{
    nyTestDir dir;
    // All model x equal: the display z axis has no extent.
    ASSERT_TRUE(dir.write("flat.stl", binaryStl({Facet{nyV3d{1, 0, 0}, nyV3d{5, 0, 0},
                                                       nyV3d{5, 1, 0}, nyV3d{5, 0, 1}, 0}})));
    nyGlStl mesh;
    ASSERT_TRUE(mesh.load(dir.file("flat.stl")));
    // Display x spans model y from 0 to 1, so its inverse width is 1; display z is model x, which
    // is 5 throughout, so its width is 0 and its inverse is 0 rather than infinite.
    EXPECT_FLOAT_EQ(mesh.m_inverseWidthX, 1.0f);
    EXPECT_EQ(mesh.m_inverseWidthZ, 0.0f);
}
