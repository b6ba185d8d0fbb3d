/*
 * Geometry on the structured quadrangle grids of the nets. Corner and cell nodes are found by grid
 * position and checked against the scene's net-node table before their positions are read.
 * findCellInQuadrangle scans every cell. A corner hit decides at once; otherwise the cells inside
 * the tolerance box become candidates, and one is chosen by its local coordinates or by the
 * nearest clamped bilinear point. Local coordinates and the over-quad test flatten a cell into the
 * plane of its first three corners. The normal at (u, v) blends the corner normals with the
 * bilinear weights.
 */
#include "nets/nyNetPointLocation.h"

#include "core/nyGeometry.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"

#include <QVector>
#include <algorithm>
#include <cmath>

namespace {

// A point within this distance of a cell corner belongs to that cell at once.
constexpr float cornerHitDistance = 1e-5f;
// Start of the nearest-candidate searches.
constexpr float farDistance = 1e9f;

float clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

bool inUnitSquare(float u, float v)
{
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

// Node indices at grid positions, checked against the node table; false when one is not there.
bool gridNodes(const nyNetModel& scene, const nyNetQuadrangle& q, const int positions[4],
               int nodes[4], nyV3d corners[4])
{
    // Positions must lie inside m_nodes, which callers ensure through wellFormedGrid. On failure,
    // the entries before the bad node are already written.
    for (int k = 0; k < 4; ++k) {
        const int node = q.m_nodes.at(positions[k]);
        if (node < 0 || node >= scene.m_netNodes.size())
            return false;
        nodes[k] = node;
        corners[k] = scene.m_netNodes.at(node).m_position;
    }
    return true;
}

// True when the grid of the quadrangle is complete: at least 2 x 2 nodes, R x B of them.
bool wellFormedGrid(const nyNetQuadrangle& q)
{
    // The product is taken in 64 bits so large counts cannot overflow. For example, R = 3 and B =
    // 4 need exactly 12 nodes.
    const qint64 r = q.m_redNodeCount, b = q.m_blueNodeCount;
    return r >= 2 && b >= 2 && r * b == q.m_nodes.size();
}

// 2-D coordinates in a plane frame: the in-plane part of p - origin along the two axes.
struct PlanePoint
{
    float x;
    float y;
};

PlanePoint inPlane(const nyLocalFrame& frame, const nyV3d& p)
{
    const nyV3d d = p - frame.origin;
    // Projects onto the frame's direction and third axes, so the offset along the remaining axis
    // is dropped.
    return PlanePoint{dot(d, frame.direction), dot(d, frame.third)};
}

// Distance of p from the line through a and b; 0 when a and b coincide.
float lineDistance(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b)
{
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len == 0.0f)
        return 0.0f;
    // Cross-product size over edge length. For a = (0, 0), b = (2, 0) and p = (1, 3), this gives
    // |2 * 3 - 0| / 2 = 3.
    return std::fabs(ex * (p.y - a.y) - ey * (p.x - a.x)) / len;
}

// a / (a + b), 0 for 0 / 0.
float distanceRatio(float a, float b)
{
    const float sum = a + b;
    // Both inputs are distances and never negative, so the sum is 0 only when both are 0.
    return sum > 0.0f ? a / sum : 0.0f;
}

} // namespace

bool quadrangleCornerNodes(const nyNetModel& scene, const nyNetQuadrangle& quadrangle, int nodes[4])
{
    nyV3d corners[4];
    if (!wellFormedGrid(quadrangle))
        return false;
    const int r = quadrangle.m_redNodeCount, b = quadrangle.m_blueNodeCount;
    // With R = 3 and B = 4 the positions are 0, 2, 11 and 9, i.e. grid nodes (0, 0), (2, 0), (2,
    // 3) and (0, 3).
    const int positions[4] = {0, r - 1, r * b - 1, r * (b - 1)};
    return gridNodes(scene, quadrangle, positions, nodes, corners);
}

bool quadrangleCorners(const nyNetModel& scene, const nyNetQuadrangle& quadrangle, nyV3d corners[4])
{
    int nodes[4];
    if (!quadrangleCornerNodes(scene, quadrangle, nodes))
        return false;
    for (int k = 0; k < 4; ++k)
        corners[k] = scene.m_netNodes.at(nodes[k]).m_position;
    return true;
}

nyV3d bilinearQuadPoint(const nyV3d corners[4], float u, float v)
{
    // At (0, 0) this gives C0 and at (1, 1) it gives C2. At (0.5, 0.5) it gives the mean of the
    // four corners.
    return (1.0f - u) * (1.0f - v) * corners[0] + u * (1.0f - v) * corners[1] + u * v * corners[2] +
           (1.0f - u) * v * corners[3];
}

bool pointInQuadToleranceBox(const nyV3d& p, const nyV3d corners[4], const nyV3d& tolerance)
{
    nyV3d lo = corners[0];
    nyV3d hi = corners[0];
    for (int i = 1; i < 4; ++i) {
        lo = nyV3d{std::min(lo.x, corners[i].x), std::min(lo.y, corners[i].y),
                   std::min(lo.z, corners[i].z)};
        hi = nyV3d{std::max(hi.x, corners[i].x), std::max(hi.y, corners[i].y),
                   std::max(hi.z, corners[i].z)};
    }
    // With a tolerance of (10, 10, 1), a point 5 beyond the corners in x passes, but one 5 beyond
    // them in z fails.
    return p.x >= lo.x - tolerance.x && p.x <= hi.x + tolerance.x && p.y >= lo.y - tolerance.y &&
           p.y <= hi.y + tolerance.y && p.z >= lo.z - tolerance.z && p.z <= hi.z + tolerance.z;
}

