/*
 * Turns best-fit quadrangles, given as 1-based corner numbers into the point list, into corner
 * positions and gap values, then picks the quadrangle that serves a point and interpolates in it.
 * The geometry is built once from the quads and points. Each entry copies its corners only when
 * all four numbers are in range; otherwise it is flagged unusable, and every search skips it.
 * quadFor tries containment first and falls back to the nearest centroid. evaluate accepts
 * quadFor's result as it stands, including -1.
 */
#include "gaps/nyBestFitQuad.h"

#include "core/nyGeometry.h"

namespace {

// Tolerance of the edge test when a point is placed on a best-fit quadrangle.
constexpr float quadTolerance = 1e-4f;

} // namespace

bool bestFitQuadCorners(const nyBestFitQuad& quad, const QVector<nyStgPoint>& points,
                        nyV3d corners[4], float values[4])
{
    // All four numbers are checked before any output is written, so a failure leaves corners and
    // values untouched. With 3 points, a corner number of 0 or 4 fails.
    for (int k = 0; k < 4; ++k) {
        if (quad.corners[k] < 1 || quad.corners[k] > points.size())
            return false;
    }
    for (int k = 0; k < 4; ++k) {
        // Corner number k is list position k - 1.
        const nyStgPoint& point = points.at(quad.corners[k] - 1);
        corners[k] = point.position();
        values[k] = point.gap;
    }
    return true;
}

nyBestFitQuadGeometry::nyBestFitQuadGeometry(const QVector<nyBestFitQuad>& quads,
                                             const QVector<nyStgPoint>& points)
{
    m_quads.resize(quads.size());
    for (int q = 0; q < quads.size(); ++q) {
        Quad& g = m_quads[q];
        g.usable = bestFitQuadCorners(quads.at(q), points, g.corners, g.values);
    }
}

bool nyBestFitQuadGeometry::hasUsableQuad() const
{
    for (const Quad& g : m_quads) {
        if (g.usable)
            return true;
    }
    return false;
}

int nyBestFitQuadGeometry::quadHolding(const nyV3d& p) const
{
    for (int q = 0; q < m_quads.size(); ++q) {
        if (m_quads.at(q).usable && pointOnQuad(p, m_quads.at(q).corners, quadTolerance))
            return q;
    }
    return -1;
}

int nyBestFitQuadGeometry::quadWithNearestCentroid(const nyV3d& p) const
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int q = 0; q < m_quads.size(); ++q) {
        const Quad& g = m_quads.at(q);
        if (!g.usable)
            continue;
        // centroid = (c0 + c1 + c2 + c3) / 4
        const nyV3d centroid = (g.corners[0] + g.corners[1] + g.corners[2] + g.corners[3]) * 0.25f;
        const float distance = length(centroid - p);
        // best < 0 takes the first usable quadrangle. The strict < keeps the first of equal
        // distances.
        if (best < 0 || distance < bestDistance) {
            best = q;
            bestDistance = distance;
        }
    }
    return best;
}

int nyBestFitQuadGeometry::quadFor(const nyV3d& p) const
{
    const int q = quadHolding(p);
    // Both searches give -1 when no quadrangle is usable, so quadFor does too.
    return q >= 0 ? q : quadWithNearestCentroid(p);
}

bool nyBestFitQuadGeometry::evaluate(int q, const nyV3d& p, float& value) const
{
    // This rejects the -1 of a failed quadFor, so callers can pass its result straight in.
    if (q < 0 || q >= m_quads.size() || !m_quads.at(q).usable)
        return false;
    return bilinearInterpolate(p, m_quads.at(q).corners, m_quads.at(q).values, value);
}
