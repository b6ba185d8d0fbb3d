#include "core/nyGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// A point in a plane: (x, y) of a 2-D operation, or the (p, q) plane coordinates of the
// inverse bilinear mapping.
struct Point2
{
    float x;
    float y;
};

Point2 operator-(Point2 a, Point2 b)
{
    return {a.x - b.x, a.y - b.y};
}
Point2 lerp(Point2 a, Point2 b, float s)
{
    return {(1 - s) * a.x + s * b.x, (1 - s) * a.y + s * b.y};
}
// u.x w.y - u.y w.x
float cross2(Point2 u, Point2 w)
{
    return u.x * w.y - u.y * w.x;
}
float length2(Point2 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}
Point2 xy(const nyV3d& v)
{
    return {v.x, v.y};
}
Point2 xy(const float* v)
{
    return {v[0], v[1]};
}

bool inUnitInterval(float s)
{
    return s >= 0.0f && s <= 1.0f;
}

// One bisection search of the inverse bilinear mapping over the parameter s of the family of
// lines through L0(s) = (1 - s) a0 + s a1 and L1(s) = (1 - s) b0 + s b1, for the line that
// passes through p. At each round t is p's parameter along L0(m) -> L1(m) and r its residual
// across that line.
struct BisectionResult
{
    bool ran = false;
    bool converged = false;
    float m = 0;
    float t = 0;
};

BisectionResult bisectLineFamily(Point2 a0, Point2 a1, Point2 b0, Point2 b1, Point2 p, float lo,
                                 float hi)
{
    // F(s) = D.p (p.q - L0.q) - D.q (p.p - L0.p), zero when p is on the line L0(s) L1(s).
    auto F = [&](float s) {
        const Point2 l0 = lerp(a0, a1, s);
        const Point2 d = lerp(b0, b1, s) - l0;
        return d.x * (p.y - l0.y) - d.y * (p.x - l0.x);
    };
    BisectionResult result;
    const float fHi = F(hi);
    if (!(F(lo) * fHi < 0.0f))
        return result;
    result.ran = true;
    for (int round = 0; round < 32; ++round) {
        const float m = (lo + hi) / 2;
        if (F(m) * fHi < 0.0f)
            lo = m;
        else
            hi = m;
        const Point2 l0 = lerp(a0, a1, m);
        const Point2 d = lerp(b0, b1, m) - l0;
        float t, r;
        if (std::fabs(d.x) > std::fabs(d.y)) {
            t = (p.x - l0.x) / d.x;
            r = (p.y - l0.y) - d.y * t;
        } else {
            t = (p.y - l0.y) / d.y;
            r = (p.x - l0.x) - d.x * t;
        }
        result.m = m;
        result.t = t;
        if (std::fabs(r) < 1e-5f) {
            result.converged = true;
            break;
        }
    }
    return result;
}

// The bisection bracket of a parameter from its estimate h: [0, 1], widened to 1.5 h beyond.
void bracket(float h, float& lo, float& hi)
{
    lo = h < 0.0f ? 1.5f * h : 0.0f;
    hi = h > 1.0f ? 1.5f * h : 1.0f;
}

// How far (u, v) lies outside the unit square, 0 inside.
double outsideUnitSquare(double u, double v)
{
    return std::max({0.0, -u, u - 1.0}) + std::max({0.0, -v, v - 1.0});
}

