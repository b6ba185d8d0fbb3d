#pragma once

#include "core/nyV3d.h"
#include "view/nyLitMeshBatch.h"

#include <vector>

class nyFixtureGlyphSet;

// The installed fixtures of a stage as one mesh: every fixture's two glyphs and its tube,
// placed and coloured on the CPU, kept in a buffer object and drawn with one call. Drawn one by
// one, each fixture costs three draw calls, matrix and material changes and a fresh tube; the
// batch costs one draw, and it is rebuilt only when what it shows changes. Highlight glyphs
// and wire boxes, which are rare, are drawn one by one after it.
//
// Each frame: begin(), add() for every shown fixture, draw().
class nyFixtureBatch
{
public:
    nyFixtureBatch();
    ~nyFixtureBatch();
    nyFixtureBatch(const nyFixtureBatch&) = delete;
    nyFixtureBatch& operator=(const nyFixtureBatch&) = delete;

    // True when one mesh drawn with colour material looks the same as the set's glyphs and
    // tube drawn one by one: every loaded glyph of the fixture types and the tube is a lit,
    // untextured mesh of triangles only, with normals, and all share one culling mode and one
    // specular colour.
    static bool canStandFor(const nyFixtureGlyphSet& glyphs);
    // Off: the scene draws its fixtures one by one (comparisons; on by default).
    static void setBatchAllowed(bool allowed);
    static bool batchAllowed();

    // Starts the list of this frame's fixtures; keeps the memory of the last one.
    void begin();
    // Adds a shown fixture from start to end (model points) in colour (0xRRGGBB), with its
    // highlight glyphs and its wire box as asked.
    void add(int type, const nyV3d& start, const nyV3d& end, int color, bool highlight, bool boxed);
    // Draws the fixtures added since begin() as drawing each with glyphs.drawFixture would,
    // rebuilding the mesh first when the fixtures, their colours, the glyphs or their scale
    // changed since the last build; needs the GL context current and canStandFor(glyphs).
    // Leaves no buffer object bound.
    void draw(nyFixtureGlyphSet& glyphs, float boxScale);

    // How often the mesh was built (the cache's misses).
    int buildCount() const { return m_builds; }
    // Fixtures and triangles in the last build.
    int fixtureCount() const { return int(m_built.size()); }
    int triangleCount() const { return m_mesh.triangleCount(); }

private:
    struct Item
    {
        int type;
        nyV3d start;
        nyV3d end;
        int color;
        bool highlight;
        bool boxed;
    };

    bool upToDate(const nyFixtureGlyphSet& glyphs) const;
    void build(nyFixtureGlyphSet& glyphs);

    // This frame's fixtures and those of the last build.
    std::vector<Item> m_items;
    std::vector<Item> m_built;
    bool m_hasBuild = false;
    const nyFixtureGlyphSet* m_set = nullptr;
    unsigned m_generation = 0;
    const void* m_connector = nullptr;
    float m_scaleRatio = 0.0f;
    nyLitMeshBatch m_mesh;
    int m_builds = 0;
};
