/*
 * Unit tests for the scene's geometry primitives check what each builder writes into its vertex,
 * normal, colour and index arrays, and the model matrix that places the result in the world. The
 * helpers read vertex or normal i as three consecutive floats from the flat arrays, apply a
 * column-major 4x4 matrix to a point, and compare vectors within a tolerance. Each test drives one
 * primitive through its public setter (setSegment, build, setShape, loadImage). It then compares
 * chosen entries against values worked out by hand and checks that every triangle and edge index
 * lies in [0, m_vertexCount). Tubes, 2d lines and arrows need allocate before their setter writes
 * anything.
 */
#include "scene/nyGlArrow.h"
#include "scene/nyGlCircle2d.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlLine2d.h"
#include "scene/nyGlLineBox.h"
#include "scene/nyGlPie.h"
#include "scene/nyGlQuad2d.h"
#include "scene/nyGlSphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The index is widened to size_t before the multiplication, so 3 * i is computed without int
// overflow.
nyV3d vertex(const nyGlGeo& geo, int i)
{
    return nyV3d{geo.m_vertices[3 * size_t(i)], geo.m_vertices[3 * size_t(i) + 1],
                 geo.m_vertices[3 * size_t(i) + 2]};
}

nyV3d normal(const nyGlGeo& geo, int i)
{
    return nyV3d{geo.m_normals[3 * size_t(i)], geo.m_normals[3 * size_t(i) + 1],
                 geo.m_normals[3 * size_t(i) + 2]};
}

// m is read column-major with the translation in entries 12..14 and w taken as 1, with no
// perspective divide. For example, m[12] = 5 on an identity matrix shifts every x by 5.
nyV3d mapped(const nyMatrix4Float& m, const nyV3d& p)
{
    return nyV3d{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void expectV3dNear(const nyV3d& actual, const nyV3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A column-major 4x4 identity has its ones at entries 0, 5, 10 and 15, which are exactly the
// indices with i % 5 == 0. The comparison is exact, so a value that is almost 1 fails.
void expectIdentity(const nyMatrix4Float& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "index " << i;
}

// Every index of every triangle and edge names an existing vertex.
void expectIndicesInRange(const nyGlGeo& geo)
{
    for (int index : geo.m_triangles) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, geo.m_vertexCount);
    }
    for (int index : geo.m_edges) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, geo.m_vertexCount);
    }
}

// A tube as the scene makes grid and edge lines: 8 segments in 16 vertices and 16 triangles.
void makeTube(nyGlLine& line, const nyV3d& start, const nyV3d& end, float r0, float r1)
{
    // With 8 segments there are two rings of 8 vertices, 0..7 at the start and 8..15 at the end,
    // and two triangles per segment; that is why the arrays are sized 16 and 16. A failing ASSERT
    // here returns only from this helper, not from the calling test.
    line.m_segmentCount = 8;
    ASSERT_TRUE(line.allocate(16, 16, 0, false));
    line.setSegment(start, end, r0, r1);
}

} // namespace