// The inverse bilinear mapping in closed form, in double precision: p - q0 = u e + v f + u v g
// with e = q1 - q0, f = q3 - q0, g = q0 - q1 + q2 - q3. Crossing h - v f = u (e + v g) with
// e + v g leaves k2 v^2 + k1 v + k0 = 0; of its real roots the one whose (u, v) lies in the
// unit square, else the one nearest to it. False, nothing written, when there is no real root
// or the quadrangle is degenerate.
bool solveInverseBilinear(Point2 q0, Point2 q1, Point2 q2, Point2 q3, Point2 p, float& u, float& v)
{
    struct D2
    {
        double x, y;
    };
    auto d2 = [&](Point2 a) { return D2{double(a.x) - q0.x, double(a.y) - q0.y}; };
    auto crossD = [](D2 a, D2 b) { return a.x * b.y - a.y * b.x; };
    const D2 b = d2(q1), c = d2(q2), d = d2(q3), h = d2(p);
    const D2 e = b;
    const D2 f = d;
    const D2 g{c.x - b.x - d.x, c.y - b.y - d.y};
    const double k2 = crossD(g, f);
    const double k1 = crossD(e, f) + crossD(h, g);
    const double k0 = crossD(h, e);

    // Roots without cancellation: q = -(k1 + sign(k1) sqrt(disc)) / 2, roots k0 / q and q / k2.
    double roots[2];
    int count = 0;
    const double disc = k1 * k1 - 4.0 * k2 * k0;
    if (!(disc >= 0.0))
        return false;
    const double q = -0.5 * (k1 + std::copysign(std::sqrt(disc), k1));
    if (q != 0.0)
        roots[count++] = k0 / q;
    if (k2 != 0.0)
        roots[count++] = q / k2;

    bool found = false;
    double bestU = 0.0, bestV = 0.0, bestOutside = 0.0;
    for (int i = 0; i < count; ++i) {
        const double rv = roots[i];
        if (!std::isfinite(rv))
            continue;
        // u from h - v f = u (e + v g), projected on e + v g.
        const D2 along{e.x + rv * g.x, e.y + rv * g.y};
        const double norm = along.x * along.x + along.y * along.y;
        if (!(norm > 0.0))
            continue;
        const double ru = ((h.x - rv * f.x) * along.x + (h.y - rv * f.y) * along.y) / norm;
        const double outside = outsideUnitSquare(ru, rv);
        if (!found || outside < bestOutside) {
            found = true;
            bestU = ru;
            bestV = rv;
            bestOutside = outside;
        }
    }
    if (!found)
        return false;
    u = float(bestU);
    v = float(bestV);
    return true;
}

} // namespace

bool floatIsNan(float x)
{
    return std::isnan(x);
}

bool segmentIntersectsRect2d(const float p0[2], const float p1[2], const float rectMin[2],
                             const float rectMax[2])
{
    const float minX = rectMin[0], minY = rectMin[1], maxX = rectMax[0], maxY = rectMax[1];
    auto outcode = [&](const float* q) {
        int code = 0;
        if (q[0] < minX)
            code |= 1;
        if (q[0] > maxX)
            code |= 2;
        if (q[1] < minY)
            code |= 4;
        if (q[1] > maxY)
            code |= 8;
        return code;
    };
    const int code0 = outcode(p0), code1 = outcode(p1);
    if (code0 == 0 || code1 == 0)
        return true;
    if (code0 & code1)
        return false;

    // Neither end inside and no common outside half-plane: the line crosses the rectangle only
    // between the ends, so testing the crossings of the infinite line is enough.
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    if (std::fabs(dy) > 1e-7f) {
        for (const float y : {maxY, minY}) {
            const float x = p0[0] + dx * (y - p0[1]) / dy;
            if (x >= minX && x <= maxX)
                return true;
        }
    }
    if (std::fabs(dx) > 1e-7f) {
        for (const float x : {maxX, minX}) {
            const float y = p0[1] + dy * (x - p0[0]) / dx;
            if (y >= minY && y <= maxY)
                return true;
        }
    }
    return false;
}

bool segmentIntersectsRect2d(const nyV3d& p0, const nyV3d& p1, const nyV3d& rectMin,
                             const nyV3d& rectMax)
{
    const float a[2] = {p0.x, p0.y}, b[2] = {p1.x, p1.y};
    const float lo[2] = {rectMin.x, rectMin.y}, hi[2] = {rectMax.x, rectMax.y};
    return segmentIntersectsRect2d(a, b, lo, hi);
}

float distanceToLine2d(const float p[2], const float a[2], const float b[2])
{
    const Point2 ab = xy(b) - xy(a), ap = xy(p) - xy(a);
    const float len = length2(ab);
    if (len > 0.0f)
        return std::fabs(ap.y * ab.x - ab.y * ap.x) / len;
    return length2(ap);
}

