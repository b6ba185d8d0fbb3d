#pragma once

#include "scene/nyGlGeo.h"

// A line in window pixels (the view's rubber band), drawn with the base arrays; the creator
// allocates two vertices and one edge.
class nyGlLine2d : public nyGlGeo
{
public:
    explicit nyGlLine2d(int drawFlags) : nyGlGeo(drawFlags) {}

    // Writes the two vertices at z = 1, their colours and the edge; false when the arrays are
    // smaller than that.
    virtual bool build();
    void draw() override;

    float m_start[2] = {0.0f, 0.0f};
    float m_end[2] = {0.0f, 0.0f};
    QColor m_color;

protected:
    void setVertex(int index, float x, float y);
};
