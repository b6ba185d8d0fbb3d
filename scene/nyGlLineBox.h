#pragma once

#include "scene/nyGlGeoM.h"

// A wire box around a segment (selected fixtures), drawn with 5-pixel lines.
class nyGlLineBox : public nyGlGeoM
{
    Q_OBJECT
public:
    explicit nyGlLineBox(int drawFlags = DRAW_EDGES);

    // Allocates 8 vertices and 12 edges and builds the box of half width halfWidth around the
    // segment a-b, centred on its model matrix; false when the edges cannot be allocated (no
    // capability bit 1) or memory runs out.
    bool setSegment(const nyV3d& a, const nyV3d& b, float halfWidth);
    void draw() override;

    nyV3d m_centre{0.0f, 0.0f, 0.0f};
};