float distanceToLine2d(const nyV3d& p, const nyV3d& a, const nyV3d& b)
{
    const float pp[2] = {p.x, p.y}, aa[2] = {a.x, a.y}, bb[2] = {b.x, b.y};
    return distanceToLine2d(pp, aa, bb);
}

bool projectPointOnPlane(const nyV3d& p, const nyV3d& p0, const nyV3d& p1, const nyV3d& p2,
                         nyV3d& projection, float& signedDistance)
{
    const nyV3d n = unit(cross(p1 - p0, p2 - p0));
    const float d = dot(n, p - p0);
    projection = p - d * n;
    signedDistance = d;
    return d > 0.0f;
}

bool pointInQuad3d(const nyV3d& p, const nyV3d& c0, const nyV3d& c1, const nyV3d& c2,
                   const nyV3d& c3)
{
    const nyV3d e1 = c1 - c0;
    if (lengthSquared(e1) < 1e-5f)
        return false;
    const nyV3d n = unit(cross(unit(e1), c2 - c1));

    // Side values against the unnormalised edges; all negative inside a convex quadrangle.
    const float sides[4] = {
        dot(p - c0, cross(c1 - c0, n)),
        dot(p - c1, cross(c2 - c1, n)),
        dot(p - c2, cross(c3 - c2, n)),
        dot(p - c3, cross(c0 - c3, n)),
    };
    // Only -1 or less counts as negative: a band along the edges counts as outside.
    int negative = 0;
    for (const float s : sides)
        if (s <= -1.0f)
            ++negative;
    return negative == 0 || negative == 4;
}

bool pointInTriangle3d(const nyV3d& p, const nyV3d& a, const nyV3d& b, const nyV3d& c,
                       double tolerance)
{
    nyV3d q;
    float distance;
    projectPointOnPlane(p, a, b, c, q, distance);
    const nyV3d ab = cross(a - q, b - q);
    const nyV3d bc = cross(b - q, c - q);
    const nyV3d ca = cross(c - q, a - q);
    // The products are compared in double precision.
    auto dotD = [](const nyV3d& u, const nyV3d& w) {
        return double(u.x) * w.x + double(u.y) * w.y + double(u.z) * w.z;
    };
    if (dotD(bc, ab) < -tolerance)
        return false;
    if (dotD(ca, bc) < -tolerance)
        return false;
    if (dotD(ca, ab) < -tolerance)
        return false;
    return true;
}

bool pointOnQuad(const nyV3d& p, const nyV3d corners[4], float tolerance)
{
    for (int i = 0; i < 4; ++i) {
        const nyV3d& a = corners[i];
        const nyV3d& b = corners[(i + 1) % 4];
        if (length(p - a) + length(p - b) - length(a - b) < tolerance)
            return true;
    }
    return pointInQuad3d(p, corners[0], corners[1], corners[2], corners[3]);
}

