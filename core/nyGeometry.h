#pragma once

#include "core/nyV3d.h"

// Stateless geometric predicates and small constructions on single-precision points: picking,
// locating points in net and stencil quadrangles, interpolation and local frames. None of them
// allocates. A quadrangle is four corners c0, c1, c2, c3 around its boundary; its local
// coordinates (u, v) run along c0->c1 and c0->c3, the point of (u, v) being
// (1-u)(1-v) c0 + u(1-v) c1 + uv c2 + (1-u)v c3. Two-dimensional operations read x and y only;
// their 2-D points are pairs of floats (x, y), with nyV3d overloads for model points.

// A local frame: origin, unit normal, unit direction and the third axis direction x normal.
struct nyLocalFrame
{
    nyV3d origin;
    nyV3d normal;
    nyV3d direction;
    nyV3d third;
};

// True when x is a NaN; infinities are not.
bool floatIsNan(float x);

// True when the segment p0-p1 meets the rectangle [rectMin, rectMax] (2-D, ends included).
bool segmentIntersectsRect2d(const float p0[2], const float p1[2], const float rectMin[2],
                             const float rectMax[2]);
bool segmentIntersectsRect2d(const nyV3d& p0, const nyV3d& p1, const nyV3d& rectMin,
                             const nyV3d& rectMax);

// Distance from p to the infinite line through a and b (2-D); the distance to a when a = b.
float distanceToLine2d(const float p[2], const float a[2], const float b[2]);
float distanceToLine2d(const nyV3d& p, const nyV3d& a, const nyV3d& b);

// Projects p on the plane of p0, p1, p2 (normal (p1 - p0) x (p2 - p0)). Writes the projection
// and the signed distance d of p along the unit normal; true when d > 0.
bool projectPointOnPlane(const nyV3d& p, const nyV3d& p0, const nyV3d& p1, const nyV3d& p2,
                         nyV3d& projection, float& signedDistance);

// Side test of p against the quadrangle's own winding. A side value counts as negative only at
// -1 or below (so points nearer an edge than 1/|edge| count as outside, see pointOnQuad); true
// when no side or every side counts as negative. False when |c1 - c0|^2 < 1e-5.
bool pointInQuad3d(const nyV3d& p, const nyV3d& c0, const nyV3d& c1, const nyV3d& c2,
                   const nyV3d& c3);

// True when the projection of p on the triangle's plane lies inside the triangle abc, the
// pairwise products of the corner cross products being compared with -tolerance.
bool pointInTriangle3d(const nyV3d& p, const nyV3d& a, const nyV3d& b, const nyV3d& c,
                       double tolerance);

// True when p lies within tolerance of an edge (|p - a| + |p - b| - |a - b| < tolerance) or
// inside the quadrangle by pointInQuad3d.
bool pointOnQuad(const nyV3d& p, const nyV3d corners[4], float tolerance);

// True when p lies inside the 2-D quadrangle (x0, y0, ..., x3, y3) of either winding, edges
// within tolerance included. A tolerance <= 0 is replaced by
// 1e-5 min(|c0 - c2|, |c1 - c3|) / |mean of the corners| (infinite for a quadrangle centred on
// the origin, which then accepts every point).
bool pointInQuad2d(const float p[2], const float quad[8], float tolerance);

// Intersection of the ray origin + t direction (t > 0) with the triangle abc, edges included.
// With cullBackFaces, a triangle whose normal (b - a) x (c - b) faces along the ray is missed;
// a ray within 1e-6 of parallel misses. Writes hit and t only on a hit.
bool rayHitsTriangle(const nyV3d& origin, const nyV3d& direction, const nyV3d& a, const nyV3d& b,
                     const nyV3d& c, nyV3d& hit, float& t, bool cullBackFaces);

// Local coordinates (u, v) of p in the quadrangle (inverse bilinear mapping): snaps to a corner
// within 0.01 or an edge within 0.002 (in x and y), otherwise bisects in the quadrangle's
// plane, and solves the mapping in closed form when no bisection converges. u and v are always
// written; true when both lie in [0, 1], so never for a point beyond the snapping distances
// outside the quadrangle.
bool quadLocalCoords(const nyV3d corners[4], const nyV3d& p, float& u, float& v);
// quadLocalCoords for a quadrangle in any orientation (elements of webs stand vertical or
// slanted): the corner and edge snaps measure in space, so that a point beside a vertical edge
// is not pulled onto the corner above it, nor a point on a vertical face onto an edge.
bool quadLocalCoordsInSpace(const nyV3d corners[4], const nyV3d& p, float& u, float& v);
// Step 1 of quadLocalCoords: (u, v) of the nearest corner when it is within 0.01 of p in x and
// y; false, nothing written, otherwise.
bool snapToQuadCorner(const nyV3d corners[4], const nyV3d& p, float& u, float& v);
// Step 2 of quadLocalCoords: (u, v) on the nearest edge when p is within 0.002 of its line in x
// and y and its parameter along the edge lies in [0, 1]; false, nothing written, otherwise or
// when an edge has length 0. Points near the edge's line but beyond its corners are not
// snapped: clamping their parameter would put them at the corner and report them inside, so a
// point of the neighbouring quadrangle along that line (or one far outside the net) would take
// this quadrangle's corner values instead of its own.
bool snapToQuadEdge(const nyV3d corners[4], const nyV3d& p, float& u, float& v);

// Bilinear interpolation w0 + A dx + B dy + C dx dy of the corner values at p (x and y only,
// dx and dy from c0). False, nothing written, when the corners give a system determinant below
// 1e-5 in magnitude (for instance all on one line).
bool bilinearInterpolate(const float p[2], const nyV3d corners[4], const float values[4],
                         float& value);
bool bilinearInterpolate(const nyV3d& p, const nyV3d corners[4], const float values[4],
                         float& value);

// The frame of a triangle p0, p1, p2 as a 3x3 matrix written row by row whose columns are
// q = n x e, n = unit(e x (p2 - p0)) and e = unit(p1 - p0).
void triangleFrameMatrix(const nyV3d triangle[3], float out[9]);

// p0 + r (sin(theta) cos(phi) q + sin(theta) sin(phi) n + cos(theta) e) in the triangle's frame,
// with spherical = (r, theta, phi), the angles in degrees. Writes and returns the point.
nyV3d pointFromTriangleSpherical(nyV3d& out, const nyV3d triangle[3], const nyV3d& spherical);

// The frame at origin with direction unit(p1 - origin), normal unit((p2 - origin) x direction)
// and third direction x normal.
void makeLocalFrame(nyLocalFrame& out, const nyV3d& origin, const nyV3d& p1, const nyV3d& p2);
