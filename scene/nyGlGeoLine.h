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
    // Rebuilds the tube from start to end: sides sides, radius at both ends, mesh space for
    // 2 * sides vertices and triangles; stores the end points. Colours are left to applyColor.
    void buildTube(const nyV3d& start, const nyV3d& end, float radius, int sides);
    // Colours the tube blue, then with color (stored as the line's colour).
    void recolor(const QColor& color);
    // Draws the tube.
    void draw() override;

    nyGlLine m_line;
    nyV3d m_start{0.0f, 0.0f, 0.0f};
    nyV3d m_end{0.0f, 0.0f, 0.0f};
    QColor m_color;
    int m_blueDefault = 0;
};
