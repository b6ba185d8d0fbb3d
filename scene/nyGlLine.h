#pragma once

#include "scene/nyGlGeoM.h"

// An open tube of m_segmentCount sides (lines of the grid and edges, fixture shafts), built
// along its local -z axis and placed by its model matrix.
class nyGlLine : public nyGlGeoM
{
    Q_OBJECT
public:
    explicit nyGlLine(int drawFlags, float startRadius = 1.0f);

    // Builds the tube from start to end into the caller's arrays (2n vertices, 2n triangles,
    // n = m_segmentCount) and places it; the arrays are left alone when they are smaller.
    void setSegment(const nyV3d& start, const nyV3d& end, float startRadius, float endRadius);
    // The model-matrix images of (0, 0, 0) and (0, 0, -m_length).
    void endPoints(nyV3d& start, nyV3d& end) const;
    // True when the ray (unit direction) passes the segment within m_startRadius; false when it
    // crosses the segment's line beyond either end.
    bool isHitByRay(const nyV3d& rayStart, const nyV3d& rayDirection) const;

    float m_length = 0.0f;
    int m_segmentCount = 8;
    float m_startRadius = 1.0f;
    float m_endRadius = 1.0f;
};
