/*
 * Checks the geometry helpers against tables of expected results: NaN detection, 2D segment and
 * rectangle hits, distance to a line, plane projection, the point-in-quad and point-in-triangle
 * rules, ray and triangle hits, the inverse of the bilinear quad mapping with its corner and edge
 * snaps, bilinear interpolation, and two kinds of local frame. Outputs are filled beforehand with
 * sentinels such as -7 or -9, so a test can also tell whether a failing call wrote them.
 * bilinearPoint builds points from chosen (u, v), so quadLocalCoords can be checked as its
 * inverse.
 */
#include "core/nyGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A 10 by 10 square, counter-clockwise seen from +z. Its edge length of 10 scales the side values
// that the side-rule cases below name.
const nyV3d kSquare10[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
const nyV3d kUnitSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The point of local coordinates (u, v) in a quadrangle.
nyV3d bilinearPoint(const nyV3d c[4], float u, float v)
{
    // The four weights sum to 1 for any u and v. (0, 0) gives c0, (1, 0) gives c1, (1, 1) gives c2
    // and (0, 1) gives c3, so u runs along c0c1 and v along c0c3. On kUnitSquare, u = 0.25 and v =
    // 0.75 give (0.25, 0.75, 0).
    return (1 - u) * (1 - v) * c[0] + u * (1 - v) * c[1] + u * v * c[2] + (1 - u) * v * c[3];
}

// Compares component by component, so a failure names the coordinate that differs.
void expectV3dNear(const nyV3d& a, const nyV3d& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(Geometry, FloatIsNanOnlyForNan)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x;
        bool nan;
    };
    // Both NaN signs and the NaN from inf - inf must be detected. Infinities, zero, a value near
    // the lowest float and the smallest subnormal must not.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), true},
        {-std::numeric_limits<float>::quiet_NaN(), true},
        {inf - inf, true},
        {inf, false},
        {-inf, false},
        {0.0f, false},
        {-3.4e38f, false},
        {std::numeric_limits<float>::denorm_min(), false},
    };
    // The streamed value names the failing input.
    for (const Case& c : cases)
        EXPECT_EQ(floatIsNan(c.x), c.nan) << c.x;
}