bool pointInQuad2d(const float p[2], const float quad[8], float tolerance)
{
    const Point2 c[4] = {xy(quad), xy(quad + 2), xy(quad + 4), xy(quad + 6)};
    if (tolerance <= 0.0f) {
        // A tolerance relative to the quadrangle's size and its distance from the origin.
        const Point2 mean = {(c[0].x + c[1].x + c[2].x + c[3].x) / 4,
                             (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
        const float meanLength = length2(mean);
        const float diagonal = std::fmin(length2(c[0] - c[2]), length2(c[1] - c[3]));
        tolerance = meanLength > 0.0f ? 1e-5f * diagonal / meanLength
                                      : std::numeric_limits<float>::infinity();
    }
    const Point2 q = xy(p);
    int atLeastMinus = 0, atMostPlus = 0;
    for (int i = 0; i < 4; ++i) {
        // e_i = cross(c_i - c_(i+1), p - c_(i+1))
        const Point2 next = c[(i + 1) % 4];
        const float e = cross2(c[i] - next, q - next);
        if (e >= -tolerance)
            ++atLeastMinus;
        if (e <= tolerance)
            ++atMostPlus;
    }
    return atLeastMinus == 4 || atMostPlus == 4;
}

bool rayHitsTriangle(const nyV3d& origin, const nyV3d& direction, const nyV3d& a, const nyV3d& b,
                     const nyV3d& c, nyV3d& hit, float& t, bool cullBackFaces)
{
    const nyV3d n = unit(cross(b - a, c - b));
    const float facing = dot(n, direction);
    if (cullBackFaces && facing > 0.0f)
        return false;
    if (std::fabs(facing) < 1e-6f)
        return false;
    // Hits behind or at the origin do not count.
    const float along = dot(n, a - origin) / facing;
    if (!(along > 0.0f))
        return false;
    const nyV3d point = origin + along * direction;
    // Outside when beyond any edge; points on an edge are hits.
    if (dot(point - a, cross(b - a, n)) > 0.0f || dot(point - b, cross(c - b, n)) > 0.0f ||
        dot(point - c, cross(a - c, n)) > 0.0f)
        return false;
    hit = point;
    t = along;
    return true;
}

namespace {

bool quadPlaneLocalCoords(const nyV3d corners[4], const nyV3d& p, float& u, float& v);

// (u, v) of parameter t along edge i of a quadrangle: c0c1 from c0 gives (t, 0), c1c2 from c1
// (1, t), c2c3 from c3 (t, 1), c3c0 from c0 (0, t).
void edgeLocalCoords(int i, float t, float& u, float& v)
{
    u = i == 0 || i == 2 ? t : i == 1 ? 1.0f : 0.0f;
    v = i == 1 || i == 3 ? t : i == 2 ? 1.0f : 0.0f;
}

} // namespace

bool snapToQuadCorner(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    static const float cornerU[4] = {0, 1, 1, 0};
    static const float cornerV[4] = {0, 0, 1, 1};
    int nearest = 0;
    float nearestDistance = length2(xy(p) - xy(corners[0]));
    for (int i = 1; i < 4; ++i) {
        const float d = length2(xy(p) - xy(corners[i]));
        if (d < nearestDistance) {
            nearest = i;
            nearestDistance = d;
        }
    }
    if (!(nearestDistance <= 0.01f))
        return false;
    u = cornerU[nearest];
    v = cornerV[nearest];
    return true;
}

bool snapToQuadEdge(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    // Each edge with the corners its parameter t runs between: c0c1 from c0, c1c2 from c1,
    // c2c3 from c3, c3c0 from c0, so that t is u on the first and third, v on the others.
    static const int from[4] = {0, 1, 3, 0};
    static const int to[4] = {1, 2, 2, 3};
    const Point2 q = xy(p);
    // The parameter of q along an edge, taken in the coordinate in which the edge extends more.
    auto edgeParameter = [&](const Point2& start, const Point2& edge) {
        return std::fabs(edge.x) > std::fabs(edge.y) ? (q.x - start.x) / edge.x
                                                     : (q.y - start.y) / edge.y;
    };
    int nearest = -1;
    float nearestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const Point2 start = xy(corners[from[i]]);
        const Point2 edge = xy(corners[to[i]]) - start;
        const float len = length2(edge);
        if (len == 0.0f)
            return false;
        // Only the edge itself counts, not its line beyond the corners: a point on the
        // extension lies outside the quadrangle (a neighbouring quadrangle along that line
        // holds it) and must not be pulled onto the edge.
        const float t = edgeParameter(start, edge);
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const float d = std::fabs(cross2(edge, q - start)) / len;
        if (nearest < 0 || d < nearestDistance) {
            nearest = i;
            nearestDistance = d;
        }
    }
    if (nearest < 0 || !(nearestDistance <= 0.002f))
        return false;

    const Point2 start = xy(corners[from[nearest]]);
    const Point2 edge = xy(corners[to[nearest]]) - start;
    edgeLocalCoords(nearest, edgeParameter(start, edge), u, v);
    return true;
}

namespace {

// Corner and edge snaps measured in space: the nearest corner within 0.01, else the nearest
// edge within 0.002 whose parameter (the foot of p on it) lies in [0, 1].
bool snapToQuadInSpace(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    static const float cornerU[4] = {0, 1, 1, 0};
    static const float cornerV[4] = {0, 0, 1, 1};
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
        if (length(p - corners[i]) < length(p - corners[nearest]))
            nearest = i;
    if (length(p - corners[nearest]) <= 0.01f) {
        u = cornerU[nearest];
        v = cornerV[nearest];
        return true;
    }
    static const int from[4] = {0, 1, 3, 0};
    static const int to[4] = {1, 2, 2, 3};
    int nearestEdge = -1;
    float nearestDistance = 0, nearestT = 0;
    for (int i = 0; i < 4; ++i) {
        const nyV3d edge = corners[to[i]] - corners[from[i]];
        const float len = length(edge);
        if (len == 0.0f)
            return false;
        // t = (p - start) . edge / |edge|^2; distance = |edge x (p - start)| / |edge|
        const nyV3d rel = p - corners[from[i]];
        const float t = dot(rel, edge) / (len * len);
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const float d = length(cross(edge, rel)) / len;
        if (nearestEdge < 0 || d < nearestDistance) {
            nearestEdge = i;
            nearestDistance = d;
            nearestT = t;
        }
    }
    if (nearestEdge < 0 || !(nearestDistance <= 0.002f))
        return false;
    edgeLocalCoords(nearestEdge, nearestT, u, v);
    return true;
}

} // namespace

bool quadLocalCoords(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    // 1-2. Points at a corner or on an edge line.
    if (snapToQuadCorner(corners, p, u, v) || snapToQuadEdge(corners, p, u, v))
        return true;
    return quadPlaneLocalCoords(corners, p, u, v);
}

bool quadLocalCoordsInSpace(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    if (snapToQuadInSpace(corners, p, u, v))
        return true;
    return quadPlaneLocalCoords(corners, p, u, v);
}

namespace {

// Steps 3 to 7 of quadLocalCoords, in the quadrangle's own plane.
bool quadPlaneLocalCoords(const nyV3d corners[4], const nyV3d& p, float& u, float& v)
{
    const nyV3d& c0 = corners[0];
    const nyV3d& c1 = corners[1];
    const nyV3d& c2 = corners[2];
    const nyV3d& c3 = corners[3];

    // 3. Plane frame: coordinates (X.B, X.A).
    const nyV3d A = unit(c3 - c0);
    const nyV3d N = unit(cross(A, c1 - c0));
    const nyV3d B = unit(cross(A, N));
    auto plane = [&](const nyV3d& X) { return Point2{dot(X, B), dot(X, A)}; };
    const Point2 q0 = plane(c0), q1 = plane(c1), q2 = plane(c2), q3 = plane(c3), qp = plane(p);

    // 4. Estimates: signed distances from the lines c0c1 (h1, towards c3) and c0c3 (h2, towards
    // c1) per length of those edges.
    const float h1 = dot(p - c0, unit(cross(c1 - c0, N))) / length(c1 - c0);
    const float h2 = dot(c0 - p, unit(cross(c3 - c0, N))) / length(c3 - c0);
    u = h2;
    v = h1;

    // 5. u: lines from c0c1 to c3c2.
    float lo, hi;
    bracket(h2, lo, hi);
    const BisectionResult searchU = bisectLineFamily(q0, q1, q3, q2, qp, lo, hi);
    if (searchU.ran) {
        u = searchU.m;
        v = searchU.t;
    }
    // 6. v: lines from c0c3 to c1c2.
    BisectionResult searchV;
    if (!searchU.converged) {
        bracket(h1, lo, hi);
        searchV = bisectLineFamily(q0, q3, q1, q2, qp, lo, hi);
        if (searchV.ran) {
            u = searchV.t;
            v = searchV.m;
        }
    }
    // 7. Without a converged search u and v are estimates that say nothing about where p lies:
    // a point on the line of an edge beyond its corners has its root at a bracket end, no
    // search runs, and the estimates (distances per length of the other edge) may fall inside
    // the square. The mapping is then solved in closed form; a point it cannot place is
    // outside.
    if (!searchU.converged && !searchV.converged && !solveInverseBilinear(q0, q1, q2, q3, qp, u, v))
        return false;
    return inUnitInterval(u) && inUnitInterval(v);
}

} // namespace

bool bilinearInterpolate(const float p[2], const nyV3d corners[4], const float values[4],
                         float& value)
{
    // Solve A Xi + B Yi + C Xi Yi = wi - w0 (i = 1, 2, 3) by Cramer's rule.
    float X[4], Y[4], W[4];
    for (int i = 1; i < 4; ++i) {
        X[i] = corners[i].x - corners[0].x;
        Y[i] = corners[i].y - corners[0].y;
        W[i] = values[i] - values[0];
    }
    const float det = X[1] * Y[2] * Y[3] * (X[3] - X[2]) - Y[1] * X[2] * X[3] * (Y[3] - Y[2]) +
                      X[1] * Y[1] * (X[2] * Y[3] - X[3] * Y[2]);
    if (!(std::fabs(det) >= 1e-5f))
        return false;

    // Determinant of the 3x3 matrix whose columns are a, b, c over rows 1..3.
    auto det3 = [](const float* a, const float* b, const float* c) {
        return a[1] * (b[2] * c[3] - b[3] * c[2]) - b[1] * (a[2] * c[3] - a[3] * c[2]) +
               c[1] * (a[2] * b[3] - a[3] * b[2]);
    };
    float XY[4];
    for (int i = 1; i < 4; ++i)
        XY[i] = X[i] * Y[i];
    const float coefA = det3(W, Y, XY) / det;
    const float coefB = det3(X, W, XY) / det;
    const float coefC = det3(X, Y, W) / det;

    const float dx = p[0] - corners[0].x, dy = p[1] - corners[0].y;
    value = values[0] + coefA * dx + coefB * dy + coefC * dx * dy;
    return true;
}

bool bilinearInterpolate(const nyV3d& p, const nyV3d corners[4], const float values[4],
                         float& value)
{
    const float pp[2] = {p.x, p.y};
    return bilinearInterpolate(pp, corners, values, value);
}

void triangleFrameMatrix(const nyV3d triangle[3], float out[9])
{
    const nyV3d e = unit(triangle[1] - triangle[0]);
    const nyV3d n = unit(cross(e, triangle[2] - triangle[0]));
    const nyV3d q = cross(n, e);
    const nyV3d columns[3] = {q, n, e};
    for (int c = 0; c < 3; ++c) {
        out[c] = columns[c].x;
        out[3 + c] = columns[c].y;
        out[6 + c] = columns[c].z;
    }
}

nyV3d pointFromTriangleSpherical(nyV3d& out, const nyV3d triangle[3], const nyV3d& spherical)
{
    float frame[9];
    triangleFrameMatrix(triangle, frame);
    const nyV3d q{frame[0], frame[3], frame[6]};
    const nyV3d n{frame[1], frame[4], frame[7]};
    const nyV3d e{frame[2], frame[5], frame[8]};
    const float degrees = 3.1415927f / 180.0f;
    const float r = spherical.x;
    const float theta = spherical.y * degrees, phi = spherical.z * degrees;
    // e is the polar axis; phi turns from q towards the triangle normal n.
    out = triangle[0] + r * (std::sin(theta) * std::cos(phi) * q +
                             std::sin(theta) * std::sin(phi) * n + std::cos(theta) * e);
    return out;
}

void makeLocalFrame(nyLocalFrame& out, const nyV3d& origin, const nyV3d& p1, const nyV3d& p2)
{
    out.origin = origin;
    out.direction = unit(p1 - origin);
    out.normal = unit(cross(p2 - origin, out.direction));
    out.third = cross(out.direction, out.normal);
}
