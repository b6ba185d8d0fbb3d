#pragma once

#include "core/nyMatrix4.h"
#include "core/nyV3d.h"
#include "view/nyLitMeshBatch.h"

#include <QRgb>
#include <vector>

class nyGlCone;

// The shown hole glyphs (one cone per hole and pierced part) as one mesh, drawn with one call
// and rebuilt only when a glyph, its placement, shape or colour changes. The white wire boxes
// of chosen holes, which are rare, are drawn one by one after it.
//
// Each frame: begin(), add() for every shown glyph and addBox() for every box, draw().
class nyHoleGlyphBatch
{
public:
    // Off: every glyph is drawn alone (comparisons; on by default).
    static void setBatchAllowed(bool allowed);
    static bool batchAllowed();

    // Starts the list of this frame's glyphs and boxes; keeps the memory of the last one.
    void begin();
    // Adds glyph drawn under matrix in colour (alpha included).
    void add(nyGlCone* glyph, const nyMatrix4Float& matrix, QRgb color);
    // Adds a white wire box from from to to (display frame) of that half width.
    void addBox(const nyV3d& from, const nyV3d& to, float halfWidth);
    // Draws the glyphs added since begin() as drawing each alone under its matrix with its
    // colour would, then the boxes; the glyphs are drawn alone, in order, when one of them
    // cannot join the first's look (see nyLitMeshBatch::canJoin) or batching is off. Needs the
    // GL context current.
    void draw();

    // How often the mesh was built (the cache's misses), and the glyphs of the last build.
    int buildCount() const { return m_builds; }
    int glyphCount() const { return int(m_built.size()); }

private:
    struct Item
    {
        nyGlCone* glyph;
        nyMatrix4Float matrix;
        QRgb color;
        // The glyph's shape when added: a cone rebuilt in place keeps its address.
        nyV3d base;
        nyV3d tip;
        float radius;
        int vertexCount;
        int triangleCount;
    };
    struct Box
    {
        nyV3d from;
        nyV3d to;
        float halfWidth;
    };

    bool upToDate() const;
    void build();

    std::vector<Item> m_items;
    std::vector<Item> m_built;
    std::vector<Box> m_boxes;
    bool m_hasBuild = false;
    nyLitMeshBatch m_mesh;
    int m_builds = 0;
};