TEST(GlLine, TubeRingsTrianglesAndPlacement)
{
    nyGlLine line(1);
    const nyV3d start{1.0f, 2.0f, 3.0f};
    const nyV3d end{1.0f, 2.0f, 13.0f};
    makeTube(line, start, end, 0.5f, 2.0f);
    // The length is |end - start| = |(0, 0, 10)| = 10. Both radii are stored exactly as passed.
    EXPECT_FLOAT_EQ(line.m_length, 10.0f);
    EXPECT_EQ(line.m_startRadius, 0.5f);
    EXPECT_EQ(line.m_endRadius, 2.0f);

    // Angles run clockwise: vertex 2 sits at -pi/2.
    expectV3dNear(vertex(line, 0), {0.5f, 0.0f, 0.0f});
    // At radius 0.5, -pi/2 gives (cos, sin) = (0, -0.5) in the ring's x-y plane, with z = 0 on the
    // start ring.
    expectV3dNear(vertex(line, 2), {0.0f, -0.5f, 0.0f});
    // Vertex 10 is vertex 2 of the end ring: the same angle at radius 2, with z = -10 because the
    // local tube runs along -z for the full length.
    expectV3dNear(vertex(line, 10), {0.0f, -2.0f, -10.0f});
    // The normal is purely radial with no z component, even though the radius grows from 0.5 to 2
    // along the tube.
    expectV3dNear(normal(line, 10), {0.0f, -1.0f, 0.0f});
    const std::vector<int> first(line.m_triangles.begin(), line.m_triangles.begin() + 6);
    // Segment 0's quad joins start-ring vertices 0 and 1 to end-ring vertices 9 and 8, split into
    // two triangles along the 0-9 diagonal.
    EXPECT_EQ(first, std::vector<int>({0, 1, 9, 9, 8, 0}));
    const std::vector<int> last(line.m_triangles.end() - 6, line.m_triangles.end());
    // The last segment wraps around: start vertex 7 joins back to 0, and end vertex 15 joins back
    // to 8.
    EXPECT_EQ(last, std::vector<int>({7, 0, 8, 8, 15, 7}));
    expectIndicesInRange(line);

    // The local -z axis runs from start to end.
    nyV3d s, e;
    // The ends are recovered from the stored placement, so they must reproduce the world points
    // passed to setSegment.
    line.endPoints(s, e);
    expectV3dNear(s, start);
    expectV3dNear(e, end);
    // The local x axis is up x -direction = (0, 1, 0) x (0, 0, -1) = (-1, 0, 0).
    expectV3dNear(mapped(line.m_modelMatrix, vertex(line, 12)), end + nyV3d{2.0f, 0.0f, 0.0f},
                  1e-3f);
}

TEST(GlLine, ZeroLengthTubeKeepsIdentity)
{
    nyGlLine line(1);
    // A stale translation from an earlier placement must be overwritten even when the direction is
    // undefined.
    line.m_modelMatrix[12] = 5.0f; // left from an earlier placement
    makeTube(line, {4.0f, 4.0f, 4.0f}, {4.0f, 4.0f, 4.0f}, 1.0f, 1.0f);
    EXPECT_EQ(line.m_length, 0.0f);
    // With start == end there is no direction to build a frame from, so the whole matrix is reset
    // to identity rather than left as it was.
    expectIdentity(line.m_modelMatrix);
    expectIndicesInRange(line);
}

