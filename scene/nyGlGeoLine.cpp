/*
 * Keeps a tube in m_line and forwards colour, geometry and drawing to it.
 */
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

void nyGlGeoLine::buildTube(const nyV3d& start, const nyV3d& end, float radius, int sides)
{
    m_start = start;
    m_end = end;
    m_line.m_length = length(end - start);
    m_line.m_segmentCount = sides;
    m_line.m_startRadius = radius;
    m_line.m_endRadius = radius;
    // Triangle capability of m_line gives the normals setSegment() needs, 2 * sides rings of
    // vertices and triangles.
    m_line.allocate(2 * sides, 2 * sides, 0, false);
    m_line.setSegment(start, end, radius, radius);
}

void nyGlGeoLine::recolor(const QColor& color)
{
    const QColor blue(0, 0, 255, 255);
    m_color = blue;
    m_line.setVertexColors(blue);
    m_line.setColor(blue);
    // The blue set first is overwritten here, so color is what remains.
    applyColor(&color);
}

void nyGlGeoLine::draw()
{
    m_line.draw();
}
