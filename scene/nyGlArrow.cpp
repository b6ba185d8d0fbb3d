#include "scene/nyGlArrow.h"

#include <GL/gl.h>
#include <cmath>

bool nyGlArrow::build()
{
    if (m_vertexCount < 4 || m_edgeCount < 3)
        return false;
    const float sx = m_start[0], sy = m_start[1];
    const float ex = m_end[0], ey = m_end[1];
    const float c = ex - sx;
    const float b = ey - sy;

    // A perpendicular of the shaft, from whichever component is not tiny.
    float px = 1.0f, py = -1.0f;
    if (std::fabs(b) > 0.001f) {
        px = 1.0f;
        py = -c / b;
    } else if (std::fabs(c) > 0.001f) {
        px = -b / c;
        py = 1.0f;
    }
    const float length = std::sqrt(px * px + py * py);
    if (length >= 1e-5f) {
        px /= length;
        py /= length;
    }

    // Head strokes at 30 degrees: back k * shaft along it, out h = |shaft| * k / sqrt(3).
    const float k = 0.1f * m_lineWidth;
    const float h = std::sqrt(c * c + b * b) * k / std::sqrt(3.0f);
    setVertex(0, sx, sy);
    setVertex(1, ex, ey);
    setVertex(2, ex - c * k + h * px, ey - b * k + h * py);
    setVertex(3, ex - c * k - h * px, ey - b * k - h * py);
    const int edges[6] = {0, 1, 1, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        m_edges[size_t(i)] = edges[i];
    return true;
}

void nyGlArrow::draw()
{
    glLineWidth(m_lineWidth);
    nyGlGeo::draw();
}
