/*
 * Unit tests for the CPU side of nyGlGeo and nyGlGeoM: array allocation by capability bits, colour
 * conversion to unit floats, bounding boxes, normal whiskers, pick-triangle records, the pick
 * cache and ray picking, and texture pixel conversion. No GL context is made; GL/gl.h supplies
 * only the format constants. The picking tests follow a fixed order: allocate, fill the vertex and
 * index arrays, call buildPickCache, then cast a ray with pick. Most rays start at ABOVE and run
 * along DOWN_Z through stacked triangles built by setSquareTriangle.
 */
#include "scene/nyGlGeo.h"
#include "scene/nyGlGeoM.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>

namespace {

// Writes one vertex into a flat array of three floats per vertex, with no bounds check, so the
// array must already hold at least 3 * (index + 1) floats.
void setVertex(std::vector<float>& array, int index, float x, float y, float z)
{
    array[3 * size_t(index)] = x;
    array[3 * size_t(index) + 1] = y;
    array[3 * size_t(index) + 2] = z;
}

// Each axis is checked on its own, so a failure reports exactly which component is off.
void expectV3dNear(const nyV3d& actual, const nyV3d& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Adds a triangle in the plane z = depth covering the origin's neighbourhood, counter-clockwise
// seen from +z (its front faces a viewer on +z), or clockwise when backFacing.
void setSquareTriangle(nyGlGeo& geo, int triangle, float depth, bool backFacing = false)
{
    // Triangle i gets its own three vertices 3i..3i+2, so the drawable needs at least 3 *
    // (triangle + 1) vertices and triangle + 1 triangles allocated.
    const int v = 3 * triangle;
    setVertex(geo.m_vertices, v, -1.0f, -1.0f, depth);
    setVertex(geo.m_vertices, v + 1, 1.0f, -1.0f, depth);
    setVertex(geo.m_vertices, v + 2, 0.0f, 1.0f, depth);
    // Swapping the last two indices reverses the winding: (v, v+2, v+1) runs clockwise seen from
    // +z, so a viewer on +z sees its back.
    geo.m_triangles[3 * size_t(triangle)] = v;
    geo.m_triangles[3 * size_t(triangle) + 1] = backFacing ? v + 2 : v + 1;
    geo.m_triangles[3 * size_t(triangle) + 2] = backFacing ? v + 1 : v + 2;
}

// A mesh of count stacked triangles across the z axis at the given depths, in list order.
template <typename Geo> void buildStack(Geo& geo, const std::vector<float>& depths)
{
    // Every triangle needs its own three vertices, hence 3 * count vertices; the cache is built
    // last so that it holds the filled positions.
    const int count = static_cast<int>(depths.size());
    ASSERT_TRUE(geo.allocate(3 * count, count, 0, false));
    for (int i = 0; i < count; ++i)
        setSquareTriangle(geo, i, depths[size_t(i)]);
    ASSERT_TRUE(geo.buildPickCache());
}

// At y = 0.1 each square triangle spans x from -0.45 to 0.45, so the ray through (0.1, 0.1) from z
// = 100 downwards crosses every triangle that buildStack makes.
const nyV3d DOWN_Z{0.0f, 0.0f, -1.0f};
const nyV3d ABOVE{0.1f, 0.1f, 100.0f};

} // namespace

TEST(GlGeo, ConstructionDefaults)
{
    // Draw flags start equal to the capabilities, culling starts at mode 1 and texture name -1
    // means no texture.
    nyGlGeo geo(7);
    EXPECT_EQ(geo.objectName(), "nyGlGeo");
    EXPECT_EQ(geo.m_capabilities, 7);
    EXPECT_EQ(geo.m_drawFlags, 7);
    EXPECT_EQ(geo.m_cullMode, 1);
    EXPECT_TRUE(geo.m_lit);
    EXPECT_EQ(geo.m_vertexCount, 0);
    EXPECT_EQ(geo.m_texture.m_name, -1);
    EXPECT_EQ(geo.m_texture.m_wrapMode, 0);
    EXPECT_FALSE(geo.isTextured());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(geo.m_specular[i], 0.0f);
    nyGlGeoM geoM(1);
    // The 4 x 4 model matrix is stored as 16 floats; its diagonal sits at indices 0, 5, 10 and 15,
    // which are exactly those with i % 5 == 0, so this checks for the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(geoM.m_modelMatrix[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(GlGeo, AllocateCreatesArraysByCapability)
{
    // Bit 1 brings normals (three floats per vertex) and triangle indices, bit 2 edge indices and
    // bit 4 nothing beyond the positions and colours that every case gets; texture coordinates
    // take two floats per vertex, hence 10 for five vertices.
    struct Case
    {
        int flags;
        bool texCoords;
        int triangles, edges;
        size_t normals, texCoordSize;
    };
    // 5 vertices, 4 triangles and 3 edges asked for each time.
    const Case cases[] = {
        {2, false, 0, 3, 0, 0},  // edges only: no normals, no triangles
        {1, false, 4, 0, 15, 0}, // triangles only: no edges
        {3, true, 4, 3, 15, 10},
        {4, false, 0, 0, 0, 0}, // points only
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's flags, since the loop body is shared.
        SCOPED_TRACE(c.flags);
        nyGlGeo geo(c.flags);
        ASSERT_TRUE(geo.allocate(5, 4, 3, c.texCoords));
        EXPECT_EQ(geo.m_vertexCount, 5);
        EXPECT_EQ(geo.m_triangleCount, c.triangles);
        EXPECT_EQ(geo.m_edgeCount, c.edges);
        EXPECT_EQ(geo.m_vertices.size(), 15u);
        EXPECT_EQ(geo.m_vertexColors.size(), 15u);
        EXPECT_EQ(geo.m_normals.size(), c.normals);
        EXPECT_EQ(geo.m_triangles.size(), 3u * size_t(c.triangles));
        EXPECT_EQ(geo.m_edges.size(), 2u * size_t(c.edges));
        EXPECT_EQ(geo.m_texCoords.size(), c.texCoordSize);
    }
}

TEST(GlGeo, ReallocateZeroesAndEmptyOrBadSizes)
{
    // Reallocating zeroes what was written before and drops texture coordinates when they are no
    // longer asked for.
    nyGlGeo geo(3);
    ASSERT_TRUE(geo.allocate(3, 1, 1, true));
    geo.m_vertices[4] = 7.0f;
    geo.m_triangles[2] = 2;
    ASSERT_TRUE(geo.allocate(3, 1, 1, false));
    EXPECT_EQ(geo.m_vertices[4], 0.0f);
    EXPECT_EQ(geo.m_triangles[2], 0);
    EXPECT_TRUE(geo.m_texCoords.empty());

    // Zero sizes are accepted and leave empty arrays, but an empty mesh gives buildPickCache
    // nothing to build, so it fails.
    ASSERT_TRUE(geo.allocate(0, 0, 0, false));
    EXPECT_EQ(geo.m_vertexCount, 0);
    EXPECT_TRUE(geo.m_vertices.empty());
    EXPECT_FALSE(geo.buildPickCache());

    // A negative vertex count makes allocate fail, and the drawable still reports no vertices and
    // empty arrays.
    EXPECT_FALSE(geo.allocate(-1, 2, 2, false));
    EXPECT_EQ(geo.m_vertexCount, 0);
    EXPECT_TRUE(geo.m_vertices.empty());
    EXPECT_TRUE(geo.m_triangles.empty());
}

TEST(GlGeo, SecondSurfaceAllocationAndColour)
{
    nyGlGeo geo(1);
    // Four vertices give 12 normal floats and two triangles give 6 indices; index 9 and 11 are the
    // red and blue of the fourth vertex, so the colour reaches every vertex (51 / 255 = 0.2).
    ASSERT_TRUE(geo.allocateSecondSurface(4, 2));
    EXPECT_EQ(geo.m_secondVertexCount, 4);
    EXPECT_EQ(geo.m_secondTriangleCount, 2);
    EXPECT_EQ(geo.m_secondNormals.size(), 12u);
    EXPECT_EQ(geo.m_secondTriangles.size(), 6u);
    geo.setSecondSurfaceColor(QColor(255, 0, 51));
    EXPECT_FLOAT_EQ(geo.m_secondColors[9], 1.0f);
    EXPECT_FLOAT_EQ(geo.m_secondColors[11], 0.2f);

    // With no vertices the triangle count is not honoured either: both arrays stay empty.
    ASSERT_TRUE(geo.allocateSecondSurface(0, 5));
    EXPECT_TRUE(geo.m_secondVertices.empty());
    EXPECT_TRUE(geo.m_secondTriangles.empty());

    nyGlGeo edges(2);
    // Without capability bit 1 the second surface gets positions but neither normals nor triangle
    // indices.
    ASSERT_TRUE(edges.allocateSecondSurface(4, 2));
    EXPECT_EQ(edges.m_secondVertices.size(), 12u);
    EXPECT_TRUE(edges.m_secondNormals.empty());
    EXPECT_TRUE(edges.m_secondTriangles.empty());
}

TEST(GlGeo, ColoursAsUnitFloats)
{
    nyGlGeo geo(3);
    // Channels are divided by 255: 51 gives 0.2 and an alpha of 102 gives 0.4.
    geo.setColor(QColor(255, 0, 51, 102));
    EXPECT_FLOAT_EQ(geo.m_ambientDiffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(geo.m_ambientDiffuse[2], 0.2f);
    EXPECT_FLOAT_EQ(geo.m_ambientDiffuse[3], 0.4f);
    geo.setSpecular(QColor(0, 255, 0));
    EXPECT_FLOAT_EQ(geo.m_specular[1], 1.0f);
    EXPECT_FLOAT_EQ(geo.m_specular[3], 1.0f);

    // Before allocate there is no colour array to fill; afterwards each vertex gets three floats
    // with no alpha.
    geo.setVertexColors(Qt::red); // no array yet: nothing happens
    ASSERT_TRUE(geo.allocate(2, 0, 1, false));
    geo.setVertexColors(QColor(0, 51, 255));
    const std::vector<float> expected = {0.0f, 0.2f, 1.0f, 0.0f, 0.2f, 1.0f};
    EXPECT_EQ(geo.m_vertexColors, expected);
}

TEST(GlGeo, BoundingBoxOfVerticesOrEmpty)
{
    nyGlGeo geo(1);
    // The box's earlier minX of 0 must be overwritten, showing that an empty drawable resets the
    // box to the inverted extremes rather than leaving it alone.
    nyBoundingBox box;
    box.minX = 0.0f;
    geo.boundingBox(box);
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.minX, 3.4e38f);
    EXPECT_EQ(box.maxZ, -3.4e38f);

    nyGlGeoM placed(1);
    ASSERT_TRUE(placed.allocate(2, 0, 0, false));
    setVertex(placed.m_vertices, 0, -1.0f, 2.0f, 3.0f);
    setVertex(placed.m_vertices, 1, 4.0f, -5.0f, 6.0f);
    // The box comes from the raw vertices, so the translation in the model matrix does not move
    // it.
    placed.m_modelMatrix[12] = 100.0f; // not applied
    placed.boundingBox(box);
    EXPECT_EQ(box.minX, -1.0f);
    EXPECT_EQ(box.maxX, 4.0f);
    EXPECT_EQ(box.minY, -5.0f);
    EXPECT_EQ(box.maxY, 2.0f);
    EXPECT_EQ(box.minZ, 3.0f);
    EXPECT_EQ(box.maxZ, 6.0f);
}

TEST(GlGeo, WhiskersFollowDrawFlagBit3)
{
    nyGlGeo geo(1);
    ASSERT_TRUE(geo.allocate(2, 0, 0, false));
    setVertex(geo.m_vertices, 0, 0.0f, 0.0f, 0.0f);
    // The box diagonal is sqrt(3^2 + 4^2) = 5, and the whisker is a quarter of that, 1.25, along
    // each normal: (0,0,0) to (0,0,1.25) and (3,4,0) to (4.25,4,0), one index pair per vertex.
    setVertex(geo.m_vertices, 1, 3.0f, 4.0f, 0.0f); // box diagonal 5
    setVertex(geo.m_normals, 0, 0.0f, 0.0f, 1.0f);
    setVertex(geo.m_normals, 1, 1.0f, 0.0f, 0.0f);

    // Setting the bit directly builds nothing.
    geo.m_drawFlags = 9;
    EXPECT_TRUE(geo.m_whiskerVertices.empty());
    geo.m_drawFlags = 1;

    geo.setDrawFlags(9);
    const std::vector<float> expected = {0, 0, 0, 0, 0, 1.25f, 3, 4, 0, 4.25f, 4, 0};
    EXPECT_EQ(geo.m_whiskerVertices, expected);
    EXPECT_EQ(geo.m_whiskerIndices, std::vector<int>({0, 1, 2, 3}));

    // A second set with the bit already on does not rebuild: changed vertices are not followed.
    const float* built = geo.m_whiskerVertices.data();
    setVertex(geo.m_vertices, 1, 30.0f, 40.0f, 0.0f);
    geo.setDrawFlags(9);
    EXPECT_EQ(geo.m_whiskerVertices.data(), built);
    EXPECT_EQ(geo.m_whiskerVertices, expected);

    geo.setDrawFlags(1);
    EXPECT_TRUE(geo.m_whiskerVertices.empty());
    EXPECT_TRUE(geo.m_whiskerIndices.empty());

    // With no vertices there are no whiskers to build even when bit 8 is set.
    nyGlGeo empty(1);
    empty.setDrawFlags(9);
    EXPECT_TRUE(empty.m_whiskerVertices.empty());
}

TEST(GlPickTriangle, DerivedFields)
{
    nyGlPickTriangle record{};
    record.a = {0.0f, 0.0f, 0.0f};
    record.b = {3.0f, 0.0f, 0.0f};
    record.c = {0.0f, 3.0f, 0.0f};
    // The normal is the unit cross product of (b - a) and (c - a); each edge normal is the edge
    // crossed with that normal, e.g. (3,0,0) x (0,0,1) = (0,-3,0), so it points away from the
    // triangle and is as long as its edge.
    record.update();
    expectV3dNear(record.centroid, {1.0f, 1.0f, 0.0f}, 1e-5f);
    EXPECT_NEAR(record.radiusSquared, 5.0f, 1e-4f); // |b - centroid|^2 = 4 + 1
    EXPECT_NEAR(record.radius, std::sqrt(5.0f), 1e-4f);
    expectV3dNear(record.normal, {0.0f, 0.0f, 1.0f});
    expectV3dNear(record.edgeNormalAB, {0.0f, -3.0f, 0.0f});
    expectV3dNear(record.edgeNormalBC, {3.0f, 3.0f, 0.0f});
    expectV3dNear(record.edgeNormalCA, {-3.0f, 0.0f, 0.0f});
}

TEST(GlGeo, PickCacheHoldsMainThenSecondSurface)
{
    nyGlGeo geo(1);
    EXPECT_FALSE(geo.buildPickCache()); // no triangles
    ASSERT_TRUE(geo.allocate(3, 1, 0, true));
    setSquareTriangle(geo, 0, -2.0f);
    setVertex(geo.m_normals, 1, 0.0f, 1.0f, 0.0f);
    geo.m_texCoords[2] = 0.5f;
    geo.m_texCoords[3] = 0.75f;
    ASSERT_TRUE(geo.allocateSecondSurface(3, 1));
    setVertex(geo.m_secondVertices, 2, 9.0f, 9.0f, 9.0f);
    setVertex(geo.m_secondNormals, 2, 0.0f, 0.0f, -1.0f);
    geo.m_secondTriangles = {0, 1, 2};

    // Main triangles come first and second-surface triangles follow; corner normals are copied per
    // vertex, while the face normal comes from the winding alone.
    ASSERT_TRUE(geo.buildPickCache());
    ASSERT_EQ(geo.m_pickCache.size(), 2u);
    const nyGlPickTriangle& main = geo.m_pickCache[0];
    expectV3dNear(main.b, {1.0f, -1.0f, -2.0f});
    expectV3dNear(main.normalB, {0.0f, 1.0f, 0.0f});
    expectV3dNear(main.normal, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(main.texCoords[2], 0.5f);
    EXPECT_EQ(main.texCoords[3], 0.75f);
    const nyGlPickTriangle& second = geo.m_pickCache[1];
    expectV3dNear(second.c, {9.0f, 9.0f, 9.0f});
    expectV3dNear(second.normalC, {0.0f, 0.0f, -1.0f});
    // The second surface has no texture coordinates, so its record keeps zeros.
    EXPECT_EQ(second.texCoords[3], 0.0f);

    // Without a second surface the cache has just the main triangles.
    geo.allocateSecondSurface(0, 0);
    ASSERT_TRUE(geo.buildPickCache());
    EXPECT_EQ(geo.m_pickCache.size(), 1u);
}

TEST(GlGeo, PickCacheIgnoresIndicesOutsideTheVertices)
{
    nyGlGeo geo(1);
    ASSERT_TRUE(geo.allocate(3, 1, 0, false));
    setSquareTriangle(geo, 0, 0.0f);
    // Out-of-range indices, too large or negative, fill no corner from the vertices: corner b ends
    // at the origin rather than at any vertex.
    geo.m_triangles[1] = 1000;
    geo.m_triangles[2] = -4;
    ASSERT_TRUE(geo.buildPickCache());
    expectV3dNear(geo.m_pickCache[0].b, {0.0f, 0.0f, 0.0f});
}

TEST(GlGeo, PickReturnsNearestOfOverlappingTriangles)
{
    nyGlGeo geo(1);
    // The farther triangle comes first in the list.
    buildStack(geo, {-5.0f, -2.0f, -8.0f});
    nyV3d hit{0.0f, 0.0f, 0.0f};
    nyGlPickTriangle* record = nullptr;
    ASSERT_TRUE(geo.pick(ABOVE, DOWN_Z, hit, &record));
    expectV3dNear(hit, {0.1f, 0.1f, -2.0f}, 1e-4f);
    EXPECT_EQ(record, &geo.m_pickCache[1]);

    // The triangle out pointer may be null.
    ASSERT_TRUE(geo.pick(ABOVE, DOWN_Z, hit, nullptr));

    // A ray beside every triangle misses; the hit is left alone.
    hit = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(geo.pick({5.0f, 5.0f, 100.0f}, DOWN_Z, hit, &record));
    expectV3dNear(hit, {7.0f, 7.0f, 7.0f});
}

TEST(GlGeo, PickStopsAfterEightHits)
{
    // Ten triangles on the ray; the two nearest are ninth and tenth in list order.
    nyGlGeo geo(1);
    // Only the first eight triangles in list order, depths -10 to -3, are tested; the nearer ones
    // at -1 and -2 are never reached, so the result is -3 from entry 7.
    buildStack(geo, {-10, -9, -8, -7, -6, -5, -4, -3, -1, -2});
    nyV3d hit{0.0f, 0.0f, 0.0f};
    nyGlPickTriangle* record = nullptr;
    ASSERT_TRUE(geo.pick(ABOVE, DOWN_Z, hit, &record));
    EXPECT_NEAR(hit.z, -3.0f, 1e-4f);
    EXPECT_EQ(record, &geo.m_pickCache[7]);

    // Misses do not count towards the eight.
    nyGlGeo withMisses(1);
    ASSERT_TRUE(withMisses.allocate(27, 9, 0, false));
    const float depths[9] = {-10, -9, -8, -7, -6, -5, -4, -3, -1};
    for (int i = 0; i < 9; ++i)
        setSquareTriangle(withMisses, i, depths[i]);
    // Shifting x of vertices 0..8 moves the first three triangles 50 units aside; the six hits
    // left stay under eight, so the ninth triangle at -1 is still tested and wins.
    for (int v = 0; v < 9; ++v) // the first three triangles lie far off the ray
        withMisses.m_vertices[3 * size_t(v)] += 50.0f;
    ASSERT_TRUE(withMisses.buildPickCache());
    ASSERT_TRUE(withMisses.pick(ABOVE, DOWN_Z, hit, &record));
    EXPECT_NEAR(hit.z, -1.0f, 1e-4f);
}

TEST(GlGeo, BackFacesMissOnlyWithoutModelMatrix)
{
    nyGlGeo plain(1);
    nyGlGeoM placed(1);
    for (nyGlGeo* geo : {static_cast<nyGlGeo*>(&plain), static_cast<nyGlGeo*>(&placed)}) {
        ASSERT_TRUE(geo->allocate(3, 1, 0, false));
        // The triangle runs clockwise seen from +z, so the downward ray meets its back face.
        setSquareTriangle(*geo, 0, -2.0f, true);
        ASSERT_TRUE(geo->buildPickCache());
    }
    nyV3d hit{0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(plain.pick(ABOVE, DOWN_Z, hit, nullptr));
    EXPECT_TRUE(placed.pick(ABOVE, DOWN_Z, hit, nullptr));
    EXPECT_NEAR(hit.z, -2.0f, 1e-4f);
    // From below the face is a front face for both.
    EXPECT_TRUE(plain.pick({0.1f, 0.1f, -100.0f}, {0.0f, 0.0f, 1.0f}, hit, nullptr));
}

TEST(GlGeoM, PickMapsTrianglesByModelMatrixAndTestsSecondSurface)
{
    nyGlGeoM geo(1);
    ASSERT_TRUE(geo.allocate(3, 1, 0, false));
    setSquareTriangle(geo, 0, -2.0f);
    ASSERT_TRUE(geo.allocateSecondSurface(3, 1));
    setVertex(geo.m_secondVertices, 0, -1.0f, -1.0f, 4.0f);
    setVertex(geo.m_secondVertices, 1, 1.0f, -1.0f, 4.0f);
    setVertex(geo.m_secondVertices, 2, 0.0f, 1.0f, 4.0f);
    geo.m_secondTriangles = {0, 1, 2};
    ASSERT_TRUE(geo.buildPickCache());
    // The cache is built before the matrix is set; the matrix is applied at pick time, moving the
    // second surface from z = 4 to 5 and the main one from -2 to -1, so the ray from above meets
    // the second surface first.
    geo.m_modelMatrix[12] = 10.0f; // translation by (10, 0, 1)
    geo.m_modelMatrix[14] = 1.0f;

    nyV3d hit{0.0f, 0.0f, 0.0f};
    nyGlPickTriangle* record = nullptr;
    // The untranslated place misses; the translated one hits the second surface first.
    EXPECT_FALSE(geo.pick(ABOVE, DOWN_Z, hit, &record));
    ASSERT_TRUE(geo.pick({10.1f, 0.1f, 100.0f}, DOWN_Z, hit, &record));
    expectV3dNear(hit, {10.1f, 0.1f, 5.0f}, 1e-4f);
    ASSERT_EQ(record, &geo.m_pickCache[1]);
    EXPECT_EQ(record->a.z, 4.0f); // the record stays untransformed

    // The plain drawable never tests its second surface.
    nyGlGeo plain(1);
    ASSERT_TRUE(plain.allocate(3, 1, 0, false));
    // The second surface at z = 4 lies above the main triangle at -50, yet the hit is at -50.
    setSquareTriangle(plain, 0, -50.0f);
    ASSERT_TRUE(plain.allocateSecondSurface(3, 1));
    plain.m_secondVertices = geo.m_secondVertices;
    plain.m_secondTriangles = {0, 1, 2};
    ASSERT_TRUE(plain.buildPickCache());
    ASSERT_TRUE(plain.pick(ABOVE, DOWN_Z, hit, &record));
    EXPECT_NEAR(hit.z, -50.0f, 1e-4f);
}

TEST(GlGeo, PickWithoutCacheIsFalse)
{
    nyGlGeo geo(1);
    nyGlGeoM geoM(1);
    nyV3d hit{0.0f, 0.0f, 0.0f};
    // No cache was built, so neither drawable has anything to test the ray against.
    EXPECT_FALSE(geo.pick(ABOVE, DOWN_Z, hit, nullptr));
    EXPECT_FALSE(geoM.pick(ABOVE, DOWN_Z, hit, nullptr));
}

TEST(GlTextureImage, PixelsConvertToGlByteOrder)
{
    QImage rgb32(2, 1, QImage::Format_RGB32);
    rgb32.setPixel(0, 0, qRgb(10, 20, 30));
    rgb32.setPixel(1, 0, qRgb(40, 50, 60));
    nyGlTextureImage texture;
    ASSERT_TRUE(texture.loadPixels(rgb32));
    EXPECT_EQ(texture.m_format, GL_RGBA);
    EXPECT_EQ(texture.m_width, 2);
    EXPECT_EQ(texture.m_height, 1);
    // 32-bit pixels become R, G, B, A bytes with alpha 255 for an opaque image.
    EXPECT_EQ(texture.m_pixels, std::vector<unsigned char>({10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_TRUE(texture.isTextured());

    // 24-bit rows are packed without the image's row padding.
    QImage rgb888(3, 2, QImage::Format_RGB888);
    rgb888.fill(QColor(1, 2, 3));
    rgb888.setPixel(2, 1, qRgb(7, 8, 9));
    ASSERT_TRUE(texture.loadPixels(rgb888));
    EXPECT_EQ(texture.m_format, GL_RGB);
    // Three by two pixels at three bytes each give 18 bytes; pixel (2, 1) starts at (1 * 3 + 2) *
    // 3 = 15.
    ASSERT_EQ(texture.m_pixels.size(), 18u);
    EXPECT_EQ(texture.m_pixels[0], 1);
    EXPECT_EQ(texture.m_pixels[15], 7);
    EXPECT_EQ(texture.m_pixels[17], 9);

    // Alpha survives, premultiplied alpha is undone.
    QImage argb(1, 1, QImage::Format_ARGB32_Premultiplied);
    argb.setPixelColor(0, 0, QColor(200, 100, 0, 128));
    ASSERT_TRUE(texture.loadPixels(argb));
    EXPECT_EQ(texture.m_format, GL_RGBA);
    // Premultiplying stores red as about 100; undoing it brings it back near 200, within rounding.
    EXPECT_NEAR(texture.m_pixels[0], 200, 2);
    EXPECT_NEAR(texture.m_pixels[1], 100, 2);
    EXPECT_EQ(texture.m_pixels[3], 128);

    // A null image fails and resets the size and format, leaving the texture untextured.
    EXPECT_FALSE(texture.loadPixels(QImage()));
    EXPECT_FALSE(texture.isTextured());
    EXPECT_EQ(texture.m_width, 0);
    EXPECT_EQ(texture.m_format, 0);
}