float clampedBilinearDistance(const nyV3d corners[4], const nyV3d& p, float u, float v)
{
    // Coordinates outside the cell are pulled to its edge (u = 1.4 is used as 1), so the distance
    // is measured to the cell's own surface.
    return length(p - bilinearQuadPoint(corners, clamp01(u), clamp01(v)));
}

bool findCellInQuadrangle(const nyNetModel& scene, const nyV3d& point,
                          const nyNetQuadrangle* quadrangle, int nodes[4], nyV3d corners[4])
{
    if (!quadrangle || !wellFormedGrid(*quadrangle))
        return false;
    const nyNetQuadrangle& q = *quadrangle;
    const int r = q.m_redNodeCount, b = q.m_blueNodeCount;
    const nyV3d tolerance = scene.netQuadTolerance();

    struct Cell
    {
        int nodes[4];
        nyV3d corners[4];
    };
    QVector<Cell> candidates;

    // 1. Column by column; a corner hit decides at once, before any box test.
    for (int c = 0; c + 1 < r; ++c) {
        for (int row = 0; row + 1 < b; ++row) {
            // For R = 3, the cell c = 1, row = 0 uses positions 1, 2, 5 and 4.
            const int positions[4] = {c + row * r, c + 1 + row * r, c + 1 + (row + 1) * r,
                                      c + (row + 1) * r};
            Cell cell;
            // A missing node in any scanned cell ends the whole search with false, even when a
            // later cell would hold the point.
            if (!gridNodes(scene, q, positions, cell.nodes, cell.corners))
                return false;
            const bool atCorner =
                std::any_of(cell.corners, cell.corners + 4, [&](const nyV3d& corner) {
                    return length(point - corner) <= cornerHitDistance;
                });
            if (atCorner) {
                std::copy(cell.nodes, cell.nodes + 4, nodes);
                std::copy(cell.corners, cell.corners + 4, corners);
                return true;
            }
            if (pointInQuadToleranceBox(point, cell.corners, tolerance))
                candidates.append(cell);
        }
    }
    // 2.
    if (candidates.isEmpty())
        return false;

    // 3. The first cell that holds the point, else the nearest by the clamped bilinear point.
    const bool singleCell = r == 2 && b == 2;
    int chosen = -1;
    float best = farDistance;
    for (int i = 0; i < candidates.size(); ++i) {
        float u, v;
        quadLocalCoords(candidates[i].corners, point, u, v);
        if (singleCell || inUnitSquare(u, v)) {
            chosen = i;
            break;
        }
        const float d = clampedBilinearDistance(candidates[i].corners, point, u, v);
        // chosen stays -1 only when no candidate's distance is at most farDistance.
        if (d <= best) {
            best = d;
            chosen = i;
        }
    }
    // 4.
    if (chosen < 0)
        return false;
    std::copy(candidates[chosen].nodes, candidates[chosen].nodes + 4, nodes);
    std::copy(candidates[chosen].corners, candidates[chosen].corners + 4, corners);
    return true;
}

bool cellLocalCoords(const nyV3d corners[4], const nyV3d& point, float& u, float& v)
{
    nyLocalFrame frame;
    // C3 is only projected, so a non-planar cell is flattened into the plane of C0, C1 and C2.
    makeLocalFrame(frame, corners[0], corners[1], corners[2]);
    const PlanePoint c0 = inPlane(frame, corners[0]), c1 = inPlane(frame, corners[1]),
                     c2 = inPlane(frame, corners[2]), c3 = inPlane(frame, corners[3]),
                     p = inPlane(frame, point);
    // u = d(P, C0C3) / (d(P, C0C3) + d(P, C1C2)); v = d(P, C0C1) / (d(P, C0C1) + d(P, C3C2))
    u = distanceRatio(lineDistance(p, c0, c3), lineDistance(p, c1, c2));
    v = distanceRatio(lineDistance(p, c0, c1), lineDistance(p, c3, c2));
    return true;
}

bool isPointOverQuad(const nyV3d& position, const nyV3d corners[4])
{
    nyLocalFrame frame;
    makeLocalFrame(frame, corners[0], corners[1], corners[2]);
    float quad[8];
    for (int k = 0; k < 4; ++k) {
        const PlanePoint c = inPlane(frame, corners[k]);
        quad[2 * k] = c.x;
        quad[2 * k + 1] = c.y;
    }
    const PlanePoint p = inPlane(frame, position);
    const float p2[2] = {p.x, p.y};
    // The last argument passes a tolerance of 0 to pointInQuad2d.
    return pointInQuad2d(p2, quad, 0.0f);
}

nyV3d quadrangleNormalAt(const nyNetQuadrangle* quadrangle, float u, float v,
                         const nyNetModel& scene)
{
    int nodes[4];
    if (!quadrangle || !quadrangleCornerNodes(scene, *quadrangle, nodes))
        return nyV3d{0.0f, 0.0f, 0.0f};
    nyV3d normals[4];
    for (int k = 0; k < 4; ++k)
        normals[k] = scene.m_netNodes.at(nodes[k]).m_normal;
    // The normals use the same weights as the corner positions. Blending (0, 0, 1) and (1, 0, 0)
    // at u = 0.5, v = 0 gives (0.5, 0, 0.5), of length about 0.707, so the result is normalized
    // afterwards.
    nyV3d n = bilinearQuadPoint(normals, u, v);
    n.normalize();
    return n;
}
