#pragma once

#include "scene/nyGlGeoM.h"

// A quarter disc fan between two axes (the planes of the view's axes triad), placed by its
// creator through the model matrix.
class nyGlPie : public nyGlGeoM
{
    Q_OBJECT
public:
    explicit nyGlPie(int drawFlags = DRAW_TRIANGLES | DRAW_EDGES);

    // Allocates 14 vertices, 12 triangles and 12 edges and builds the fan; false when the
    // triangles or edges cannot be allocated (capability bits 0 and 1) or memory runs out.
    bool setShape(const nyV3d& centre, const nyV3d& firstAxis, const nyV3d& secondAxis);
    // Draws the arc in yellow, moved 0.01 towards the viewer; needs a current GL context.
    void drawHighlight();

    nyV3d m_centre{0.0f, 0.0f, 0.0f};
    nyV3d m_firstAxis{0.0f, 0.0f, 0.0f};
    nyV3d m_secondAxis{0.0f, 0.0f, 0.0f};
    nyV3d m_normal{0.0f, 0.0f, 0.0f};
    int m_segmentCount = 12;

    // The translation drawHighlight() applies: the pie's own moved by 0.01 along
    // unit(-(modelview translation) - (pie translation)).
    nyMatrix4Float highlightMatrix(const float* modelview) const;
};
