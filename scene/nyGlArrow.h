#pragma once

#include "scene/nyGlLine2d.h"

// A screen-space arrow: the shaft from m_start to m_end and two head strokes at 30 degrees to
// it; the creator allocates four vertices and three edges.
class nyGlArrow : public nyGlLine2d
{
public:
    explicit nyGlArrow(int drawFlags) : nyGlLine2d(drawFlags) {}

    // Writes the four vertices, their colours and the three edges; false when the arrays are
    // smaller than that.
    bool build() override;
    // Draws with line width m_lineWidth.
    void draw() override;

    // Also scales the head: its length along the shaft is 0.1 * m_lineWidth * shaft length.
    float m_lineWidth = 1.0f;
};