TEST(GlLine, TubeLeavesTooSmallArraysAlone)
{
    nyGlLine line(1);
    line.m_segmentCount = 8;
    // Four vertex slots are fewer than the 16 that 8 segments need.
    ASSERT_TRUE(line.allocate(4, 4, 0, false));
    line.setSegment({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, 1.0f, 1.0f);
    // The length is still recorded while the undersized vertex array keeps its zero fill, as the
    // loop below shows.
    EXPECT_FLOAT_EQ(line.m_length, 5.0f);
    for (float value : line.m_vertices)
        EXPECT_EQ(value, 0.0f);
}

TEST(GlLine, RayHitsWithinRadiusBetweenTheEnds)
{
    nyGlLine line(1);
    // The tube lies along world x from 0 to 10, and every case ray drops straight down from z = 10
    // across it.
    makeTube(line, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 0.5f, 0.5f);
    const nyV3d down{0.0f, 0.0f, -1.0f};
    struct Case
    {
        nyV3d start;
        float radius;
        bool hit;
    };
    // In each case the radius field overrides m_startRadius. The last two cases use radius 100 so
    // that only the limits at the ends can reject them.
    const Case cases[] = {
        {{5.0f, 0.3f, 10.0f}, 0.5f, true},     // passes 0.3 from the middle
        {{5.0f, 0.8f, 10.0f}, 0.5f, false},    // passes 0.8 away
        {{9.9f, -0.2f, 10.0f}, 0.5f, true},    // near the end
        {{12.0f, 0.0f, 10.0f}, 100.0f, false}, // crosses the line beyond the end
        {{-1.0f, 0.0f, 10.0f}, 100.0f, false}, // before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.x);
        line.m_startRadius = c.radius;
        // SCOPED_TRACE labels any failure with the case's start x, because the loop otherwise
        // reports every case at the same line.
        EXPECT_EQ(line.isHitByRay(c.start, down), c.hit);
    }
    // A slanted ray: it reaches the segment's plane 0.3 from the line.
    line.m_startRadius = 0.5f;
    const nyV3d slanted = unit(nyV3d{1.0f, 0.0f, -1.0f});
    // The ray starts at x = -5 and drops 10 in z at 45 degrees, so it reaches z = 0 at x = 5,
    // between the ends.
    EXPECT_TRUE(line.isHitByRay({-5.0f, 0.3f, 10.0f}, slanted));
    EXPECT_FALSE(line.isHitByRay({8.0f, 0.3f, 10.0f}, slanted)); // meets the line at x = 18
}

TEST(GlGeoLine, AppliesColourToItsTube)
{
    nyGlGeoLine grid;
    // The grid object and its inner tube carry different draw flags (2 and 1), and the tube starts
    // with radius 1 until makeTube resets it.
    EXPECT_EQ(grid.m_drawFlags, 2);
    EXPECT_EQ(grid.m_line.m_drawFlags, 1);
    EXPECT_EQ(grid.m_line.m_startRadius, 1.0f);
    makeTube(grid.m_line, {0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, 0.1f, 0.1f);
    // With a null colour the default red is used and written into every vertex colour. Vertex 15,
    // the last of the 16, shows r = 1 and b = 0.
    grid.applyColor(nullptr);
    EXPECT_EQ(grid.m_color, QColor(255, 0, 0, 255));
    EXPECT_EQ(grid.m_line.m_vertexColors[15 * 3], 1.0f);
    EXPECT_EQ(grid.m_line.m_vertexColors[15 * 3 + 2], 0.0f);

    // Setting m_blueDefault switches the default to blue. The material colour in m_ambientDiffuse
    // follows it, not just the vertex colours.
    grid.m_blueDefault = 1;
    grid.applyColor(nullptr);
    EXPECT_EQ(grid.m_color, QColor(0, 0, 255, 255));
    EXPECT_EQ(grid.m_line.m_ambientDiffuse[2], 1.0f);

    const QColor green(0, 255, 0);
    // An explicit colour wins over either default and reaches both the vertex colours and the
    // material.
    grid.applyColor(&green);
    EXPECT_EQ(grid.m_color, green);
    EXPECT_EQ(grid.m_line.m_vertexColors[1], 1.0f);
    EXPECT_EQ(grid.m_line.m_ambientDiffuse[0], 0.0f);
}

TEST(GlSphere, CountsForTheSliceNumbers)
{
    struct Case
    {
        int slices;
        int expectedSlices, stacks, vertices, triangles;
    };
    // Slice counts below 4 (2, 0 and -3) are raised to 4, while 5 stays odd. Stacks are slices / 2
    // in integer division (5 gives 2), vertices are slices * (stacks + 1), and triangles are 2 *
    // slices * stacks; for 16 slices that gives 16 * 9 = 144 and 2 * 16 * 8 = 256.
    const Case cases[] = {
        {2, 4, 2, 12, 16},  {16, 16, 8, 144, 256}, {0, 4, 2, 12, 16},
        {-3, 4, 2, 12, 16}, {5, 5, 2, 15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slices);
        nyGlSphere sphere(1);
        ASSERT_TRUE(sphere.build(2.0f, c.slices));
        EXPECT_EQ(sphere.m_slices, c.expectedSlices);
        EXPECT_EQ(sphere.m_stacks, c.stacks);
        EXPECT_EQ(sphere.m_vertexCount, c.vertices);
        EXPECT_EQ(sphere.m_triangleCount, c.triangles);
        expectIndicesInRange(sphere);
    }
}

TEST(GlSphere, VerticesNormalsAndRadiusChange)
{
    nyGlSphere sphere(1);
    ASSERT_TRUE(sphere.build(2.0f, 16));
    EXPECT_EQ(sphere.m_radius, 2.0f);
    // Ring 0 is the bottom pole, the last ring the top; the polar axis is y.
    expectV3dNear(vertex(sphere, 0), {0.0f, -2.0f, 0.0f});
    // With 144 vertices, index 143 is the last vertex of the top ring.
    expectV3dNear(vertex(sphere, 143), {0.0f, 2.0f, 0.0f});
    // Ring 4 is the equator; azimuth 0 points along +z, a quarter turn along +x.
    expectV3dNear(vertex(sphere, 4 * 16), {0.0f, 0.0f, 2.0f});
    expectV3dNear(vertex(sphere, 4 * 16 + 4), {2.0f, 0.0f, 0.0f});
    expectV3dNear(normal(sphere, 4 * 16 + 4), {1.0f, 0.0f, 0.0f});
    // Triangles of the last slice close onto the first vertex of the ring.
    EXPECT_EQ(std::vector<int>(sphere.m_triangles.begin() + 90, sphere.m_triangles.begin() + 96),
              std::vector<int>({15, 0, 16, 16, 31, 15}));

    const std::vector<float> normals = sphere.m_normals;
    // setRadius rescales positions only; the normals copied just before must come back unchanged.
    ASSERT_TRUE(sphere.setRadius(0.5f));
    expectV3dNear(vertex(sphere, 4 * 16 + 4), {0.5f, 0.0f, 0.0f});
    EXPECT_EQ(sphere.m_normals, normals);

    nyGlSphere unbuilt(1);
    // setRadius fails on a sphere that has never been built.
    EXPECT_FALSE(unbuilt.setRadius(3.0f));
    // Without triangle capability there is no sphere to build.
    nyGlSphere edgesOnly(2);
    EXPECT_FALSE(edgesOnly.build(1.0f, 16));
    EXPECT_FALSE(edgesOnly.setRadius(3.0f));
}

TEST(GlCone, ShapeAndPlacement)
{
    nyGlCone cone;
    EXPECT_EQ(cone.m_drawFlags, 1);
    const nyV3d base{1.0f, 1.0f, 1.0f};
    const nyV3d tip{4.0f, 5.0f, 1.0f};
    ASSERT_TRUE(cone.setShape(base, tip, 0.5f));
    // There are 16 ring vertices plus the tip at index 16. The triangles are 16 sides plus a
    // 14-triangle fan over the 16-gon base cap, giving 30.
    EXPECT_EQ(cone.m_vertexCount, 17);
    EXPECT_EQ(cone.m_triangleCount, 30);
    EXPECT_EQ(cone.m_segmentCount, 16);
    EXPECT_EQ(cone.m_radius, 0.5f);
    expectIndicesInRange(cone);
    // The tip lies at local (0, 0, -length), where length = |tip - base| = |(3, 4, 0)| = 5.
    expectV3dNear(vertex(cone, 16), {0.0f, 0.0f, -5.0f});
    expectV3dNear(normal(cone, 16), {0.0f, 0.0f, -1.0f});
    // Ring vertex 4 of 16 is at -pi/2, clockwise as on the tube, which gives (0, -0.5, 0) at
    // radius 0.5.
    expectV3dNear(vertex(cone, 4), {0.0f, -0.5f, 0.0f});
    // Side triangle 15 closes the ring; the cap starts after the 16 sides.
    EXPECT_EQ(std::vector<int>(cone.m_triangles.begin() + 45, cone.m_triangles.begin() + 51),
              std::vector<int>({15, 0, 16, 0, 2, 1}));
    // The cap fan's last triangle is (0, 15, 14); every cap triangle hangs from vertex 0.
    EXPECT_EQ(std::vector<int>(cone.m_triangles.end() - 3, cone.m_triangles.end()),
              std::vector<int>({0, 15, 14}));
    // The model matrix takes the local tip to the world tip and the local origin to the base.
    expectV3dNear(mapped(cone.m_modelMatrix, vertex(cone, 16)), tip);
    expectV3dNear(mapped(cone.m_modelMatrix, {0.0f, 0.0f, 0.0f}), base);

    nyGlCone flat;
    // With base == tip the matrix stays identity, and the tip vertex falls onto the base at the
    // origin.
    ASSERT_TRUE(flat.setShape(base, base, 0.5f));
    expectIdentity(flat.m_modelMatrix);
    expectV3dNear(vertex(flat, 16), {0.0f, 0.0f, 0.0f});

    nyGlCone edgesOnly(2);
    // Draw flags 2 without triangles make setShape fail.
    EXPECT_FALSE(edgesOnly.setShape(base, tip, 0.5f));
}

TEST(GlPie, QuarterDiscFan)
{
    nyGlPie pie;
    EXPECT_EQ(pie.m_drawFlags, 3);
    // The axes (2, 0, 0) and (0, 2, 0) span a quarter disc in the x-y plane, and its normal is
    // unit(a x b) = (0, 0, 1).
    ASSERT_TRUE(pie.setShape({9.0f, 9.0f, 9.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(pie.m_vertexCount, 14);
    EXPECT_EQ(pie.m_triangleCount, 12);
    EXPECT_EQ(pie.m_edgeCount, 12);
    expectIndicesInRange(pie);
    expectV3dNear(pie.m_normal, {0.0f, 0.0f, 1.0f});
    expectV3dNear(vertex(pie, 0), {2.0f, 0.0f, 0.0f});
    // Vertex 3 is the midpoint of the first arc, at 45 degrees on radius 2, which gives (sqrt 2,
    // sqrt 2, 0).
    expectV3dNear(vertex(pie, 3), {std::sqrt(2.0f), std::sqrt(2.0f), 0.0f});
    // The second half folds onto the second axis.
    expectV3dNear(vertex(pie, 6), {0.0f, 2.0f, 0.0f});
    expectV3dNear(vertex(pie, 9), {0.0f, std::sqrt(2.0f), 0.0f});
    // Vertices 12 and 13 both sit at the local origin. The last fan triangle (13, 11, 12) and the
    // last edge (11, 12) use them.
    expectV3dNear(vertex(pie, 12), {0.0f, 0.0f, 0.0f});
    expectV3dNear(vertex(pie, 13), {0.0f, 0.0f, 0.0f});
    expectV3dNear(normal(pie, 13), {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(std::vector<int>(pie.m_triangles.end() - 3, pie.m_triangles.end()),
              std::vector<int>({13, 11, 12}));
    EXPECT_EQ(std::vector<int>(pie.m_edges.end() - 2, pie.m_edges.end()),
              std::vector<int>({11, 12}));
    // The centre is kept but not applied.
    expectIdentity(pie.m_modelMatrix);
    expectV3dNear(pie.m_centre, {9.0f, 9.0f, 9.0f});
}

TEST(GlPie, HighlightMovesTowardsTheViewer)
{
    nyGlPie pie;
    pie.m_modelMatrix[12] = 1.0f; // pie at (1, 0, 0)
    // This is a column-major modelview that only translates by (0, 0, -5), so the viewer is at
    // world (0, 0, 5).
    float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const nyMatrix4Float moved = pie.highlightMatrix(modelview);
    // unit(-(0, 0, -5) - (1, 0, 0)) = (-1, 0, 5) / sqrt(26).
    const float s = 0.010000001f / std::sqrt(26.0f);
    EXPECT_NEAR(moved[12], 1.0f - s, 1e-7f);
    EXPECT_NEAR(moved[13], 0.0f, 1e-7f);
    EXPECT_NEAR(moved[14], 5.0f * s, 1e-7f);
    EXPECT_EQ(moved[0], 1.0f);
}

TEST(GlLineBox, CornersEdgesAndCentre)
{
    nyGlLineBox box;
    EXPECT_EQ(box.m_drawFlags, 2);
    const nyV3d a{0.0f, 0.0f, 0.0f};
    const nyV3d b{10.0f, 0.0f, 0.0f};
    ASSERT_TRUE(box.setSegment(a, b, 1.0f));
    // A line box has 8 corners and 12 edges but no triangles.
    EXPECT_EQ(box.m_vertexCount, 8);
    EXPECT_EQ(box.m_edgeCount, 12);
    EXPECT_EQ(box.m_triangleCount, 0);
    expectIndicesInRange(box);
    // d = (-1, 0, 0): first side axis (0, 0, 1), second d x p1 = (0, 1, 0).
    expectV3dNear(box.m_centre, {5.0f, 0.0f, 0.0f});
    // Here the model matrix moves local (5, 1, 1) to (10, 1, 1). The corners stored relative to
    // the midpoint reach the world ends a +/- 1 in y and z.
    expectV3dNear(mapped(box.m_modelMatrix, vertex(box, 0)), {0.0f, -1.0f, -1.0f});
    expectV3dNear(mapped(box.m_modelMatrix, vertex(box, 6)), {10.0f, 1.0f, 1.0f});
    expectV3dNear(vertex(box, 6), {5.0f, 1.0f, 1.0f});
    // The edge order is the loop 0-1-5-4, then the four connecting edges 1-2, 5-6, 4-7, 0-3, then
    // the loop 3-2-6-7.
    EXPECT_EQ(box.m_edges, std::vector<int>({0, 1, 1, 5, 5, 4, 4, 0, 1, 2, 5, 6,
                                             4, 7, 0, 3, 3, 2, 2, 6, 6, 7, 7, 3}));
}

TEST(GlLineBox, VerticalAndDegenerateSegments)
{
    // |d.y| >= 0.9: the first side axis (-d.y, d.x, 0) lies in the x-y plane.
    nyGlLineBox vertical;
    ASSERT_TRUE(vertical.setSegment({0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 1.0f));
    expectV3dNear(vertical.m_centre, {0.0f, 2.5f, 0.0f});
    // Corner 1 = a + p1 - p2 with p1 = (1, 0, 0), p2 = (0, 0, 1).
    expectV3dNear(mapped(vertical.m_modelMatrix, vertex(vertical, 1)), {1.0f, 0.0f, -1.0f});

    // A segment without length gives a box collapsed onto its point.
    nyGlLineBox point;
    ASSERT_TRUE(point.setSegment({3.0f, 4.0f, 5.0f}, {3.0f, 4.0f, 5.0f}, 1.0f));
    expectV3dNear(point.m_centre, {3.0f, 4.0f, 5.0f});
    // All eight corners collapse to the local origin even though the half width is 1.
    for (int i = 0; i < 8; ++i)
        expectV3dNear(vertex(point, i), {0.0f, 0.0f, 0.0f});

    nyGlLineBox trianglesOnly(1);
    // Draw flags 1 without edges make setSegment fail.
    EXPECT_FALSE(trianglesOnly.setSegment({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1.0f));
}

TEST(GlLine2d, TwoVerticesAtDepthOne)
{
    nyGlLine2d band(2);
    band.m_start[0] = 3.0f;
    band.m_start[1] = 4.0f;
    band.m_end[0] = 50.0f;
    band.m_end[1] = 60.0f;
    band.m_color = QColor(255, 0, 0);
    // build refuses to write into arrays that do not exist yet.
    EXPECT_FALSE(band.build()); // not allocated yet
    ASSERT_TRUE(band.allocate(2, 0, 1, false));
    ASSERT_TRUE(band.build());
    // The two pixel-space points get z = 1, and the single edge joins them.
    EXPECT_EQ(band.m_vertices, std::vector<float>({3, 4, 1, 50, 60, 1}));
    EXPECT_EQ(band.m_vertexColors, std::vector<float>({1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(band.m_edges, std::vector<int>({0, 1}));
}

TEST(GlArrow, HeadStrokesAtThirtyDegrees)
{
    nyGlArrow arrow(2);
    // The arrow carries the base class's object name.
    EXPECT_EQ(arrow.objectName(), "nyGlGeo");
    arrow.m_start[0] = 10.0f;
    arrow.m_start[1] = 10.0f;
    arrow.m_end[0] = 110.0f;
    arrow.m_end[1] = 10.0f;
    arrow.m_lineWidth = 2.0f;
    arrow.m_color = QColor(0, 0, 255);
    ASSERT_TRUE(arrow.allocate(4, 0, 3, false));
    ASSERT_TRUE(arrow.build());
    // The head length is 0.2 of the 100-unit shaft, which is 20, and each stroke sits 20 / sqrt 3
    // to the side. That puts the stroke ends 20 back at x = 90 with atan(h / 20) = 30 degrees.
    const float h = 100.0f * 0.2f / std::sqrt(3.0f);
    expectV3dNear(vertex(arrow, 0), {10.0f, 10.0f, 1.0f});
    expectV3dNear(vertex(arrow, 1), {110.0f, 10.0f, 1.0f});
    expectV3dNear(vertex(arrow, 2), {90.0f, 10.0f + h, 1.0f});
    expectV3dNear(vertex(arrow, 3), {90.0f, 10.0f - h, 1.0f});
    EXPECT_NEAR(std::atan2(h, 20.0f), 3.1415927f / 6.0f, 1e-5f);
    EXPECT_EQ(arrow.m_edges, std::vector<int>({0, 1, 1, 2, 1, 3}));
    // Entry 11 is the blue channel of vertex 3, so the colour reaches the last head vertex.
    EXPECT_EQ(arrow.m_vertexColors[11], 1.0f);

    // A slanted shaft: the strokes are symmetric about it and 30 degrees off it.
    arrow.m_start[0] = 0.0f;
    arrow.m_start[1] = 0.0f;
    arrow.m_end[0] = 30.0f;
    arrow.m_end[1] = 40.0f;
    // The shaft now runs along the 3-4-5 direction with length 50, and the strokes must keep their
    // 30 degrees to it.
    ASSERT_TRUE(arrow.build());
    const nyV3d tip = vertex(arrow, 1);
    const nyV3d shaft = unit(tip - vertex(arrow, 0));
    for (int i = 2; i <= 3; ++i) {
        const nyV3d stroke = unit(tip - vertex(arrow, i));
        EXPECT_NEAR(std::acos(dot(stroke, shaft)), 3.1415927f / 6.0f, 1e-4f);
    }
}

TEST(GlArrow, DegeneratesToAPoint)
{
    nyGlArrow arrow(2);
    arrow.m_start[0] = arrow.m_end[0] = 5.0f;
    arrow.m_start[1] = arrow.m_end[1] = 7.0f;
    arrow.m_lineWidth = 3.0f;
    // build fails before allocate even for a zero-length arrow.
    EXPECT_FALSE(arrow.build());
    ASSERT_TRUE(arrow.allocate(4, 0, 3, false));
    ASSERT_TRUE(arrow.build());
    // With no shaft direction, all four vertices fall on the point itself.
    for (int i = 0; i < 4; ++i)
        expectV3dNear(vertex(arrow, i), {5.0f, 7.0f, 1.0f});
}

TEST(GlCircle2d, ClosedRingOf32)
{
    nyGlCircle2d circle(2, nullptr);
    circle.m_radius = 5.0f;
    circle.m_color = QColor(255, 0, 0);
    // The circle builds without a prior allocate call.
    ASSERT_TRUE(circle.build());
    // 32 vertices are spaced 2 pi / 32 apart, so vertex 8 is a quarter turn and vertex 16 a half
    // turn.
    EXPECT_EQ(circle.m_vertexCount, 32);
    EXPECT_EQ(circle.m_edgeCount, 32);
    expectIndicesInRange(circle);
    expectV3dNear(vertex(circle, 0), {5.0f, 0.0f, 1.0f});
    expectV3dNear(vertex(circle, 8), {0.0f, 5.0f, 1.0f});
    expectV3dNear(vertex(circle, 16), {-5.0f, 0.0f, 1.0f});
    // Edge 31, stored at entries 62 and 63, closes the ring from vertex 31 back to vertex 0.
    EXPECT_EQ(circle.m_edges[62], 31);
    EXPECT_EQ(circle.m_edges[63], 0);
    EXPECT_EQ(circle.m_vertexColors[3 * 31], 1.0f);

    nyGlCircle2d trianglesOnly(1, nullptr);
    // Draw flags 1 without edges make build fail.
    EXPECT_FALSE(trianglesOnly.build());
}

TEST(GlQuad2d, TenPixelTexturedQuad)
{
    nyGlQuad2d quad(1);
    // A missing image leaves an untextured quad; no GL call is made.
    ASSERT_TRUE(quad.loadImage(nullptr, "/nonexistent/letter.png"));
    EXPECT_FALSE(quad.isTextured());
    EXPECT_EQ(quad.m_size, 10.0f);
    // The corners go (0,0), (0,10), (10,10), (10,0) at depth 1. The two triangles share the
    // diagonal 0-2.
    EXPECT_EQ(quad.m_vertices, std::vector<float>({0, 0, 1, 0, 10, 1, 10, 10, 1, 10, 0, 1}));
    EXPECT_EQ(quad.m_texCoords, std::vector<float>({0, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(quad.m_triangles, std::vector<int>({0, 1, 2, 0, 2, 3}));
    // The material is set to 250/255 grey with opacity 1 even without a texture.
    EXPECT_FLOAT_EQ(quad.m_ambientDiffuse[0], 250.0f / 255.0f);
    EXPECT_FLOAT_EQ(quad.m_ambientDiffuse[3], 1.0f);
}
