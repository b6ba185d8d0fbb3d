#pragma once

#include "scene/nyGlGeoM.h"

// A 16-sided cone with a base cap (hole markers, arrow heads), built along its local -z axis.
class nyGlCone : public nyGlGeoM
{
    Q_OBJECT
public:
    explicit nyGlCone(int drawFlags = DRAW_TRIANGLES);

    // Allocates 17 vertices and 30 triangles, builds the cone from base to tip and places it;
    // false when the triangles cannot be allocated (no capability bit 0) or memory runs out.
    bool setShape(const nyV3d& base, const nyV3d& tip, float radius);

    nyV3d m_base{0.0f, 0.0f, 0.0f};
    nyV3d m_tip{0.0f, 0.0f, 0.0f};
    int m_segmentCount = 16;
    float m_radius = 0.0f;
};
