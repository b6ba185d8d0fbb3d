#pragma once

#include "scene/nyGlLine.h"

// A coloured tube (coordinate-grid and part-edge lines of the scene); its own arrays stay
// unused, it draws its tube m_line.
class nyGlGeoLine : public nyGlGeo
{
    Q_OBJECT
public:
    explicit nyGlGeoLine(int drawFlags = DRAW_EDGES);

    // Stores the colour (without one: red, or blue when m_blueDefault is not 0) and gives it to
    // the tube's vertices and material.
    void applyColor(const QColor* color);
    // Draws the tube.
    void draw() override;

    nyGlLine m_line;
    nyV3d m_start{0.0f, 0.0f, 0.0f};
    nyV3d m_end{0.0f, 0.0f, 0.0f};
    QColor m_color;
    int m_blueDefault = 0;
};