TEST(Geometry, SegmentIntersectsRect2d)
{
    struct Case
    {
        const char* name;
        float p0[2], p1[2];
        bool hits;
    };
    const float lo[2] = {0, 0}, hi[2] = {10, 5};
    // The rectangle runs from (0, 0) to (10, 5). From (-1, 4) to (2, 8) the slope is 4/3, so the
    // line reaches x = 0 at y ≈ 5.33, above 5, and misses. From (-1, 3) to (3, 7) it reaches x = 0
    // at y = 4 and hits. An end lying on the corner (0, 5) counts as a hit.
    const Case cases[] = {
        {"one end inside", {5, 2}, {50, 50}, true},
        {"both ends left", {-5, -10}, {-1, 20}, false},
        {"both above right", {12, 6}, {20, 10}, false},
        {"horizontal through", {-5, 2}, {15, 2}, true},
        {"vertical through", {5, -3}, {5, 10}, true},
        {"diagonal through top edge", {-1, 3}, {3, 7}, true},
        {"diagonal past the corner", {-1, 4}, {2, 8}, false},
        {"end on the edge", {-3, 5}, {0, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentIntersectsRect2d(c.p0, c.p1, lo, hi), c.hits) << c.name;
    // The nyV3d overload is expected to use only x and y. The segment at z = 9 and the rectangle
    // at z = 0 still give the 2D hit of the through-the-top-edge case.
    EXPECT_TRUE(
        segmentIntersectsRect2d(nyV3d{-1, 3, 9}, nyV3d{3, 7, 9}, nyV3d{0, 0, 0}, nyV3d{10, 5, 0}));
}

TEST(Geometry, DistanceToLine2d)
{
    const float p[2] = {0, 5}, a[2] = {-1, 0}, b[2] = {1, 0};
    // p is 5 above the x axis through a and b.
    EXPECT_FLOAT_EQ(distanceToLine2d(p, a, b), 5.0f);
    // Beyond the ends the distance is still to the infinite line.
    EXPECT_FLOAT_EQ(distanceToLine2d(nyV3d{7, -2, 0}, nyV3d{0, 0, 0}, nyV3d{1, 0, 0}), 2.0f);
    // a = b: the distance to a.
    EXPECT_FLOAT_EQ(distanceToLine2d(nyV3d{3, 4, 0}, nyV3d{0, 0, 0}, nyV3d{0, 0, 0}), 5.0f);
}

TEST(Geometry, ProjectPointOnPlane)
{
    const nyV3d p0{0, 0, 1}, p1{2, 0, 1}, p2{0, 3, 1};
    nyV3d projection;
    float distance;
    // The plane through p0, p1 and p2 is z = 1. The distance is signed: 5 - 1 = 4 for the point
    // above.
    EXPECT_TRUE(projectPointOnPlane({2, 3, 5}, p0, p1, p2, projection, distance));
    EXPECT_EQ(projection, (nyV3d{2, 3, 1}));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_FALSE(projectPointOnPlane({2, 3, -1}, p0, p1, p2, projection, distance));
    EXPECT_FLOAT_EQ(distance, -2.0f);
    EXPECT_EQ(projection, (nyV3d{2, 3, 1}));
}

TEST(Geometry, PointInQuad3dSideRule)
{
    const nyV3d small[4] = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
    const nyV3d clockwise[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    const nyV3d shortFirstEdge[4] = {{0, 0, 0}, {0.003f, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const nyV3d tilted[4] = {{0, 0, 0}, {10, 0, 5}, {10, 10, 5}, {0, 10, 0}};
    struct Case
    {
        const char* name;
        const nyV3d* quad;
        nyV3d p;
        bool inside;
    };
    // The case names give the side values on kSquare10. The point (5, 0.05) lies 0.05 from c0c1
    // along an edge of length 10, a value of -0.5, and is rejected. The point (5, 0.1) reaches
    // exactly -1 and is accepted. The cases also expect acceptance off the plane, with clockwise
    // corners and in a tilted plane, and rejection of an interior point when c0c1 is only 0.003
    // long.
    const Case cases[] = {
        {"centre: all sides -50", kSquare10, {5, 5, 0}, true},
        {"first side -0.5 counts as not negative", kSquare10, {5, 0.05f, 0}, false},
        {"first side exactly -1", kSquare10, {5, 0.1f, 0}, true},
        {"outside", kSquare10, {15, 5, 0}, false},
        {"off the plane above the centre", kSquare10, {5, 5, 3}, true},
        {"small quad: all sides above -1", small, {0.6f, 0.25f, 0}, true},
        {"clockwise winding", clockwise, {5, 5, 0}, true},
        {"tilted quad", tilted, {5, 5, 2.5f}, true},
        {"tilted quad outside", tilted, {12, 5, 6}, false},
        {"c1 within 0.003 of c0", shortFirstEdge, {2, 5, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInQuad3d(c.p, c.quad[0], c.quad[1], c.quad[2], c.quad[3]), c.inside)
            << c.name;
}

TEST(Geometry, PointInTriangle3d)
{
    const nyV3d a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Case
    {
        nyV3d p;
        double tolerance;
        bool inside;
    };
    // The point 0.01 below ab is rejected with tolerance 0 and accepted with tolerance 1, so the
    // tolerance allows products down to its negative.
    const Case cases[] = {
        {{1, 1, 7}, 0.0, true},                               // projected onto the plane first
        {{5, 5, 0}, 0.0, false},      {{2, 0, 3}, 0.0, true}, // on an edge: products 0
        {{2, -0.01f, 0}, 0.0, false},                         // just outside: a product near -0.32
        {{2, -0.01f, 0}, 1.0, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(pointInTriangle3d(k.p, a, b, c, k.tolerance), k.inside)
            << k.p.x << " " << k.p.y << " " << k.tolerance;
}

TEST(Geometry, PointOnQuadCoversEdgeBand)
{
    struct Case
    {
        nyV3d p;
        bool on;
    };
    // With tolerance 0.01, the band admits points on and just inside the edges. The point (5, -1),
    // 1 outside, is still rejected.
    const Case cases[] = {
        {{5, 0, 0}, true},     // middle of an edge, which pointInQuad3d alone rejects
        {{5, 0.05f, 0}, true}, // inside the band of pointInQuad3d's side rule
        {{10, 7, 0}, true},    {{5, 5, 0}, true}, {{5, -1, 0}, false}, {{11, 11, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointOnQuad(c.p, kSquare10, 0.01f), c.on) << c.p.x << " " << c.p.y;
    // Checked directly so that the first case stays meaningful: pointOnQuad must accept a point
    // that pointInQuad3d rejects.
    EXPECT_FALSE(pointInQuad3d({5, 0, 0}, kSquare10[0], kSquare10[1], kSquare10[2], kSquare10[3]));
}

TEST(Geometry, PointInQuad2d)
{
    const float ccw[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float cw[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    const float centred[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    const float away[8] = {100, 100, 110, 100, 110, 110, 100, 110};
    struct Case
    {
        const char* name;
        const float* quad;
        float p[2];
        float tolerance;
        bool inside;
    };
    // An edge value here is edge length times distance outside: 10 × 0.01 = 0.1 for (10.01, 5). A
    // tolerance of 0 or below is derived from the quad. For the quad centred on the origin it is
    // unbounded, so even (100, -300) passes. For the quad at 100..110 it admits a point on the
    // edge but stays below the 0.1 of (105, 99.99).
    const Case cases[] = {
        {"inside", ccw, {5, 5}, 0.5f, true},
        {"inside, other winding", cw, {5, 5}, 0.5f, true},
        {"outside", ccw, {15, 5}, 0.5f, false},
        {"edge value 0.1 within tolerance 0.5", ccw, {10.01f, 5}, 0.5f, true},
        {"edge value 0.1 beyond tolerance 0.05", ccw, {10.01f, 5}, 0.05f, false},
        {"centred on the origin: infinite tolerance", centred, {100, -300}, 0.0f, true},
        {"derived tolerance, on the edge", away, {105, 100}, 0.0f, true},
        {"derived tolerance, just outside", away, {105, 99.99f}, 0.0f, false},
        {"negative tolerance is derived too", away, {105, 105}, -1.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInQuad2d(c.p, c.quad, c.tolerance), c.inside) << c.name;
}

TEST(Geometry, RayHitsTriangle)
{
    const nyV3d a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}; // normal +z
    struct Case
    {
        const char* name;
        nyV3d origin, direction;
        bool cull;
        bool hits;
        float t;
    };
    // t is the ray parameter, not a distance: hit = origin + t · direction. Starting at z = -5
    // with direction (0, 0, 2) this gives t = 2.5. Culling rejects the ray travelling along the +z
    // normal. An origin on the plane (t = 0), a plane behind the origin and a parallel ray all
    // miss. Points on edges ab and bc count as hits.
    const Case cases[] = {
        {"front face", {0.2f, 0.2f, 5}, {0, 0, -1}, true, true, 5},
        {"back face, not culled", {0.2f, 0.2f, -5}, {0, 0, 2}, false, true, 2.5f},
        {"back face, culled", {0.2f, 0.2f, -5}, {0, 0, 1}, true, false, 0},
        {"origin on the plane (t = 0)", {0.2f, 0.2f, 0}, {0, 0, -1}, false, false, 0},
        {"triangle behind the origin", {0.2f, 0.2f, 5}, {0, 0, 1}, false, false, 0},
        {"parallel", {0.2f, 0.2f, 1}, {1, 0, 0}, false, false, 0},
        {"outside", {2, 2, 5}, {0, 0, -1}, false, false, 0},
        {"on the edge ab", {0.5f, 0, 5}, {0, 0, -1}, false, true, 5},
        {"on the edge bc", {0.5f, 0.5f, 5}, {0, 0, -1}, false, true, 5},
    };
    for (const Case& k : cases) {
        // Sentinels: a miss must leave both hit and t unwritten.
        nyV3d hit{-7, -7, -7};
        float t = -7;
        EXPECT_EQ(rayHitsTriangle(k.origin, k.direction, a, b, c, hit, t, k.cull), k.hits)
            << k.name;
        if (k.hits) {
            EXPECT_FLOAT_EQ(t, k.t) << k.name;
            // The hit must lie on the ray at t and on the triangle's plane z = 0.
            expectV3dNear(hit, k.origin + k.t * k.direction, 1e-6f);
            EXPECT_NEAR(hit.z, 0, 1e-6f);
        } else {
            EXPECT_EQ(hit, (nyV3d{-7, -7, -7})) << k.name;
            EXPECT_EQ(t, -7) << k.name;
        }
    }
}

TEST(Geometry, QuadLocalCoordsOnUnitSquare)
{
    struct Case
    {
        const char* name;
        nyV3d p;
        float u, v;
        bool inside;
    };
    // Points close to a corner or an edge snap to exact 0 or 1. A point beside the line of c0c1
    // but past c1 is not snapped; it returns false with its unsnapped coordinates. Outside points
    // still get u and v written.
    const Case cases[] = {
        {"corner snap c0", {0.005f, 0.005f, 0}, 0, 0, true},
        {"corner snap c2", {0.995f, 1.005f, 0}, 1, 1, true},
        {"edge snap c0c1", {0.5f, 0.001f, 0}, 0.5f, 0, true},
        // Beside the line of c0c1 but beyond c1: outside, with its true coordinates.
        {"beyond the end of c0c1", {5, 0.001f, 0}, 5, 0.001f, false},
        {"edge snap c1c2", {0.9995f, 0.4f, 0}, 1, 0.4f, true},
        {"edge snap c2c3", {0.3f, 0.999f, 0}, 0.3f, 1, true},
        {"edge snap c3c0", {0.001f, 0.7f, 0}, 0, 0.7f, true},
        {"interior", {0.25f, 0.75f, 0}, 0.25f, 0.75f, true},
        {"interior off the plane", {0.6f, 0.3f, 2}, 0.6f, 0.3f, true},
        {"beyond c1c2", {1.5f, 0.5f, 0}, 1.5f, 0.5f, false},
        {"below c0c1", {0.4f, -0.5f, 0}, 0.4f, -0.5f, false},
    };
    for (const Case& c : cases) {
        // Every case, inside or not, expects these sentinels to be replaced.
        float u = -9, v = -9;
        EXPECT_EQ(quadLocalCoords(kUnitSquare, c.p, u, v), c.inside) << c.name;
        EXPECT_NEAR(u, c.u, 1e-5f) << c.name;
        EXPECT_NEAR(v, c.v, 1e-5f) << c.name;
    }
}

TEST(Geometry, QuadLocalCoordsInvertsBilinearMapping)
{
    const nyV3d general[4] = {{0, 0, 0}, {4, 0.5f, 0}, {5, 4, 0}, {-0.5f, 3, 0}};
    // The same shape in a tilted plane, away from the origin.
    nyV3d tilted[4];
    // x + 20, y - 7 and z = 0.5x + 0.3y + 3 form an affine map, which keeps the corners in one
    // plane. bilinearPoint commutes with such a map, so each (u, v) must come back unchanged in
    // the tilted copy.
    for (int i = 0; i < 4; ++i)
        tilted[i] = {general[i].x + 20, general[i].y - 7,
                     0.5f * general[i].x + 0.3f * general[i].y + 3};
    const nyV3d* quads[] = {general, tilted};
    // The last two pairs lie outside [0, 1] × [0, 1]. They check a false result with the
    // coordinates still recovered.
    const float uv[][2] = {{0.3f, 0.6f},   {0.8f, 0.2f}, {0.5f, 0.5f}, {0.1f, 0.9f},
                           {0.95f, 0.95f}, {1.3f, 0.4f}, {0.5f, -0.2f}};
    for (const nyV3d* quad : quads)
        for (const auto& q : uv) {
            const nyV3d p = bilinearPoint(quad, q[0], q[1]);
            float u = -9, v = -9;
            const bool inside = quadLocalCoords(quad, p, u, v);
            EXPECT_EQ(inside, q[0] >= 0 && q[0] <= 1 && q[1] >= 0 && q[1] <= 1);
            EXPECT_NEAR(u, q[0], 1e-4f) << q[0] << " " << q[1];
            EXPECT_NEAR(v, q[1], 1e-4f) << q[0] << " " << q[1];
        }
}

TEST(Geometry, QuadLocalCoordsFallsBackToSecondSearch)
{
    // On a tall quadrangle the first estimate of u is the distance from c0c3 per length of
    // c0c3 (0.15 here), so the first bracket [0, 1] misses u = 1.5 and the search along v
    // gives the answer.
    const nyV3d tall[4] = {{0, 0, 0}, {1, 0, 0}, {1, 10, 0}, {0, 10, 0}};
    float u = -9, v = -9;
    // Outside to the right, the result is false yet carries u = 1.5 and v = 0.5.
    EXPECT_FALSE(quadLocalCoords(tall, {1.5f, 5, 0}, u, v));
    EXPECT_NEAR(u, 1.5f, 1e-4f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    EXPECT_TRUE(quadLocalCoords(tall, {0.5f, 5, 0}, u, v));
    EXPECT_NEAR(u, 0.5f, 1e-5f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
}

TEST(Geometry, QuadSnapsAlone)
{
    float u = -9, v = -9;
    // Far from every corner: nothing written.
    EXPECT_FALSE(snapToQuadCorner(kUnitSquare, {0.5f, 0.5f, 0}, u, v));
    EXPECT_EQ(u, -9);
    EXPECT_EQ(v, -9);
    // Corner distance is measured in x and y only.
    EXPECT_TRUE(snapToQuadCorner(kUnitSquare, {1.0f, 0.0f, 50}, u, v));
    EXPECT_EQ(u, 1);
    EXPECT_EQ(v, 0);
    // A zero-length edge makes the edge snap fail even next to another edge.
    const nyV3d triangle[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    u = v = -9;
    EXPECT_FALSE(snapToQuadEdge(triangle, {0.5f, 0.0005f, 0}, u, v));
    EXPECT_EQ(u, -9);
    // A point 0.01 from c0c1 is beyond the edge snap's reach. The quadLocalCoords cases snap
    // points 0.001 from an edge.
    EXPECT_FALSE(snapToQuadEdge(kUnitSquare, {0.5f, 0.01f, 0}, u, v));
    // Beside an edge's line beyond its corners: no snap, nothing written.
    EXPECT_FALSE(snapToQuadEdge(kUnitSquare, {1.5f, 0.001f, 0}, u, v));
    EXPECT_FALSE(snapToQuadEdge(kUnitSquare, {-0.3f, 0.999f, 0}, u, v));
    // u is still the sentinel after every failing snap.
    EXPECT_EQ(u, -9);
}

TEST(Geometry, QuadLocalCoordsOnASharedEdgeLine)
{
    // Two quadrangles side by side; a point on their common bottom line inside the right one
    // belongs to the right one only.
    const nyV3d right[4] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    const nyV3d p{1.5f, 0.0005f, 0};
    float u = -9, v = -9;
    // Past c1 of the left square, the point is outside it but still gets its coordinate u = 1.5.
    EXPECT_FALSE(quadLocalCoords(kUnitSquare, p, u, v));
    EXPECT_NEAR(u, 1.5f, 1e-4f);
    ASSERT_TRUE(quadLocalCoords(right, p, u, v));
    EXPECT_NEAR(u, 0.5f, 1e-5f);
    // The edge snap makes v exactly 0, not 0.0005.
    EXPECT_EQ(v, 0.0f);
}

TEST(Geometry, QuadLocalCoordsPlacesEveryPointAroundARectangle)
{
    // Rectangles longer than wide (so that distances per length of the wrong edge mislead),
    // near the origin and far from it, each in all eight corner orders. The positions form a
    // grid of quarter cells from one cell before to one cell beyond the rectangle: interior
    // points, points on the edges and at the corners, and points on the lines of the edges
    // beyond the corners, which belong to a neighbouring cell.
    struct Rectangle
    {
        float x0, y0, w, h;
    };
    const Rectangle rectangles[] = {
        {0, 0, 18, 6}, {18, 0, 18, 6}, {0, 0, 3, 4.5f}, {1000, 2000, 18, 6}, {-40, 7, 6, 18}};
    for (const Rectangle& r : rectangles) {
        const nyV3d box[4] = {{r.x0, r.y0, 0},
                              {r.x0 + r.w, r.y0, 0},
                              {r.x0 + r.w, r.y0 + r.h, 0},
                              {r.x0, r.y0 + r.h, 0}};
        for (int start = 0; start < 4; ++start)
            for (const int step : {1, 3}) {
                nyV3d quad[4];
                // Step 1 keeps the winding and step 3 reverses it. For example, start 0 with step
                // 3 gives box corners 0, 3, 2, 1. Four starts times two steps make the eight
                // orders.
                for (int i = 0; i < 4; ++i)
                    quad[i] = box[(start + step * i) % 4];
                // i and j run in quarter cells from -4 (one full side before c0) to 8 (one full
                // side beyond). Only 0..4 in both lie on or inside the rectangle.
                for (int i = -4; i <= 8; ++i)
                    for (int j = -4; j <= 8; ++j) {
                        const nyV3d p{r.x0 + i * r.w / 4, r.y0 + j * r.h / 4, 0};
                        // Independent reference: a rectangle's local coordinates are the
                        // projections on its two edges from c0.
                        const nyV3d e = quad[1] - quad[0];
                        const nyV3d f = quad[3] - quad[0];
                        // Projection over squared length is valid only because e and f are
                        // perpendicular. For the 18 by 6 box with c0 at (0, 0), p = (4.5, 6) gives
                        // eu = 4.5 · 18 / 324 = 0.25 and ev = 36 / 36 = 1.
                        const float eu = dot(p - quad[0], e) / dot(e, e);
                        const float ev = dot(p - quad[0], f) / dot(f, f);
                        // Edges and corners count as inside. Points on an edge line beyond a
                        // corner do not.
                        const bool inside = i >= 0 && i <= 4 && j >= 0 && j <= 4;
                        float u = -9, v = -9;
                        const bool result = quadLocalCoords(quad, p, u, v);
                        SCOPED_TRACE(testing::Message()
                                     << "rectangle at " << r.x0 << ", " << r.y0 << " order "
                                     << start << "/" << step << " point " << p.x << ", " << p.y);
                        EXPECT_EQ(result, inside);
                        EXPECT_NEAR(u, eu, 1e-4f);
                        EXPECT_NEAR(v, ev, 1e-4f);
                    }
            }
    }
}

TEST(Geometry, BilinearInterpolate)
{
    // The centre weights each corner 0.25, so 0.25 · (0 + 1 + 2 + 1) = 1.
    const float values[4] = {0, 1, 2, 1};
    float value = -1;
    ASSERT_TRUE(bilinearInterpolate(nyV3d{0.5f, 0.5f, 0}, kUnitSquare, values, value));
    EXPECT_FLOAT_EQ(value, 1.0f);

    // Any bilinear function of x and y is reproduced exactly on a general quadrangle.
    auto f = [](float x, float y) { return 2 + 3 * x - y + 0.5f * x * y; };
    const nyV3d quad[4] = {{1, 1, 0}, {3, 1.5f, 0}, {3.5f, 4, 0}, {0.5f, 3, 0}};
    float w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = f(quad[i].x, quad[i].y);
    // (1, 1) and (3.5, 4) are corners. (5, -1) lies outside the quad, and the call is still
    // expected to succeed and match f there.
    const float points[][2] = {{1, 1}, {3.5f, 4}, {2, 2}, {1.2f, 2.7f}, {5, -1}};
    for (const auto& p : points) {
        ASSERT_TRUE(bilinearInterpolate(p, quad, w, value));
        EXPECT_NEAR(value, f(p[0], p[1]), 1e-4f) << p[0] << " " << p[1];
    }

    // All corners on one line: no unique solution, nothing written.
    const nyV3d collinear[4] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    // A sentinel, to show that the failing call leaves value unwritten.
    value = -1;
    EXPECT_FALSE(bilinearInterpolate(nyV3d{1, 1, 0}, collinear, values, value));
    EXPECT_EQ(value, -1);
}

TEST(Geometry, TriangleFrameAndSphericalPoint)
{
    const nyV3d triangle[3] = {{1, 1, 1}, {3, 1, 1}, {1, 4, 1}};
    float frame[9];
    // The expected columns agree with e = unit(p1 - p0) = (1, 0, 0), n = (0, 0, 1) from (p1 - p0)
    // × (p2 - p0) = (0, 0, 6), and q = n × e = (0, 1, 0).
    triangleFrameMatrix(triangle, frame);
    // Columns q = (0, 1, 0), n = (0, 0, 1), e = (1, 0, 0), written row by row.
    const float expected[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(frame[i], expected[i], 1e-7f) << i;

    struct Case
    {
        nyV3d spherical;
        nyV3d point;
    };
    // The spherical triple is a radius and two angles in degrees about the first corner (1, 1, 1).
    // The first angle turns from e toward q and the second lifts toward n. So (2, 180, 0) gives
    // (1, 1, 1) - 2e = (-1, 1, 1).
    const Case cases[] = {
        {{2, 0, 0}, {3, 1, 1}},   // along the polar axis e
        {{2, 90, 0}, {1, 3, 1}},  // along q
        {{2, 90, 90}, {1, 1, 3}}, // along the normal n
        {{2, 180, 0}, {-1, 1, 1}},
    };
    for (const Case& c : cases) {
        nyV3d out{};
        const nyV3d returned = pointFromTriangleSpherical(out, triangle, c.spherical);
        expectV3dNear(out, c.point, 1e-5f);
        // The returned point must be the one written to out.
        EXPECT_EQ(returned, out);
    }
}

TEST(Geometry, MakeLocalFrame)
{
    nyLocalFrame frame;
    // Here p1 - p0 = (3, 0, 0) and p2 - p0 = (0, 4, 0). The expected normal (0, 0, -1) points
    // opposite (p1 - p0) × (p2 - p0) = (0, 0, 12), unlike the normal in triangleFrameMatrix's
    // frame above. third is (0, 1, 0).
    makeLocalFrame(frame, {1, 1, 1}, {4, 1, 1}, {1, 5, 1});
    EXPECT_EQ(frame.origin, (nyV3d{1, 1, 1}));
    expectV3dNear(frame.direction, {1, 0, 0}, 1e-7f);
    expectV3dNear(frame.normal, {0, 0, -1}, 1e-7f);
    expectV3dNear(frame.third, {0, 1, 0}, 1e-7f);
}
