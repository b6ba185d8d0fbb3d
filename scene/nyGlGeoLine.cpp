#include "scene/nyGlGeoLine.h"

nyGlGeoLine::nyGlGeoLine(int drawFlags) : nyGlGeo(drawFlags), m_line(DRAW_TRIANGLES, 1.0f) {}

void nyGlGeoLine::applyColor(const QColor* color)
{
    if (color)
        m_color = *color;
    else if (m_blueDefault == 0)
        m_color = QColor(255, 0, 0, 255);
    else
        m_color = QColor(0, 0, 255, 255);
    m_line.setVertexColors(m_color);
    m_line.setColor(m_color);
}

void nyGlGeoLine::draw()
{
    m_line.draw();
}
