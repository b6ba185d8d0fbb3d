#pragma once

#include "core/nyV3d.h"
#include "gaps/nyStgPoint.h"

#include <QVector>
#include <QtGlobal>

// Value of a gap at a point where none can be given.
constexpr float nyNoValueAtPoint = -1e10f;

// One best-fit quadrangle: the 1-based numbers of its four corner points in the scene's
// best-fit point list, in cyclic order (corner number k is the point at position k - 1).
// Plain record, kept by value.
struct nyBestFitQuad
{
    qint32 corners[4] = {0, 0, 0, 0};
};

inline bool operator==(const nyBestFitQuad& a, const nyBestFitQuad& b)
{
    return a.corners[0] == b.corners[0] && a.corners[1] == b.corners[1] &&
           a.corners[2] == b.corners[2] && a.corners[3] == b.corners[3];
}

// The corner positions and gap values of a quadrangle; false, nothing written, when a corner
// number lies outside 1 .. points.size().
bool bestFitQuadCorners(const nyBestFitQuad& quad, const QVector<nyStgPoint>& points,
                        nyV3d corners[4], float values[4]);

// The corners of every quadrangle, as bestFitQuadCorners gives them, with a flag for the
// quadrangles whose corners all lie in the point list; the geometry the searches below use.
struct nyBestFitQuadGeometry
{
    explicit nyBestFitQuadGeometry(const QVector<nyBestFitQuad>& quads,
                                   const QVector<nyStgPoint>& points);

    // True when at least one quadrangle has all its corners in the point list.
    bool hasUsableQuad() const;
    // Position of the first usable quadrangle that holds p (pointOnQuad with tolerance 1e-4:
    // within the tolerance of an edge, or inside); -1 when none.
    int quadHolding(const nyV3d& p) const;
    // Position of the usable quadrangle whose centroid (mean of the corners) is nearest to p,
    // the first of equals; -1 when no quadrangle is usable.
    int quadWithNearestCentroid(const nyV3d& p) const;
    // quadHolding, else quadWithNearestCentroid.
    int quadFor(const nyV3d& p) const;
    // The bilinear value (x and y only) of p in quadrangle q, also outside it; false when q is
    // not usable or the fit is degenerate.
    bool evaluate(int q, const nyV3d& p, float& value) const;

    struct Quad
    {
        bool usable = false;
        nyV3d corners[4];
        float values[4];
    };
    QVector<Quad> m_quads;
};
