#pragma once

#include "core/nyV3d.h"

#include <QVector>
#include <QtGlobal>

class nyNetModel;
class nyNetQuadrangle;

// The cell a point lies in, as a value at the point is interpolated over it: the complex nodes
// of the four corners, the point's local coordinates in the cell, and the parts between which
// the value is read. Geometry only, so it can be located once and evaluated over any copy of
// the complex-node table.
struct nyNetPointCell
{
    qint32 part = -1;
    QVector<qint32> otherParts;
    qint32 complexNodes[4] = {-1, -1, -1, -1};
    float u = 0.0f;
    float v = 0.0f;
};

// Locating points on the structured net quadrangles: corners, tolerance boxes, the cell of a
// quadrangle that holds a point and the local coordinates in it. Corners and cells follow the
// grid convention of nyNetQuadrangle: corners C0 = node (0, 0), C1 = (R - 1, 0),
// C2 = (R - 1, B - 1), C3 = (0, B - 1); the cell (c, r) has the corners (c, r), (c + 1, r),
// (c + 1, r + 1), (c, r + 1). Local coordinates (u, v) put C0 at (0, 0), C1 at (1, 0), C2 at
// (1, 1) and C3 at (0, 1).

// The four corner node indices (indices into the scene's net-node table) in corner order. False,
// nothing usable written, when the grid is malformed: fewer than two nodes per row or rows, a
// node count other than R x B, or a corner node that is not in the table.
bool quadrangleCornerNodes(const nyNetModel& scene, const nyNetQuadrangle& quadrangle,
                           int nodes[4]);
// The four corner positions in corner order; false as for quadrangleCornerNodes.
bool quadrangleCorners(const nyNetModel& scene, const nyNetQuadrangle& quadrangle,
                       nyV3d corners[4]);

// The bilinear point (1-u)(1-v) C0 + u(1-v) C1 + uv C2 + (1-u)v C3.
nyV3d bilinearQuadPoint(const nyV3d corners[4], float u, float v);

// True when p lies in the box of the corners enlarged on each axis by that axis's tolerance
// (bounds included).
bool pointInQuadToleranceBox(const nyV3d& p, const nyV3d corners[4], const nyV3d& tolerance);

// Distance from p to the bilinear point of the quadrangle at (u, v) clamped to [0, 1].
float clampedBilinearDistance(const nyV3d corners[4], const nyV3d& p, float u, float v);

// The cell of the quadrangle that holds point, with the scene's quadrangle tolerance: a cell
// with a corner within 1e-5 of the point at once (scan column by column); otherwise among the
// cells whose tolerance box holds the point, the first that holds it by its local coordinates
// (or the only candidate of a single-cell quadrangle), else the one whose clamped bilinear point
// is nearest (the later one on equal distances). Writes the cell's node indices and positions in
// corner order; false, nothing written, when no cell qualifies or the quadrangle is null or
// malformed.
bool findCellInQuadrangle(const nyNetModel& scene, const nyV3d& point,
                          const nyNetQuadrangle* quadrangle, int nodes[4], nyV3d corners[4]);

// Local coordinates of point in a cell from distance ratios in the cell's plane (frame of C0,
// C1, C2): u = d(P, C0C3) / (d(P, C0C3) + d(P, C1C2)), v = d(P, C0C1) / (d(P, C0C1) + d(P, C3C2)),
// d the distance of the projected point from the line through two projected corners (0 when
// they coincide). Both lie in [0, 1]; a ratio 0 / 0 (degenerate cell) gives 0. Always true.
bool cellLocalCoords(const nyV3d corners[4], const nyV3d& point, float& u, float& v);

// True when position, projected along the normal of the plane of C0, C1, C2, lies inside the
// quadrangle of the projected corners (pointInQuad2d with its default tolerance).
bool isPointOverQuad(const nyV3d& position, const nyV3d corners[4]);

// The unit blend (1-u)(1-v) N0 + u(1-v) N1 + uv N2 + (1-u)v N3 of the corner node normals; the
// zero vector without a quadrangle (or for a malformed one or a blend of length 0, which is
// left unscaled).
nyV3d quadrangleNormalAt(const nyNetQuadrangle* quadrangle, float u, float v,
                         const nyNetModel& scene);
