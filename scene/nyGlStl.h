#pragma once

#include "core/nyBoundingBox.h"
#include "scene/nyGlGeoM.h"

#include <QString>

// The display mesh of one part, or one fixture glyph, read from an STL file and held in the
// display frame: a model point (x, y, z) is stored at (y, z, x). Facets whose attribute word is 1
// form the second surface, all others the main surface.
class nyGlStl : public nyGlGeoM
{
    Q_OBJECT
public:
    // Triangles and edges; empty box.
    nyGlStl();

    // Reads the file (the ASCII reader when the name contains "_text.", case-sensitive, else
    // the binary one) into the arrays; false, drawable unchanged, when the reader fails.
    bool load(const QString& fileName);

    // Box of every stored vertex, main and second surface, in the display frame.
    nyBoundingBox m_box;
    // 1 / (maxX - minX) and 1 / (maxZ - minZ) of m_box; 0 until loaded.
    float m_inverseWidthX = 0.0f;
    float m_inverseWidthZ = 0.0f;
};
